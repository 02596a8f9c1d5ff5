// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The main window and its controller link: the grid of panels, the first state,
// the port list, connecting and disconnecting, the queue poll and sending.

#include "gui/connection_panel.h"
#include "gui/zachs_gui.h"
#include "link/port_list.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#ifdef ZACHS_HAS_PTY
#include "testkit/pty_peer.h"
#endif
#include "widgets/grid_place.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#ifdef ZACHS_HAS_PTY
#include <unistd.h>
#endif

using namespace zachs;
using namespace zachs::testkit;

namespace {
// The defaults stand for "not found". A real cell has a row and column of at least 0 and spans of
// at least 1, so a widget that is missing from the grid fails the comparisons in panels() instead
// of passing by chance.
struct Cell {
    int row = -1, column = -1, row_span = 0, column_span = 0;
};

// Finds a panel's place in the main grid. The grid item is not the panel itself but the holder
// widget around it, so the layout is taken from two levels up and asked for the holder. The widget
// must therefore have both a parent and a grandparent.
Cell cell_of(QWidget* widget) {
    QWidget* holder = widget->parentWidget();
    auto* grid = qobject_cast<QGridLayout*>(holder->parentWidget()->layout());
    Cell c;
    // The cast gives null when the outer widget has no layout or one that is not a grid; the
    // caller then gets the "not found" cell.
    if (!grid)
        return c;
    // indexOf() knows just the direct items of this layout and returns -1 for others, and
    // getItemPosition() needs a valid index.
    const int index = grid->indexOf(holder);
    if (index < 0)
        return c;
    grid->getItemPosition(index, &c.row, &c.column, &c.row_span, &c.column_span);
    return c;
}

// The port the list shows as chosen: the chosen entry, or the name kept on show
// when it is not (or no longer) in the list.
QString shown_port(const QObject* root) {
    const auto* combo = find<QComboBox>(root, "combo_ports");
    // Index -1 means that no entry is chosen. In port_list_empty_keeps_old_name the list has 0
    // entries, so the index is -1 and the name comes from the placeholder, "/dev/ttyUSB7".
    return combo->currentIndex() >= 0 ? combo->currentText() : combo->placeholderText();
}

// The caption tells the link state as the user sees it: "Verbinden" while disconnected, "Trennen"
// while connected. Tests compare it next to is_connected() so that the two cannot drift apart.
QString connect_text(const QObject* root) {
    return find<QPushButton>(root, "btn_connect")->text();
}
} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so a test
// starts with a newly opened panel and must not count on what an earlier one left behind.
class TestMainWindow : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    // These are references to the fixture's own pointers, not copies. A test that calls
    // panel.open() a second time goes on using gui and dialogs and reaches whatever the fixture
    // holds then. They rely on panel being declared before them.
    std::unique_ptr<RecordingDialogs>& dialogs = panel.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;

private slots:
    // When this check fails, Qt Test skips the test function, so the tests can use gui without
    // testing it for null. A test that needs real sizes on screen, such as resizing_shares_space,
    // shows the window itself.
    void init() { QVERIFY(panel.open()); }
    void cleanup() {
        panel.close();
        // The port tests store lambdas here that refer to their local variables. Those are gone
        // once the test function has returned, so the lambdas must be dropped before the next
        // init() opens a panel with them.
        panel.surroundings = {};
    }

    // Pins the state before any connection or record: first the objects behind the window (queue,
    // watchdog, sequencer, light), then the texts the user reads. A changed start value in either
    // half shows up here.
    void first_state() {
        QCOMPARE(gui->windowTitle(), QStringLiteral("Z-Achse Steuerung"));
        QVERIFY(!gui->is_connected());
        QVERIFY(!gui->connection());
        QVERIFY(!gui->receiver_flag()->load());
        QCOMPARE(gui->status_queue().size(), std::size_t(0));
        QVERIFY(!gui->usb_watchdog().last_status());
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(!gui->sequencer().seen_homing());
        QVERIFY(!gui->sequencer().pending_target() && !gui->sequencer().last_requested_target() &&
                !gui->sequencer().target_in_flight());
        // No file yet, nothing created.
        QCOMPARE(entry_text(gui.get(), "entry_filename"), QString());
        QCOMPARE(label_text(gui.get(), "label_created"), QStringLiteral("-"));
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
        QVERIFY(!gui->usb_watchdog().blink_on() && !gui->auto_light().moving() &&
                !gui->auto_light().blink_on());
        QVERIFY(!gui->sequencer().not_homed_warned());

        QCOMPARE(shown_port(gui.get()), QString());
        QCOMPARE(label_text(gui.get(), "label_conn_status"), QStringLiteral("Nicht verbunden"));
        QCOMPARE(label_text(gui.get(), "label_state"), QStringLiteral("unbekannt"));
        QCOMPARE(label_text(gui.get(), "label_moving"), QStringLiteral("steht"));
        QCOMPARE(label_text(gui.get(), "label_error"), QStringLiteral("kein Fehler"));
        QCOMPARE(label_text(gui.get(), "label_end1"), QStringLiteral("frei"));
        QCOMPARE(label_text(gui.get(), "label_end2"), QStringLiteral("frei"));
        QCOMPARE(label_text(gui.get(), "label_position"), QStringLiteral("0"));
        QCOMPARE(label_text(gui.get(), "label_position_cm"), QStringLiteral("0.00"));
        QCOMPARE(entry_text(gui.get(), "speed_entry"), QStringLiteral("1.00"));

        // A new window lists no ports. The port tests further down call refresh_ports() before
        // they look at the entries.
        QCOMPARE(find<QComboBox>(gui.get(), "combo_ports")->count(), 0);
        QCOMPARE(connect_text(gui.get()), QStringLiteral("Verbinden"));
        auto* conn_label = gui->findChild<QLabel*>(QStringLiteral("label_conn_status"));
        QVERIFY(conn_label);
        QCOMPARE(conn_label->text(), QStringLiteral("Nicht verbunden"));

        // The position starts at step 0: "Merken" stores its cm value.
        QCOMPARE(entry_text(gui.get(), "pos1_entry"), QString());
        // The entry was checked to be empty just before, so the "0.00" that follows can come only
        // from this click.
        click(gui.get(), "btn_set_pos1");
        QCOMPARE(entry_text(gui.get(), "pos1_entry"), QStringLiteral("0.00"));
    }

    // The expected layout as a table: two columns, with the connection panel across both in row 0.
    // The column names and types must match the QFETCH lines in panels(), or the fetch fails at
    // run time.
    void panels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row_span");
        QTest::addColumn<int>("column_span");
        QTest::newRow("Verbindung") << "conn_frame"
                                    << "Verbindung" << 0 << 0 << 1 << 2;
        QTest::newRow("Status") << "status_frame"
                                << "Status" << 1 << 0 << 1 << 1;
        QTest::newRow("Projekt") << "project_frame"
                                 << "Projekt / Datei" << 1 << 1 << 1 << 1;
        QTest::newRow("LEDs") << "leds_frame"
                              << "LEDs (GUI-Anzeige)" << 2 << 0 << 1 << 1;
        QTest::newRow("Steuerung") << "control_frame"
                                   << "Steuerung" << 3 << 0 << 1 << 1;
        // This panel starts in row 2 and spans 2 rows, so it stands beside both the LED panel in
        // row 2 and the control panel in row 3.
        QTest::newRow("Achse") << "pos_frame"
                               << "Achse / Position" << 2 << 1 << 2 << 1;
    }
    void panels() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, row_span);
        QFETCH(int, column_span);
        // Searched with findChild() and checked at once, so a renamed or missing panel fails this
        // data row before its title is read through a null pointer.
        auto* box = gui->findChild<QGroupBox*>(name);
        QVERIFY(box);
        QCOMPARE(box->title(), caption);
        const Cell c = cell_of(box);
        QCOMPARE(c.row, row);
        QCOMPARE(c.column, column);
        QCOMPARE(c.row_span, row_span);
        QCOMPARE(c.column_span, column_span);
    }

    void grid_weights() {
        // The weights belong to WeightedGrid, not to Qt's plain layouts, so the cast also proves
        // that the window uses that grid. It gives null for another layout, which the next check
        // catches.
        auto* grid = dynamic_cast<WeightedGrid*>(find<QWidget>(gui.get(), "central")->layout());
        QVERIFY(grid);
        QCOMPARE(grid->column_weight(0), 3);
        QCOMPARE(grid->column_weight(1), 2);
        QCOMPARE(grid->row_weight(0), 0);
        QCOMPARE(grid->row_weight(1), 1);
        QCOMPARE(grid->row_weight(2), 1);
        QCOMPARE(grid->row_weight(3), 0);
        QCOMPARE(grid->row_weight(4), 0);
        auto* pos = dynamic_cast<WeightedGrid*>(find<QGroupBox>(gui.get(), "pos_frame")->layout());
        QVERIFY(pos);
        // Of rows 0 to 9 in the axis panel, row 6 alone has a weight and so takes up the spare
        // height; the others have weight 0.
        for (int r = 0; r <= 9; ++r)
            QCOMPARE(pos->row_weight(r), r == 6 ? 1 : 0);
        QCOMPARE(pos->column_weight(1), 1);
        for (int c : {0, 2, 3, 4})
            QCOMPARE(pos->column_weight(c), 0);
        auto* footer = find<QLabel>(gui.get(), "footer");
        const Cell f = cell_of(footer);
        QCOMPARE(f.row, 4);
        QCOMPARE(f.column_span, 2);
        QVERIFY(footer->text().contains(QStringLiteral("Vantrel")));
        QVERIFY(footer->text().contains(QStringLiteral("www.vantrel.example")));
        QVERIFY(!footer->text().contains(QStringLiteral("https://")));
    }

    // Extra width is shared 3:2; extra height goes to rows 1 and 2 only.
    void resizing_shares_space() {
        // The window must be on screen before anything is measured, because the layout settles the
        // sizes of the panels only when it is shown. The sizes read below are the base for the
        // differences at the end.
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        const QSize natural = gui->size();
        // Measures the holder that fills the grid cell, the same widget cell_of() looks up, since
        // it is the holder that the grid resizes.
        const auto holder = [&](const char* name) {
            return find<QGroupBox>(gui.get(), name)->parentWidget();
        };
        QWidget* status = holder("status_frame");
        QWidget* project = holder("project_frame");
        QWidget* conn = holder("conn_frame");
        QWidget* control = holder("control_frame");
        QWidget* leds = holder("leds_frame");
        const int w0 = status->width(), w1 = project->width();
        const int h_conn = conn->height(), h_control = control->height();
        const int h_status = status->height(), h_leds = leds->height();
        // The amounts divide without remainder: 50 extra pixels at 3:2 give 30 and 20, and 40
        // extra pixels over rows 1 and 2 with weight 1 each give 20 and 20. Other amounts would
        // bring rounding into the exact comparisons.
        gui->resize(natural.width() + 50, natural.height() + 40);
        // The window system may apply a new size later, so the test waits for it before it
        // compares the panels.
        QTRY_COMPARE(gui->size(), QSize(natural.width() + 50, natural.height() + 40));
        QCOMPARE(status->width() - w0, 30);
        QCOMPARE(project->width() - w1, 20);
        QCOMPARE(conn->height(), h_conn);
        QCOMPARE(control->height(), h_control);
        QCOMPARE(status->height() - h_status, 20);
        QCOMPARE(leds->height() - h_leds, 20);
    }

    // No port has been chosen since init(), so the click must end in one error message and no
    // connection. RecordingDialogs keeps the message, which lets the test read it without a box on
    // the screen.
    void connect_without_port() {
        click(gui.get(), "btn_connect");
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
        QCOMPARE(dialogs->messages[0].text,
                 QStringLiteral("Bitte einen seriellen Port auswählen."));
        QVERIFY(!gui->is_connected());
    }

    void connect_to_missing_port() {
        const QString port = QStringLiteral("/dev/zachs-no-such-port");
        choose_port(gui.get(), port);
        click(gui.get(), "btn_connect");
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
        // Just the fixed beginning is compared. The reason after the line break depends on the
        // system, so the test asks only that some text follows the prefix.
        const QString prefix = QStringLiteral("Konnte Port %1 nicht öffnen:\n").arg(port);
        QVERIFY2(dialogs->messages[0].text.startsWith(prefix),
                 qPrintable(dialogs->messages[0].text));
        QVERIFY(dialogs->messages[0].text.size() > prefix.size());
        // A failed open must leave the window as it was: not connected, with the old caption and
        // the old status text, so the user can try again at once.
        QVERIFY(!gui->is_connected());
        QCOMPARE(connect_text(gui.get()), QStringLiteral("Verbinden"));
        QCOMPARE(label_text(gui.get(), "label_conn_status"), QStringLiteral("Nicht verbunden"));
    }

#ifdef ZACHS_HAS_PTY
    void connect_sends_home_after_200ms() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        choose_port(gui.get(), peer.slave_path());
        QElapsedTimer t;
        // Started before the click, so the measured time includes the connecting itself and cannot
        // come out shorter than the delay of the command.
        t.start();
        click(gui.get(), "btn_connect");
        QVERIFY(gui->is_connected());
        QCOMPARE(label_text(gui.get(), "label_conn_status"),
                 QStringLiteral("Verbunden mit ") + peer.slave_path());
        QCOMPARE(connect_text(gui.get()), QStringLiteral("Trennen"));
        QVERIFY(gui->receiver_flag()->load());
        QVERIFY(gui->connection());
        QVERIFY(gui->connection()->thread());
        QCOMPARE(gui->connection()->port_name(), peer.slave_path());
        // Connecting alone does not make the axis homed. The sequencer already counts homing as
        // seen at this point, while homed() stays false until status records report the end of the
        // run.
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(gui->sequencer().seen_homing());
        QVERIFY(dialogs->messages.isEmpty());
        // 120 ms is well inside the 200 ms delay, so a command sent at once or much too early
        // would be in the peer's buffer by now.
        QTest::qWait(120);
        QCOMPARE(peer.received(), QByteArray());
        QVERIFY(peer.wait_for("H\n", 2000));
        // The bound lies 5 ms below the nominal 200 ms, so a timer that fires slightly early does
        // not fail the test.
        QVERIFY(t.elapsed() >= 195);
        QCOMPARE(peer.received(), QByteArray("H\n"));
    }

    void disconnect_within_200ms_sends_nothing() {
        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        QVERIFY(gui->is_connected());
        QTest::qWait(50);
        gui->toggle_connection();
        QVERIFY(!gui->is_connected());
        // Reconnecting at once must not pick up the old connection's delayed command.
        PtyPeer second;
        choose_port(gui.get(), second.slave_path());
        gui->toggle_connection();
        // The first connection's command would be due 200 ms after its start, of which 50 ms had
        // passed at the disconnect, so about 150 ms from here. The second connection's own command
        // is due after 200 ms. At 180 ms a stray "H" from the first would have arrived, but the
        // rightful one not yet.
        QTest::qWait(180);
        QCOMPARE(second.received(), QByteArray());
        QVERIFY(second.wait_for("H\n", 1000));
        // Leaves time for a second "H" to turn up; the comparison of the whole buffer then proves
        // that exactly one was sent.
        QTest::qWait(300);
        QCOMPARE(second.received(), QByteArray("H\n"));
        QCOMPARE(peer.received(), QByteArray());
    }

    void disconnect_resets_link_state_keeps_queue() {
        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        // A target parked by a go-to.
        type_into(gui.get(), "pos1_entry", QStringLiteral("12,5"));
        click(gui.get(), "btn_go_pos1");
        // The entry takes a decimal comma. 12.5 cm become 98765 steps, which is 7901.2 steps per
        // cm. The axis is not homed yet, so the target is parked in the sequencer instead of being
        // sent.
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        // Fetched while the connection is open, so the check after the close looks at the flag
        // this receiver was running with.
        auto flag = gui->receiver_flag();
        QVERIFY(flag->load());
        // Records already queued are handed on after the close.
        StatusRecord rec;
        rec.state = "AFTER_CLOSE";
        rec.pos = 42;
        rec.timestamp = 1.0;
        gui->status_queue().push(rec);
        click(gui.get(), "btn_connect");
        QVERIFY(!gui->is_connected());
        QVERIFY(!flag->load());
        QCOMPARE(connect_text(gui.get()), QStringLiteral("Verbinden"));
        QCOMPARE(label_text(gui.get(), "label_conn_status"), QStringLiteral("Nicht verbunden"));
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(!gui->sequencer().seen_homing());
        // The close resets homed() and seen_homing() but keeps the parked target. It goes out
        // later in this test, over the second connection, once the axis is homed there.
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        QTRY_COMPARE(label_text(gui.get(), "label_state"), QStringLiteral("AFTER_CLOSE"));
        // Step 42 is the position now: shown, and what "Merken" stores.
        QCOMPARE(label_text(gui.get(), "label_position"), QStringLiteral("42"));
        // At 7901.2 steps per cm, step 42 is about 0.0053 cm, which two decimals round to 0.01. An
        // unchanged position of 0 would give "0.00", so the two cases can be told apart.
        click(gui.get(), "btn_set_pos2");
        QCOMPARE(entry_text(gui.get(), "pos2_entry"), QStringLiteral("0.01"));

        // A homed axis is no longer homed after the close.
        PtyPeer second;
        choose_port(gui.get(), second.slave_path());
        gui->toggle_connection();
        QVERIFY(gui->is_connected());
        QVERIFY(second.wait_for("H\n", 2000));
        // Plays a homing run by handing the records straight to the window: first homing, then
        // normal. After the second one homed() is true and the parked target leaves as "G98765".
        StatusRecord homing;
        homing.state = "STATE_HOMING";
        gui->update_status_gui(homing);
        StatusRecord normal;
        normal.state = "STATE_NORMAL";
        gui->update_status_gui(normal); // releases the parked target
        QVERIFY(gui->sequencer().homed());
        QVERIFY(second.wait_for("G98765\n", 1000));
        gui->toggle_connection();
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(!gui->sequencer().seen_homing());
    }

    // A hang-up of the peer ends the receiver without a message; label and button stay.
    void hang_up_is_silent() {
        auto peer = std::make_unique<PtyPeer>();
        choose_port(gui.get(), peer->slave_path());
        gui->toggle_connection();
        // The last field of the line is the position. Waiting for 7901 in the label shows that the
        // line went from the receiver to the window, so the receiver is known to be running before
        // the hang-up.
        QVERIFY(peer->write("STATUS;STATE_NORMAL;0;0;0;0;7901\n"));
        QTRY_COMPARE(label_text(gui.get(), "label_position"), QStringLiteral("7901"));
        peer->hang_up();
        QTRY_VERIFY(!gui->receiver_flag()->load());
        QVERIFY(gui->is_connected());
        QCOMPARE(connect_text(gui.get()), QStringLiteral("Trennen"));
        QVERIFY(label_text(gui.get(), "label_conn_status")
                    .startsWith(QStringLiteral("Verbunden mit ")));
        gui->send_command("S"); // still allowed, failure ignored
        // Gives a late message time to appear; without the wait the check for no messages could
        // pass too early.
        QTest::qWait(100);
        QVERIFY(dialogs->messages.isEmpty());
        gui->toggle_connection();
        QVERIFY(!gui->is_connected());
    }

    void send_command_only_ascii() {
        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        // These two bytes are one non-ASCII character in UTF-8. The command must be dropped as a
        // whole: the last check looks for its first byte in all that the peer has received, so a
        // partly sent command fails too.
        gui->send_command("\xc3\x9c"); // not ASCII: ignored
        gui->send_command("S");
        QVERIFY(peer.wait_for("S"));
        QTest::qWait(50);
        QCOMPARE(peer.received().right(1), QByteArray("S"));
        QVERIFY(!peer.received().contains('\xc3'));
    }
#endif

    // Sending without a connection drops the command without a message and does not open a
    // connection by itself.
    void send_command_disconnected_is_silent() {
        gui->send_command("S");
        QVERIFY(dialogs->messages.isEmpty());
        QVERIFY(!gui->is_connected());
    }

    // Status and error records that arrive within one poll are handed on in order.
    void poll_keeps_order() {
        QStringList seen;
        // The callback runs while the message is being handled, so it can record which state the
        // label shows at that moment. Comparing the label after the poll could not reveal the
        // order.
        dialogs->during_message = [&](const testkit::ShownMessage& m) {
            seen << QStringLiteral("box:") + m.text + QStringLiteral(" after ") +
                        label_text(gui.get(), "label_state");
        };
        StatusRecord a;
        a.state = "A";
        StatusRecord b;
        b.state = "B";
        ErrorRecord e;
        e.line = "ERR;LIMIT";
        // All three records are queued before the test waits, so one poll can find them together.
        // "after A" in the result means that A was already shown when the error box came and B was
        // not yet.
        gui->status_queue().push(a);
        gui->status_queue().push(e);
        gui->status_queue().push(b);
        QTRY_COMPARE(label_text(gui.get(), "label_state"), QStringLiteral("B"));
        QCOMPARE(seen, QStringList{QStringLiteral("box:ERR;LIMIT after A")});
    }

#ifdef ZACHS_HAS_PTY
    void port_list_with_published_links() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // Points the search for simulator links at a temporary folder, so that links published by
        // simulators on this machine do not get into the result.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString dir = runtime.path() + QStringLiteral("/zachs-sim");
        QVERIFY(QDir().mkpath(dir));
        PtyPeer first, second;
        // The two names are picked for their order: "sim-..." sorts before "zz-bench". That makes
        // link_b the last entry of the whole list, whatever hardware ports the machine has.
        const QString link_a = dir + QStringLiteral("/sim-%1").arg(::getpid());
        const QString link_b = dir + QStringLiteral("/zz-bench");
        QVERIFY(QFile::link(first.slave_path(), link_a));
        QVERIFY(QFile::link(second.slave_path(), link_b));
        QVERIFY(QFile::link(dir + QStringLiteral("/gone"), dir + QStringLiteral("/stale")));

        const QStringList listed = list_serial_ports();
        QVERIFY(listed.contains(link_a));
        QVERIFY(listed.contains(link_b));
        QVERIFY(!listed.contains(dir + QStringLiteral("/stale")));
        // Published ports come after the hardware ports.
        QVERIFY(listed.indexOf(link_a) < listed.indexOf(link_b));
        QCOMPARE(listed.indexOf(link_b), listed.size() - 1);

        // Nothing chosen: the first name is chosen.
        gui->refresh_ports();
        QCOMPARE(find<QComboBox>(gui.get(), "combo_ports")->count(), listed.size());
        QCOMPARE(shown_port(gui.get()), listed.first());
        // A chosen port that is still there stays chosen.
        choose_port(gui.get(), link_b);
        // link_b is the last entry and link_a comes before it, so it cannot be the first-name
        // default. If it is still shown, the refresh really kept the choice.
        gui->refresh_ports();
        QCOMPARE(shown_port(gui.get()), link_b);
        QCOMPARE(find<QComboBox>(gui.get(), "combo_ports")->currentText(), link_b);
        // ... and is the one "Verbinden" opens.
        click(gui.get(), "btn_connect");
        QVERIFY(gui->is_connected());
        QCOMPARE(label_text(gui.get(), "label_conn_status"),
                 QStringLiteral("Verbunden mit ") + link_b);
        gui->toggle_connection();
        QVERIFY(!gui->is_connected());
        // A vanished port: the new first name.
        QVERIFY(QFile::remove(link_b));
        gui->refresh_ports();
        // The list cannot be empty here, because link_a still exists, so first() has an entry to
        // return.
        QCOMPARE(shown_port(gui.get()), list_serial_ports().first());
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Only links to pseudo-terminals are offered: a link to another device or to
    // a plain file is not a simulator.
    void port_list_only_pseudo_terminals() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PtyPeer peer;
        QVERIFY(peer.ok());
        QTemporaryFile plain;
        QVERIFY(plain.open());
        // Of the four links, a-pty alone leads to the terminal end of a pseudo-terminal. The
        // others cover a plain device, a regular file and /dev/ptmx, which hands out
        // pseudo-terminals but is not such an end itself.
        QVERIFY(QFile::link(peer.slave_path(), dir.filePath(QStringLiteral("a-pty"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("b-null"))));
        QVERIFY(QFile::link(plain.fileName(), dir.filePath(QStringLiteral("c-file"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/ptmx"), dir.filePath(QStringLiteral("d-ptmx"))));
        // The result names the link, not the device it points to, so the published name is what
        // the user gets to choose.
        QCOMPARE(published_simulator_ports(dir.path()),
                 QStringList{dir.filePath(QStringLiteral("a-pty"))});
    }

    // Without a runtime folder the links are looked for in /tmp, and only in a
    // folder of this user that nobody else can write to.
    void port_list_fallback_folder_must_be_private() {
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QString dir = parent.filePath(QStringLiteral("links"));
        QVERIFY(QDir().mkdir(dir));
        const auto set_mode = [&](QFile::Permissions p) { QVERIFY(QFile::setPermissions(dir, p)); };
        // Qt has separate flags for a file's owner and the current user. Here they are the same
        // person, so both sets are given; together they make mode 0700.
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        set_mode(owner);
        QVERIFY(is_private_folder(dir));
        // Mode 0755: others may look into the folder but cannot add or replace links, so it still
        // counts as private.
        set_mode(owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QVERIFY(is_private_folder(dir));
        // Mode 0703 here and 0720 below: a write bit for others or for the group is enough, each
        // on its own, to refuse the folder.
        set_mode(owner | QFile::WriteOther | QFile::ExeOther);
        QVERIFY(!is_private_folder(dir));
        set_mode(owner | QFile::WriteGroup);
        QVERIFY(!is_private_folder(dir));
        // Back to the accepted mode, so that the refusal below is due to the path being a symbolic
        // link and not to the permissions.
        set_mode(owner);
        const QString link = parent.filePath(QStringLiteral("link-to-links"));
        QVERIFY(QFile::link(dir, link));
        QVERIFY(!is_private_folder(link));
        QVERIFY(!is_private_folder(parent.filePath(QStringLiteral("missing"))));
        // Changing the owner needs root rights, so this case is left out for ordinary users. It
        // stands last because the folder belongs to somebody else afterwards.
        if (::getuid() == 0) {
            // Root can hand the folder to another user, as another user would own it.
            QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
            QVERIFY(!is_private_folder(dir));
        }

        // The fallback itself: used only when it is private.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString fallback = QStringLiteral("/tmp/zachs-sim-%1").arg(::getuid());
        const QString chosen = simulator_link_dir();
        // Holds on any machine, whether or not the fallback folder exists: an empty result must go
        // together with a folder that is not private, and a private folder with its own path.
        QCOMPARE(chosen.isEmpty(), !is_private_folder(fallback));
        if (!chosen.isEmpty())
            QCOMPARE(chosen, fallback);
        if (!saved.isEmpty())
            qputenv("XDG_RUNTIME_DIR", saved);
    }

    // The list is the hardware ports in their order, then the simulators' links;
    // a link that is also a hardware port's name is listed once.
    void port_list_sources() {
        QTemporaryDir links;
        QVERIFY(links.isValid());
        PtyPeer sim;
        const QString link = links.filePath(QStringLiteral("sim-1"));
        QVERIFY(QFile::link(sim.slave_path(), link));
        // Two sources: a function for the hardware ports and one for the link folder. The link is
        // put into both on purpose. The panel must be opened again afterwards, since init() opened
        // the first one without these sources.
        panel.surroundings.ports = {[&] {
                                        return QStringList{"/dev/ttyUSB1", "/dev/ttyS0", link};
                                    },
                                    [&] { return links.path(); }};
        QVERIFY(panel.open());
        gui->refresh_ports();
        auto* combo = find<QComboBox>(gui.get(), "combo_ports");
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        // The hardware source gives 3 names and the folder 1, but the link is in both, so 3
        // entries remain and it keeps its place among the hardware ports.
        QCOMPARE(shown, (QStringList{"/dev/ttyUSB1", "/dev/ttyS0", link}));
        // Without a link folder only the hardware ports.
        panel.surroundings.ports.link_dir = [] { return QString(); };
        QVERIFY(panel.open());
        gui->refresh_ports();
        // Still 3, because the hardware source names the link itself; what is gone is only the
        // second way to it.
        QCOMPARE(find<QComboBox>(gui.get(), "combo_ports")->count(), 3);
    }
#endif

    void port_list_empty_keeps_old_name() {
        // A machine without serial ports and without simulators.
        QTemporaryDir links;
        QVERIFY(links.isValid());
        panel.surroundings.ports = {[] { return QStringList(); }, [&] { return links.path(); }};
        QVERIFY(panel.open());
        // This name is in neither source, so after the refresh it can be shown only because the
        // window remembered it.
        choose_port(gui.get(), QStringLiteral("/dev/ttyUSB7"));
        gui->refresh_ports();
        QCOMPARE(find<QComboBox>(gui.get(), "combo_ports")->count(), 0);
        QCOMPARE(shown_port(gui.get()), QStringLiteral("/dev/ttyUSB7"));
        // It is still the port "Verbinden" tries.
        click(gui.get(), "btn_connect");
        // The error text tells which port was tried, and so proves that the click used the
        // remembered name even though the list is empty.
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY2(dialogs->last_text().startsWith(
                     QStringLiteral("Konnte Port /dev/ttyUSB7 nicht öffnen:\n")),
                 qPrintable(dialogs->last_text()));
        QVERIFY(!gui->is_connected());
    }

    // The poll runs every 50 ms by itself, also after a record whose handler fails.
    void poll_runs_by_itself() {
        StatusRecord r;
        r.state = "X1";
        gui->status_queue().push(r);
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_state"), QStringLiteral("X1"), 1000);
        // The second record is pushed only after the first was shown, so it needs a later poll. A
        // timer that fired just once would pass the first wait and fail the second.
        r.state = "X2";
        gui->status_queue().push(r);
        QTRY_COMPARE_WITH_TIMEOUT(label_text(gui.get(), "label_state"), QStringLiteral("X2"), 1000);
    }
};

// Creates the application object, which widgets need, and runs the private slots as tests. The moc
// include after it is needed because the Q_OBJECT class is defined in this .cpp file and not in a
// header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
