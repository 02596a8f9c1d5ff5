// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// End to end on Windows: the panel's window against the controller simulator on a
// COM port. tests/windows/com_port_e2e.sh starts the simulator (a Linux program) on
// a pseudo-terminal, makes that a COM port of a fresh Wine prefix and runs this
// program there with
//   ZACHS_COM_PORT     the port's name, e.g. COM7
//   ZACHS_SIM_LOG      the simulator's standard output: "PORT <device>" first,
//                      then "CMD <command>" for every command it received
//   ZACHS_SIM_CONTROL  a file whose new lines the simulator reads as control lines
// The checks share one simulator run and go in order; the hang-up ends the
// simulator, so it comes last.

#include "core/usb_watchdog.h"
#include "gui/zachs_gui.h"
#include "link/port_list.h"
#include "link/serial_connection.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "widgets/round_button.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace zachs;
using zachs::testkit::RecordingDialogs;

namespace {

// Under Wine rather than on Windows itself.
bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The system's description of a Win32 error, as it ends a message.
QString system_text(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString out = text ? QString::fromWCharArray(text).trimmed() : QString();
    if (text)
        LocalFree(text);
    return out;
}

// ---- the panel as the operator sees it --------------------------------------------

template <class T> T* find(const QObject* root, const char* name) {
    T* child = root->findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        std::fprintf(stderr, "FATAL: the panel has no %s named \"%s\"\n",
                     T::staticMetaObject.className(), name);
        std::abort();
    }
    return child;
}

QString label_text(const QObject* root, const char* name) {
    return find<QLabel>(root, name)->text();
}

void click(const QObject* root, const char* name) {
    QTest::mouseClick(find<QPushButton>(root, name), Qt::LeftButton);
}

void choose_port(const QObject* root, const QString& port) {
    auto* combo = find<QComboBox>(root, "combo_ports");
    combo->setCurrentIndex(combo->findText(port));
    emit combo->textActivated(port);
}

QStringList listed_ports(const QObject* root) {
    const auto* combo = find<QComboBox>(root, "combo_ports");
    QStringList ports;
    for (int i = 0; i < combo->count(); ++i)
        ports << combo->itemText(i);
    return ports;
}

void type_into(const QObject* root, const char* name, const QString& text) {
    auto* entry = find<QLineEdit>(root, name);
    entry->selectAll();
    QTest::keyClicks(entry, text);
}

void press(RoundButton* button) {
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->centre().toPoint());
}

void release(RoundButton* button) {
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->centre().toPoint());
}

// Presses and releases the round button with this object name.
void tap(const QObject* root, const char* name) {
    auto* button = find<RoundButton>(root, name);
    press(button);
    release(button);
}

// ---- the simulator on the other side of the port ------------------------------------

class SimulatorFiles {
public:
    SimulatorFiles(QString log, QString control)
        : log_(std::move(log)), control_(std::move(control)) {}

    // The commands the simulator has received so far, in order.
    QStringList commands() const {
        QFile file(log_);
        QStringList out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("CMD "))
                out << QString::fromLatin1(line.mid(4));
        return out;
    }
    // The commands received after the first `from`.
    QStringList commands_since(qsizetype from) const { return commands().mid(from); }

    // Every line of the simulator's output after PORT ("CMD U", "STALL 3000",
    // "STALL end", ...), in order.
    QStringList output() const {
        QFile file(log_);
        QStringList out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty() && !line.startsWith("PORT "))
                out << QString::fromLatin1(line);
        return out;
    }

    // Waits until the commands after the first `from` are `expected`, or the time is
    // up; returns what they are then.
    QStringList wait_for(qsizetype from, const QStringList& expected, int timeout_ms) const {
        QElapsedTimer timer;
        timer.start();
        QStringList got = commands_since(from);
        while (got != expected && got.size() <= expected.size() && timer.elapsed() < timeout_ms) {
            QTest::qWait(20);
            got = commands_since(from);
        }
        return got;
    }

    bool control(const QString& line) const {
        QFile file(control_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        return file.write(line.toLatin1() + '\n') == line.size() + 1;
    }

    QString port_line() const {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray first = file.readLine().trimmed();
        return first.startsWith("PORT ") ? QString::fromLatin1(first.mid(5)) : QString();
    }

private:
    QString log_;
    QString control_;
};

} // namespace

class TestComPort : public QObject {
    Q_OBJECT
private:
    QString port;
    std::unique_ptr<SimulatorFiles> sim;
    std::unique_ptr<RecordingDialogs> dialogs;
    std::unique_ptr<ZAchsGUI> gui;

    // Connects the window as the operator does, unless it is connected already:
    // "Ports aktualisieren", the port chosen in the list, "Verbinden". A new
    // connection homes the axis first: the simulator receives H.
    void ensure_connected() {
        if (gui->is_connected())
            return;
        click(gui.get(), "btn_refresh_ports");
        QVERIFY2(listed_ports(gui.get()).contains(port),
                 qPrintable(listed_ports(gui.get()).join(' ')));
        choose_port(gui.get(), port);
        const qsizetype before = sim->commands().size();
        click(gui.get(), "btn_connect");
        QVERIFY2(gui->is_connected(), qPrintable(dialogs->texts().join('|')));
        QCOMPARE(label_text(gui.get(), "label_conn_status"),
                 QStringLiteral("Verbunden mit ") + port);
        QCOMPARE(sim->wait_for(before, {QStringLiteral("H")}, 5000), QStringList{"H"});
    }

    // Waits until the axis stands still in STATE_NORMAL, homed.
    void wait_homed_and_still() {
        QTRY_VERIFY_WITH_TIMEOUT(
            gui->sequencer().homed() &&
                label_text(gui.get(), "label_state") == QLatin1String("STATE_NORMAL") &&
                label_text(gui.get(), "label_moving") == QLatin1String("steht"),
            20000);
    }

    // Waits until the axis is homed and stands still in STATE_NORMAL, and the
    // panel has sent nothing for a second: a new connection's homing request
    // (200 ms after it opened) and a go-to after a homing run (50 ms after it
    // ended, or a homing again after a NOT_HOMED answer) come sooner.
    void wait_settled() {
        QElapsedTimer waited;
        waited.start();
        QElapsedTimer quiet;
        quiet.start();
        qsizetype seen = sim->commands().size();
        while (waited.elapsed() < 30000) {
            QTest::qWait(50);
            const qsizetype now = sim->commands().size();
            if (now != seen) {
                seen = now;
                quiet.restart();
            }
            if (quiet.elapsed() >= 1000 && gui->sequencer().homed() &&
                label_text(gui.get(), "label_state") == QLatin1String("STATE_NORMAL") &&
                label_text(gui.get(), "label_moving") == QLatin1String("steht"))
                return;
        }
        QFAIL(qPrintable("the panel did not settle: " + sim->commands().mid(seen - 5).join(' ') +
                         ", " + label_text(gui.get(), "label_state") + ", " +
                         label_text(gui.get(), "label_moving")));
    }

private slots:
    void initTestCase() {
        port = qEnvironmentVariable("ZACHS_COM_PORT");
        const QString log = qEnvironmentVariable("ZACHS_SIM_LOG");
        const QString control = qEnvironmentVariable("ZACHS_SIM_CONTROL");
        QVERIFY2(!port.isEmpty() && !log.isEmpty() && !control.isEmpty(),
                 "ZACHS_COM_PORT, ZACHS_SIM_LOG and ZACHS_SIM_CONTROL must be set "
                 "(tests/windows/com_port_e2e.sh does)");
        sim = std::make_unique<SimulatorFiles>(log, control);
        QVERIFY2(!sim->port_line().isEmpty(), qPrintable(log));
        dialogs = std::make_unique<RecordingDialogs>();
        gui = std::make_unique<ZAchsGUI>(dialogs.get());
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
    }
    void cleanupTestCase() {
        gui.reset();
        dialogs.reset();
    }

    // The list fills on "Ports aktualisieren" with the ports the system lists,
    // the simulator's COM port among them.
    void port_listed_after_refresh() {
        QVERIFY(!gui->is_connected());
        click(gui.get(), "btn_refresh_ports");
        const QStringList listed = listed_ports(gui.get());
        QVERIFY2(listed.contains(port), qPrintable(listed.join(' ')));
        QCOMPARE(listed, hardware_serial_ports());
    }

    // A port that cannot be opened: the system's cause inside the panel's words,
    // and the window stays disconnected.
    void open_failure_shows_system_cause_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error"); // the Win32 error whose text is the cause
        QTest::newRow("no such port") << "COM42" << int(ERROR_FILE_NOT_FOUND);
        QTest::newRow("not a name") << "COM<1" << int(ERROR_INVALID_NAME);
    }
    void open_failure_shows_system_cause() {
        QFETCH(QString, name);
        QFETCH(int, error);
        QVERIFY(!gui->is_connected());
        dialogs->clear();
        choose_port(gui.get(), name);
        click(gui.get(), "btn_connect");
        QVERIFY(!gui->is_connected());
        QCOMPARE(dialogs->titles(), QStringList{QStringLiteral("Fehler")});
        const QString cause = system_text(DWORD(error));
        QVERIFY(!cause.isEmpty());
        QCOMPARE(dialogs->last_text(),
                 QStringLiteral("Konnte Port %1 nicht öffnen:\n%2").arg(name, cause));
        QCOMPARE(label_text(gui.get(), "label_conn_status"), QStringLiteral("Nicht verbunden"));
        QTRY_COMPARE_WITH_TIMEOUT(SerialConnection::live_receivers(), 0, 3000);
    }

    // "Verbinden" opens the port and homes: the simulator receives H, its status
    // lines are shown as they come, and the homing run ends at 0.
    void connect_homes_and_shows_status() {
        dialogs->clear();
        QStringList states;
        QObject follower;
        connect(gui.get(), &ZAchsGUI::status_shown, &follower, [&](const StatusRecord& status) {
            const QString state = QString::fromStdString(status.state);
            if (states.isEmpty() || states.last() != state)
                states << state;
        });
        ensure_connected();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 3000);
        QCOMPARE(find<RoundButton>(gui.get(), "usb_button")->caption(), QStringLiteral("USB OK"));
        wait_homed_and_still();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(states.contains(QStringLiteral("STATE_HOMING")), qPrintable(states.join(' ')));
        QCOMPARE(states.last(), QStringLiteral("STATE_NORMAL"));
        QCOMPARE(label_text(gui.get(), "label_position"), QStringLiteral("0"));
        QCOMPARE(label_text(gui.get(), "label_position_cm"), QStringLiteral("0.00"));
        QCOMPARE(label_text(gui.get(), "label_error"), QStringLiteral("kein Fehler"));
        // A line the controller sends now is shown: the state text is blanked here
        // and comes back with the next one.
        find<QLabel>(gui.get(), "label_state")->setText(QStringLiteral("-"));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_state"),
                                  QStringLiteral("STATE_NORMAL"), 2000);
        QVERIFY(dialogs->messages.isEmpty());
    }

    // Each round button: what a press and a release send, as the simulator received
    // it, and nothing else.
    void round_buttons_send_their_commands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("AUF") << "btn_up" << QStringList{"U", "u"};
        QTest::newRow("STOP") << "btn_stop" << QStringList{"S"};
        QTest::newRow("AB") << "btn_down" << QStringList{"D", "d"};
        QTest::newRow("RESET") << "btn_ack" << QStringList{"Q"};
        QTest::newRow("SERVICE") << "btn_service" << QStringList{"L"};
        QTest::newRow("HOME") << "btn_home" << QStringList{"H"};
    }
    void round_buttons_send_their_commands() {
        QFETCH(QString, button);
        QFETCH(QStringList, expected);
        ensure_connected();
        if (QTest::currentTestFailed())
            return;
        auto* round = find<RoundButton>(gui.get(), button.toLatin1().constData());
        const qsizetype before = sim->commands().size();
        press(round);
        QCOMPARE(sim->wait_for(before, expected.mid(0, 1), 5000), expected.mid(0, 1));
        release(round);
        QCOMPARE(sim->wait_for(before, expected, 5000), expected);
        QTest::qWait(300);
        QCOMPARE(sim->commands_since(before), expected);
        // Stop any motion the button began before the next row.
        const qsizetype stop_at = sim->commands().size();
        tap(gui.get(), "btn_stop");
        QCOMPARE(sim->wait_for(stop_at, {QStringLiteral("S")}, 5000), QStringList{"S"});
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_moving"), QStringLiteral("steht"),
                                  5000);
        if (label_text(gui.get(), "label_state") == QLatin1String("STATE_FAULT")) {
            const qsizetype ack_at = sim->commands().size();
            tap(gui.get(), "btn_ack");
            QCOMPARE(sim->wait_for(ack_at, {QStringLiteral("Q")}, 5000), QStringList{"Q"});
        }
    }

    // A go-to from a position memory: the panel homes first, then drives to it.
    void go_to_from_memory_after_homing() {
        ensure_connected();
        if (QTest::currentTestFailed())
            return;
        type_into(gui.get(), "pos1_entry", QStringLiteral("12,5"));
        dialogs->clear();
        const qsizetype before = sim->commands().size();
        click(gui.get(), "btn_go_pos1");
        QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->texts().join('|')));
        QTRY_VERIFY_WITH_TIMEOUT(sim->commands_since(before).contains(QStringLiteral("G98765")),
                                 30000);
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_position"), QStringLiteral("98765"),
                                  30000);
        QCOMPARE(label_text(gui.get(), "label_position_cm"), QStringLiteral("12.50"));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_moving"), QStringLiteral("steht"),
                                  5000);
        const QStringList sent = sim->commands_since(before);
        QCOMPARE(sent.first(), QStringLiteral("H"));
        QCOMPARE(sent.last(), QStringLiteral("G98765"));
        // A go-to released by a status line sent before the controller took the
        // homing command is refused with NOT_HOMED: the panel warns once and homes
        // again. Nothing else may come up.
        QVERIFY2(dialogs->messages.size() <= 1, qPrintable(dialogs->texts().join('|')));
        for (const auto& m : dialogs->messages)
            QCOMPARE(m.title, QStringLiteral("Referenzfahrt erforderlich"));
    }

    // A second window asking for the port the first one holds is refused with the
    // system's cause, and stays disconnected; the first one goes on.
    void second_window_on_the_same_port_refused() {
        ensure_connected();
        if (QTest::currentTestFailed())
            return;
        RecordingDialogs second_dialogs;
        ZAchsGUI second(&second_dialogs);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        click(&second, "btn_refresh_ports");
        choose_port(&second, port);
        if (under_wine())
            QEXPECT_FAIL("",
                         "Wine 8.0 opens a COM port a second time although its share mode "
                         "is 0 (see com_port_probe: exclusive_open)",
                         Continue);
        click(&second, "btn_connect");
        QVERIFY(!second.is_connected());
        if (second.is_connected()) {
            // Under Wine: leave the first window the port to itself again.
            second.close_connection();
            return;
        }
        QCOMPARE(second_dialogs.messages.size(), 1);
        QCOMPARE(second_dialogs.last_title(), QStringLiteral("Fehler"));
        QCOMPARE(second_dialogs.last_text(), QStringLiteral("Konnte Port %1 nicht öffnen:\n%2")
                                                 .arg(port, system_text(ERROR_ACCESS_DENIED)));
        QCOMPARE(label_text(&second, "label_conn_status"), QStringLiteral("Nicht verbunden"));
        QCOMPARE(find<QPushButton>(&second, "btn_connect")->text(), QStringLiteral("Verbinden"));
        QVERIFY(gui->connection() && gui->connection()->receiver_running());
    }

    // Quick "Trennen" and "Verbinden": every closed connection's receiver releases
    // the port on its own thread and ends by itself, each new one reads at once.
    void quick_reconnects() {
        ensure_connected();
        if (QTest::currentTestFailed())
            return;
        dialogs->clear();
        QPushButton* connect_button = find<QPushButton>(gui.get(), "btn_connect");
        for (int i = 0; i < 10; ++i) {
            connect_button->click(); // Trennen
            QVERIFY(!gui->is_connected());
            connect_button->click(); // Verbinden
            QVERIFY2(gui->is_connected(), qPrintable(dialogs->texts().join('|')));
            QTest::qWait(i % 3 * 20);
        }
        QTRY_COMPARE_WITH_TIMEOUT(SerialConnection::live_receivers(), 1, 5000);
        find<QLabel>(gui.get(), "label_state")->setText(QStringLiteral("-"));
        QTRY_VERIFY_WITH_TIMEOUT(
            label_text(gui.get(), "label_state").startsWith(QLatin1String("STATE_")), 3000);
        QVERIFY(gui->connection()->receiver_running());
        // Each new connection homes; the go-to target of before may meet a homing
        // run and be refused with NOT_HOMED. No port may have failed to open.
        for (const auto& m : dialogs->messages)
            QVERIFY2(m.title == QLatin1String("Referenzfahrt erforderlich"), qPrintable(m.text));
        wait_homed_and_still();
    }

    // The line stalls (the controller takes none of the panel's bytes) while the
    // operator holds the jog buttons and presses STOP. The commands wait for the
    // line, none is given up or cut: once it moves the controller receives them
    // whole and in order, and nothing else. The display goes on meanwhile.
    void commands_wait_through_a_stalled_line_data() { zachs::testkit::add_stalled_line_rows(); }
    void commands_wait_through_a_stalled_line() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, received);
        ensure_connected();
        if (QTest::currentTestFailed())
            return;
        // Nothing else may be sent meanwhile: the homing request of the last
        // connection and any go-to of the checks before have gone out.
        if (label_text(gui.get(), "label_state") != QLatin1String("STATE_NORMAL"))
            tap(gui.get(), "btn_home");
        wait_settled();
        if (QTest::currentTestFailed())
            return;
        dialogs->clear();
        // Long enough that the buttons are pressed well inside it, and far longer
        // than a write was once given before it was cancelled (500 ms).
        const int stall_ms = 3000;
        const QString stalled = QStringLiteral("STALL %1").arg(stall_ms);
        const qsizetype from = sim->output().size();
        QVERIFY(sim->control(QStringLiteral("stall %1").arg(stall_ms)));
        QTRY_VERIFY_WITH_TIMEOUT(sim->output().mid(from).contains(stalled), 5000);
        for (const QString& name : held) {
            auto* button = find<RoundButton>(gui.get(), name.toLatin1().constData());
            press(button);
            QTest::qWait(150);
            release(button);
        }
        tap(gui.get(), "btn_stop");
        // Sent while the line is stalled: nothing has arrived yet.
        QVERIFY2(sim->output().mid(from) == QStringList{stalled},
                 qPrintable("the line moved before the buttons were pressed: " +
                            sim->output().mid(from).join('|')));
        // The display goes on: the controller's lines still reach the panel.
        find<QLabel>(gui.get(), "label_state")->setText(QStringLiteral("-"));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_state"),
                                  QStringLiteral("STATE_NORMAL"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(sim->output().mid(from).size() >= 2 + received.size(),
                                 stall_ms + 10000);
        QTest::qWait(300);
        const QStringList expected = QStringList{stalled, QStringLiteral("STALL end")} + received;
        QCOMPARE(sim->output().mid(from), expected);
        QVERIFY(gui->connection()->receiver_running());
        QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->texts().join('|')));
    }

    // The controller hangs up: as on Linux, the receiver ends silently, the USB
    // light turns to its blinking time-out look, the connection stays until the
    // operator ends it, and no message comes up.
    void hang_up_times_out_usb_light() {
        ensure_connected();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 3000);
        dialogs->clear();
        QVERIFY(sim->control(QStringLiteral("hangup")));
        QTRY_VERIFY_WITH_TIMEOUT(!gui->receiver_flag()->load(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout, 4000);
        QCOMPARE(find<QPushButton>(gui.get(), "btn_connect")->text(), QStringLiteral("Trennen"));
        const RoundButton* usb = find<RoundButton>(gui.get(), "usb_button");
        const QString colour = usb->face_color().name();
        QTRY_VERIFY_WITH_TIMEOUT(usb->face_color().name() != colour, 1500);
        QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->texts().join('|')));
        // A command after the hang-up is dropped quietly.
        tap(gui.get(), "btn_stop");
        click(gui.get(), "btn_connect");
        QVERIFY(!gui->is_connected());
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
        QVERIFY(dialogs->messages.isEmpty());
    }
};

QTEST_MAIN(TestComPort)
#include "test_com_port.moc"
