// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The live status display: texts, the three lamps, the AUTO light and the USB light
// with its watchdog.

#include "gui/zachs_gui.h"
#include "link/serial_connection.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#ifdef ZACHS_HAS_PTY
#include "testkit/pty_peer.h"
#endif
#include "testkit/records.h"
#include "widgets/lamp_canvas.h"
#include "widgets/round_button.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace zachs;
using namespace zachs::testkit;

class TestStatus : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<RecordingDialogs>& dialogs = panel.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;

private slots:
    void init() { QVERIFY(panel.open()); }
    void cleanup() { panel.close(); }

    void texts_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<bool>("end1");
        QTest::addColumn<bool>("end2");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<QStringList>("texts"); // moving, error, end1, end2, steps, cm
        QTest::newRow("normal") << "STATE_NORMAL" << false << false << false << false
                                << qint64(98765) << QStringList{"steht", "kein Fehler", "frei",
                                                                "frei",  "98765",       "12.50"};
        QTest::newRow("all set") << "X" << true << true << true << true << qint64(10000)
                                 << QStringList{"fährt",     "Fehler aktiv", "ausgelöst",
                                                "ausgelöst", "10000",        "1.27"};
        QTest::newRow("minus one step")
            << "STATE_NORMAL" << false << false << false << true << qint64(-1)
            << QStringList{"steht", "kein Fehler", "frei", "ausgelöst", "-1", "-0.00"};
        QTest::newRow("unknown state verbatim")
            << " Zustand 7 " << false << false << false << false << qint64(0)
            << QStringList{"steht", "kein Fehler", "frei", "frei", "0", "0.00"};
    }
    void texts() {
        QFETCH(QString, state);
        QFETCH(bool, moving);
        QFETCH(bool, fault);
        QFETCH(bool, end1);
        QFETCH(bool, end2);
        QFETCH(qint64, pos);
        QFETCH(QStringList, texts);
        const std::string s = state.toStdString();
        auto r = status_record(s.c_str(), moving, fault, pos, end1, end2);
        const auto before = std::chrono::steady_clock::now();
        gui->update_status_gui(r);
        const auto after = std::chrono::steady_clock::now();
        QCOMPARE(label_text(gui.get(), "label_state"), state);
        QCOMPARE(label_text(gui.get(), "label_moving"), texts[0]);
        QCOMPARE(label_text(gui.get(), "label_error"), texts[1]);
        QCOMPARE(label_text(gui.get(), "label_end1"), texts[2]);
        QCOMPARE(label_text(gui.get(), "label_end2"), texts[3]);
        QCOMPARE(label_text(gui.get(), "label_position"), texts[4]);
        QCOMPARE(label_text(gui.get(), "label_position_cm"), texts[5]);
        // The record's position is the one "Merken" stores.
        click(gui.get(), "btn_set_pos1");
        QCOMPARE(entry_text(gui.get(), "pos1_entry"), texts[5]);
        // The watchdog takes the time of the report from the steady clock.
        const auto last = gui->usb_watchdog().last_status();
        QVERIFY(last && *last >= before && *last <= after);
    }

    void lamps_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("lamps"); // green yellow red as 0/1
        QTest::newRow("other 0 0") << "STATE_NORMAL" << false << false << "100";
        QTest::newRow("other 1 0") << "STATE_NORMAL" << true << false << "010";
        QTest::newRow("other 0 1") << "STATE_FAULT" << false << true << "001";
        QTest::newRow("other 1 1") << "X" << true << true << "011";
        QTest::newRow("homing 0 0") << "STATE_HOMING" << false << false << "010";
        QTest::newRow("homing 1 0") << "STATE_HOMING" << true << false << "010";
        QTest::newRow("homing 0 1") << "STATE_HOMING" << false << true << "010";
        QTest::newRow("homing 1 1") << "STATE_HOMING" << true << true << "010";
        QTest::newRow("backoff 0 0") << "STATE_BACKOFF" << false << false << "010";
        QTest::newRow("backoff 1 0") << "STATE_BACKOFF" << true << false << "010";
        QTest::newRow("backoff 0 1") << "STATE_BACKOFF" << false << true << "001";
        QTest::newRow("backoff 1 1") << "STATE_BACKOFF" << true << true << "011";
        QTest::newRow("lower-case homing is other") << "state_homing" << false << false << "100";
    }
    void lamps() {
        auto* canvas = find<LampCanvas>(gui.get(), "canvas_leds");
        auto* auto_warn = find<RoundButton>(gui.get(), "auto_warn_button");
        QFETCH(QString, state);
        QFETCH(bool, moving);
        QFETCH(bool, fault);
        QFETCH(QString, lamps);
        const std::string s = state.toStdString();
        gui->update_status_gui(status_record(s.c_str(), moving, fault));
        const char* on[3] = {"#00ff00", "#ffff00", "#ff0000"};
        const char* off[3] = {"#003300", "#333300", "#330000"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(canvas->lamp(i).fill.name(),
                     QString::fromLatin1(lamps[i] == QLatin1Char('1') ? on[i] : off[i]));
        // A homing with a fault still says so in the texts and on the AUTO light.
        if (fault) {
            QCOMPARE(label_text(gui.get(), "label_error"), QStringLiteral("Fehler aktiv"));
            QCOMPARE(auto_warn->caption(), QStringLiteral("FEHLER"));
        }
    }

    void lamps_start_off_and_are_laid_out() {
        auto* canvas = find<LampCanvas>(gui.get(), "canvas_leds");
        const char* off[3] = {"#003300", "#333300", "#330000"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(canvas->lamp(i).fill.name(), QString::fromLatin1(off[i]));
        // Zero width leaves the lamps where they are.
        QVERIFY(canvas->lamp(0).box.isEmpty());
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        QTRY_VERIFY(!canvas->lamp(0).box.isEmpty());
        const double w = canvas->width();
        for (int i = 0; i < 3; ++i) {
            const QRectF box = canvas->lamp(i).box;
            QCOMPARE(box.center().x(), (i + 0.5) * w / 3.0);
            QCOMPARE(box.top(), 15.0);
            QCOMPARE(box.width(), 40.0);
            QCOMPARE(box.height(), 40.0);
        }
        QCOMPARE(canvas->height(), 110);
        gui->resize(gui->width() + 90, gui->height());
        QTRY_COMPARE(canvas->lamp(2).box.center().x(), 2.5 * canvas->width() / 3.0);
    }

    void auto_light() {
        auto* auto_warn = find<RoundButton>(gui.get(), "auto_warn_button");
        // First state after start: grey "AUTO".
        QCOMPARE(auto_warn->face_color().name(), QStringLiteral("#404040"));
        QCOMPARE(auto_warn->caption(), QStringLiteral("AUTO"));
        // Moving: blinks once per record.
        gui->update_status_gui(status_record("STATE_NORMAL", true, false));
        QCOMPARE(auto_warn->face_color().name(), QStringLiteral("#ffff00"));
        QCOMPARE(auto_warn->caption(), QStringLiteral("AUTO\nFahrt"));
        gui->update_status_gui(status_record("STATE_NORMAL", true, false));
        QCOMPARE(auto_warn->face_color().name(), QStringLiteral("#999900"));
        // Fault wins over moving.
        gui->update_status_gui(status_record("STATE_NORMAL", true, true));
        QCOMPARE(auto_warn->caption(), QStringLiteral("FEHLER"));
        const QString first = auto_warn->face_color().name();
        gui->update_status_gui(status_record("STATE_NORMAL", true, true));
        QVERIFY(auto_warn->face_color().name() != first);
        QVERIFY((QStringList{"#ff0000", "#660000"}).contains(first));
        // Standing: grey again and the phase reset.
        gui->update_status_gui(status_record("STATE_NORMAL", false, false));
        QCOMPARE(auto_warn->face_color().name(), QStringLiteral("#404040"));
        QCOMPARE(auto_warn->caption(), QStringLiteral("AUTO"));
        QVERIFY(!gui->auto_light().blink_on());
    }

    // Two records drained in one poll advance the blink phase twice.
    void auto_light_two_records_in_one_poll() {
        auto* auto_warn = find<RoundButton>(gui.get(), "auto_warn_button");
        gui->update_status_gui(status_record("STATE_NORMAL", true, false));
        QVERIFY(gui->auto_light().blink_on());
        gui->status_queue().push(status_record("STATE_NORMAL", true, false));
        gui->status_queue().push(status_record("STATE_NORMAL", true, false, 77));
        QTRY_COMPARE(label_text(gui.get(), "label_position"), QStringLiteral("77"));
        QVERIFY(gui->auto_light().blink_on());
        QCOMPARE(auto_warn->face_color().name(), QStringLiteral("#ffff00"));
    }

    // Every record the poll drains is reported once, in order, and only after the
    // panels show it.
    void status_shown_once_per_record() {
        QSignalSpy shown(gui.get(), &ZAchsGUI::status_shown);
        QStringList positions_at_signal;
        connect(gui.get(), &ZAchsGUI::status_shown, this,
                [&] { positions_at_signal << label_text(gui.get(), "label_position"); });
        for (std::int64_t pos : {5, 6, 7})
            gui->status_queue().push(status_record("STATE_NORMAL", false, false, pos));
        QTRY_COMPARE(shown.count(), 3);
        QCOMPARE(positions_at_signal, (QStringList{"5", "6", "7"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(shown.at(i).at(0).value<StatusRecord>().pos, std::int64_t(5 + i));
        // An error line is not a status record.
        ErrorRecord error;
        error.line = "ERR;X";
        gui->status_queue().push(error);
        QTest::qWait(3 * ZAchsGUI::STATUS_POLL_MS);
        QCOMPARE(shown.count(), 3);
    }

#ifdef ZACHS_HAS_PTY
    void usb_light_through_its_states() {
        auto* usb = find<RoundButton>(gui.get(), "usb_button");
        QCOMPARE(usb->face_color().name(), QStringLiteral("#404040"));
        QCOMPARE(usb->caption(), QStringLiteral("USB"));

        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        QVERIFY(gui->is_connected());
        // No record of this run yet (time 0): the first watchdog tick times out, and
        // the first visible phase is the bright red.
        gui->check_status_timeout();
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout);
        QCOMPARE(usb->face_color().name(), QStringLiteral("#ff0000"));
        QCOMPARE(usb->caption(), QStringLiteral("USB\nTimeout"));
        gui->check_status_timeout();
        QCOMPARE(usb->face_color().name(), QStringLiteral("#990000"));
        gui->check_status_timeout();
        QCOMPARE(usb->face_color().name(), QStringLiteral("#ff0000"));

        // A record: "USB OK".
        QElapsedTimer quiet;
        quiet.start();
        gui->update_status_gui(status_record("STATE_NORMAL", false, false));
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Ok);
        QCOMPARE(usb->face_color().name(), QStringLiteral("#00aa00"));
        QCOMPARE(usb->caption(), QStringLiteral("USB OK"));
        gui->check_status_timeout();
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Ok);

        // Older than 2 s: the watchdog's own ticks time out again, entering with
        // the bright phase, and not before the 2 s are over.
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout, 3500);
        QCOMPARE(usb->face_color().name(), QStringLiteral("#ff0000"));
        QVERIFY(quiet.elapsed() >= 2000);

        // Closing: disconnected at once.
        gui->toggle_connection();
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
        QCOMPARE(usb->face_color().name(), QStringLiteral("#404040"));
        QCOMPARE(usb->caption(), QStringLiteral("USB"));
    }
#endif

    // Records drained after a close show "USB OK" until the next watchdog tick.
    void records_after_close_until_next_tick() {
        auto* usb = find<RoundButton>(gui.get(), "usb_button");
        gui->update_status_gui(status_record("STATE_NORMAL", false, false));
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Ok);
        gui->check_status_timeout(); // no port: back to disconnected
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
        QCOMPARE(usb->caption(), QStringLiteral("USB"));
    }

#ifdef ZACHS_HAS_PTY
    // The watchdog runs every 500 ms by itself.
    void watchdog_runs_by_itself() {
        auto* usb = find<RoundButton>(gui.get(), "usb_button");
        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout, 1500);
        const QString c1 = usb->face_color().name();
        QTRY_VERIFY_WITH_TIMEOUT(usb->face_color().name() != c1, 1500);
        QVERIFY(peer.write("STATUS;STATE_NORMAL;0;0;0;0;1\n"));
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 1500);
    }
#endif

    void lamps_have_accessible_state() {
        auto* canvas = find<LampCanvas>(gui.get(), "canvas_leds");
        auto* auto_warn = find<RoundButton>(gui.get(), "auto_warn_button");
        auto* usb = find<RoundButton>(gui.get(), "usb_button");
        gui->update_status_gui(status_record("STATE_NORMAL", true, true));
        QCOMPARE(canvas->accessibleDescription(), QStringLiteral("Grün aus, Gelb an, Rot an"));
        QVERIFY(usb->accessibleName().contains(QStringLiteral("USB OK")));
        QVERIFY(auto_warn->accessibleName().contains(QStringLiteral("FEHLER")));
    }
};

QTEST_MAIN(TestStatus)
#include "test_status.moc"
