#pragma once
// ZAchsGUI: the main window. It owns the state of the running panel and runs on
// the GUI thread. Its methods are defined in one file per part of the window:
// connection_panel.cpp (the controller link), status_display.cpp,
// manual_controls.cpp, sequencer.cpp, position_memory.cpp, project_panel.cpp,
// theme.cpp and menubar.cpp (menus, about dialog, logo).

#include "core/homing_sequencer.h"
#include "core/indicators.h"
#include "core/protocol.h"
#include "core/usb_watchdog.h"
#include "gui/dialogs.h"
#include "gui/text_var.h"
#include "link/serial_connection.h"
#include "link/status_queue.h"
#include "widgets/round_button.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QThread;

namespace zachs {

class LampCanvas;

class ZAchsGUI : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs` may be given by tests; the window does not own it. Without one the
    // window uses Qt's own dialogs.
    explicit ZAchsGUI(Dialogs* dialogs = nullptr);
    ~ZAchsGUI() override;

    // ---- state fields ----------------------------------------------------------
    std::unique_ptr<SerialConnection> ser; // set exactly while connected
    QThread* serial_thread = nullptr;      // the receiver started last; reference only
    // The running flag of the current receiver (shared with that receiver only).
    std::shared_ptr<std::atomic<bool>> serial_running = std::make_shared<std::atomic<bool>>(false);
    StatusQueue status_queue;
    std::int64_t last_pos_steps = 0;
    std::optional<QString> current_filename;
    QString project_created = QStringLiteral("-");
    std::optional<QImage> logo_img_200;
    std::optional<QImage> logo_img_small;

    // ---- text variables ---------------------------------------------------------
    TextVar* port_var = nullptr;
    TextVar* var_conn_status = nullptr;
    TextVar* var_state = nullptr;
    TextVar* var_moving = nullptr;
    TextVar* var_error = nullptr;
    TextVar* var_end1 = nullptr;
    TextVar* var_end2 = nullptr;
    TextVar* var_position = nullptr;
    TextVar* var_position_cm = nullptr;
    TextVar* speed_var = nullptr;

    // ---- widgets ----------------------------------------------------------------
    QGroupBox* conn_frame = nullptr;
    QGroupBox* status_frame = nullptr;
    QGroupBox* project_frame = nullptr;
    QGroupBox* leds_frame = nullptr;
    QGroupBox* control_frame = nullptr;
    QGroupBox* pos_frame = nullptr;
    QLabel* footer = nullptr;
    QComboBox* combo_ports = nullptr;
    QPushButton* btn_connect = nullptr;
    LampCanvas* canvas_leds = nullptr;
    RoundButton* usb_button = nullptr;
    RoundButton* auto_warn_button = nullptr;
    RoundButton* btn_stop = nullptr;
    RoundButton* btn_up = nullptr;
    RoundButton* btn_ack = nullptr;
    RoundButton* btn_down = nullptr;
    RoundButton* btn_home = nullptr;
    RoundButton* btn_service = nullptr;
    QLineEdit* speed_entry = nullptr;
    QLineEdit* pos1_entry = nullptr;
    QLineEdit* pos2_entry = nullptr;
    QLineEdit* pos3_entry = nullptr;
    QPushButton* btn_go_pos1 = nullptr;
    QPushButton* btn_go_pos2 = nullptr;
    QPushButton* btn_go_pos3 = nullptr;
    QLineEdit* entry_filename = nullptr;
    QLabel* label_created = nullptr;
    QPlainTextEdit* notes_text = nullptr;
    QLabel* logo_label = nullptr;
    QFrame* speed_frame = nullptr;
    QFrame* usb_frame = nullptr;

    // ---- operations, in the order of their subsystems ---------------------------
    void _init_theme();
    void _create_menubar();
    void show_about();
    void create_widgets();

    QStringList list_serial_ports();
    void refresh_ports();
    void toggle_connection();
    void open_connection();
    void close_connection();
    void poll_serial_queue();

    // The queue is read every STATUS_POLL_MS.
    static constexpr int STATUS_POLL_MS = 50;

    void update_status_gui(const StatusRecord& status);
    void handle_error_gui(const ErrorRecord& record);
    // The USB watchdog's tick; it runs every WATCHDOG_TICK.
    void check_status_timeout();
    void send_command(std::string_view cmd);

    void cmd_stop_down();
    void cmd_stop_up();
    void cmd_up_down();
    void cmd_up_up();
    void cmd_down_down();
    void cmd_down_up();
    void cmd_ack_down();
    void cmd_ack_up();
    void cmd_home_down();
    void cmd_service_down();

    void _go_to_entry(QLineEdit* entry);

    void set_pos1();
    void set_pos2();
    void set_pos3();
    void clear_pos1();
    void clear_pos2();
    void clear_pos3();
    void _update_go_buttons();
    void go_pos1();
    void go_pos2();
    void go_pos3();

    void apply_speed();

    void save_project();
    void save_project_as();
    void load_project();

    // The notes box text, and a seam to replace it (as a load does).
    QString notes() const;

    // The logo: this file in the working directory when it loads as a PNG, else
    // the one compiled in (assets/zachs_logo.png).
    static constexpr const char* LOGO_FILE_NAME = "zachs_logo.png";
    static constexpr const char* LOGO_RESOURCE = ":/zachs_logo.png";

    Dialogs& dialogs() { return *dialogs_; }

    // The axis decisions, read-only: the homing and go-to sequencer, the USB
    // watchdog and the AUTO light.
    const HomingSequencer& sequencer() const { return sequencer_; }
    const UsbWatchdog& usb_watchdog() const { return usb_watchdog_; }
    const AutoLight& auto_light() const { return auto_light_; }

private:
    // Carries out what the sequencer decided, in order: commands now or later,
    // and the message boxes.
    void run_actions(const Actions& actions);
    // Shows a light's colour and caption on its round button.
    static void show_light(RoundButton* button, const LightLook& look);
    void send_later(int delay_ms, std::string cmd);
    void show_message(MessageKind kind, const QString& title, const QString& text);
    void set_entry_text(QLineEdit* entry, const QString& text);
    void show_filename();
    void load_logo();

    void build_connection_panel();
    void build_status_panel();
    void build_project_panel();
    void build_leds_panel();
    void build_control_panel();
    void build_position_panel();
    void build_position_rows(QGridLayout* grid);
    void build_notes_row(QGridLayout* grid);
    void build_speed_row(QGridLayout* grid);
    void build_indicator_row(QGridLayout* grid);
    void build_logo_row(QGridLayout* grid);

    std::unique_ptr<Dialogs> own_dialogs_;
    Dialogs* dialogs_ = nullptr;
    // Each connection gets a new number, so a delayed command armed for one
    // connection is never written to a later one.
    quint64 connection_serial_ = 0;

    HomingSequencer sequencer_;
    UsbWatchdog usb_watchdog_;
    AutoLight auto_light_;
};

} // namespace zachs
