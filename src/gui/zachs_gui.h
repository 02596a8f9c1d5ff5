// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// ZAchsGUI: the main window. It composes the six panels, owns the connection to
// the controller, the homing and go-to sequencer, the USB watchdog and the AUTO
// light, and wires them together. It runs on the GUI thread.

#include "core/homing_sequencer.h"
#include "core/indicators.h"
#include "core/key_hold.h"
#include "core/protocol.h"
#include "core/usb_watchdog.h"
#include "gui/dialogs.h"
#include "gui/project_panel.h"
#include "link/port_list.h"
#include "link/serial_connection.h"
#include "link/status_queue.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace zachs {

class ConnectionPanel;
class ControlPanel;
class LedPanel;
class PositionPanel;
class StatusPanel;

// What the main window takes from the machine it runs on; tests give their own.
struct Surroundings {
    // Where "Ports aktualisieren" looks.
    PortSources ports;
    // The creation time a project takes at its first save.
    ProjectPanel::LocalTime local_time = ProjectPanel::default_local_time();
    // The program's folder, where "Bedienungsanleitung" looks for the manual
    // (core/manual_paths.h). Asked each time the entry is chosen.
    std::function<QString()> program_folder = QCoreApplication::applicationDirPath;
};

class ZAchsGUI : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs` may be given by tests; the window does not own it. Without one the
    // window uses Qt's own dialogs.
    explicit ZAchsGUI(Dialogs* dialogs = nullptr, const Surroundings& surroundings = {});
    ~ZAchsGUI() override;

    // The queue is read every STATUS_POLL_MS.
    static constexpr int STATUS_POLL_MS = 50;
    // On the way out the window waits this long for the receivers to end.
    static constexpr int RECEIVER_JOIN_MS = 2000;

    // The logo: this file in the working directory when it loads as a PNG, else
    // the one compiled in (assets/zachs_logo.png).
    static constexpr const char* LOGO_FILE_NAME = "zachs_logo.png";
    static constexpr const char* LOGO_RESOURCE = ":/zachs_logo.png";

    bool is_connected() const { return ser_ != nullptr; }
    // The open connection, or null.
    const SerialConnection* connection() const { return ser_.get(); }
    // The running flag of the receiver started last (also after it was closed).
    std::shared_ptr<const std::atomic<bool>> receiver_flag() const { return serial_running_; }
    // What the receivers deliver; the poll drains it on the GUI thread.
    StatusQueue& status_queue() { return status_queue_; }

    // The axis decisions, read-only.
    const HomingSequencer& sequencer() const { return sequencer_; }
    const UsbWatchdog& usb_watchdog() const { return usb_watchdog_; }
    const AutoLight& auto_light() const { return auto_light_; }

    Dialogs& dialogs() { return *dialogs_; }

    // The size the window takes at start when the screen has room: the panels at
    // their full size and the menu bar.
    QSize natural_size() const;

public slots:
    void refresh_ports();
    void toggle_connection();
    void open_connection();
    void close_connection();

    // One record from the controller, as the poll hands it over.
    void update_status_gui(const zachs::StatusRecord& status);
    void handle_error_gui(const zachs::ErrorRecord& record);
    // The USB watchdog's tick; it runs every WATCHDOG_TICK.
    void check_status_timeout();
    // Writes a command to the open connection; without one, or when it is not
    // ASCII, nothing is sent.
    void send_command(const QByteArray& cmd);

    void save_project();
    void save_project_as();
    void load_project();
    void show_about();
    // "Info" -> "Bedienungsanleitung": opens the first manual found beside the
    // program or in its documentation folder in the system's viewer; without one
    // it says where the manual can be downloaded.
    void show_manual();

signals:
    // A status record has been shown: emitted once per record, after every panel
    // shows it and the decisions it caused have been carried out.
    void status_shown(const zachs::StatusRecord& status);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A control that takes the focus is scrolled into view with this much room.
    static constexpr int FOCUS_SCROLL_MARGIN = 10;

    void create_menubar();
    void load_logo();
    void create_widgets(const Surroundings& surroundings);
    // Escape as STOP, and scrolling the focused control into view.
    void create_keys();
    QSize room_on_screen() const;
    // At start: the natural size, but no larger than the room on the screen.
    void fit_to_screen();
    // When the panels need more room: see the definition.
    void follow_content();
    void poll_serial_queue();
    // Carries out what the sequencer decided, in order: commands now or later,
    // and the message boxes.
    void run_actions(const Actions& actions);
    void send_later(int delay_ms, QByteArray cmd);

    std::unique_ptr<Dialogs> own_dialogs_;
    Dialogs* dialogs_ = nullptr;

    std::unique_ptr<SerialConnection> ser_; // set exactly while connected
    std::shared_ptr<std::atomic<bool>> serial_running_ = std::make_shared<std::atomic<bool>>(false);
    StatusQueue status_queue_;
    // Each connection gets a new number, so a delayed command armed for one
    // connection is never written to a later one.
    quint64 connection_serial_ = 0;

    HomingSequencer sequencer_;
    UsbWatchdog usb_watchdog_;
    AutoLight auto_light_;

    std::function<QString()> program_folder_;

    std::optional<QImage> logo_img_200_;
    std::optional<QImage> logo_img_small_;

    QScrollArea* scroll_area_ = nullptr;
    bool fitted_ = false;
    // The time stamp of the last Escape asked for while a drop-down list or menu
    // was open: that key press is theirs, not STOP.
    std::optional<quint64> popup_escape_time_;
    // Escape as the window has seen it go down and up: one STOP a hold.
    KeyHold escape_hold_;
    // The natural size when the window last looked at it.
    QSize shown_natural_;
    ConnectionPanel* connection_panel_ = nullptr;
    StatusPanel* status_panel_ = nullptr;
    ProjectPanel* project_panel_ = nullptr;
    LedPanel* led_panel_ = nullptr;
    ControlPanel* control_panel_ = nullptr;
    PositionPanel* position_panel_ = nullptr;
};

} // namespace zachs
