// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/zachs_gui.h"

#include "core/manual_paths.h"
#include "gui/about_dialog.h"
#include "gui/connection_panel.h"
#include "gui/control_panel.h"
#include "gui/led_panel.h"
#include "gui/messages.h"
#include "gui/position_panel.h"
#include "gui/project_panel.h"
#include "gui/status_panel.h"
#include "gui/theme.h"
#include "widgets/grid_place.h"
#include "widgets/settings.h"
#include "widgets/text_limits.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <exception>

// Registers the compiled-in logo (assets/zachs_logo.qrc). zachs_gui is a static
// library: this reference is what links the resource into the program. Qt's
// macro has to stand outside any namespace.
static void register_logo_resource() {
    Q_INIT_RESOURCE(zachs_logo);
}

namespace zachs {

ZAchsGUI::ZAchsGUI(Dialogs* dialogs, const Surroundings& surroundings)
    : program_folder_(surroundings.program_folder) {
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

    init_theme(this);
    create_menubar();
    load_logo();
    create_widgets(surroundings);
    create_keys();
    fit_to_screen();

    // The queue poll re-arms itself and the watchdog runs on its own timer; both
    // write into widgets, so they start last.
    QTimer::singleShot(STATUS_POLL_MS, this, &ZAchsGUI::poll_serial_queue);
    auto* watchdog_timer = new QTimer(this);
    watchdog_timer->setInterval(WATCHDOG_TICK);
    connect(watchdog_timer, &QTimer::timeout, this, &ZAchsGUI::check_status_timeout);
    watchdog_timer->start();
}

ZAchsGUI::~ZAchsGUI() {
    if (qApp)
        qApp->removeEventFilter(this);
    // Nothing is sent on the way out: the panels, destroyed after this object's
    // fields, no longer reach it.
    for (QObject* panel :
         std::initializer_list<QObject*>{connection_panel_, status_panel_, project_panel_,
                                         led_panel_, control_panel_, position_panel_})
        if (panel)
            panel->disconnect(this);
    // The open connection's receiver is told to stop, and this waits for it and for
    // the receivers of connections closed before, which may still be winding down:
    // each takes the lock of this object's status queue once after being stopped.
    if (ser_)
        ser_->close();
    SerialConnection::join_receivers(status_queue_, RECEIVER_JOIN_MS);
}

void ZAchsGUI::create_widgets(const Surroundings& surroundings) {
    // The panels stand in a scroll area: on a screen smaller than they are, scroll
    // bars appear and every control stays reachable. When the window is large
    // enough it shows the panels as they are, and only the notes grow.
    scroll_area_ = new QScrollArea(this);
    scroll_area_->setObjectName(QStringLiteral("scroll_area"));
    scroll_area_->setFrameShape(QFrame::NoFrame);
    scroll_area_->setWidgetResizable(true);
    // The area itself is no control: a click on the panels' ground leaves the
    // focus where it is, and Tab passes it by.
    scroll_area_->setFocusPolicy(Qt::NoFocus);
    // The ground between the panels is the window's colour, also when scrolled.
    scroll_area_->viewport()->setBackgroundRole(QPalette::Window);
    scroll_area_->viewport()->setAutoFillBackground(true);
    setCentralWidget(scroll_area_);
    // Built inside the viewport: moved there later, every panel would take its
    // style sheet a second time.
    auto* central = new QWidget(scroll_area_->viewport());
    central->setObjectName(QStringLiteral("central"));
    // The theme covers the panels below this widget only: message boxes and file
    // dialogs, which are children of the main window, keep the platform's look.
    central->setStyleSheet(panel_style_sheet());
    auto* grid = new WeightedGrid(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // Grid weights of the main window.
    grid->set_column_weight(0, 3);
    grid->set_column_weight(1, 2);
    grid->set_row_weight(0, 0);
    grid->set_row_weight(1, 1);
    grid->set_row_weight(2, 1);
    grid->set_row_weight(3, 0);

    // The panels, each built completely before the next.
    connection_panel_ = new ConnectionPanel(surroundings.ports, this);
    place(grid, connection_panel_, 0, 0, QStringLiteral("we"), pad(5), pad(5), 1, 2);

    status_panel_ = new StatusPanel(this);
    place(grid, status_panel_, 1, 0, QStringLiteral("nwse"), pad(5), pad(5));

    project_panel_ = new ProjectPanel(*dialogs_, surroundings.local_time, this);
    place(grid, project_panel_, 1, 1, QStringLiteral("nwse"), pad(5), pad(5));

    led_panel_ = new LedPanel(this);
    place(grid, led_panel_, 2, 0, QStringLiteral("nwse"), pad(5), pad(5));

    control_panel_ = new ControlPanel(this);
    place(grid, control_panel_, 3, 0, QStringLiteral("nwse"), pad(5), pad(5));

    // The notes box and the speed row belong to the project panel but stand in
    // the position panel's grid.
    const PositionPanel::HostedRows hosted{
        project_panel_->notes_caption(), project_panel_->notes_box(), project_panel_->speed_row()};
    position_panel_ = new PositionPanel(*dialogs_, hosted, logo_img_small_, this);
    place(grid, position_panel_, 2, 1, QStringLiteral("nwse"), pad(5), pad(5), 2, 1);
    position_panel_->show_usb_light(usb_watchdog_.look());
    position_panel_->show_auto_light(auto_light_.look());

    // The footer, centred under both columns.
    auto* footer = new QLabel(
        QStringLiteral("%1 · %2").arg(
            APP_AUTHOR, QString(APP_URL).remove(QRegularExpression(QStringLiteral("^[a-z]+://")))),
        this);
    footer->setObjectName(QStringLiteral("footer"));
    place(grid, footer, 4, 0, QString(), pad(0), pad(3), 1, 2);

    // Wiring.
    connect(connection_panel_, &ConnectionPanel::connect_clicked, this,
            &ZAchsGUI::toggle_connection);
    connect(control_panel_, &ControlPanel::command, this, &ZAchsGUI::send_command);
    connect(control_panel_, &ControlPanel::home_pressed, this,
            [this] { run_actions(sequencer_.on_home_pressed()); });
    connect(project_panel_, &ProjectPanel::command, this, &ZAchsGUI::send_command);
    connect(project_panel_, &ProjectPanel::load_clicked, this, &ZAchsGUI::load_project);
    connect(project_panel_, &ProjectPanel::save_clicked, this, &ZAchsGUI::save_project);
    connect(project_panel_, &ProjectPanel::save_as_clicked, this, &ZAchsGUI::save_project_as);
    connect(project_panel_, &ProjectPanel::positions_loaded, position_panel_,
            &PositionPanel::set_position_texts);
    connect(position_panel_, &PositionPanel::go_requested, this,
            [this](qint64 steps) { run_actions(sequencer_.request_goto(steps, is_connected())); });

    // Added last, so that the grid is complete when the scroll area sizes it.
    scroll_area_->setWidget(central);
    // The scroll area fills its widget with the platform's ground; the panels
    // stand on the window's colour, which the viewport paints.
    central->setAutoFillBackground(false);
}

void ZAchsGUI::create_keys() {
    // Escape anywhere in the window stops the axis, as STOP does (see
    // eventFilter). Dialogs, menus and an open drop-down list are windows of their
    // own: they keep their Escape and close.
    qApp->installEventFilter(this);

    // A control that takes the keyboard focus is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && scroll_area_->widget() && scroll_area_->widget()->isAncestorOf(now))
            scroll_area_->ensureWidgetVisible(now, FOCUS_SCROLL_MARGIN, FOCUS_SCROLL_MARGIN);
    });
}

QSize ZAchsGUI::natural_size() const {
    // The panels at their full size, with the menu bar above them.
    const QWidget* content = scroll_area_->widget();
    const QSize panels = content->sizeHint().expandedTo(content->minimumSizeHint());
    return {panels.width(), panels.height() + menuBar()->sizeHint().height()};
}

QSize ZAchsGUI::room_on_screen() const {
    // The screen's area for windows (without the task bar), less the window's
    // frame once the window manager has put one round it.
    const QScreen* on = screen();
    if (!on)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return on->availableGeometry().size() - (frameGeometry().size() - geometry().size());
}

void ZAchsGUI::fit_to_screen() {
    shown_natural_ = natural_size();
    const QSize room = room_on_screen();
    QSize wanted = shown_natural_;
    // Where one direction has to scroll, its scroll bar takes room from the other.
    if (wanted.height() > room.height())
        wanted.rwidth() += scroll_area_->verticalScrollBar()->sizeHint().width();
    if (wanted.width() > room.width())
        wanted.rheight() += scroll_area_->horizontalScrollBar()->sizeHint().height();
    resize(wanted.boundedTo(room));
}

void ZAchsGUI::follow_content() {
    // The window grows with its panels (a longer port name, say) as long as it
    // showed them whole, up to the room on the screen. One that was made smaller
    // than its panels keeps its size.
    const QSize natural = natural_size();
    if (width() >= shown_natural_.width() && height() >= shown_natural_.height()) {
        const QSize wanted = size().expandedTo(natural).boundedTo(room_on_screen());
        if (wanted.width() > width() || wanted.height() > height())
            resize(size().expandedTo(wanted));
    }
    shown_natural_ = natural;
}

bool ZAchsGUI::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Asked before every key press, and passed on from widget to widget: an
        // Escape meant for an open drop-down list or menu closes it on the way,
        // and the key press (with the same time stamp) may then reach the window's
        // widgets as well.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            QApplication::activePopupWidget())
            popup_escape_time_ = static_cast<QKeyEvent*>(event)->timestamp();
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == this) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // A held Escape stops once: every further press until its release is
            // a repeat, whether Qt marks it as one or not. Its repeats are
            // swallowed.
            const bool begins_hold = escape_hold_.press(key->isAutoRepeat(), key->timestamp());
            // The Escape that closed a list or menu, passed on to the widgets
            // below it, is not a stop.
            if (popup_escape_time_ == key->timestamp())
                break;
            if (begins_hold)
                control_panel_->stop();
            return true;
        }
        break;
    case QEvent::KeyRelease:
        // Escape went up, wherever its release goes in the application (it may
        // close a dialog): the next press is a new stop.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            escape_hold_.release(static_cast<const QKeyEvent*>(event)->isAutoRepeat(),
                                 static_cast<const QKeyEvent*>(event)->timestamp());
        break;
    case QEvent::WindowDeactivate:
        // Escape may go up in another program now, unseen: rather one STOP too
        // many than one too few, so the next Escape here stops.
        if (watched == this)
            escape_hold_.forget();
        break;
    case QEvent::LayoutRequest:
        if (scroll_area_ && watched == scroll_area_->widget())
            follow_content();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void ZAchsGUI::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (fitted_)
        return;
    fitted_ = true;
    // Once the window manager has framed the window its frame is known: the
    // window is fitted again and moved into the screen's area where it stands out.
    QTimer::singleShot(0, this, [this] {
        const QSize room = room_on_screen();
        if (width() > room.width() || height() > room.height())
            resize(size().boundedTo(room));
        const QRect available = screen() ? screen()->availableGeometry() : QRect();
        QRect frame = frameGeometry();
        if (available.isValid() && !available.contains(frame)) {
            frame.moveLeft(std::max(available.left(),
                                    std::min(frame.left(), available.right() - frame.width() + 1)));
            frame.moveTop(std::max(available.top(),
                                   std::min(frame.top(), available.bottom() - frame.height() + 1)));
            move(frame.topLeft());
        }
    });
}

// ---- menus, logo and the about dialog -----------------------------------------------

void ZAchsGUI::create_menubar() {
    QMenuBar* bar = menuBar();
    // The menu bar keeps the platform's colours, not the window's blue.
    QPalette platform = QApplication::palette(bar);
    platform.setResolveMask(~QPalette::ResolveMask(0));
    bar->setPalette(platform);
    // The menus use the window's default font. Windows gives menu bars and menus
    // a small system font of their own, which would otherwise win over it.
    const QFont menu_font = QApplication::font();
    bar->setFont(menu_font);
    QMenu* file = bar->addMenu(QStringLiteral("Datei"));
    file->setFont(menu_font);
    file->setObjectName(QStringLiteral("menu_datei"));
    file->addAction(QStringLiteral("Datei laden"), this, &ZAchsGUI::load_project);
    file->addAction(QStringLiteral("Speichern"), this, &ZAchsGUI::save_project);
    file->addAction(QStringLiteral("Speichern unter"), this, &ZAchsGUI::save_project_as);
    file->addSeparator();
    // Leaves the event loop at once; unlike quit(), exit() does not close the
    // windows first, so nothing runs on the way out.
    file->addAction(QStringLiteral("Beenden"), qApp, [] { QCoreApplication::exit(0); });
    QMenu* info = bar->addMenu(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("menu_info"));
    info->setFont(menu_font);
    info->addAction(QStringLiteral("Programm-Info"), this, &ZAchsGUI::show_about);
    QAction* manual =
        info->addAction(QStringLiteral("Bedienungsanleitung"), this, &ZAchsGUI::show_manual);
    manual->setObjectName(QStringLiteral("action_manual"));
}

void ZAchsGUI::load_logo() {
    // A zachs_logo.png in the working directory replaces the compiled-in logo.
    QImage image;
    if (!image.load(QString::fromLatin1(LOGO_FILE_NAME), "PNG") || image.isNull()) {
        static const bool registered = (register_logo_resource(), true);
        Q_UNUSED(registered);
        image = QImage(QString::fromLatin1(LOGO_RESOURCE), "PNG");
    }
    if (image.isNull()) {
        logo_img_200_.reset();
        logo_img_small_.reset();
        return;
    }
    logo_img_200_ = image;
    logo_img_small_ = subsample_by_4(image);
}

void ZAchsGUI::show_about() {
    auto* dialog = new AboutDialog(logo_img_200_, *dialogs_, this);
    dialog->show_centred_over(geometry());
}

void ZAchsGUI::show_manual() {
    const QString folder = program_folder_ ? program_folder_() : QString();
    for (const std::string& candidate : manual_candidates(folder.toStdString())) {
        // The path the system's viewer gets: absolute, without "..".
        const QString path =
            QDir::cleanPath(QFileInfo(QString::fromStdString(candidate)).absoluteFilePath());
        if (QFileInfo(path).isFile()) {
            dialogs_->open_url(file_address(path));
            return;
        }
    }
    show_message(*dialogs_, this, MessageId::HandbuchFehlt, {APP_URL});
}

// ---- the controller link ----------------------------------------------------------

void ZAchsGUI::refresh_ports() {
    connection_panel_->refresh_ports();
}

void ZAchsGUI::toggle_connection() {
    if (!ser_)
        open_connection();
    else
        close_connection();
}

void ZAchsGUI::open_connection() {
    const QString port = connection_panel_->chosen_port();
    if (port.isEmpty()) {
        show_message(*dialogs_, this, MessageId::KeinPort);
        return;
    }
    QString error;
    std::unique_ptr<SerialConnection> conn = SerialConnection::open(port, status_queue_, &error);
    if (!conn) {
        show_message(*dialogs_, this, MessageId::PortFehler, {port, error});
        return;
    }
    ser_ = std::move(conn);
    ++connection_serial_;
    connection_panel_->show_connected(port);
    // The receiver is already reading: its flag belongs to this connection.
    serial_running_ = ser_->running_flag();
    // A new connection begins with a homing run.
    run_actions(sequencer_.on_connection_opened());
}

void ZAchsGUI::close_connection() {
    if (ser_)
        ser_->close(); // clears the receiver's flag; it adds no record after this
    else
        serial_running_->store(false);
    ser_.reset();
    connection_panel_->show_disconnected();
    usb_watchdog_.on_disconnected();
    position_panel_->show_usb_light(usb_watchdog_.look());
    sequencer_.on_connection_closed();
}

void ZAchsGUI::poll_serial_queue() {
    while (auto record = status_queue_.try_pop()) {
        try {
            if (const auto* err = std::get_if<ErrorRecord>(&*record))
                handle_error_gui(*err);
            else
                update_status_gui(std::get<StatusRecord>(*record));
        } catch (const std::exception&) {
            // One faulty record must not stop the poll.
        }
    }
    QTimer::singleShot(STATUS_POLL_MS, this, &ZAchsGUI::poll_serial_queue);
}

void ZAchsGUI::send_command(const QByteArray& cmd) {
    if (!ser_)
        return;
    for (const char c : cmd)
        if (static_cast<unsigned char>(c) > 0x7f)
            return; // not ASCII: ignored
    ser_->write(cmd);
}

void ZAchsGUI::send_later(int delay_ms, QByteArray cmd) {
    const quint64 for_connection = connection_serial_;
    QTimer::singleShot(delay_ms, this, [this, for_connection, cmd = std::move(cmd)] {
        // Dropped when the connection it was meant for has been closed meanwhile.
        if (ser_ && connection_serial_ == for_connection)
            send_command(cmd);
    });
}

// ---- status records and the axis decisions ------------------------------------------

void ZAchsGUI::update_status_gui(const StatusRecord& status) {
    // 1. Texts and the position (also for the position memories).
    status_panel_->show_status(status);
    position_panel_->show_position(status.pos);

    // 2. Lamps.
    const AxisState state = parse_axis_state(status.state);
    led_panel_->show_lamps(lamp_fills(decide_lamps(state, status.moving, status.fault)));

    // 3. The homing and go-to sequencer.
    run_actions(sequencer_.on_status(state));

    // 4. AUTO light.
    position_panel_->show_auto_light(auto_light_.on_status(status.moving, status.fault));

    // 5. USB light and its watchdog (the monotonic clock, not the record's time).
    usb_watchdog_.on_status(std::chrono::steady_clock::now());
    position_panel_->show_usb_light(usb_watchdog_.look());

    emit status_shown(status);
}

void ZAchsGUI::handle_error_gui(const ErrorRecord& record) {
    run_actions(sequencer_.on_error_line(record.line, is_connected()));
}

void ZAchsGUI::check_status_timeout() {
    const LightLook before = usb_watchdog_.look();
    usb_watchdog_.tick(std::chrono::steady_clock::now(), is_connected());
    if (usb_watchdog_.look() != before)
        position_panel_->show_usb_light(usb_watchdog_.look());
}

void ZAchsGUI::run_actions(const Actions& actions) {
    for (const Action& action : actions) {
        switch (action.kind) {
        case Action::Kind::SendNow:
            send_command(QByteArray::fromStdString(action.text));
            break;
        case Action::Kind::SendLater:
            send_later(action.delay_ms, QByteArray::fromStdString(action.text));
            break;
        case Action::Kind::WarnNotHomed:
            show_message(*dialogs_, this, MessageId::NotHomed);
            break;
        case Action::Kind::WarnNotConnected:
            show_message(*dialogs_, this, MessageId::NichtVerbunden);
            break;
        case Action::Kind::ShowControllerError:
            // The controller's line (at most 4096 bytes), its long clusters cut.
            show_message(*dialogs_, this, MessageId::ControllerFehler,
                         {limit_line(QString::fromStdString(action.text))});
            break;
        }
    }
}

// ---- the project file ---------------------------------------------------------------

void ZAchsGUI::save_project() {
    // Saving needs a homed axis.
    if (!sequencer_.homed()) {
        run_actions(sequencer_.on_save_refused(is_connected()));
        show_message(*dialogs_, this, MessageId::SpeichernReferenz);
        return;
    }
    // Without a file name, ask for one first.
    if (!project_panel_->has_file_name()) {
        save_project_as();
        return;
    }
    project_panel_->write(position_panel_->position_texts());
}

void ZAchsGUI::save_project_as() {
    const QString path = project_panel_->ask_save_path();
    if (path.isEmpty())
        return;
    project_panel_->set_file_name(path);
    save_project();
}

void ZAchsGUI::load_project() {
    project_panel_->load();
}

} // namespace zachs
