#include "gui/zachs_gui.h"

#include "gui/theme.h"
#include "widgets/grid_place.h"
#include "widgets/settings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace zachs {

ZAchsGUI::ZAchsGUI(Dialogs* dialogs) {
    if (dialogs) {
        dialogs_ = dialogs;
    } else {
        own_dialogs_ = std::make_unique<Dialogs>();
        dialogs_ = own_dialogs_.get();
    }

    // Title and window colour.
    setWindowTitle(APP_TITLE);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(THEME_WINDOW_BG));
    setPalette(pal);
    setAutoFillBackground(true);

    _init_theme();
    _create_menubar();
    load_logo();

    // The state fields hold their first values from their declarations.

    port_var = new TextVar(QString(), this);
    var_conn_status = new TextVar(QStringLiteral("Nicht verbunden"), this);
    var_state = new TextVar(QStringLiteral("unbekannt"), this);
    var_moving = new TextVar(QStringLiteral("steht"), this);
    var_error = new TextVar(QStringLiteral("kein Fehler"), this);
    var_end1 = new TextVar(QStringLiteral("frei"), this);
    var_end2 = new TextVar(QStringLiteral("frei"), this);
    var_position = new TextVar(QStringLiteral("0"), this);
    var_position_cm = new TextVar(QStringLiteral("0.00"), this);
    speed_var = new TextVar(QStringLiteral("1.00"), this);

    create_widgets();

    // The queue poll re-arms itself and the watchdog runs on its own timer; both
    // write into widgets, so they start last.
    QTimer::singleShot(STATUS_POLL_MS, this, &ZAchsGUI::poll_serial_queue);
    auto* watchdog_timer = new QTimer(this);
    watchdog_timer->setInterval(WATCHDOG_TICK);
    connect(watchdog_timer, &QTimer::timeout, this, &ZAchsGUI::check_status_timeout);
    watchdog_timer->start();
}

ZAchsGUI::~ZAchsGUI() {
    // Nothing is sent on the way out. The round buttons end a held press when they
    // are hidden, which happens while the base class destroys them; by then this
    // object's fields are gone, so their commands are dropped first.
    for (RoundButton* b : findChildren<RoundButton*>()) {
        b->command_down = nullptr;
        b->command_up = nullptr;
    }
    // The open connection's receiver is told to stop, and this waits for it and for
    // the receivers of connections closed before, which may still be winding down:
    // each takes the lock of this object's status queue once after being stopped.
    if (ser)
        ser->close();
    SerialConnection::join_receivers(status_queue, 2000);
}

void ZAchsGUI::create_widgets() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    // The theme covers the panels below this widget only: message boxes and file
    // dialogs, which are children of the main window, keep the platform's look.
    central->setStyleSheet(panel_style_sheet());
    auto* grid = new WeightedGrid(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // 1. Grid weights of the main window.
    grid->set_column_weight(0, 3);
    grid->set_column_weight(1, 2);
    grid->set_row_weight(0, 0);
    grid->set_row_weight(1, 1);
    grid->set_row_weight(2, 1);
    grid->set_row_weight(3, 0);

    auto make_panel = [this](const QString& caption, const char* name) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };

    // 2. to 7. The panels, each built completely before the next.
    conn_frame = make_panel(QStringLiteral("Verbindung"), "conn_frame");
    place(grid, conn_frame, 0, 0, QStringLiteral("we"), pad(5), pad(5), 1, 2);
    build_connection_panel();

    status_frame = make_panel(QStringLiteral("Status"), "status_frame");
    place(grid, status_frame, 1, 0, QStringLiteral("nwse"), pad(5), pad(5));
    build_status_panel();

    project_frame = make_panel(QStringLiteral("Projekt / Datei"), "project_frame");
    place(grid, project_frame, 1, 1, QStringLiteral("nwse"), pad(5), pad(5));
    build_project_panel();

    leds_frame = make_panel(QStringLiteral("LEDs (GUI-Anzeige)"), "leds_frame");
    place(grid, leds_frame, 2, 0, QStringLiteral("nwse"), pad(5), pad(5));
    build_leds_panel();

    control_frame = make_panel(QStringLiteral("Steuerung"), "control_frame");
    place(grid, control_frame, 3, 0, QStringLiteral("nwse"), pad(5), pad(5));
    build_control_panel();

    pos_frame = make_panel(QStringLiteral("Achse / Position"), "pos_frame");
    place(grid, pos_frame, 2, 1, QStringLiteral("nwse"), pad(5), pad(5), 2, 1);
    build_position_panel();

    // 8. The footer, centred under both columns.
    footer = new QLabel(
        QStringLiteral("%1 · %2").arg(
            APP_AUTHOR, QString(APP_URL).remove(QRegularExpression(QStringLiteral("^[a-z]+://")))),
        this);
    footer->setObjectName(QStringLiteral("footer"));
    place(grid, footer, 4, 0, QString(), pad(0), pad(3), 1, 2);
}

void ZAchsGUI::build_position_panel() {
    auto* grid = new WeightedGrid(pos_frame);
    grid->setSpacing(0);
    grid->set_column_weight(0, 0);
    grid->set_column_weight(1, 1);
    for (int c = 2; c <= 4; ++c)
        grid->set_column_weight(c, 0);
    for (int r = 0; r <= 9; ++r)
        grid->set_row_weight(r, r == 6 ? 1 : 0);

    auto* steps_caption = new QLabel(QStringLiteral("Aktuelle Position (Steps):"));
    place(grid, steps_caption, 0, 0, QStringLiteral("w"), pad(5), {5, 2});
    auto* steps_value = new QLabel();
    steps_value->setObjectName(QStringLiteral("label_position"));
    bind(steps_value, var_position);
    place(grid, steps_value, 0, 1, QStringLiteral("w"), pad(5), {5, 2}, 1, 4);

    auto* cm_caption = new QLabel(QStringLiteral("Aktuelle Position (cm):"));
    place(grid, cm_caption, 1, 0, QStringLiteral("w"), pad(5), pad(2));
    auto* cm_value = new QLabel();
    cm_value->setObjectName(QStringLiteral("label_position_cm"));
    bind(cm_value, var_position_cm);
    place(grid, cm_value, 1, 1, QStringLiteral("w"), pad(5), pad(2), 1, 4);

    build_position_rows(grid);
    build_notes_row(grid);
    build_speed_row(grid);
    build_indicator_row(grid);
    build_logo_row(grid);
}

void ZAchsGUI::send_later(int delay_ms, std::string cmd) {
    const quint64 for_connection = connection_serial_;
    QTimer::singleShot(delay_ms, this, [this, for_connection, cmd = std::move(cmd)] {
        // Dropped when the connection it was meant for has been closed meanwhile.
        if (ser && connection_serial_ == for_connection)
            send_command(cmd);
    });
}

void ZAchsGUI::show_message(MessageKind kind, const QString& title, const QString& text) {
    dialogs_->message(this, kind, title, text);
}

void ZAchsGUI::set_entry_text(QLineEdit* entry, const QString& text) {
    entry->setText(text);
}

} // namespace zachs
