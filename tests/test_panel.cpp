// The main window and its controller link: the grid of panels, the first state,
// the port list, connecting and disconnecting, the queue poll and sending.

#include "gui/zachs_gui.h"
#include "link/port_list.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_fixture.h"
#include "testkit/pty_peer.h"
#include "widgets/grid_place.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

using namespace zachs;
using zachs::testkit::PanelFixture;
using zachs::testkit::PtyPeer;
using zachs::testkit::RecordingDialogs;

namespace {
struct Cell {
    int row = -1, column = -1, row_span = 0, column_span = 0;
};

Cell cell_of(QWidget* widget) {
    QWidget* holder = widget->parentWidget();
    auto* grid = qobject_cast<QGridLayout*>(holder->parentWidget()->layout());
    Cell c;
    if (!grid)
        return c;
    const int index = grid->indexOf(holder);
    if (index < 0)
        return c;
    grid->getItemPosition(index, &c.row, &c.column, &c.row_span, &c.column_span);
    return c;
}
} // namespace

class TestPanel : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<RecordingDialogs>& dialogs = panel.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;

private slots:
    void init() { QVERIFY(panel.open()); }
    void cleanup() { panel.close(); }

    void first_state() {
        QCOMPARE(gui->windowTitle(), QStringLiteral("Z-Achse Steuerung"));
        QVERIFY(!gui->ser);
        QVERIFY(!gui->serial_running->load());
        QCOMPARE(gui->status_queue.size(), std::size_t(0));
        QVERIFY(!gui->usb_watchdog().last_status());
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(!gui->sequencer().seen_homing());
        QVERIFY(!gui->sequencer().pending_target() && !gui->sequencer().last_requested_target() &&
                !gui->sequencer().target_in_flight());
        QCOMPARE(gui->last_pos_steps, std::int64_t(0));
        QVERIFY(!gui->current_filename);
        QCOMPARE(gui->project_created, QStringLiteral("-"));
        QCOMPARE(gui->usb_watchdog().state(), UsbWatchdog::State::Disconnected);
        QVERIFY(!gui->usb_watchdog().blink_on() && !gui->auto_light().moving() &&
                !gui->auto_light().blink_on());
        QVERIFY(!gui->sequencer().not_homed_warned());

        QCOMPARE(gui->port_var->get(), QString());
        QCOMPARE(gui->var_conn_status->get(), QStringLiteral("Nicht verbunden"));
        QCOMPARE(gui->var_state->get(), QStringLiteral("unbekannt"));
        QCOMPARE(gui->var_moving->get(), QStringLiteral("steht"));
        QCOMPARE(gui->var_error->get(), QStringLiteral("kein Fehler"));
        QCOMPARE(gui->var_end1->get(), QStringLiteral("frei"));
        QCOMPARE(gui->var_end2->get(), QStringLiteral("frei"));
        QCOMPARE(gui->var_position->get(), QStringLiteral("0"));
        QCOMPARE(gui->var_position_cm->get(), QStringLiteral("0.00"));
        QCOMPARE(gui->speed_var->get(), QStringLiteral("1.00"));

        QCOMPARE(gui->combo_ports->count(), 0);
        QCOMPARE(gui->btn_connect->text(), QStringLiteral("Verbinden"));
        auto* conn_label = gui->findChild<QLabel*>(QStringLiteral("label_conn_status"));
        QVERIFY(conn_label);
        QCOMPARE(conn_label->text(), QStringLiteral("Nicht verbunden"));
    }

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
        auto* grid = dynamic_cast<WeightedGrid*>(gui->centralWidget()->layout());
        QVERIFY(grid);
        QCOMPARE(grid->column_weight(0), 3);
        QCOMPARE(grid->column_weight(1), 2);
        QCOMPARE(grid->row_weight(0), 0);
        QCOMPARE(grid->row_weight(1), 1);
        QCOMPARE(grid->row_weight(2), 1);
        QCOMPARE(grid->row_weight(3), 0);
        QCOMPARE(grid->row_weight(4), 0);
        auto* pos = dynamic_cast<WeightedGrid*>(gui->pos_frame->layout());
        QVERIFY(pos);
        for (int r = 0; r <= 9; ++r)
            QCOMPARE(pos->row_weight(r), r == 6 ? 1 : 0);
        QCOMPARE(pos->column_weight(1), 1);
        for (int c : {0, 2, 3, 4})
            QCOMPARE(pos->column_weight(c), 0);
        const Cell f = cell_of(gui->footer);
        QCOMPARE(f.row, 4);
        QCOMPARE(f.column_span, 2);
        QVERIFY(gui->footer->text().contains(QStringLiteral("Vantrel")));
        QVERIFY(gui->footer->text().contains(QStringLiteral("www.vantrel.example")));
        QVERIFY(!gui->footer->text().contains(QStringLiteral("https://")));
    }

    // Extra width is shared 3:2; extra height goes to rows 1 and 2 only.
    void resizing_shares_space() {
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        const QSize natural = gui->size();
        QWidget* status = gui->status_frame->parentWidget();
        QWidget* project = gui->project_frame->parentWidget();
        QWidget* conn = gui->conn_frame->parentWidget();
        QWidget* control = gui->control_frame->parentWidget();
        const int w0 = status->width(), w1 = project->width();
        const int h_conn = conn->height(), h_control = control->height();
        const int h_status = status->height(), h_leds = gui->leds_frame->parentWidget()->height();
        gui->resize(natural.width() + 50, natural.height() + 40);
        QTRY_COMPARE(gui->size(), QSize(natural.width() + 50, natural.height() + 40));
        QCOMPARE(status->width() - w0, 30);
        QCOMPARE(project->width() - w1, 20);
        QCOMPARE(conn->height(), h_conn);
        QCOMPARE(control->height(), h_control);
        QCOMPARE(status->height() - h_status, 20);
        QCOMPARE(gui->leds_frame->parentWidget()->height() - h_leds, 20);
    }

    void connect_without_port() {
        gui->btn_connect->click();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
        QCOMPARE(dialogs->messages[0].text,
                 QStringLiteral("Bitte einen seriellen Port auswählen."));
        QVERIFY(!gui->ser);
    }

    void connect_to_missing_port() {
        const QString port = QStringLiteral("/dev/zachs-no-such-port");
        gui->port_var->set(port);
        gui->btn_connect->click();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
        const QString prefix = QStringLiteral("Konnte Port %1 nicht öffnen:\n").arg(port);
        QVERIFY2(dialogs->messages[0].text.startsWith(prefix),
                 qPrintable(dialogs->messages[0].text));
        QVERIFY(dialogs->messages[0].text.size() > prefix.size());
        QVERIFY(!gui->ser);
        QCOMPARE(gui->btn_connect->text(), QStringLiteral("Verbinden"));
        QCOMPARE(gui->var_conn_status->get(), QStringLiteral("Nicht verbunden"));
    }

    void connect_sends_home_after_200ms() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        gui->port_var->set(peer.slave_path());
        QElapsedTimer t;
        t.start();
        gui->btn_connect->click();
        QVERIFY(gui->ser);
        QCOMPARE(gui->var_conn_status->get(), QStringLiteral("Verbunden mit ") + peer.slave_path());
        QCOMPARE(gui->btn_connect->text(), QStringLiteral("Trennen"));
        QVERIFY(gui->serial_running->load());
        QVERIFY(gui->serial_thread);
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(gui->sequencer().seen_homing());
        QVERIFY(dialogs->messages.isEmpty());
        QTest::qWait(120);
        QCOMPARE(peer.received(), QByteArray());
        QVERIFY(peer.wait_for("H\n", 2000));
        QVERIFY(t.elapsed() >= 195);
        QCOMPARE(peer.received(), QByteArray("H\n"));
    }

    void disconnect_within_200ms_sends_nothing() {
        PtyPeer peer;
        gui->port_var->set(peer.slave_path());
        gui->toggle_connection();
        QVERIFY(gui->ser);
        QTest::qWait(50);
        gui->toggle_connection();
        QVERIFY(!gui->ser);
        // Reconnecting at once must not pick up the old connection's delayed command.
        PtyPeer second;
        gui->port_var->set(second.slave_path());
        gui->toggle_connection();
        QTest::qWait(180);
        QCOMPARE(second.received(), QByteArray());
        QVERIFY(second.wait_for("H\n", 1000));
        QTest::qWait(300);
        QCOMPARE(second.received(), QByteArray("H\n"));
        QCOMPARE(peer.received(), QByteArray());
    }

    void disconnect_resets_link_state_keeps_queue() {
        PtyPeer peer;
        gui->port_var->set(peer.slave_path());
        gui->toggle_connection();
        // A target parked by a go-to.
        gui->pos1_entry->setText(QStringLiteral("12,5"));
        gui->_go_to_entry(gui->pos1_entry);
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        auto flag = gui->serial_running;
        // Records already queued are handed on after the close.
        StatusRecord rec;
        rec.state = "AFTER_CLOSE";
        rec.pos = 42;
        rec.timestamp = 1.0;
        gui->status_queue.push(rec);
        gui->btn_connect->click();
        QVERIFY(!gui->ser);
        QVERIFY(!flag->load());
        QCOMPARE(gui->btn_connect->text(), QStringLiteral("Verbinden"));
        QCOMPARE(gui->var_conn_status->get(), QStringLiteral("Nicht verbunden"));
        QVERIFY(!gui->sequencer().homed());
        QVERIFY(!gui->sequencer().seen_homing());
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        QTRY_COMPARE(gui->var_state->get(), QStringLiteral("AFTER_CLOSE"));
        QCOMPARE(gui->last_pos_steps, std::int64_t(42));

        // A homed axis is no longer homed after the close.
        PtyPeer second;
        gui->port_var->set(second.slave_path());
        gui->toggle_connection();
        QVERIFY(gui->ser);
        QVERIFY(second.wait_for("H\n", 2000));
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
        gui->port_var->set(peer->slave_path());
        gui->toggle_connection();
        QVERIFY(peer->write("STATUS;STATE_NORMAL;0;0;0;0;7901\n"));
        QTRY_COMPARE(gui->var_position->get(), QStringLiteral("7901"));
        peer->hang_up();
        QTRY_VERIFY(!gui->serial_running->load());
        QVERIFY(gui->ser);
        QCOMPARE(gui->btn_connect->text(), QStringLiteral("Trennen"));
        QVERIFY(gui->var_conn_status->get().startsWith(QStringLiteral("Verbunden mit ")));
        gui->send_command("S"); // still allowed, failure ignored
        QTest::qWait(100);
        QVERIFY(dialogs->messages.isEmpty());
        gui->toggle_connection();
        QVERIFY(!gui->ser);
    }

    void send_command_only_ascii() {
        PtyPeer peer;
        gui->port_var->set(peer.slave_path());
        gui->toggle_connection();
        gui->send_command("\xc3\x9c"); // not ASCII: ignored
        gui->send_command("S");
        QVERIFY(peer.wait_for("S"));
        QTest::qWait(50);
        QCOMPARE(peer.received().right(1), QByteArray("S"));
        QVERIFY(!peer.received().contains('\xc3'));
    }

    void send_command_disconnected_is_silent() {
        gui->send_command("S");
        QVERIFY(dialogs->messages.isEmpty());
        QVERIFY(!gui->ser);
    }

    // Status and error records that arrive within one poll are handed on in order.
    void poll_keeps_order() {
        QStringList seen;
        dialogs->during_message = [&](const testkit::ShownMessage& m) {
            seen << QStringLiteral("box:") + m.text + QStringLiteral(" after ") +
                        gui->var_state->get();
        };
        StatusRecord a;
        a.state = "A";
        StatusRecord b;
        b.state = "B";
        ErrorRecord e;
        e.line = "ERR;LIMIT";
        gui->status_queue.push(a);
        gui->status_queue.push(e);
        gui->status_queue.push(b);
        QTRY_COMPARE(gui->var_state->get(), QStringLiteral("B"));
        QCOMPARE(seen, QStringList{QStringLiteral("box:ERR;LIMIT after A")});
    }

    void port_list_with_published_links() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString dir = runtime.path() + QStringLiteral("/zachs-sim");
        QVERIFY(QDir().mkpath(dir));
        PtyPeer first, second;
        const QString link_a = dir + QStringLiteral("/sim-%1").arg(::getpid());
        const QString link_b = dir + QStringLiteral("/zz-bench");
        QVERIFY(QFile::link(first.slave_path(), link_a));
        QVERIFY(QFile::link(second.slave_path(), link_b));
        QVERIFY(QFile::link(dir + QStringLiteral("/gone"), dir + QStringLiteral("/stale")));

        const QStringList listed = gui->list_serial_ports();
        QVERIFY(listed.contains(link_a));
        QVERIFY(listed.contains(link_b));
        QVERIFY(!listed.contains(dir + QStringLiteral("/stale")));
        // Published ports come after the hardware ports.
        QVERIFY(listed.indexOf(link_a) < listed.indexOf(link_b));
        QCOMPARE(listed.indexOf(link_b), listed.size() - 1);

        // Nothing chosen: the first name is chosen.
        gui->refresh_ports();
        QCOMPARE(gui->combo_ports->count(), listed.size());
        QCOMPARE(gui->port_var->get(), listed.first());
        // A chosen port that is still there stays chosen.
        gui->port_var->set(link_b);
        gui->refresh_ports();
        QCOMPARE(gui->port_var->get(), link_b);
        QCOMPARE(gui->combo_ports->currentText(), link_b);
        // A vanished port: the new first name.
        QVERIFY(QFile::remove(link_b));
        gui->refresh_ports();
        QCOMPARE(gui->port_var->get(), gui->list_serial_ports().first());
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
        QVERIFY(QFile::link(peer.slave_path(), dir.filePath(QStringLiteral("a-pty"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("b-null"))));
        QVERIFY(QFile::link(plain.fileName(), dir.filePath(QStringLiteral("c-file"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/ptmx"), dir.filePath(QStringLiteral("d-ptmx"))));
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
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        set_mode(owner);
        QVERIFY(is_private_folder(dir));
        set_mode(owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QVERIFY(is_private_folder(dir));
        set_mode(owner | QFile::WriteOther | QFile::ExeOther);
        QVERIFY(!is_private_folder(dir));
        set_mode(owner | QFile::WriteGroup);
        QVERIFY(!is_private_folder(dir));
        set_mode(owner);
        const QString link = parent.filePath(QStringLiteral("link-to-links"));
        QVERIFY(QFile::link(dir, link));
        QVERIFY(!is_private_folder(link));
        QVERIFY(!is_private_folder(parent.filePath(QStringLiteral("missing"))));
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
        QCOMPARE(chosen.isEmpty(), !is_private_folder(fallback));
        if (!chosen.isEmpty())
            QCOMPARE(chosen, fallback);
        if (!saved.isEmpty())
            qputenv("XDG_RUNTIME_DIR", saved);
    }

    void port_list_empty_keeps_old_name() {
        if (!gui->list_serial_ports().isEmpty())
            QSKIP("this machine has hardware serial ports");
        gui->port_var->set(QStringLiteral("/dev/ttyUSB7"));
        gui->refresh_ports();
        QCOMPARE(gui->combo_ports->count(), 0);
        QCOMPARE(gui->port_var->get(), QStringLiteral("/dev/ttyUSB7"));
    }

    // The poll runs every 50 ms by itself, also after a record whose handler fails.
    void poll_runs_by_itself() {
        StatusRecord r;
        r.state = "X1";
        gui->status_queue.push(r);
        QTRY_COMPARE_WITH_TIMEOUT(gui->var_state->get(), QStringLiteral("X1"), 1000);
        r.state = "X2";
        gui->status_queue.push(r);
        QTRY_COMPARE_WITH_TIMEOUT(gui->var_state->get(), QStringLiteral("X2"), 1000);
    }
};

QTEST_MAIN(TestPanel)
#include "test_panel.moc"
