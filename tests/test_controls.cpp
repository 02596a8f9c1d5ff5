// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Manual controls, the speed row and the homing and go-to sequencer.

#include "gui/zachs_gui.h"
#include "link/serial_connection.h"
#include "locale_guard.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#include "testkit/pty_peer.h"
#include "testkit/records.h"
#include "widgets/round_button.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace zachs;
using namespace zachs::testkit;

namespace {
constexpr qint64 NONE = std::numeric_limits<qint64>::min();

// The targets before an ERR;NOT_HOMED (see TestControls::not_homed).
enum class Before { Nothing, InFlight, LastRequested, PendingBesideInFlight };

StatusRecord status(const char* state, std::int64_t pos = 0) {
    return status_record(state, false, false, pos);
}
ErrorRecord error_line(const char* line) {
    return error_record(line);
}

void send_mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), b, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Replaces the whole text of a field through the input method (as an on-screen
// keyboard or a compose window commits it): the text changes without a key
// release, so the go buttons keep the state they had.
void commit_through_input_method(QLineEdit* entry, const QString& text) {
    QInputMethodEvent ev;
    ev.setCommitString(text, -entry->cursorPosition(), int(entry->text().size()));
    QApplication::sendEvent(entry, &ev);
}
} // namespace

class TestControls : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<RecordingDialogs>& dialogs = panel.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;
    std::unique_ptr<PtyPeer> peer;

    void connect_peer() {
        peer = connect_new_peer(gui.get());
        QVERIFY(peer);
    }
    // The axis homes the way the controller reports it: STATE_HOMING, then
    // STATE_NORMAL.
    void report_homing_run() {
        gui->update_status_gui(status("STATE_HOMING"));
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(gui->sequencer().homed());
    }
    // A go-to to `cm` from the third position row; while connected it parks the
    // target and sends "H\n", which is taken from the bytes written.
    void request_goto(const char* cm) {
        type_into(gui.get(), "pos3_entry", QString::fromLatin1(cm));
        click(gui.get(), "btn_go_pos3");
        if (gui->is_connected())
            QCOMPARE(written(), QByteArray("H\n"));
    }
    // A go-to to `cm` that the controller homes for and the panel dispatches:
    // it is then the last requested target and the one in flight.
    void dispatch_goto(const char* cm, const QByteArray& wire) {
        request_goto(cm);
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(peer->wait_for(wire, 1000));
        peer->clear_received();
    }
    // Bytes written since the last call, after a short settle.
    QByteArray written(int settle_ms = 60) { return take_written(*peer, settle_ms); }

private slots:
    void init() { QVERIFY(panel.open(PanelFixture::Show::Yes)); }
    void cleanup() {
        panel.close();
        peer.reset();
    }

    void buttons_data() { add_round_button_rows(); }
    void buttons() {
        QFETCH(QString, button);
        QFETCH(QByteArray, on_press);
        QFETCH(QByteArray, on_release);
        connect_peer();
        auto* b = find<RoundButton>(gui.get(), button);
        press(b);
        QCOMPARE(written(), on_press);
        release(b);
        QCOMPARE(written(), on_release);
    }

    void home_button_requests_homing_keeps_target() {
        // Without a port the press still counts as a homing run: STATE_NORMAL then
        // makes the axis homed.
        auto* home = find<RoundButton>(gui.get(), "btn_home");
        QVERIFY(!gui->sequencer().seen_homing());
        press(home);
        release(home);
        QVERIFY(gui->sequencer().seen_homing());
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(gui->sequencer().homed());

        connect_peer();
        report_homing_run();
        press(home);
        release(home);
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(gui->sequencer().seen_homing());
        QCOMPARE(written(), QByteArray("H\n"));
        // A parked target stays parked.
        request_goto("1");
        press(home);
        release(home);
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(7901));
        QCOMPARE(written(), QByteArray("H\n"));
    }

    // AUF pressed, dragged off and released outside: "U", then "u" once.
    void jog_dragged_off() {
        connect_peer();
        auto* b = find<RoundButton>(gui.get(), "btn_up");
        const QPoint centre = b->centre().toPoint();
        press(b);
        QCOMPARE(written(), QByteArray("U"));
        send_mouse(b, QEvent::MouseMove, QPoint(b->width() + 30, centre.y()), Qt::LeftButton);
        QCOMPARE(written(), QByteArray("u"));
        // Back onto the button with the mouse still held: nothing starts.
        send_mouse(b, QEvent::MouseMove, centre, Qt::LeftButton);
        QCOMPARE(written(), QByteArray());
        send_mouse(b, QEvent::MouseButtonRelease, QPoint(b->width() + 30, 5), Qt::NoButton);
        QCOMPARE(written(), QByteArray());
    }

    // Closing the program while connected, the axis jogging, sends nothing more.
    void quitting_sends_nothing() {
        connect_peer();
        press(find<RoundButton>(gui.get(), "btn_down"));
        QCOMPARE(written(), QByteArray("D"));
        gui.reset();
        QTest::qWait(150);
        QCOMPARE(peer->received(), QByteArray());
    }

    // A controller error box that opens while AUF is held ends the jog.
    void error_box_during_jog_stops_axis() {
        connect_peer();
        dialogs->real_modal_ms = 150;
        auto* b = find<RoundButton>(gui.get(), "btn_up");
        press(b);
        QCOMPARE(written(), QByteArray("U"));
        gui->status_queue().push(error_line("ERR;LIMIT"));
        QTRY_COMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Controller-Fehler"));
        QVERIFY(peer->wait_for("u", 1000));
        QTest::qWait(300);
        release(b);
        QCOMPARE(written(), QByteArray("u"));
    }

    void speed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field_after");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("0,75") << "0,75"
                              << "0.75" << QByteArray("V0.75\n");
        QTest::newRow("2") << "2"
                           << "1.10" << QByteArray("V1.10\n");
        QTest::newRow("0.01") << "0.01"
                              << "0.05" << QByteArray("V0.05\n");
        QTest::newRow("-3") << "-3"
                            << "0.05" << QByteArray("V0.05\n");
        QTest::newRow("1.105") << "1.105"
                               << "1.10" << QByteArray("V1.10\n");
        QTest::newRow("0.999") << "0.999"
                               << "1.00" << QByteArray("V1.00\n");
        QTest::newRow("blanks") << "  0,5 "
                                << "0.50" << QByteArray("V0.50\n");
        QTest::newRow("huge") << "1e400"
                              << "1.10" << QByteArray("V1.10\n");
        QTest::newRow("empty") << ""
                               << "" << QByteArray();
        QTest::newRow("letters") << "schnell"
                                 << "schnell" << QByteArray();
        QTest::newRow("nan word") << "nan"
                                  << "nan" << QByteArray();
    }
    void speed() {
        QFETCH(QString, text);
        QFETCH(QString, field_after);
        QFETCH(QByteArray, sent);
        connect_peer();
        for (int pass = 0; pass < 2; ++pass) {
            test::GermanLocale de; // second pass under a German locale
            if (pass == 1 && !de.active())
                break;
            dialogs->clear();
            type_into(gui.get(), "speed_entry", text);
            QCOMPARE(entry_text(gui.get(), "speed_entry"), text);
            click(gui.get(), "btn_apply_speed");
            QCOMPARE(entry_text(gui.get(), "speed_entry"), field_after);
            QCOMPARE(written(), sent);
            if (sent.isEmpty()) {
                QCOMPARE(dialogs->messages.size(), 1);
                QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
                QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
                QCOMPARE(dialogs->messages[0].text,
                         QStringLiteral("Bitte eine gültige Zahl für cm/s eingeben."));
            } else {
                QVERIFY(dialogs->messages.isEmpty());
            }
        }
    }

    // ---- sequencer ------------------------------------------------------------------

    void connect_and_disconnect_events() {
        connect_peer();
        // One target dispatched, a second one parked.
        dispatch_goto("1", "G7901\n");
        QVERIFY(gui->sequencer().homed());
        gui->toggle_connection();
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(!gui->sequencer().seen_homing());
        connect_peer();
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(gui->sequencer().seen_homing());
        request_goto("2");
        gui->toggle_connection();
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(!gui->sequencer().seen_homing());
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(15802));
        QCOMPARE(gui->sequencer().last_requested_target(), std::optional<std::int64_t>(7901));
        QCOMPARE(gui->sequencer().target_in_flight(), std::optional<std::int64_t>(7901));
    }

    void go_to_entry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("title"); // empty: no box
        QTest::addColumn<QString>("box_text");
        QTest::addColumn<qint64>("pending"); // NONE: no target parked
        QTest::addColumn<bool>("readable");  // typed in, the go button is enabled
        QTest::newRow("empty") << "" << true << ""
                               << "" << NONE << false;
        QTest::newRow("blanks") << "   " << true << ""
                                << "" << NONE << false;
        QTest::newRow("invalid") << "12,5 cm" << true << "Fehler"
                                 << "Bitte eine gültige Zahl in cm eingeben." << NONE << false;
        QTest::newRow("invalid before connection")
            << "abc" << false << "Fehler"
            << "Bitte eine gültige Zahl in cm eingeben." << NONE << false;
        QTest::newRow("beyond 64-bit steps")
            << "1e300" << true << "Fehler"
            << "Bitte eine gültige Zahl in cm eingeben." << NONE << true;
        QTest::newRow("infinite") << "1e400" << true << "Fehler"
                                  << "Bitte eine gültige Zahl in cm eingeben." << NONE << true;
        QTest::newRow("valid, disconnected")
            << "12,5" << false << "Nicht verbunden"
            << "Bitte zuerst mit dem Controller verbinden." << NONE << true;
        QTest::newRow("valid, connected") << " 12,5 " << true << ""
                                          << "" << qint64(98765) << true;
        QTest::newRow("negative") << "-1" << true << ""
                                  << "" << qint64(-7901) << true;
    }
    // A go-to from the first position row. Typed in with keys, only a readable
    // number enables the go button, and a click on the disabled button does
    // nothing. Text that arrives without a key release (the input method) leaves
    // the button as it was; the go-to itself then has to refuse what it cannot
    // read.
    void go_to_entry() {
        QFETCH(QString, text);
        QFETCH(bool, connected);
        QFETCH(QString, title);
        QFETCH(QString, box_text);
        QFETCH(qint64, pending);
        QFETCH(bool, readable);
        if (connected)
            connect_peer();
        report_homing_run();
        auto* entry = find<QLineEdit>(gui.get(), "pos1_entry");
        auto* go = find<QPushButton>(gui.get(), "btn_go_pos1");
        type_into(entry, text);
        QCOMPARE(entry->text(), text);
        QCOMPARE(go->isEnabled(), readable);
        if (!readable) {
            click(gui.get(), "btn_go_pos1");
            QVERIFY(dialogs->messages.isEmpty());
            QVERIFY(!gui->sequencer().pending_target());
            QVERIFY(gui->sequencer().homed());
            if (connected)
                QCOMPARE(written(), QByteArray());
            type_into(entry, QStringLiteral("1"));
            QVERIFY(go->isEnabled());
            commit_through_input_method(entry, text);
            QCOMPARE(entry->text(), text);
            QVERIFY(go->isEnabled());
        }
        click(gui.get(), "btn_go_pos1");
        if (title.isEmpty()) {
            QVERIFY(dialogs->messages.isEmpty());
        } else {
            QCOMPARE(dialogs->messages.size(), 1);
            QCOMPARE(dialogs->messages[0].kind,
                     title == QLatin1String("Fehler") ? MessageKind::Error : MessageKind::Warning);
            QCOMPARE(dialogs->messages[0].title, title);
            QCOMPARE(dialogs->messages[0].text, box_text);
        }
        if (pending == NONE) {
            QVERIFY(!gui->sequencer().pending_target());
            QVERIFY(gui->sequencer().homed()); // nothing changed
            if (connected)
                QCOMPARE(written(), QByteArray());
        } else {
            QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(pending));
            QVERIFY(!gui->sequencer().homed());
            QVERIFY(gui->sequencer().seen_homing());
            QCOMPARE(written(), QByteArray("H\n"));
        }
    }

    // Go-to, homing, STATE_NORMAL, and the target 50 ms later.
    void target_released_by_state_normal() {
        connect_peer();
        type_into(gui.get(), "pos2_entry", QStringLiteral("12,5"));
        click(gui.get(), "btn_go_pos2");
        QCOMPARE(written(), QByteArray("H\n"));
        gui->update_status_gui(status("STATE_HOMING"));
        QVERIFY(!gui->sequencer().homed());
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        gui->update_status_gui(status("STATE_BACKOFF"));
        QVERIFY(!gui->sequencer().homed());
        QElapsedTimer t;
        t.start();
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(gui->sequencer().homed());
        QVERIFY(!gui->sequencer().pending_target());
        QCOMPARE(gui->sequencer().last_requested_target(), std::optional<std::int64_t>(98765));
        QCOMPARE(gui->sequencer().target_in_flight(), std::optional<std::int64_t>(98765));
        QCOMPARE(peer->received(), QByteArray());
        QVERIFY(peer->wait_for("G98765\n", 1000));
        QVERIFY(t.elapsed() >= 45);
        // A later STATE_NORMAL sends nothing more; the in-flight target stays.
        gui->update_status_gui(status("STATE_NORMAL", 98765));
        QCOMPARE(written(100), QByteArray("G98765\n"));
        QCOMPARE(gui->sequencer().target_in_flight(), std::optional<std::int64_t>(98765));
    }

    // Two go-tos before STATE_NORMAL: the later target wins, homing is asked twice.
    void two_go_tos_before_normal() {
        connect_peer();
        type_into(gui.get(), "pos1_entry", QStringLiteral("1"));
        type_into(gui.get(), "pos2_entry", QStringLiteral("2"));
        click(gui.get(), "btn_go_pos1");
        click(gui.get(), "btn_go_pos2");
        QCOMPARE(written(), QByteArray("H\nH\n"));
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(peer->wait_for("G15802\n", 1000));
        QCOMPARE(written(100), QByteArray("G15802\n"));
    }

    // STATE_NORMAL before the controller began homing also releases the target.
    void normal_before_homing_releases() {
        connect_peer();
        type_into(gui.get(), "pos1_entry", QStringLiteral("1"));
        click(gui.get(), "btn_go_pos1");
        written();
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(peer->wait_for("G7901\n", 1000));
    }

    // Without seen_homing, STATE_NORMAL does not make the axis homed.
    void normal_without_seen_homing() {
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(!gui->sequencer().homed());
        gui->update_status_gui(status("STATE_HOMING"));
        QVERIFY(gui->sequencer().seen_homing());
        gui->update_status_gui(status("STATE_NORMAL"));
        QVERIFY(gui->sequencer().homed());
    }

    // The targets before an ERR;NOT_HOMED, arranged by real events: a dispatched
    // target is in flight and the last requested one; a NOT_HOMED followed by a
    // refused save leaves only the last requested one; a go-to after a dispatch
    // parks a new target beside the one in flight.
    void not_homed_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<qint64>("pending_after"); // -1 none
        QTest::newRow("in flight restored") << int(Before::InFlight) << qint64(7901);
        QTest::newRow("last requested restored") << int(Before::LastRequested) << qint64(7901);
        QTest::newRow("pending kept") << int(Before::PendingBesideInFlight) << qint64(15802);
        QTest::newRow("nothing to restore") << int(Before::Nothing) << qint64(-1);
    }
    void not_homed() {
        QFETCH(int, before);
        QFETCH(qint64, pending_after);
        auto opt = [](qint64 v) {
            return v < 0 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(v);
        };
        connect_peer();
        // Arranging "last requested only" needs one NOT_HOMED already, which uses
        // up the once-per-run warning.
        bool warned_before = false;
        switch (Before(before)) {
        case Before::Nothing:
            report_homing_run();
            break;
        case Before::InFlight:
            dispatch_goto("1", "G7901\n");
            break;
        case Before::LastRequested:
            dispatch_goto("1", "G7901\n");
            gui->handle_error_gui(error_line("ERR;NOT_HOMED"));
            gui->save_project(); // drops the parked target
            QVERIFY(!gui->sequencer().pending_target());
            QVERIFY(!gui->sequencer().target_in_flight());
            QCOMPARE(gui->sequencer().last_requested_target(), std::optional<std::int64_t>(7901));
            QCOMPARE(written(), QByteArray("H\nH\n"));
            report_homing_run(); // releases nothing
            QCOMPARE(written(), QByteArray());
            dialogs->clear();
            warned_before = true;
            break;
        case Before::PendingBesideInFlight:
            dispatch_goto("1", "G7901\n");
            request_goto("2");
            QCOMPARE(gui->sequencer().target_in_flight(), std::optional<std::int64_t>(7901));
            break;
        }
        if (!gui->sequencer().pending_target())
            QVERIFY(gui->sequencer().homed());
        gui->handle_error_gui(error_line("ERR;NOT_HOMED"));
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(gui->sequencer().seen_homing());
        QCOMPARE(gui->sequencer().pending_target(), opt(pending_after));
        QVERIFY(!gui->sequencer().target_in_flight());
        QCOMPARE(written(), QByteArray("H\n"));
        if (warned_before) {
            QVERIFY(dialogs->messages.isEmpty());
            return;
        }
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Warning);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Referenzfahrt erforderlich"));
        QCOMPARE(dialogs->messages[0].text,
                 QStringLiteral("Der Controller meldet: NOT_HOMED.\n\nIch starte jetzt automatisch "
                                "die Referenzfahrt (HOME).\nSobald wieder STATE_NORMAL erreicht "
                                "ist,\nwird die gewünschte Position automatisch angefahren."));
    }

    // The warning comes once per run, also across connections; without a port
    // nothing is sent.
    void not_homed_twice_one_warning() {
        gui->handle_error_gui(error_line("ERR;NOT_HOMED"));
        QCOMPARE(dialogs->messages.size(), 1);
        connect_peer();
        gui->handle_error_gui(error_line("ERR;X NOT_HOMED Y"));
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(gui->sequencer().not_homed_warned());
        QCOMPARE(written(), QByteArray("H\n"));
    }

    void other_errors_shown_verbatim_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("limit") << "ERR;LIMIT";
        QTest::newRow("lower case not_homed") << "ERR;not_homed";
        QTest::newRow("text with blanks") << "ERR;Endschalter 2 ausgelöst";
    }
    void other_errors_shown_verbatim() {
        QFETCH(QString, line);
        connect_peer();
        const std::string l = line.toStdString();
        // A homed axis stays homed ...
        report_homing_run();
        gui->handle_error_gui(error_line(l.c_str()));
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Controller-Fehler"));
        QCOMPARE(dialogs->messages[0].text, line);
        QVERIFY(gui->sequencer().homed());
        QCOMPARE(written(), QByteArray());
        // ... and a parked target stays parked.
        request_goto("1");
        gui->handle_error_gui(error_line(l.c_str()));
        QCOMPARE(dialogs->messages.size(), 2);
        QCOMPARE(dialogs->messages[1].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[1].title, QStringLiteral("Controller-Fehler"));
        QCOMPARE(dialogs->messages[1].text, line);
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(7901));
        QCOMPARE(written(), QByteArray());
    }

    // While a box is open, records wait in the queue and follow in order afterwards:
    // a target parked by NOT_HOMED is released only after the warning is closed.
    void records_wait_while_box_open() {
        connect_peer();
        dispatch_goto("1", "G7901\n");
        dialogs->real_modal_ms = 300;
        std::size_t queued_while_open = 0;
        QString state_while_open;
        dialogs->during_message = [&](const testkit::ShownMessage&) {
            // Looked at from inside the box's own event loop, 150 ms after it opened.
            QTimer::singleShot(150, gui.get(), [&] {
                queued_while_open = gui->status_queue().size();
                state_while_open = label_text(gui.get(), "label_state");
            });
        };
        gui->update_status_gui(status("BEFORE"));
        gui->status_queue().push(error_line("ERR;NOT_HOMED"));
        gui->status_queue().push(status("STATE_HOMING"));
        gui->status_queue().push(status("STATE_NORMAL"));
        QTRY_COMPARE_WITH_TIMEOUT(gui->status_queue().size(), std::size_t(0), 2000);
        QCOMPARE(queued_while_open, std::size_t(2));
        QCOMPARE(state_while_open, QStringLiteral("BEFORE"));
        QVERIFY(peer->wait_for("H\nG7901\n", 1000));
        QCOMPARE(label_text(gui.get(), "label_state"), QStringLiteral("STATE_NORMAL"));
    }

    // The save refusal while connected asks for homing and drops a parked target.
    void save_refusal_homes() {
        connect_peer();
        request_goto("1");
        gui->save_project();
        QVERIFY(!gui->sequencer().pending_target());
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(gui->sequencer().seen_homing());
        QCOMPARE(written(), QByteArray("H\n"));
        QCOMPARE(dialogs->last_title(), QStringLiteral("Referenzfahrt erforderlich"));
    }

    // The delayed go-to is dropped when the port closes in between.
    void delayed_go_to_dropped_after_close() {
        connect_peer();
        request_goto("1");
        gui->update_status_gui(status("STATE_NORMAL"));
        gui->toggle_connection();
        QTest::qWait(150);
        QCOMPARE(peer->received(), QByteArray());
        QCOMPARE(gui->sequencer().target_in_flight(), std::optional<std::int64_t>(7901));
    }
};

QTEST_MAIN(TestControls)
#include "test_controls.moc"
