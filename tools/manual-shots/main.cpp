// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Takes the pictures of the operator's manual from the running panel, connected
// to the controller simulator:
//
//   zachs-manual-shots --sim PATH-OF-ZACHS-SIM OUTPUT_DIR
//
// run as the build runs it, on the offscreen platform with one screen:
// QT_QPA_PLATFORM=offscreen:configfile=tests/offscreen_screen.json.
//
// It builds the real main window with Qt's German catalogues and the symbol font,
// drives it as an operator does (clicks and keys on widgets found by object
// name), waits until what a picture shows is on the screen (the panel's labels
// and the looks of its lights), and saves PNG files at one scale (a screen with
// a device pixel ratio of 1): one line per file on stdout, exit code 0; on a
// failure the reason on stderr and exit code 1. pictures() below lists them in
// the order they are taken, each with the way to its state.
//
// Two runs on one machine write the same bytes: the simulator is offered through
// a fixed path in a private folder, a project's creation time is fixed, no other
// clock is shown, and a picture is only taken once the state it shows is
// verified. The folder /tmp/zachs-handbuch is held by a lock for the whole run,
// so builds on the same machine take turns; it is emptied at the end.
//
// Message boxes and the about dialog are the real ones; each box is checked
// against the catalogue (gui/messages.h), and every entry of the catalogue needs
// its picture. File dialogs are answered by the tool (ManualDialogs) with paths
// in the private folder, so the run never depends on a file dialog's look or its
// remembered folders.

#include "core/indicators.h"
#include "gui/dialogs.h"
#include "gui/messages.h"
#include "gui/qt_translations.h"
#include "gui/theme.h"
#include "gui/zachs_gui.h"
#include "link/port_list.h"
#include "link/serial_connection.h"
#include "testkit/panel_face.h"
#include "testkit/sim_process.h"
#include "widgets/lamp_canvas.h"
#include "widgets/round_button.h"
#include "widgets/settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zachs::RoundButton;
using zachs::testkit::find;

// The private folder of a run: the simulator's link, the project files.
const QString WORK_DIR = QStringLiteral("/tmp/zachs-handbuch");
// Held (flock) for the whole run, so that two builds at once take turns.
const QString LOCK_FILE = QStringLiteral("/tmp/zachs-handbuch.lock");
const QString SIM_LINK = WORK_DIR + QStringLiteral("/sim");
// A port that the list offers but that is not there (an adapter pulled out).
const QString MISSING_PORT = WORK_DIR + QStringLiteral("/ttyUSB0");
const QString PROJECT_FILE = WORK_DIR + QStringLiteral("/projekt.json");
const QString BROKEN_FILE = WORK_DIR + QStringLiteral("/kaputt.json");
const QString UNWRITABLE_FILE = WORK_DIR + QStringLiteral("/fehlt/projekt.json");
// The creation time every saved project shows.
constexpr const char* CREATED = "2026-12-18 09:30:00";

// The simulator: motion four times as fast as the real axis (a go-to of 12.5 cm
// takes about three seconds), homing from 3.8 cm above the end switch.
const QStringList SIM_ARGS = {QStringLiteral("--no-publish"), QStringLiteral("--time-scale"),
                              QStringLiteral("4"), QStringLiteral("--start-pos"),
                              QStringLiteral("30000")};
// The notes of the saved project.
const QString NOTES = QStringLiteral("Düse 2 prüfen\nAbstand A = 3 mm");
// The panel's texts of motion and fault, and the state of a homed axis.
const QString STANDING = QStringLiteral("steht");
const QString MOVING = QStringLiteral("fährt");
const QString NO_FAULT = QStringLiteral("kein Fehler");
const QString FAULT = QStringLiteral("Fehler aktiv");
const QString NORMAL = QStringLiteral("STATE_NORMAL");
// The longest wait for any state.
constexpr int WAIT_MS = 20000;
// The line to the controller stalls this long while the panel asks for a go-to
// (see the not-homed box below).
constexpr int STALL_MS = 1000;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const QString& reason) {
    throw Failure(reason.toStdString());
}

QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// ---- the machine: a locked private folder ------------------------------------------

// Holds the lock and the folder for the run; empties the folder when it goes.
class WorkFolder {
public:
    WorkFolder() {
        lock_fd_ = ::open(QFile::encodeName(LOCK_FILE).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock_fd_ < 0)
            fail(QStringLiteral("cannot open the lock file %1: %2")
                     .arg(LOCK_FILE, QString::fromLocal8Bit(std::strerror(errno))));
        while (::flock(lock_fd_, LOCK_EX) != 0) {
            if (errno != EINTR)
                fail(QStringLiteral("cannot lock %1: %2")
                         .arg(LOCK_FILE, QString::fromLocal8Bit(std::strerror(errno))));
        }
        const QByteArray dir = QFile::encodeName(WORK_DIR);
        if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
            fail(QStringLiteral("cannot create %1: %2")
                     .arg(WORK_DIR, QString::fromLocal8Bit(std::strerror(errno))));
        if (!zachs::is_private_folder(WORK_DIR))
            fail(
                QStringLiteral("%1 exists and is not a private folder of this user").arg(WORK_DIR));
        empty();
    }
    ~WorkFolder() {
        empty();
        if (lock_fd_ >= 0)
            ::close(lock_fd_); // releases the lock
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // What a run leaves in the folder (also a run that was killed).
    static void empty() {
        QDir dir(WORK_DIR);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

private:
    int lock_fd_ = -1;
};

// ---- the dialogs seam: file dialogs answered, message boxes real ---------------------

class ManualDialogs : public zachs::Dialogs {
public:
    // The answer to the next file dialog; used once.
    QString next_open;
    QString next_save;
    // Addresses the panel asked a browser to open (none is opened during a build).
    QStringList urls;

    QString open_file(QWidget*, const QString&, const QStringList&) override {
        return std::exchange(next_open, QString());
    }
    QString save_file(QWidget*, const QString&, const QStringList&, const QString&) override {
        return std::exchange(next_save, QString());
    }
    void open_url(const QString& url) override { urls << url; }
};

// ---- the numbered window ---------------------------------------------------------

// Where a callout's number stands, so that it hides no caption: at the top-left
// corner of the control, reaching out above and left of it; above the corner,
// within the control's width, where a caption stands close on the left; left of
// the control, where a caption stands close above; right of the title, for a
// panel (whose title is at its corner) and the menu bar (whose first title is at
// the window's edge).
enum class Place { Corner, Above, Left, AfterTitle };

// A numbered callout: the number and the control it points at, by object name
// (a menu stands for the menu bar).
struct Callout {
    int number;
    const char* name;
    Place place;
};
// A dark disc with a white rim and a white bold number, 4 mm across when the
// window is printed 16 cm wide.
constexpr double CALLOUT_RADIUS = 16;
constexpr double CALLOUT_BORDER = 2.5;
constexpr int CALLOUT_FONT_PX = 19;
// How far the disc stands out beyond the corner, and its gap to a title.
constexpr double CALLOUT_SHIFT = 6;
constexpr double CALLOUT_GAP = 10;
constexpr const char* CALLOUT_FILL = "#1a1a1a";
const std::vector<Callout> CALLOUTS = {
    {1, "menu_info", Place::AfterTitle},    {2, "combo_ports", Place::Above},
    {3, "btn_refresh_ports", Place::Above}, {4, "btn_connect", Place::Above},
    {5, "label_conn_status", Place::Above}, {6, "status_frame", Place::AfterTitle},
    {7, "entry_filename", Place::Corner},   {8, "project_buttons", Place::Left},
    {9, "leds_frame", Place::AfterTitle},   {10, "btn_stop", Place::Corner},
    {11, "btn_up", Place::Corner},          {12, "btn_ack", Place::Corner},
    {13, "btn_down", Place::Corner},        {14, "btn_home", Place::Corner},
    {15, "btn_service", Place::Corner},     {16, "label_position", Place::Above},
    {17, "pos1_entry", Place::Corner},      {18, "notes_text", Place::Corner},
    {19, "speed_frame", Place::Corner},     {20, "auto_warn_button", Place::Corner},
    {21, "usb_button", Place::Corner},
};

// Types `text` into `w` key by key, also letters beyond ASCII (as a German
// keyboard gives them: the key of the letter with its text).
void type_text(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        const Qt::Key key = c.unicode() < 0x80 ? QTest::asciiToKey(char(c.unicode()))
                                               : Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// Whether `box` shows the catalogue's entry `spec`.
bool is_box(const QMessageBox& box, const zachs::MessageSpec& spec) {
    const QMessageBox::Icon icon = spec.kind == zachs::MessageKind::Error ? QMessageBox::Critical
                                   : spec.kind == zachs::MessageKind::Warning
                                       ? QMessageBox::Warning
                                       : QMessageBox::Information;
    if (box.icon() != icon || box.windowTitle() != spec.title)
        return false;
    for (const QString& part : zachs::fixed_parts(spec))
        if (!box.text().contains(part))
            return false;
    return true;
}

// The file of a message box's picture: "meldung-<id>.png".
QString meldung(zachs::MessageId key) {
    return QStringLiteral("meldung-%1.png").arg(QLatin1String(zachs::message_spec(key).id));
}

// ---- waiting and grabbing ------------------------------------------------------------

// Runs the event loop until `done` holds; false after WAIT_MS.
bool wait_until(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(WAIT_MS);
    // Wakes the loop now and then, also while nothing else happens.
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The same, and the run fails when `done` does not come; `what` names it.
void wait_for(const std::function<bool()>& done, const QString& what) {
    if (!wait_until(done))
        fail(QStringLiteral("timed out waiting for: %1").arg(what));
}

// The run: the simulator, the window and the pictures.
class Shots {
public:
    Shots(const QString& sim_program, const QString& out_dir) : out_dir_(out_dir) {
        qputenv("ZACHS_SIM", QFile::encodeName(sim_program));
        if (!sim_.start(SIM_ARGS))
            fail(QStringLiteral("the simulator did not start: %1").arg(sim_.last_error()));
        if (::symlink(QFile::encodeName(sim_.port()).constData(),
                      QFile::encodeName(SIM_LINK).constData()) != 0)
            fail(QStringLiteral("cannot link %1: %2")
                     .arg(SIM_LINK, QString::fromLocal8Bit(std::strerror(errno))));

        // The window takes nothing from the machine: the port list offers the
        // simulator's link (and, for one picture, a port that is not there), a
        // saved project is created at a fixed time, the manual is looked for in
        // the private folder (where there is none).
        zachs::Surroundings around;
        around.ports.hardware_ports = [this] { return hardware_ports_; };
        around.ports.link_dir = [] { return WORK_DIR; };
        around.local_time = [] { return std::string(CREATED); };
        around.program_folder = [] { return WORK_DIR; };
        gui_ = std::make_unique<zachs::ZAchsGUI>(&dialogs_, around);
        // One pixel of the picture for one pixel of the panel.
        if (gui_->devicePixelRatio() != 1)
            fail(QStringLiteral("the screen's device pixel ratio is %1, not 1")
                     .arg(gui_->devicePixelRatio()));
        gui_->show();
        wait_for([this] { return gui_->isVisible() && canvas()->lamp(0).box.isValid(); },
                 QStringLiteral("the window"));
        activate();
    }

    ~Shots() {
        gui_.reset();
        zachs::SerialConnection::shutdown_all(500);
        sim_.stop();
    }

    zachs::ZAchsGUI* gui() const { return gui_.get(); }
    zachs::testkit::SimProcess& sim() { return sim_; }
    ManualDialogs& dialogs() { return dialogs_; }
    void set_hardware_ports(const QStringList& ports) { hardware_ports_ = ports; }

    template <class T> T* widget(const char* name) const { return find<T>(gui_.get(), name); }
    QString label(const char* name) const { return widget<QLabel>(name)->text(); }
    zachs::LampCanvas* canvas() const { return widget<zachs::LampCanvas>("canvas_leds"); }

    // The panel shows this state, position and motion (the status panel's labels).
    bool shows(const QString& state, const QString& moving, const QString& error) const {
        return label("label_state") == state && label("label_moving") == moving &&
               label("label_error") == error;
    }
    // The three signal lamps are lit or dark like this.
    bool lamps(bool green, bool yellow, bool red) const {
        const auto fill = [this](int i) { return canvas()->lamp(i).fill; };
        using namespace zachs;
        return fill(0) == QColor(qt_text(green ? LAMP_GREEN_ON : LAMP_GREEN_OFF)) &&
               fill(1) == QColor(qt_text(yellow ? LAMP_YELLOW_ON : LAMP_YELLOW_OFF)) &&
               fill(2) == QColor(qt_text(red ? LAMP_RED_ON : LAMP_RED_OFF));
    }
    // A round light (USB or AUTO) looks like this.
    bool light(const char* name, std::string_view colour, std::string_view caption) const {
        const auto* lamp = widget<RoundButton>(name);
        return lamp->face_color() == QColor(qt_text(colour)) && lamp->caption() == qt_text(caption);
    }

    // Waits until `ready` holds and takes `w` at that moment, with the layout the
    // last change asked for. `ready` is asked after every status record the
    // window has shown (the panel's poll may show several at once) and whenever
    // the event loop has run. `what` names the state for the failure message.
    QImage grab_when(QWidget* w, const std::function<bool()>& ready, const QString& what) {
        QImage shot;
        const auto try_grab = [&] {
            if (!shot.isNull() || !ready())
                return;
            QCoreApplication::sendPostedEvents();
            if (ready())
                shot = w->grab().toImage();
        };
        const QMetaObject::Connection per_record =
            QObject::connect(gui_.get(), &zachs::ZAchsGUI::status_shown, gui_.get(), try_grab);
        const bool ok = wait_until([&] {
            try_grab();
            return !shot.isNull();
        });
        QObject::disconnect(per_record);
        if (!ok)
            fail(QStringLiteral("timed out waiting for: %1").arg(what));
        return shot;
    }

    // Does `trigger`, waits for the message box it opens, checks that it is the
    // catalogue's box `key` (kind, title, every fixed part of its text) and that
    // its text holds `filled_in`, takes it and closes it with its OK button.
    QImage grab_message(zachs::MessageId key, const QString& filled_in,
                        const std::function<void()>& trigger) {
        const zachs::MessageSpec& spec = zachs::message_spec(key);
        QImage shot;
        QString seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String(zachs::Dialogs::MESSAGE_OBJECT_NAME) ||
                !box->isVisible() || !seen.isEmpty())
                return;
            QCoreApplication::sendPostedEvents();
            seen = box->windowTitle() + QStringLiteral(": ") + box->text();
            if (is_box(*box, spec) && box->text().contains(filled_in))
                shot = box->grab().toImage();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        look.start(20);
        trigger();
        if (!wait_until([&] { return !seen.isEmpty() && !QApplication::activeModalWidget(); }))
            fail(QStringLiteral("no message box %1").arg(QLatin1String(spec.id)));
        if (shot.isNull())
            fail(QStringLiteral("expected the message box %1 (%2), saw \"%3\"")
                     .arg(QLatin1String(spec.id), filled_in, seen));
        activate();
        return shot;
    }

    // Makes the main window the active one again, as the desktop does when a
    // dialog closes (the offscreen platform leaves no window active then), so
    // the keyboard focus behaves as on a desktop.
    void activate() {
        gui_->activateWindow();
        wait_for([this] { return gui_->isActiveWindow(); }, QStringLiteral("the active window"));
    }

    // Opens a menu of the menu bar with a click on its title.
    QMenu* open_menu(const char* name) {
        auto* menu = widget<QMenu>(name);
        QMenuBar* bar = gui_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu->menuAction()).center());
        wait_for([menu] { return menu->isVisible(); },
                 QStringLiteral("the menu %1").arg(QLatin1String(name)));
        return menu;
    }
    // Chooses an entry of an open menu with a click.
    void choose(QMenu* menu, QAction* action) {
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(action).center());
    }

    void click(const char* button) { zachs::testkit::click(gui_.get(), button); }
    // A press and release of a round button.
    void click_round(const char* button) {
        auto* round = widget<RoundButton>(button);
        zachs::testkit::press(round);
        zachs::testkit::release(round);
    }
    void type(const char* entry, const QString& text) {
        zachs::testkit::type_into(gui_.get(), entry, text);
    }

    // The whole window in its final state (see the pictures below), at its
    // natural size, with nothing pointed at and no control holding the focus.
    QImage grab_window() {
        zachs::ZAchsGUI* gui = gui_.get();
        QTest::mouseMove(gui, QPoint(0, gui->height() - 1));
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        gui->resize(gui->natural_size());
        return grab_when(
            gui,
            [this, gui] {
                const auto entry = [this](const char* name) {
                    return widget<QLineEdit>(name)->text();
                };
                return gui->size() == gui->natural_size() && shows(NORMAL, STANDING, NO_FAULT) &&
                       label("label_position") == QLatin1String("98765") &&
                       label("label_position_cm") == QLatin1String("12.50") &&
                       lamps(true, false, false) &&
                       light("usb_button", zachs::USB_OK, zachs::USB_CAPTION_OK) &&
                       light("auto_warn_button", zachs::AUTO_IDLE, zachs::AUTO_CAPTION_IDLE) &&
                       entry("pos1_entry") == QLatin1String("12,5") &&
                       entry("pos2_entry") == QLatin1String("3,75") &&
                       entry("pos3_entry") == QLatin1String("12.50") &&
                       entry("speed_entry") == QLatin1String("0.75") &&
                       entry("entry_filename") == PROJECT_FILE &&
                       label("label_created") == QLatin1String(CREATED) &&
                       widget<QPlainTextEdit>("notes_text")->toPlainText() == NOTES &&
                       label("label_conn_status") == QStringLiteral("Verbunden mit ") + SIM_LINK;
            },
            QStringLiteral("the window standing at 98765 steps with the saved project"));
    }

    // The window with a numbered callout at the top-left corner of each control
    // of CALLOUTS; their places go to `list` ("<number> <object name> <x> <y>").
    QImage numbered_window(QString& list) {
        QImage image = grab_window();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(CALLOUT_FONT_PX);
        painter.setFont(font);
        const double r = CALLOUT_RADIUS;
        for (const Callout& c : CALLOUTS) {
            QPointF centre = callout_centre(c);
            // Always whole inside the picture.
            centre.setX(std::clamp<double>(centre.x(), r + 1, image.width() - r - 1));
            centre.setY(std::clamp<double>(centre.y(), r + 1, image.height() - r - 1));
            painter.setPen(QPen(Qt::white, CALLOUT_BORDER));
            painter.setBrush(QColor(QLatin1String(CALLOUT_FILL)));
            painter.drawEllipse(centre, r, r);
            painter.drawText(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), Qt::AlignCenter,
                             QString::number(c.number));
            list += QStringLiteral("%1 %2 %3 %4\n")
                        .arg(c.number)
                        .arg(QLatin1String(c.name))
                        .arg(qRound(centre.x()))
                        .arg(qRound(centre.y()));
        }
        return image;
    }

    // Writes a picture and names it on stdout.
    void save(const QString& file, const QImage& image) {
        const QString path = QDir(out_dir_).filePath(file);
        if (image.isNull() || !image.save(path, "PNG"))
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }
    void save_text(const QString& file, const QString& text) {
        const QString path = QDir(out_dir_).filePath(file);
        QFile f(path);
        const QByteArray bytes = text.toUtf8();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
            !f.flush())
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }

private:
    // Where the disc of a callout stands in the window (see Place).
    QPointF callout_centre(const Callout& c) const {
        QWidget* gui = gui_.get();
        const double r = CALLOUT_RADIUS;
        if (c.place == Place::AfterTitle) {
            QRect title;
            if (auto* menu = gui->findChild<QMenu*>(QLatin1String(c.name))) {
                QMenuBar* bar = gui_->menuBar();
                title = bar->actionGeometry(menu->menuAction());
                title.moveTopLeft(bar->mapTo(gui, title.topLeft()));
            } else {
                auto* box = widget<QGroupBox>(c.name);
                QStyleOptionGroupBox option;
                option.initFrom(box);
                option.text = box->title();
                option.textAlignment = box->alignment();
                option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                option.lineWidth = 1;
                title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                     QStyle::SC_GroupBoxLabel, box);
                title.moveTopLeft(box->mapTo(gui, title.topLeft()));
            }
            return {title.right() + CALLOUT_GAP + r, QRectF(title).center().y()};
        }
        const QWidget* control = widget<QWidget>(c.name);
        const QPointF corner = control->mapTo(gui, QPoint(0, 0));
        if (c.place == Place::Above)
            return corner + QPointF(r, CALLOUT_SHIFT - r);
        if (c.place == Place::Left)
            return corner + QPointF(2 - r, control->height() / 2.0);
        return corner - QPointF(CALLOUT_SHIFT, CALLOUT_SHIFT);
    }

    QString out_dir_;
    QStringList hardware_ports_;
    zachs::testkit::SimProcess sim_;
    ManualDialogs dialogs_;
    std::unique_ptr<zachs::ZAchsGUI> gui_;
};

// ---- the pictures ------------------------------------------------------------------

// One picture: its file and how to reach what it shows from the state the picture
// before it left. The pictures are taken in this order.
struct Picture {
    QString file;
    std::function<QImage(Shots&)> take;
};

// A panel as it stands now.
QImage panel(Shots& s, const char* name) {
    return s.widget<QWidget>(name)->grab().toImage();
}

// The LED panel once the lamps are lit so and the status panel shows this.
QImage leds(Shots& s, bool green, bool yellow, bool red, const QString& state,
            const QString& moving, const QString& error) {
    return s.grab_when(
        s.widget<QWidget>("leds_frame"),
        [&] { return s.lamps(green, yellow, red) && s.shows(state, moving, error); },
        QStringLiteral("lamps %1%2%3 in %4, %5, %6")
            .arg(green ? 'G' : '-')
            .arg(yellow ? 'Y' : '-')
            .arg(red ? 'R' : '-')
            .arg(state, moving, error));
}

// A round light once it looks so.
QImage light(Shots& s, const char* name, std::string_view colour, std::string_view caption) {
    return s.grab_when(
        s.widget<QWidget>(name), [&] { return s.light(name, colour, caption); },
        QStringLiteral("%1 %2 \"%3\"")
            .arg(QLatin1String(name), qt_text(colour), qt_text(caption).replace('\n', ' ')));
}

// A menu of the menu bar, opened and closed again.
QImage menu(Shots& s, const char* name) {
    QMenu* open = s.open_menu(name);
    const QImage shot = open->grab().toImage();
    QTest::keyClick(open, Qt::Key_Escape);
    wait_for([open] { return !open->isVisible(); },
             QStringLiteral("the menu %1 to close").arg(QLatin1String(name)));
    s.activate();
    return shot;
}

// The entry of a menu with this text.
QAction* action(Shots& s, const char* menu_name, const QString& text) {
    for (QAction* a : s.widget<QMenu>(menu_name)->actions())
        if (a->text() == text)
            return a;
    fail(QStringLiteral("no entry \"%1\" in %2").arg(text, QLatin1String(menu_name)));
}

std::vector<Picture> pictures() {
    using namespace zachs;
    return {
        // ---- not connected
        {"leds-aus.png",
         [](Shots& s) {
             return leds(s, false, false, false, QStringLiteral("unbekannt"), STANDING, NO_FAULT);
         }},
        {"usb-getrennt.png",
         [](Shots& s) {
             return light(s, "usb_button", USB_DISCONNECTED, USB_CAPTION_DISCONNECTED);
         }},
        {"auto-aus.png",
         [](Shots& s) { return light(s, "auto_warn_button", AUTO_IDLE, AUTO_CAPTION_IDLE); }},
        {"menue-datei.png", [](Shots& s) { return menu(s, "menu_datei"); }},
        {"menue-info.png", [](Shots& s) { return menu(s, "menu_info"); }},
        {"about.png",
         [](Shots& s) {
             QMenu* info = s.open_menu("menu_info");
             s.choose(info, action(s, "menu_info", QStringLiteral("Programm-Info")));
             QPointer<QDialog> about;
             wait_for(
                 [&] {
                     about = s.gui()->findChild<QDialog*>(QStringLiteral("about_dialog"));
                     return about && about->isVisible();
                 },
                 QStringLiteral("the about dialog"));
             QCoreApplication::sendPostedEvents();
             const QImage dialog = about->grab().toImage();
             QTest::mouseClick(find<QPushButton>(about.data(), "about_ok"), Qt::LeftButton);
             wait_for([&] { return about.isNull(); }, QStringLiteral("the about dialog to close"));
             s.activate();
             return dialog;
         }},
        {meldung(MessageId::KeinPort),
         [](Shots& s) {
             return s.grab_message(MessageId::KeinPort, {}, [&] { s.click("btn_connect"); });
         }},
        {meldung(MessageId::SpeichernReferenz),
         [](Shots& s) {
             return s.grab_message(MessageId::SpeichernReferenz, {}, [&] { s.click("btn_save"); });
         }},
        {meldung(MessageId::NichtVerbunden),
         [](Shots& s) {
             s.type("pos1_entry", QStringLiteral("12,5"));
             s.type("pos2_entry", QStringLiteral("3,75"));
             return s.grab_message(MessageId::NichtVerbunden, {}, [&] { s.click("btn_go_pos1"); });
         }},
        {meldung(MessageId::PosUngueltig),
         [](Shots& s) {
             // A number the go button takes, but no step count.
             s.type("pos3_entry", QStringLiteral("1e300"));
             const QImage shot =
                 s.grab_message(MessageId::PosUngueltig, {}, [&] { s.click("btn_go_pos3"); });
             s.click("btn_clear_pos3");
             return shot;
         }},
        {meldung(MessageId::SpeedUngueltig),
         [](Shots& s) {
             s.type("speed_entry", QStringLiteral("abc"));
             return s.grab_message(MessageId::SpeedUngueltig, {},
                                   [&] { s.click("btn_apply_speed"); });
         }},
        {meldung(MessageId::LadenFehler),
         [](Shots& s) {
             QFile broken(BROKEN_FILE);
             if (!broken.open(QIODevice::WriteOnly) || broken.write("{\"pos1\": 12,\n") < 0)
                 fail(QStringLiteral("cannot write %1").arg(BROKEN_FILE));
             broken.close();
             s.dialogs().next_open = BROKEN_FILE;
             return s.grab_message(MessageId::LadenFehler, {}, [&] { s.click("btn_load"); });
         }},
        {meldung(MessageId::PortFehler),
         [](Shots& s) {
             // The list offers a port that is gone when "Verbinden" is pressed.
             s.set_hardware_ports({MISSING_PORT});
             s.click("btn_refresh_ports");
             const QImage shot = s.grab_message(MessageId::PortFehler, MISSING_PORT,
                                                [&] { s.click("btn_connect"); });
             s.set_hardware_ports({});
             s.click("btn_refresh_ports");
             return shot;
         }},
        // ---- connected: the first homing run, then standing
        {"leds-referenzfahrt.png",
         [](Shots& s) {
             if (s.widget<QComboBox>("combo_ports")->currentText() != SIM_LINK)
                 fail(QStringLiteral("the port list does not offer %1").arg(SIM_LINK));
             s.click("btn_connect");
             return leds(s, false, true, false, QStringLiteral("STATE_HOMING"), MOVING, NO_FAULT);
         }},
        {"leds-stillstand.png",
         [](Shots& s) { return leds(s, true, false, false, NORMAL, STANDING, NO_FAULT); }},
        {"usb-ok.png", [](Shots& s) { return light(s, "usb_button", USB_OK, USB_CAPTION_OK); }},
        {meldung(MessageId::ControllerFehler),
         [](Shots& s) {
             return s.grab_message(MessageId::ControllerFehler, QStringLiteral("ERR;LIMIT"),
                                   [&] { s.sim().control(QStringLiteral("err LIMIT")); });
         }},
        {meldung(MessageId::SpeichernFehler),
         [](Shots& s) {
             // Into a folder that does not exist.
             s.dialogs().next_save = UNWRITABLE_FILE;
             return s.grab_message(MessageId::SpeichernFehler, {}, [&] { s.click("btn_save_as"); });
         }},
        // ---- the controller falls silent
        {"usb-timeout-an.png",
         [](Shots& s) {
             s.sim().control(QStringLiteral("silence on"));
             return light(s, "usb_button", USB_TIMEOUT_ON, USB_CAPTION_TIMEOUT);
         }},
        {"usb-timeout-aus.png",
         [](Shots& s) {
             const QImage shot = light(s, "usb_button", USB_TIMEOUT_OFF, USB_CAPTION_TIMEOUT);
             s.sim().control(QStringLiteral("silence off"));
             return shot;
         }},
        // ---- AB held into the lower end switch: a fault, standing
        {"leds-fehler.png",
         [](Shots& s) {
             wait_for([&] { return s.light("usb_button", USB_OK, USB_CAPTION_OK); },
                      QStringLiteral("status lines again"));
             auto* down = s.widget<RoundButton>("btn_down");
             testkit::press(down);
             const QImage shot =
                 leds(s, false, false, true, QStringLiteral("STATE_FAULT"), STANDING, FAULT);
             testkit::release(down);
             return shot;
         }},
        {"auto-fehler-an.png",
         [](Shots& s) { return light(s, "auto_warn_button", AUTO_FAULT_ON, AUTO_CAPTION_FAULT); }},
        {"auto-fehler-aus.png",
         [](Shots& s) { return light(s, "auto_warn_button", AUTO_FAULT_OFF, AUTO_CAPTION_FAULT); }},
        // ---- "Fahren" of Pos 1 on a line that stalls: the homing command and the
        // go-to reach the controller together, so the go-to comes during the homing
        // run and is refused with ERR;NOT_HOMED.
        {meldung(MessageId::NotHomed),
         [](Shots& s) {
             s.click_round("btn_ack");
             leds(s, true, false, false, NORMAL, STANDING, NO_FAULT);
             return s.grab_message(MessageId::NotHomed, {}, [&] {
                 const QString stall = QStringLiteral("STALL %1").arg(STALL_MS);
                 s.sim().control(QStringLiteral("stall %1").arg(STALL_MS));
                 wait_for([&] { return s.sim().output().contains(stall); },
                          QStringLiteral("the stalled line"));
                 s.click("btn_go_pos1");
                 if (!wait_until([&] {
                         return s.gui()->sequencer().target_in_flight().has_value() ||
                                s.sim().output().contains(QStringLiteral("STALL end"));
                     }) ||
                     s.sim().output().contains(QStringLiteral("STALL end")))
                     fail(QStringLiteral("the go-to did not leave while the line stalled"));
             });
         }},
        // ---- the go-to after homing again
        {"leds-fahrt.png",
         [](Shots& s) { return leds(s, false, true, false, NORMAL, MOVING, NO_FAULT); }},
        {"auto-fahrt-an.png",
         [](Shots& s) {
             return light(s, "auto_warn_button", AUTO_MOVING_ON, AUTO_CAPTION_MOVING);
         }},
        {"auto-fahrt-aus.png",
         [](Shots& s) {
             return light(s, "auto_warn_button", AUTO_MOVING_OFF, AUTO_CAPTION_MOVING);
         }},
        {"leds-fahrt-fehler.png",
         [](Shots& s) {
             // The controller reports a fault while the axis goes on.
             s.sim().control(QStringLiteral("fault-flag on"));
             const QImage shot = leds(s, false, true, true, NORMAL, MOVING, FAULT);
             s.sim().control(QStringLiteral("fault-flag off"));
             return shot;
         }},
        // ---- arrived; Pos 3 stored, notes, speed, saved
        {meldung(MessageId::Gespeichert),
         [](Shots& s) {
             wait_for(
                 [&] {
                     return s.label("label_position") == QLatin1String("98765") &&
                            s.shows(NORMAL, STANDING, NO_FAULT);
                 },
                 QStringLiteral("the axis at 98765 steps"));
             s.click("btn_set_pos3");
             auto* notes = s.widget<QPlainTextEdit>("notes_text");
             QTest::mouseClick(notes->viewport(), Qt::LeftButton);
             const QStringList lines = NOTES.split(QLatin1Char('\n'));
             for (qsizetype i = 0; i < lines.size(); ++i) {
                 if (i > 0)
                     QTest::keyClick(notes, Qt::Key_Return);
                 type_text(notes, lines[i]);
             }
             s.type("speed_entry", QStringLiteral("0,75"));
             s.click("btn_apply_speed");
             if (!s.sim().wait_for_command(QStringLiteral("V0.75"), WAIT_MS))
                 fail(QStringLiteral("the speed did not reach the controller"));
             s.dialogs().next_save = PROJECT_FILE;
             return s.grab_message(MessageId::Gespeichert, PROJECT_FILE,
                                   [&] { s.click("btn_save_as"); });
         }},
        {"fenster.png", [](Shots& s) { return s.grab_window(); }},
        {"panel-verbindung.png", [](Shots& s) { return panel(s, "conn_frame"); }},
        {"panel-status.png", [](Shots& s) { return panel(s, "status_frame"); }},
        {"panel-projekt.png", [](Shots& s) { return panel(s, "project_frame"); }},
        {"panel-leds.png", [](Shots& s) { return panel(s, "leds_frame"); }},
        {"panel-steuerung.png", [](Shots& s) { return panel(s, "control_frame"); }},
        {"panel-position.png", [](Shots& s) { return panel(s, "pos_frame"); }},
        {"fenster-nummern.png",
         [](Shots& s) {
             QString list;
             const QImage shot = s.numbered_window(list);
             s.save_text(QStringLiteral("fenster-nummern.txt"), list);
             return shot;
         }},
        {meldung(MessageId::HandbuchFehlt),
         [](Shots& s) {
             // No manual where the panel looks (the private folder as the
             // program's folder): it says where the manual can be downloaded.
             return s.grab_message(MessageId::HandbuchFehlt, APP_URL, [&] {
                 s.choose(s.open_menu("menu_info"), find<QAction>(s.gui(), "action_manual"));
             });
         }},
        {meldung(MessageId::Geladen),
         [](Shots& s) {
             s.dialogs().next_open = PROJECT_FILE;
             return s.grab_message(MessageId::Geladen, PROJECT_FILE, [&] { s.click("btn_load"); });
         }},
    };
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || args[1] != QLatin1String("--sim")) {
        std::fprintf(stderr, "usage: zachs-manual-shots --sim PATH-OF-ZACHS-SIM OUTPUT_DIR\n");
        return 2;
    }
    const QString sim_program = args[2];
    const QString out_dir = args[3];
    // As the panel starts: Qt's texts in German, the panel's symbol font.
    zachs::install_qt_translations(app);
    try {
        if (!zachs::register_symbol_font())
            fail(QStringLiteral("the symbol font cannot be used"));
        if (!QFileInfo(sim_program).isExecutable())
            fail(QStringLiteral("%1 is not a program").arg(sim_program));
        if (!QDir().mkpath(out_dir))
            fail(QStringLiteral("cannot create %1").arg(out_dir));
        // Both as given, before the working directory changes.
        const QString sim_path = QFileInfo(sim_program).absoluteFilePath();
        const QString out_path = QFileInfo(out_dir).absoluteFilePath();
        WorkFolder folder;
        // A logo file in the working directory would replace the panel's own.
        QDir::setCurrent(WORK_DIR);
        Shots shots(sim_path, out_path);
        QStringList written;
        for (const Picture& p : pictures()) {
            shots.save(p.file, p.take(shots));
            written << p.file;
        }
        // A message box new in the catalogue needs a picture here.
        for (const zachs::MessageSpec& spec : zachs::all_messages())
            if (!written.contains(meldung(spec.key)))
                fail(
                    QStringLiteral("no picture of the message box %1").arg(QLatin1String(spec.id)));
    } catch (const Failure& e) {
        std::fprintf(stderr, "zachs-manual-shots: %s\n", e.what());
        return 1;
    }
    return 0;
}
