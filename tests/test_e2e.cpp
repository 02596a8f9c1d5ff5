// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// End to end: the panel against the controller simulator on a pseudo-terminal.

#include "core/units.h"
#include "gui/connection_panel.h"
#include "gui/zachs_gui.h"
#include "link/serial_connection.h"
#include "testkit/gui_helpers.h"
#include "testkit/hold_up.h"
#include "testkit/panel_fixture.h"
#include "testkit/sim_process.h"
#include "widgets/lamp_canvas.h"
#include "widgets/round_button.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace zachs;
using namespace zachs::testkit;

class TestEndToEnd : public QObject {
    Q_OBJECT
private:
    // Named so the tests' own local windows called `panel` do not hide it.
    PanelFixture fixture;
    std::unique_ptr<RecordingDialogs>& dialogs = fixture.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = fixture.gui;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<QTemporaryDir> runtime;

    // Starts the simulator publishing its port in a private runtime folder, and
    // connects to it the way an operator does.
    void start_and_connect(const QStringList& args) {
        runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(runtime->isValid());
        qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
        sim = std::make_unique<SimProcess>();
        QVERIFY2(sim->start(QStringList{QStringLiteral("--link-dir"),
                                        runtime->path() + QStringLiteral("/zachs-sim")} +
                            args),
                 qPrintable(sim->last_error()));
        click(gui.get(), "btn_refresh_ports");
        const QString link = runtime->path() + QStringLiteral("/zachs-sim/sim-%1").arg(sim->pid());
        QVERIFY2(list_serial_ports().contains(link), qPrintable(link));
        auto* combo = find<QComboBox>(gui.get(), "combo_ports");
        QVERIFY(combo->findText(link) >= 0);
        choose_port(gui.get(), link);
        QCOMPARE(combo->currentText(), link);
        click(gui.get(), "btn_connect");
        QVERIFY(gui->is_connected());
        // The chosen port is the one connected to.
        QCOMPARE(label_text(gui.get(), "label_conn_status"),
                 QStringLiteral("Verbunden mit ") + link);
        QVERIFY(sim->wait_for_command(QStringLiteral("H"), 3000));
    }

private slots:
    void init() { QVERIFY(fixture.open(PanelFixture::Show::Yes)); }
    void cleanup() {
        gui.reset();
        if (sim)
            sim->stop();
        sim.reset();
        runtime.reset();
        fixture.close();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Connect, and the display follows the simulated axis through its homing run.
    void display_follows_axis() {
        QStringList states;
        QStringList yellow_while;
        // The state of every record shown, each change once.
        QObject follower;
        connect(gui.get(), &ZAchsGUI::status_shown, &follower, [&](const StatusRecord& status) {
            const QString state = QString::fromStdString(status.state);
            if (states.isEmpty() || states.last() != state)
                states << state;
        });
        start_and_connect({QStringLiteral("--time-scale"), QStringLiteral("2")});
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(QStringLiteral("STATE_HOMING")), 3000);
        if (label_text(gui.get(), "label_state") == QLatin1String("STATE_HOMING")) {
            QCOMPARE(label_text(gui.get(), "label_moving"), QStringLiteral("fährt"));
            QCOMPARE(find<LampCanvas>(gui.get(), "canvas_leds")->lamp(1).fill.name(),
                     QStringLiteral("#ffff00"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_state"),
                                  QStringLiteral("STATE_NORMAL"), 10000);
        QCOMPARE(states.mid(states.indexOf(QStringLiteral("STATE_HOMING"))),
                 (QStringList{QStringLiteral("STATE_HOMING"), QStringLiteral("STATE_BACKOFF"),
                              QStringLiteral("STATE_NORMAL")}));
        QVERIFY(gui->sequencer().homed());
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_position"), QStringLiteral("0"),
                                  2000);
        QCOMPARE(label_text(gui.get(), "label_position_cm"), QStringLiteral("0.00"));
        QCOMPARE(label_text(gui.get(), "label_moving"), QStringLiteral("steht"));
        QCOMPARE(label_text(gui.get(), "label_error"), QStringLiteral("kein Fehler"));
        QCOMPARE(find<LampCanvas>(gui.get(), "canvas_leds")->lamp(0).fill.name(),
                 QStringLiteral("#00ff00"));
        QCOMPARE(find<RoundButton>(gui.get(), "usb_button")->caption(), QStringLiteral("USB OK"));

        // Jog up with the round button, release: the axis stops above zero.
        RoundButton* up = find<RoundButton>(gui.get(), "btn_up");
        testkit::press(up);
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_moving"), QStringLiteral("fährt"),
                                  2000);
        QTest::qWait(300);
        testkit::release(up);
        QVERIFY(sim->wait_for_command(QStringLiteral("u"), 2000));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_moving"), QStringLiteral("steht"),
                                  2000);
        QTest::qWait(250);
        const QString steps = label_text(gui.get(), "label_position");
        QVERIFY(steps.toLongLong() > 0);
        // The panel took that position for its own: "Merken" stores its cm text.
        click(gui.get(), "btn_set_pos1");
        QCOMPARE(entry_text(gui.get(), "pos1_entry"),
                 QString::fromStdString(format_cm(steps_to_cm(steps.toLongLong()))));
        QTest::qWait(300);
        QCOMPARE(label_text(gui.get(), "label_position"), steps); // stopped for good
    }

    // Go-to 12,5 from disconnected to done, and a reset answered by NOT_HOMED
    // followed by a new homing run that still reaches the target.
    void go_to_with_homing_and_not_homed_recovery() {
        type_into(gui.get(), "pos1_entry", QStringLiteral("12,5"));
        click(gui.get(), "btn_go_pos1");
        QCOMPARE(dialogs->last_title(), QStringLiteral("Nicht verbunden"));
        dialogs->clear();

        start_and_connect({QStringLiteral("--time-scale"), QStringLiteral("10"),
                           QStringLiteral("--period-ms"), QStringLiteral("10")});
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_state"),
                                  QStringLiteral("STATE_NORMAL"), 10000);
        sim->clear_commands();
        click(gui.get(), "btn_go_pos1");
        QVERIFY(dialogs->messages.isEmpty());
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        QVERIFY(sim->wait_for_command(QStringLiteral("H"), 1000));
        // The release: the go-to leaves 50 ms later. A controller reset right now
        // makes the controller refuse it.
        QTRY_VERIFY_WITH_TIMEOUT(gui->sequencer().target_in_flight().has_value(), 10000);
        sim->control(QStringLiteral("reset"));
        // A STATE_NORMAL report sent before the controller took the homing command
        // may release the target early, while the homing run is still going; the
        // controller then refuses the go-to like the reset one below.
        QVERIFY(sim->wait_for_command(QStringLiteral("G98765"), 1000));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->messages.size(), 1, 3000);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Referenzfahrt erforderlich"));
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        // The panel homes again and then reaches the target.
        QTRY_COMPARE_WITH_TIMEOUT(sim->count_command(QStringLiteral("H")), 2, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(sim->count_command(QStringLiteral("G98765")), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_position"), QStringLiteral("98765"),
                                  15000);
        QCOMPARE(label_text(gui.get(), "label_position_cm"), QStringLiteral("12.50"));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_moving"), QStringLiteral("steht"),
                                  3000);
        QCOMPARE(dialogs->messages.size(), 1);
        QStringList cmds = sim->commands();
        QCOMPARE(cmds.filter(QStringLiteral("G")).size(), 2);
    }

    // Pulling the line: the USB light turns to its blinking time-out look.
    void hang_up_times_out_usb_light() {
        start_and_connect({});
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 2000);
        sim->control(QStringLiteral("hangup"));
        QVERIFY(sim->wait_for_exit(3000));
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout, 2600);
        QVERIFY(!gui->receiver_flag()->load());
        QCOMPARE(find<QPushButton>(gui.get(), "btn_connect")->text(), QStringLiteral("Trennen"));
        const RoundButton* usb = find<RoundButton>(gui.get(), "usb_button");
        const QString c = usb->face_color().name();
        QTRY_VERIFY_WITH_TIMEOUT(usb->face_color().name() != c, 1200);
        QVERIFY(dialogs->messages.isEmpty());
        click(gui.get(), "btn_connect");
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
    }

    // The line stalls (the controller takes none of the panel's bytes) while the
    // operator holds the jog buttons and presses STOP. The commands wait for the
    // line and none is lost, cut or stuck: once it moves, the controller receives
    // them whole and in order, and nothing else. The display goes on meanwhile.
    void commands_wait_through_a_stalled_line_data() { zachs::testkit::add_stalled_line_rows(); }
    void commands_wait_through_a_stalled_line() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, received);
        // Long enough that the buttons are pressed well inside it.
        const int stall_ms = 3000;
        start_and_connect({QStringLiteral("--time-scale"), QStringLiteral("20")});
        QTRY_VERIFY_WITH_TIMEOUT(gui->sequencer().homed() &&
                                     label_text(gui.get(), "label_moving") ==
                                         QLatin1String("steht"),
                                 10000);
        sim->clear_commands();
        sim->control(QStringLiteral("stall %1").arg(stall_ms));
        const QString stalled = QStringLiteral("STALL %1").arg(stall_ms);
        QTRY_VERIFY_WITH_TIMEOUT(sim->output().contains(stalled), 3000);
        for (const QString& name : held) {
            RoundButton* button = find<RoundButton>(gui.get(), name);
            testkit::press(button);
            QTest::qWait(150);
            testkit::release(button);
        }
        testkit::press(find<RoundButton>(gui.get(), "btn_stop"));
        testkit::release(find<RoundButton>(gui.get(), "btn_stop"));
        // Sent while the line is stalled: nothing has arrived yet.
        QVERIFY2(sim->output() == QStringList{stalled},
                 qPrintable("the line moved before the buttons were pressed: " +
                            sim->output().join('|')));
        // The display goes on: the controller's lines still reach the panel.
        find<QLabel>(gui.get(), "label_state")->setText(QStringLiteral("-"));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_state"),
                                  QStringLiteral("STATE_NORMAL"), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(sim->output().size() >= 2 + received.size(), stall_ms + 5000);
        QTest::qWait(300);
        const QStringList expected = QStringList{stalled, QStringLiteral("STALL end")} + received;
        QCOMPARE(sim->output(), expected);
        QVERIFY(dialogs->messages.isEmpty());
    }

    // Silence, the time-out look, and recovery to "USB OK".
    void silence_and_recovery() {
        start_and_connect({});
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 2000);
        sim->control(QStringLiteral("silence on"));
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout, 3500);
        sim->control(QStringLiteral("silence off"));
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 1500);
        QCOMPARE(find<RoundButton>(gui.get(), "usb_button")->caption(), QStringLiteral("USB OK"));
    }

    // Garbage, an overlong line and an unknown error line: the panel keeps working.
    void nonsense_from_the_controller() {
        start_and_connect({});
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 2000);
        sim->control(QStringLiteral("garbage 20000"));
        sim->control(QStringLiteral("overlong 100000"));
        sim->control(QStringLiteral("err LIMIT"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs->messages.isEmpty(), 5000);
        bool saw_limit = false;
        for (const auto& m : dialogs->messages)
            if (m.title == QStringLiteral("Controller-Fehler") &&
                m.text == QStringLiteral("ERR;LIMIT"))
                saw_limit = true;
        QVERIFY(saw_limit);
        QVERIFY(gui->receiver_flag()->load());
        // Status lines still arrive and are shown: the state text is blanked here and
        // comes back with the next one.
        find<QLabel>(gui.get(), "label_state")->setText(QStringLiteral("-"));
        QTRY_VERIFY_WITH_TIMEOUT(
            label_text(gui.get(), "label_state").startsWith(QStringLiteral("STATE_")), 2000);
    }

    // An operator's session with real dialogs and real files: three positions
    // stored and driven to, notes written, saved after homing through the save
    // dialog, the program closed and started again, the file loaded back.
    void store_drive_save_quit_load() {
        gui.reset(); // this test uses the real dialogs
        QTemporaryDir folder;
        testkit::ModalDriver operator_hand;
        auto panel = std::make_unique<ZAchsGUI>();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        gui.reset(panel.release());
        start_and_connect({QStringLiteral("--time-scale"), QStringLiteral("20"),
                           QStringLiteral("--period-ms"), QStringLiteral("20")});
        QTRY_VERIFY_WITH_TIMEOUT(gui->sequencer().homed(), 10000);

        // Jog to three places and store them.
        const QString stored_before = label_text(gui.get(), "label_position_cm");
        const char* store[3] = {"btn_set_pos1", "btn_set_pos2", "btn_set_pos3"};
        const char* fields[3] = {"pos1_entry", "pos2_entry", "pos3_entry"};
        RoundButton* up = find<RoundButton>(gui.get(), "btn_up");
        QStringList stored;
        for (int i = 0; i < 3; ++i) {
            testkit::press(up);
            QTest::qWait(150 + 100 * i);
            testkit::release(up);
            QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_moving"),
                                      QStringLiteral("steht"), 3000);
            QTest::qWait(100);
            click(gui.get(), store[i]);
            stored << entry_text(gui.get(), fields[i]);
        }
        QVERIFY(stored[0] != stored_before);
        // Drive to each; the display ends within 0.01 cm of the stored value.
        const char* go[3] = {"btn_go_pos1", "btn_go_pos2", "btn_go_pos3"};
        for (int i : {0, 2, 1}) {
            QVERIFY(find<QPushButton>(gui.get(), go[i])->isEnabled());
            click(gui.get(), go[i]);
            // Done means: homed, nothing parked, standing still in STATE_NORMAL at the
            // stored value. The position text alone is not enough: the homing run
            // passes the stored value on its way down, and a target released by a
            // stale STATE_NORMAL line comes back as NOT_HOMED and a second homing.
            QTRY_VERIFY_WITH_TIMEOUT(
                gui->sequencer().homed() && !gui->sequencer().pending_target() &&
                    gui->sequencer().target_in_flight() &&
                    label_text(gui.get(), "label_state") == QStringLiteral("STATE_NORMAL") &&
                    label_text(gui.get(), "label_moving") == QStringLiteral("steht") &&
                    label_text(gui.get(), "label_position_cm") == stored[i],
                15000);
        }
        find<QPlainTextEdit>(gui.get(), "notes_text")
            ->setPlainText(QStringLiteral("Düse 2 prüfen\nAbstand A = 3 mm"));
        type_into(gui.get(), "speed_entry", QStringLiteral("0,5"));
        // A go-to released by a status line sent before the controller took the
        // homing command is refused with NOT_HOMED; the panel warns once and homes
        // again. Nothing else may have come up.
        for (const auto& m : operator_hand.messages)
            QCOMPARE(m.title, QStringLiteral("Referenzfahrt erforderlich"));
        QVERIFY(operator_hand.messages.size() <= 1);
        operator_hand.messages.clear();

        // Save: the save dialog takes a name without suffix; ".json" is added.
        QVERIFY(gui->sequencer().homed());
        operator_hand.file_answers << folder.filePath(QStringLiteral("projekt"));
        click(gui.get(), "btn_save");
        const QString file = folder.filePath(QStringLiteral("projekt.json"));
        QCOMPARE(operator_hand.file_dialog_titles, QStringList{"Projekt speichern unter"});
        QCOMPARE(operator_hand.file_dialog_filters,
                 (QStringList{"JSON-Dateien (*.json)", "Alle Dateien (*.*)"}));
        QTRY_VERIFY(QFile::exists(file));
        QTRY_COMPARE(operator_hand.messages.size(), 1);
        QCOMPARE(operator_hand.messages[0].title, QStringLiteral("Gespeichert"));
        QCOMPARE(operator_hand.messages[0].text, QStringLiteral("Projekt gespeichert:\n") + file);

        // Quit and start again.
        gui.reset();
        auto again = std::make_unique<ZAchsGUI>();
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        gui.reset(again.release());
        QCOMPARE(entry_text(gui.get(), "pos1_entry"), QString());
        operator_hand.file_answers << file;
        click(gui.get(), "btn_load");
        QTRY_COMPARE(operator_hand.messages.size(), 2);
        QCOMPARE(operator_hand.messages[1].title, QStringLiteral("Geladen"));
        for (int i = 0; i < 3; ++i) {
            // A stored 1.27 comes back as the same number (in its shortest form).
            QCOMPARE(entry_text(gui.get(), fields[i]).toDouble(), stored[i].toDouble());
            QVERIFY(find<QPushButton>(gui.get(), go[i])->isEnabled());
        }
        QCOMPARE(find<QPlainTextEdit>(gui.get(), "notes_text")->toPlainText(),
                 QStringLiteral("Düse 2 prüfen\nAbstand A = 3 mm"));
        QCOMPARE(entry_text(gui.get(), "speed_entry"), QStringLiteral("0,5"));
        QCOMPARE(entry_text(gui.get(), "entry_filename"), file);
        QVERIFY(label_text(gui.get(), "label_created") != QStringLiteral("-"));
    }

    // Files far above the size limit, chosen in the real file dialog while the axis
    // is connected: the panel refuses them at once, changes nothing, and goes on
    // showing the axis.
    void oversized_project_files_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("200 MB") << QStringLiteral("sparse");
        QTest::newRow("36 MB of members") << QStringLiteral("members");
    }
    void oversized_project_files() {
        QFETCH(QString, shape);
        gui.reset(); // this test uses the real dialogs
        auto panel = std::make_unique<ZAchsGUI>();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        gui.reset(panel.release());
        start_and_connect({QStringLiteral("--time-scale"), QStringLiteral("20")});
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("gross.json"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        qint64 size = 0;
        if (shape == QStringLiteral("sparse")) {
            QVERIFY(out.write("{\"notes\": \"") > 0);
            size = 200LL * 1000 * 1000;
            QVERIFY(out.resize(size));
        } else {
            QByteArray chunk;
            out.write("{");
            for (int i = 0; i < 2000000; ++i) {
                chunk +=
                    "\"member" + QByteArray::number(i) + "\": " + QByteArray::number(i) + ",\n";
                if (chunk.size() > (1 << 20)) {
                    QVERIFY(out.write(chunk) == chunk.size());
                    chunk.clear();
                }
            }
            chunk += "\"pos1\": 12.5}";
            QVERIFY(out.write(chunk) == chunk.size());
            size = out.size();
            QVERIFY(size > 36LL * 1000 * 1000);
        }
        out.close();

        type_into(gui.get(), "pos1_entry", QStringLiteral("3,5"));
        type_into(gui.get(), "speed_entry", QStringLiteral("0,7"));
        testkit::ModalDriver operator_hand;
        operator_hand.file_answers << file;
        click(gui.get(), "btn_load");
        QTRY_COMPARE(operator_hand.messages.size(), 1);
        QCOMPARE(operator_hand.file_dialog_titles, QStringList{QStringLiteral("Projekt laden")});
        QCOMPARE(operator_hand.messages[0].kind, MessageKind::Error);
        QCOMPARE(operator_hand.messages[0].title, QStringLiteral("Fehler"));
        QCOMPARE(operator_hand.messages[0].text,
                 QStringLiteral("Projekt konnte nicht geladen werden:\nDie Datei ist zu groß: "
                                "%1 Bytes (höchstens 4194304 Bytes = 4 MiB).")
                     .arg(size));
        // Nothing changed.
        QCOMPARE(entry_text(gui.get(), "pos1_entry"), QStringLiteral("3,5"));
        QCOMPARE(entry_text(gui.get(), "speed_entry"), QStringLiteral("0,7"));
        QCOMPARE(entry_text(gui.get(), "entry_filename"), QString());
        QCOMPARE(label_text(gui.get(), "label_created"), QStringLiteral("-"));
        // The panel is alive: the axis homes and the display follows it.
        QTRY_VERIFY_WITH_TIMEOUT(gui->sequencer().homed(), 15000);
        QVERIFY(gui->connection() && gui->connection()->receiver_running());
        sim->control(QStringLiteral("silence on"));
        sim->control(QStringLiteral("raw STATUS;STATE_NORMAL;0;0;0;0;4321"));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_position"), QStringLiteral("4321"),
                                  3000);
    }

    // Closing the window while connected during a flood: the receiver has ended by
    // the time the window is gone, since it still takes the lock of the window's
    // status queue once after being stopped.
    void window_closed_during_flood_ends_receiver() {
        start_and_connect({QStringLiteral("--flood")});
        QTRY_VERIFY_WITH_TIMEOUT(gui->status_queue().size() > 0 ||
                                     gui->usb_watchdog().state() == UsbWatchdog::State::Ok,
                                 2000);
        QCOMPARE(SerialConnection::live_receivers(), 1);
        QElapsedTimer took;
        took.start();
        gui.reset();
        QVERIFY2(SerialConnection::live_receivers() == 0,
                 qPrintable(QStringLiteral("receiver still running %1 ms after the window closed")
                                .arg(took.elapsed())));
    }

    // Quick connect/disconnect while the controller floods status lines.
    void quick_cycles_during_flood() {
        start_and_connect({QStringLiteral("--flood")});
        QPushButton* connect_button = find<QPushButton>(gui.get(), "btn_connect");
        for (int i = 0; i < 30; ++i) {
            connect_button->click(); // Trennen
            QVERIFY(!gui->is_connected());
            const std::size_t frozen = gui->status_queue().size();
            QTest::qWait(1);
            QVERIFY(gui->status_queue().size() <= frozen);
            connect_button->click(); // Verbinden
            QVERIFY(gui->is_connected());
            QTest::qWait(i % 7);
        }
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 2000);
        connect_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(SerialConnection::live_receivers(), 0, 5000);
    }

    // Quick connect/disconnect cycles during a flood, then the window is closed
    // right away: every receiver started for the window's status queue has ended
    // by the time the window is gone, those of the connections closed just before
    // as well as the open one. A held-up receiver stands for one that gets no CPU
    // on a loaded machine.
    void window_closed_after_quick_cycles_data() {
        QTest::addColumn<bool>("connected_at_close");
        QTest::addColumn<int>("held_up_ms");
        QTest::newRow("last connection closed") << false << 0;
        QTest::newRow("last connection open") << true << 0;
        QTest::newRow("last connection closed, receiver held up") << false << 300;
        QTest::newRow("last connection open, receiver held up") << true << 300;
    }
    void window_closed_after_quick_cycles() {
        QFETCH(bool, connected_at_close);
        QFETCH(int, held_up_ms);
        start_and_connect({QStringLiteral("--flood")});
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 2000);
        QPushButton* connect_button = find<QPushButton>(gui.get(), "btn_connect");
        for (int i = 0; i < 10; ++i) {
            connect_button->click(); // Trennen
            QVERIFY(!gui->is_connected());
            connect_button->click(); // Verbinden
            QVERIFY(gui->is_connected());
            QTest::qWait(i % 3);
        }
        QVERIFY(SerialConnection::live_receivers() >= 1);
        if (held_up_ms > 0)
            hold_up(gui->connection()->thread(), held_up_ms);
        if (!connected_at_close)
            connect_button->click(); // Trennen
        QCOMPARE(gui->is_connected(), connected_at_close);
        QElapsedTimer took;
        took.start();
        gui.reset();
        const int alive = SerialConnection::live_receivers();
        QVERIFY2(alive == 0,
                 qPrintable(QStringLiteral("%1 receiver(s) still running %2 ms after the window "
                                           "closed")
                                .arg(alive)
                                .arg(took.elapsed())));
        QVERIFY(dialogs->messages.isEmpty());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e.moc"
