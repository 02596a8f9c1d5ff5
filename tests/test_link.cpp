// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "link/serial_connection.h"
#include "testkit/hold_up.h"
#include "testkit/pty_peer.h"
#include "testkit/sim_process.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <dirent.h>

using namespace zachs;
using zachs::testkit::hold_up;
using zachs::testkit::PtyPeer;

namespace {
std::vector<LinkRecord> drain(StatusQueue& q) {
    std::vector<LinkRecord> out;
    while (auto r = q.try_pop())
        out.push_back(std::move(*r));
    return out;
}

// Waits until the queue holds at least `n` records.
bool wait_records(StatusQueue& q, std::size_t n, int timeout_ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (q.size() < n && t.elapsed() < timeout_ms)
        QTest::qWait(5);
    return q.size() >= n;
}

int open_fd_count() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}
} // namespace

class TestLink : public QObject {
    Q_OBJECT
private slots:
    void open_fails_with_description() {
        StatusQueue q;
        QString error;
        auto conn = SerialConnection::open(QStringLiteral("/dev/does-not-exist-zachs"), q, &error);
        QVERIFY(!conn);
        QVERIFY(!error.isEmpty());
        QTRY_COMPARE(SerialConnection::live_receivers(), 0);
    }

    // A port whose open hangs (here: a receiver thread held up before it gets to the
    // open): open() gives up after OPEN_WAIT_MS with a German cause, while the
    // receiver still hangs. The receiver no longer belongs to the queue, which may go
    // at once; another connection opens without waiting for it; once its open
    // returns it closes the port (which then opens again) and ends by itself.
    void open_that_hangs_is_given_up_data() {
        QTest::addColumn<bool>("port_exists");
        QTest::newRow("the late open succeeds") << true;
        QTest::newRow("the late open fails") << false;
    }
    void open_that_hangs_is_given_up() {
        QFETCH(bool, port_exists);
        QTRY_COMPARE_WITH_TIMEOUT(SerialConnection::live_receivers(), 0, 5000);
        PtyPeer peer;
        QVERIFY(peer.ok());
        const QString port =
            port_exists ? peer.slave_path() : QStringLiteral("/dev/does-not-exist-zachs");
        // Long enough that the checks below run while the receiver is still held.
        const int held_ms = SerialConnection::OPEN_WAIT_MS + 3000;
        auto q = std::make_unique<StatusQueue>();
        QPointer<QThread> held;
        QString error;
        QElapsedTimer took;
        took.start();
        auto conn = SerialConnection::open(port, *q, &error, [&](QThread* receiver) {
            held = receiver;
            hold_up(receiver, held_ms);
        });
        const qint64 waited = took.elapsed();
        QVERIFY(!conn);
        QCOMPARE(error, QStringLiteral("Zeitüberschreitung beim Öffnen des Ports"));
        QCOMPARE(error, SerialConnection::open_timeout_text());
        QVERIFY2(waited >= SerialConnection::OPEN_WAIT_MS - 5 && waited < held_ms,
                 qPrintable(QStringLiteral("open returned after %1 ms").arg(waited)));
        QVERIFY(held && !held->isFinished());
        QCOMPARE(SerialConnection::live_receivers(), 1);
        QCOMPARE(SerialConnection::live_receivers(*q), 0);
        QVERIFY(SerialConnection::join_receivers(*q, 0));
        // The queue may go: the given-up receiver never touches it, also not when
        // the controller's lines are waiting once its port opens.
        q.reset();
        QVERIFY(peer.write("STATUS;LATE;0;0;0;0;1\n"));

        // Waiting for the given-up receiver as for one winding down would take 2 s.
        PtyPeer other;
        StatusQueue other_queue;
        took.restart();
        auto second = SerialConnection::open(other.slave_path(), other_queue, &error);
        const qint64 second_took = took.elapsed();
        QVERIFY2(second, qPrintable(error));
        QVERIFY2(second_took < 1000 && held && !held->isFinished(),
                 qPrintable(QStringLiteral("the next open took %1 ms").arg(second_took)));
        second->write("S");
        QVERIFY(other.wait_for("S"));
        QVERIFY(other.write("STATUS;B;0;0;0;0;2\n"));
        QVERIFY(wait_records(other_queue, 1));
        QCOMPARE(other_queue.size(), std::size_t(1));

        QTRY_VERIFY_WITH_TIMEOUT(held.isNull() || held->isFinished(), held_ms + 3000);
        QCOMPARE(SerialConnection::live_receivers(), 1); // the second connection's
        second->close();
        QVERIFY(SerialConnection::join_receivers(other_queue, 2000));
        QTRY_COMPARE(SerialConnection::live_receivers(), 0);
        if (port_exists) {
            // The given-up receiver released the port.
            StatusQueue again_queue;
            auto again = SerialConnection::open(port, again_queue, &error);
            QVERIFY2(again, qPrintable(error));
            again->write("H\n");
            QVERIFY(peer.wait_for("H\n"));
        }
        QCOMPARE(peer.received(), port_exists ? QByteArray("H\n") : QByteArray());
    }

    // Bytes written by the controller and the records they give, in order.
    void receive_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("expected"); // "S:<state>:<pos>" or "E:<line>"
        QTest::newRow("two lines in one chunk")
            << QList<QByteArray>{"STATUS;A;0;0;0;0;1\nSTATUS;B;1;0;0;0;2\n"}
            << QStringList{"S:A:1", "S:B:2"};
        QTest::newRow("split over two writes")
            << QList<QByteArray>{"STATUS;STATE_NOR", "MAL;0;0;0;0;98765\n"}
            << QStringList{"S:STATE_NORMAL:98765"};
        QTest::newRow("CRLF") << QList<QByteArray>{"STATUS;X;0;0;0;0;5\r\nERR;LIMIT\r\n"}
                              << QStringList{"S:X:5", "E:ERR;LIMIT"};
        QTest::newRow("leading blanks")
            << QList<QByteArray>{"   STATUS;X;0;0;0;0;-3\n"} << QStringList{"S:X:-3"};
        QTest::newRow("invalid UTF-8 dropped") << QList<QByteArray>{QByteArray("STAT\xff"
                                                                               "US;X;0;0;0;0;9\n")}
                                               << QStringList{"S:X:9"};
        QTest::newRow("overlong discarded, next read")
            << QList<QByteArray>{QByteArray(3000, 'A'), QByteArray(3000, 'B'),
                                 "STATUS;LOST;0;0;0;0;1\nSTATUS;OK;0;0;0;0;2\n"}
            << QStringList{"S:OK:2"};
        QTest::newRow("other lines ignored, error order kept")
            << QList<QByteArray>{"hello\nSTATUS;A;0;0;0;0;1\nERR;NOT_HOMED\nSTATUS;B;0;0;0;0;2\n"}
            << QStringList{"S:A:1", "E:ERR;NOT_HOMED", "S:B:2"};
    }
    void receive() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, expected);
        PtyPeer peer;
        QVERIFY(peer.ok());
        StatusQueue q;
        QString error;
        auto conn = SerialConnection::open(peer.slave_path(), q, &error);
        QVERIFY2(conn, qPrintable(error));
        const double before = wall_clock_seconds();
        for (const QByteArray& c : chunks) {
            QVERIFY(peer.write(c));
            QTest::qWait(20);
        }
        QVERIFY(wait_records(q, std::size_t(expected.size())));
        QTest::qWait(50);
        const auto records = drain(q);
        QStringList got;
        for (const auto& r : records) {
            if (const auto* s = std::get_if<StatusRecord>(&r)) {
                got << QStringLiteral("S:%1:%2").arg(QString::fromStdString(s->state)).arg(s->pos);
                QVERIFY(s->timestamp >= before - 0.001);
                QVERIFY(s->timestamp <= wall_clock_seconds());
            } else {
                const auto& e = std::get<ErrorRecord>(r);
                QCOMPARE(QString::fromStdString(e.type), QStringLiteral("err"));
                got << QStringLiteral("E:") + QString::fromStdString(e.line);
            }
        }
        QCOMPARE(got, expected);
        QVERIFY(conn->receiver_running());
    }

    // Commands sent one after the other and the bytes the controller receives.
    void commands_written_in_order_data() {
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("letters and lines")
            << QList<QByteArray>{"U", "u", "H\n", "G98765\n", "S"} << QByteArray("UuH\nG98765\nS");
        // Every byte is written as it is, a zero byte too.
        const QByteArray with_zero = QByteArray("G1") + '\0' + QByteArray("2\n");
        QTest::newRow("zero and high bytes")
            << QList<QByteArray>{with_zero, "\xff\x80\n", "S"} << with_zero + "\xff\x80\nS";
        QTest::newRow("empty command between")
            << QList<QByteArray>{"S", QByteArray(), "H\n"} << QByteArray("SH\n");
    }
    void commands_written_in_order() {
        QFETCH(QList<QByteArray>, commands);
        QFETCH(QByteArray, expected);
        PtyPeer peer;
        StatusQueue q;
        QString error;
        auto conn = SerialConnection::open(peer.slave_path(), q, &error);
        QVERIFY2(conn, qPrintable(error));
        for (const QByteArray& c : commands)
            conn->write(c);
        QVERIFY(peer.wait_for(expected));
        QCOMPARE(peer.received(), expected);
        // Nothing leaves after close().
        conn->close();
        conn->write("U");
        QVERIFY(SerialConnection::join_receivers(q, 2000));
        QTest::qWait(50);
        QCOMPARE(peer.received(), expected);
    }

    // The line stalls (the controller takes no bytes): commands written meanwhile
    // wait, and once the line moves the controller receives them whole, in order,
    // and nothing else. The receiver reads on meanwhile.
    void commands_wait_for_a_stalled_line_data() {
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<QStringList>("received");
        QTest::newRow("jog up and stop")
            << QList<QByteArray>{"U", "u", "S"} << QStringList{"CMD U", "CMD u", "CMD S"};
        QTest::newRow("speed, go-to, stop") << QList<QByteArray>{"V0.50\n", "G98765\n", "S"}
                                            << QStringList{"CMD V0.50", "CMD G98765", "CMD S"};
        QList<QByteArray> many;
        QStringList many_received;
        for (int i = 0; i < 200; ++i) {
            many << "G" + QByteArray::number(1000 + i) + "\n";
            many_received << QStringLiteral("CMD G%1").arg(1000 + i);
        }
        QTest::newRow("200 go-tos") << many << many_received;
    }
    void commands_wait_for_a_stalled_line() {
        QFETCH(QList<QByteArray>, commands);
        QFETCH(QStringList, received);
        testkit::SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.last_error()));
        StatusQueue q;
        QString error;
        auto conn = SerialConnection::open(sim.port(), q, &error);
        QVERIFY2(conn, qPrintable(error));
        QVERIFY(wait_records(q, 1));
        // Long enough that the commands are written well inside it.
        const QString stalled = QStringLiteral("STALL 2500");
        sim.control(QStringLiteral("stall 2500"));
        QTRY_VERIFY_WITH_TIMEOUT(sim.output().contains(stalled), 3000);
        for (const QByteArray& c : commands)
            conn->write(c);
        // The controller's lines still come in while the commands wait.
        drain(q);
        QVERIFY(wait_records(q, 2));
        QVERIFY(conn->receiver_running());
        QVERIFY2(sim.output() == QStringList{stalled},
                 qPrintable("the line moved before the commands were written: " +
                            sim.output().join('|')));
        QTRY_VERIFY_WITH_TIMEOUT(sim.output().size() >= 2 + received.size(), 8000);
        QTest::qWait(200);
        const QStringList expected = QStringList{stalled, QStringLiteral("STALL end")} + received;
        QCOMPARE(sim.output(), expected);
        QVERIFY(conn->receiver_running());
        // The line moves again: a command now leaves by itself.
        sim.clear_commands();
        conn->write("H\n");
        QVERIFY(sim.wait_for_command(QStringLiteral("H"), 3000));
        QCOMPARE(sim.output(), QStringList{QStringLiteral("CMD H")});
        conn->close();
        QVERIFY(SerialConnection::join_receivers(q, 2000));
    }

    // Closing while the line is stalled: the receiver gives the waiting commands a
    // moment, then drops them with the port and ends without waiting for the
    // line; the controller never receives them. A new connection's commands
    // leave once the line moves.
    void close_during_a_stall_drops_waiting_commands() {
        testkit::SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.last_error()));
        StatusQueue q;
        QString error;
        auto conn = SerialConnection::open(sim.port(), q, &error);
        QVERIFY2(conn, qPrintable(error));
        QVERIFY(wait_records(q, 1));
        sim.control(QStringLiteral("stall 4000"));
        QTRY_VERIFY_WITH_TIMEOUT(sim.output().contains(QStringLiteral("STALL 4000")), 3000);
        conn->write("U");
        conn->write("G98765\n");
        conn->close();
        // Far less than the stall: the receiver did not wait for the line.
        QVERIFY(SerialConnection::join_receivers(q, 2000));
        QVERIFY2(sim.output() == QStringList{QStringLiteral("STALL 4000")},
                 qPrintable("the line moved before the connection was closed: " +
                            sim.output().join('|')));
        auto next = SerialConnection::open(sim.port(), q, &error);
        QVERIFY2(next, qPrintable(error));
        next->write("S");
        QTRY_VERIFY_WITH_TIMEOUT(sim.output().size() >= 3, 8000);
        QTest::qWait(200);
        QCOMPARE(sim.output(), (QStringList{"STALL 4000", "STALL end", "CMD S"}));
        next->close();
        QVERIFY(SerialConnection::join_receivers(q, 2000));
    }

    // A hang-up of the peer ends the receiver silently; writing still does not fail.
    void hang_up_ends_receiver() {
        PtyPeer peer;
        StatusQueue q;
        QString error;
        auto conn = SerialConnection::open(peer.slave_path(), q, &error);
        QVERIFY2(conn, qPrintable(error));
        QVERIFY(peer.write("STATUS;A;0;0;0;0;1\nSTATUS;HALF"));
        QVERIFY(wait_records(q, 1));
        peer.hang_up();
        QTRY_VERIFY_WITH_TIMEOUT(!conn->receiver_running(), 3000);
        conn->write("S");
        QTest::qWait(50);
        QCOMPARE(q.size(), std::size_t(1)); // the half line never became a record
        conn->close();
        QTRY_COMPARE(SerialConnection::live_receivers(), 0);
    }

    // After close() returns, the old receiver adds nothing, even if bytes keep coming.
    void close_stops_records_at_once() {
        PtyPeer peer;
        StatusQueue q;
        QString error;
        auto conn = SerialConnection::open(peer.slave_path(), q, &error);
        QVERIFY2(conn, qPrintable(error));
        QVERIFY(peer.write("STATUS;A;0;0;0;0;1\n"));
        QVERIFY(wait_records(q, 1));
        conn->close();
        const std::size_t after_close = q.size();
        peer.write("STATUS;B;0;0;0;0;2\nSTATUS;C;0;0;0;0;3\n");
        QTest::qWait(200);
        QCOMPARE(q.size(), after_close);
        QVERIFY(!conn->receiver_running());
        QTRY_COMPARE(SerialConnection::live_receivers(), 0);
    }

    // After close(), join_receivers() returns only once the receiver thread has
    // ended, so the queue may go right after it, even while the peer keeps sending.
    void join_receivers_after_close_ends_receiver() {
        PtyPeer peer;
        for (int round = 0; round < 10; ++round) {
            auto q = std::make_unique<StatusQueue>();
            QString error;
            auto conn = SerialConnection::open(peer.slave_path(), *q, &error);
            QVERIFY2(conn, qPrintable(error));
            QPointer<QThread> thread = conn->thread();
            QVERIFY(thread);
            QByteArray lines;
            for (int i = 0; i < 200; ++i)
                lines += "STATUS;STATE_NORMAL;0;0;0;0;" + QByteArray::number(i) + "\n";
            QVERIFY(peer.write(lines));
            QVERIFY(wait_records(*q, 1));
            conn->close();
            QVERIFY(SerialConnection::join_receivers(*q, 2000));
            QVERIFY(thread && thread->isFinished());
            q.reset();
            peer.write(lines);
        }
        QTRY_COMPARE(SerialConnection::live_receivers(), 0);
    }

    // The port is opened for exclusive use: opening it again right after closing
    // must not find it still held by the old receiver.
    void reopen_at_once_after_close() {
        PtyPeer peer;
        StatusQueue q;
        for (int i = 0; i < 30; ++i) {
            QString error;
            auto conn = SerialConnection::open(peer.slave_path(), q, &error);
            QVERIFY2(conn, qPrintable(QStringLiteral("round %1: %2").arg(i).arg(error)));
            conn->write("S");
            conn->close();
        }
        QVERIFY(peer.wait_for("SSSSSSSSSS"));
    }

    // Quick connect/disconnect cycles against a simulator flooding status lines: no
    // receiver adds to the queue once its connection is closed, no thread or file
    // descriptor is left behind.
    void cycles_during_flood() {
        // A receiver of an earlier test may still be closing its port: count the
        // open files only once every receiver has ended.
        QTRY_COMPARE_WITH_TIMEOUT(SerialConnection::live_receivers(), 0, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testkit::SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--flood")}));
        const int fds_before = open_fd_count();
        StatusQueue q;
        std::size_t total = 0;
        for (int i = 0; i < 40; ++i) {
            QString error;
            auto conn = SerialConnection::open(sim.port(), q, &error);
            QVERIFY2(conn, qPrintable(error));
            QTest::qWait(i % 5);
            auto flag = conn->running_flag();
            conn->close();
            QVERIFY(!flag->load());
            const std::size_t frozen = q.size();
            QTest::qWait(2);
            QCOMPARE(q.size(), frozen);
            total += drain(q).size();
        }
        QVERIFY(total > 0);
        QTRY_COMPARE_WITH_TIMEOUT(SerialConnection::live_receivers(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(open_fd_count(), fds_before, 5000);
    }

    // Connections to one queue opened and closed in quick succession while the
    // controller floods status lines, the last receiver slow to wind down: once
    // join_receivers() returns, no receiver started for that queue is alive, so the
    // queue may go. The open receiver of another queue is neither waited for nor
    // stopped.
    void join_receivers_ends_every_receiver_of_the_queue() {
        testkit::SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--flood")}));
        PtyPeer other_peer;
        StatusQueue other_queue;
        QString error;
        auto other = SerialConnection::open(other_peer.slave_path(), other_queue, &error);
        QVERIFY2(other, qPrintable(error));

        auto q = std::make_unique<StatusQueue>();
        std::unique_ptr<SerialConnection> last;
        for (int i = 0; i < 8; ++i) {
            drain(*q);
            last = SerialConnection::open(sim.port(), *q, &error);
            QVERIFY2(last, qPrintable(error));
            QVERIFY(wait_records(*q, 1)); // the receiver is busy with the flood
            QTest::qWait(i % 3);
            if (i < 7)
                last->close();
        }
        hold_up(last->thread(), 300);
        last->close();
        QVERIFY(SerialConnection::live_receivers(*q) >= 1);
        QCOMPARE(SerialConnection::live_receivers(other_queue), 1);

        QVERIFY(SerialConnection::join_receivers(*q, 2000));
        QCOMPARE(SerialConnection::live_receivers(*q), 0);
        q.reset();

        QCOMPARE(SerialConnection::live_receivers(other_queue), 1);
        QVERIFY(other->receiver_running());
        QVERIFY(other_peer.write("STATUS;A;0;0;0;0;1\n"));
        QVERIFY(wait_records(other_queue, 1));
        other->close();
        QVERIFY(SerialConnection::join_receivers(other_queue, 2000));
        QCOMPARE(SerialConnection::live_receivers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLink)
#include "test_link.moc"
