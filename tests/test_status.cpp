// The live status display: texts, the three lamps, the AUTO light and the USB light
// with its watchdog.

#include "gui/zachs_gui.h"
#include "link/serial_connection.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_fixture.h"
#include "testkit/pty_peer.h"
#include "widgets/lamp_canvas.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <chrono>

using namespace zachs;
using zachs::testkit::PanelFixture;
using zachs::testkit::PtyPeer;
using zachs::testkit::RecordingDialogs;

namespace {
StatusRecord record(const char* state, bool moving, bool fault, std::int64_t pos = 0,
                    bool end1 = false, bool end2 = false) {
    StatusRecord r;
    r.state = state;
    r.moving = moving;
    r.fault = fault;
    r.end1 = end1;
    r.end2 = end2;
    r.pos = pos;
    r.timestamp = wall_clock_seconds();
    return r;
}
} // namespace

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
        auto r = record(s.c_str(), moving, fault, pos, end1, end2);
        const auto before = std::chrono::steady_clock::now();
        gui->update_status_gui(r);
        const auto after = std::chrono::steady_clock::now();
        QCOMPARE(gui->var_state->get(), state);
        QCOMPARE(gui->var_moving->get(), texts[0]);
        QCOMPARE(gui->var_error->get(), texts[1]);
        QCOMPARE(gui->var_end1->get(), texts[2]);
        QCOMPARE(gui->var_end2->get(), texts[3]);
        QCOMPARE(gui->var_position->get(), texts[4]);
        QCOMPARE(gui->var_position_cm->get(), texts[5]);
        QCOMPARE(gui->last_pos_steps, std::int64_t(pos));
        // The watchdog takes the time of the report from the steady clock.
        const auto last = gui->usb_watchdog().last_status();
        QVERIFY(last && *last >= before && *last <= after);
        // The labels follow their variables.
        QCOMPARE(gui->findChild<QLabel*>("label_position_cm")->text(), texts[5]);
        QCOMPARE(gui->findChild<QLabel*>("label_state")->text(), state);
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
        QFETCH(QString, state);
        QFETCH(bool, moving);
        QFETCH(bool, fault);
        QFETCH(QString, lamps);
        const std::string s = state.toStdString();
        gui->update_status_gui(record(s.c_str(), moving, fault));
        const char* on[3] = {"#00ff00", "#ffff00", "#ff0000"};
        const char* off[3] = {"#003300", "#333300", "#330000"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(gui->canvas_leds->lamp(i).fill,
                     QString::fromLatin1(lamps[i] == QLatin1Char('1') ? on[i] : off[i]));
        // A homing with a fault still says so in the texts and on the AUTO light.
        if (fault) {
            QCOMPARE(gui->var_error->get(), QStringLiteral("Fehler aktiv"));
            QCOMPARE(gui->auto_warn_button->text, QStringLiteral("FEHLER"));
        }
    }

    void lamps_start_off_and_are_laid_out() {
        const char* off[3] = {"#003300", "#333300", "#330000"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(gui->canvas_leds->lamp(i).fill, QString::fromLatin1(off[i]));
        // Zero width leaves the lamps where they are.
        QVERIFY(gui->canvas_leds->lamp(0).box.isEmpty());
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        QTRY_VERIFY(!gui->canvas_leds->lamp(0).box.isEmpty());
        const double w = gui->canvas_leds->width();
        for (int i = 0; i < 3; ++i) {
            const QRectF box = gui->canvas_leds->lamp(i).box;
            QCOMPARE(box.center().x(), (i + 0.5) * w / 3.0);
            QCOMPARE(box.top(), 15.0);
            QCOMPARE(box.width(), 40.0);
            QCOMPARE(box.height(), 40.0);
        }
        QCOMPARE(gui->canvas_leds->height(), 110);
        gui->resize(gui->width() + 90, gui->height());
        QTRY_COMPARE(gui->canvas_leds->lamp(2).box.center().x(),
                     2.5 * gui->canvas_leds->width() / 3.0);
    }

    void auto_light() {
        // First state after start: grey "AUTO".
        QCOMPARE(gui->auto_warn_button->current_color, QStringLiteral("#404040"));
        QCOMPARE(gui->auto_warn_button->text, QStringLiteral("AUTO"));
        // Moving: blinks once per record.
        gui->update_status_gui(record("STATE_NORMAL", true, false));
        QCOMPARE(gui->auto_warn_button->current_color, QStringLiteral("#ffff00"));
        QCOMPARE(gui->auto_warn_button->text, QStringLiteral("AUTO\nFahrt"));
        gui->update_status_gui(record("STATE_NORMAL", true, false));
        QCOMPARE(gui->auto_warn_button->current_color, QStringLiteral("#999900"));
        // Fault wins over moving.
        gui->update_status_gui(record("STATE_NORMAL", true, true));
        QCOMPARE(gui->auto_warn_button->text, QStringLiteral("FEHLER"));
        const QString first = gui->auto_warn_button->current_color;
        gui->update_status_gui(record("STATE_NORMAL", true, true));
        QVERIFY(gui->auto_warn_button->current_color != first);
        QVERIFY((QStringList{"#ff0000", "#660000"}).contains(first));
        // Standing: grey again and the phase reset.
        gui->update_status_gui(record("STATE_NORMAL", false, false));
        QCOMPARE(gui->auto_warn_button->current_color, QStringLiteral("#404040"));
        QCOMPARE(gui->auto_warn_button->text, QStringLiteral("AUTO"));
        QVERIFY(!gui->auto_light().blink_on());
    }

    // Two records drained in one poll advance the blink phase twice.
    void auto_light_two_records_in_one_poll() {
        gui->update_status_gui(record("STATE_NORMAL", true, false));
        QVERIFY(gui->auto_light().blink_on());
        gui->status_queue.push(record("STATE_NORMAL", true, false));
        gui->status_queue.push(record("STATE_NORMAL", true, false, 77));
        QTRY_COMPARE(gui->var_position->get(), QStringLiteral("77"));
        QVERIFY(gui->auto_light().blink_on());
        QCOMPARE(gui->auto_warn_button->current_color, QStringLiteral("#ffff00"));
    }

    void usb_light_through_its_states() {
        QCOMPARE(gui->usb_button->current_color, QStringLiteral("#404040"));
        QCOMPARE(gui->usb_button->text, QStringLiteral("USB"));

        PtyPeer peer;
        gui->port_var->set(peer.slave_path());
        gui->toggle_connection();
        QVERIFY(gui->ser);
        // No record of this run yet (time 0): the first watchdog tick times out, and
        // the first visible phase is the bright red.
        gui->check_status_timeout();
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout);
        QCOMPARE(gui->usb_button->current_color, QStringLiteral("#ff0000"));
        QCOMPARE(gui->usb_button->text, QStringLiteral("USB\nTimeout"));
        gui->check_status_timeout();
        QCOMPARE(gui->usb_button->current_color, QStringLiteral("#990000"));
        gui->check_status_timeout();
        QCOMPARE(gui->usb_button->current_color, QStringLiteral("#ff0000"));

        // A record: "USB OK".
        QElapsedTimer quiet;
        quiet.start();
        gui->update_status_gui(record("STATE_NORMAL", false, false));
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Ok);
        QCOMPARE(gui->usb_button->current_color, QStringLiteral("#00aa00"));
        QCOMPARE(gui->usb_button->text, QStringLiteral("USB OK"));
        gui->check_status_timeout();
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Ok);

        // Older than 2 s: the watchdog's own ticks time out again, entering with
        // the bright phase, and not before the 2 s are over.
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout, 3500);
        QCOMPARE(gui->usb_button->current_color, QStringLiteral("#ff0000"));
        QVERIFY(quiet.elapsed() >= 2000);

        // Closing: disconnected at once.
        gui->toggle_connection();
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
        QCOMPARE(gui->usb_button->current_color, QStringLiteral("#404040"));
        QCOMPARE(gui->usb_button->text, QStringLiteral("USB"));
    }

    // Records drained after a close show "USB OK" until the next watchdog tick.
    void records_after_close_until_next_tick() {
        gui->update_status_gui(record("STATE_NORMAL", false, false));
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Ok);
        gui->check_status_timeout(); // no port: back to disconnected
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
        QCOMPARE(gui->usb_button->text, QStringLiteral("USB"));
    }

    // The watchdog runs every 500 ms by itself.
    void watchdog_runs_by_itself() {
        PtyPeer peer;
        gui->port_var->set(peer.slave_path());
        gui->toggle_connection();
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Timeout, 1500);
        const QString c1 = gui->usb_button->current_color;
        QTRY_VERIFY_WITH_TIMEOUT(gui->usb_button->current_color != c1, 1500);
        QVERIFY(peer.write("STATUS;STATE_NORMAL;0;0;0;0;1\n"));
        QTRY_COMPARE_WITH_TIMEOUT(gui->usb_watchdog().state(), UsbWatchdog::State::Ok, 1500);
    }

    void lamps_have_accessible_state() {
        gui->update_status_gui(record("STATE_NORMAL", true, true));
        QCOMPARE(gui->canvas_leds->accessibleDescription(),
                 QStringLiteral("Grün aus, Gelb an, Rot an"));
        QVERIFY(gui->usb_button->accessibleName().contains(QStringLiteral("USB OK")));
        QVERIFY(gui->auto_warn_button->accessibleName().contains(QStringLiteral("FEHLER")));
    }
};

QTEST_MAIN(TestStatus)
#include "test_status.moc"
