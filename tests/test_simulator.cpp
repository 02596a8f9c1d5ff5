// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The controller simulator, driven the way the panel drives the real board: the
// test opens the pty slave with plain POSIX in raw mode, writes commands and reads
// the lines the simulator sends, and steers faults through its stdin.

#include "testkit/sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using zachs::testkit::SimProcess;

namespace {

constexpr double STEPS_PER_CM = 200.0 * 16.0 / 4.05 * 10.0;
constexpr qint64 LOWER_SWITCH = -1000;
constexpr qint64 UPPER_SWITCH = 316049;

struct Status {
    QByteArray state;
    bool moving = false;
    bool fault = false;
    bool end1 = false;
    bool end2 = false;
    qint64 pos = 0;
};

// A status line with exactly seven fields and flags that are "0" or "1".
std::optional<Status> parse_status(const QByteArray& line) {
    const QList<QByteArray> f = line.split(';');
    if (f.size() != 7 || f[0] != "STATUS" || f[1].isEmpty())
        return std::nullopt;
    Status s;
    s.state = f[1];
    bool* flags[] = {&s.moving, &s.fault, &s.end1, &s.end2};
    for (int i = 0; i < 4; ++i) {
        if (f[2 + i] != "0" && f[2 + i] != "1")
            return std::nullopt;
        *flags[i] = f[2 + i] == "1";
    }
    bool ok = false;
    s.pos = f[6].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return s;
}

QByteArray describe(const Status& s) {
    return s.state + " moving=" + QByteArray::number(s.moving) +
           " fault=" + QByteArray::number(s.fault) + " end1=" + QByteArray::number(s.end1) +
           " end2=" + QByteArray::number(s.end2) + " pos=" + QByteArray::number(s.pos);
}

// The pty slave, opened like a serial port: raw, 115200, non-blocking reads with
// a timeout.
class Port {
public:
    ~Port() { close(); }

    bool open(const QString& path, bool discard_pending = true) {
        close();
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0)
            return false;
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
            return false;
        if (discard_pending)
            ::tcflush(fd_, TCIOFLUSH);
        buf_.clear();
        scanned_ = 0;
        others_.clear();
        peer_closed_ = false;
        return true;
    }

    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool write(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                return false;
            }
        }
        return true;
    }

    // Bytes lying unread in the port.
    int pending() const {
        int n = 0;
        ::ioctl(fd_, FIONREAD, &n);
        return n;
    }

    // Reads what arrives within `timeout_ms` into the buffer; false on timeout or
    // when the simulator has hung up (peer_closed()).
    bool fill(int timeout_ms) {
        if (peer_closed_ || fd_ < 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        const int rc = ::poll(&p, 1, std::max(0, timeout_ms));
        if (rc <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buf_.append(chunk, n);
            return true;
        }
        if (n == 0 || (n < 0 && errno == EIO)) {
            peer_closed_ = true;
            return false;
        }
        return n < 0 && errno == EAGAIN;
    }

    // The next complete line without its line feed.
    std::optional<QByteArray> read_line(int timeout_ms) {
        QDeadlineTimer deadline(timeout_ms);
        for (;;) {
            // Bytes already looked at hold no line feed; a long line is not
            // searched again from its start after every chunk.
            const qsizetype nl = buf_.indexOf('\n', std::min(scanned_, buf_.size()));
            if (nl >= 0) {
                QByteArray line = buf_.left(nl);
                buf_.remove(0, nl + 1);
                scanned_ = 0;
                return line;
            }
            scanned_ = buf_.size();
            if (deadline.hasExpired() || peer_closed_)
                return std::nullopt;
            fill(static_cast<int>(deadline.remainingTime()));
        }
    }

    // The next status line; other lines are kept in others().
    std::optional<Status> next_status(int timeout_ms) {
        QDeadlineTimer deadline(timeout_ms);
        while (auto line = read_line(static_cast<int>(deadline.remainingTime()))) {
            if (auto s = parse_status(*line))
                return s;
            others_.append(*line);
        }
        return std::nullopt;
    }

    // Reads status lines until one fulfils `pred`; all read go to `trail`.
    std::optional<Status> wait_status(const std::function<bool(const Status&)>& pred,
                                      int timeout_ms, QList<Status>* trail = nullptr) {
        QDeadlineTimer deadline(timeout_ms);
        while (auto s = next_status(static_cast<int>(deadline.remainingTime()))) {
            if (trail)
                trail->append(*s);
            if (pred(*s))
                return s;
        }
        return std::nullopt;
    }

    // Reads lines until one equals `wanted`; status lines are skipped.
    bool wait_line(const QByteArray& wanted, int timeout_ms) {
        QDeadlineTimer deadline(timeout_ms);
        while (auto line = read_line(static_cast<int>(deadline.remainingTime()))) {
            if (*line == wanted)
                return true;
            if (!parse_status(*line))
                others_.append(*line);
        }
        return false;
    }

    // Reads and drops everything for `ms` milliseconds.
    void drain(int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && !peer_closed_)
            fill(static_cast<int>(deadline.remainingTime()));
        buf_.clear();
        scanned_ = 0;
    }

    // Received bytes not yet taken as lines.
    const QByteArray& buffer() const { return buf_; }
    void clear_buffer() {
        buf_.clear();
        scanned_ = 0;
    }
    const QList<QByteArray>& others() const { return others_; }
    void clear_others() { others_.clear(); }
    bool peer_closed() const { return peer_closed_; }

private:
    int fd_ = -1;
    QByteArray buf_;
    qsizetype scanned_ = 0;
    QList<QByteArray> others_;
    bool peer_closed_ = false;
};

// Peak resident memory of a process in KiB, 0 when unknown.
qint64 peak_rss_kib(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QStringList with(QStringList args, const QStringList& more) {
    return args << more;
}

} // namespace

// Starts the simulator and opens its port; fails the test when either fails.
#define START_SIM(sim, port, args)                                                                 \
    do {                                                                                           \
        QVERIFY2((sim).start(args), qPrintable((sim).last_error()));                               \
        QVERIFY2((port).open((sim).port()), qPrintable((sim).port()));                             \
    } while (false)

// Homes the axis and waits for STATE_NORMAL at 0.
#define HOME(sim, port)                                                                            \
    do {                                                                                           \
        QVERIFY((port).write("H\n"));                                                              \
        QVERIFY((sim).wait_for_command("H", 3000));                                                \
        const auto homed_ = (port).wait_status(                                                    \
            [](const Status& s) { return s.state == "STATE_NORMAL" && !s.moving; }, 20000);        \
        QVERIFY2(homed_, "homing did not finish");                                                 \
        QCOMPARE(homed_->pos, qint64(0));                                                          \
    } while (false)

class TestSimulator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void port_and_periodic_status_data();
    void port_and_periodic_status();
    void help_lists_every_option();
    void bad_option_is_refused();

    void homing_data();
    void homing();
    void goto_before_homing_answers_not_homed_data();
    void goto_before_homing_answers_not_homed();
    void goto_after_homing_data();
    void goto_after_homing();
    void goto_at_or_beyond_switch_answers_limit_data();
    void goto_at_or_beyond_switch_answers_limit();
    void speed_sets_travel_time_data();
    void speed_sets_travel_time();

    void jog_and_release_data();
    void jog_and_release();
    void release_of_other_direction_keeps_jogging_data();
    void release_of_other_direction_keeps_jogging();
    void jog_into_switch_faults_until_q_data();
    void jog_into_switch_faults_until_q();
    void fault_flag_keeps_the_axis_going_data();
    void fault_flag_keeps_the_axis_going();
    void service_function_data();
    void service_function();
    void stop_ends_any_motion_data();
    void stop_ends_any_motion();

    void glued_commands_data();
    void glued_commands();

    void reset_loses_homing();
    void reset_after_ms_interrupts_homing();
    void error_injection_data();
    void error_injection();
    void silence_data();
    void silence();
    void flood_data();
    void flood();
    void garbage_burst();
    void garbage_continuous();
    void overlong_data();
    void overlong();

    void hangup_data();
    void hangup();
    void link_dir_data();
    void link_dir();
    void default_link_folder_data();
    void default_link_folder();
    void reopen_keeps_working_data();
    void reopen_keeps_working();

    void helper_reports_failure_to_start();
};

void TestSimulator::initTestCase() {
    const QString sim = qEnvironmentVariable("ZACHS_SIM");
    QVERIFY2(!sim.isEmpty(), "ZACHS_SIM must name the simulator binary");
    QVERIFY2(QFileInfo(sim).isExecutable(), qPrintable(sim));
}

// ---- start-up and status -------------------------------------------------

void TestSimulator::port_and_periodic_status_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("period_ms");
    QTest::addColumn<qint64>("pos");
    QTest::newRow("defaults") << QStringList{} << 100 << qint64(12345);
    QTest::newRow("fast period, negative start")
        << QStringList{"--period-ms", "20", "--start-pos", "-777"} << 20 << qint64(-777);
    QTest::newRow("start far up") << QStringList{"--period-ms", "40", "--start-pos", "250000"} << 40
                                  << qint64(250000);
}

void TestSimulator::port_and_periodic_status() {
    QFETCH(QStringList, args);
    QFETCH(int, period_ms);
    QFETCH(qint64, pos);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, args);
    QVERIFY2(sim.port().startsWith("/dev/pts/"), qPrintable(sim.port()));

    QElapsedTimer clock;
    auto first = port.read_line(3000);
    QVERIFY(first);
    clock.start();
    QList<QByteArray> lines{*first};
    for (int i = 0; i < 5; ++i) {
        auto line = port.read_line(3000);
        QVERIFY2(line, "status lines stopped");
        lines << *line;
    }
    // Six lines cannot come faster than five periods.
    QVERIFY2(clock.elapsed() >= 5 * period_ms * 8 / 10,
             qPrintable(QString::number(clock.elapsed())));
    for (const QByteArray& line : lines) {
        QCOMPARE(line.count(';'), 6);
        const auto s = parse_status(line);
        QVERIFY2(s, line.constData());
        QCOMPARE(s->state, QByteArray("STATE_IDLE"));
        QVERIFY(!s->moving && !s->fault && !s->end1 && !s->end2);
        QCOMPARE(s->pos, pos);
    }
    QVERIFY(sim.commands().isEmpty());
}

void TestSimulator::help_lists_every_option() {
    QProcess p;
    p.start(qEnvironmentVariable("ZACHS_SIM"), {"--help"});
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList options{"--link-dir",
                              "--no-publish",
                              "--publish",
                              "--stale-ms",
                              "--start-pos",
                              "--time-scale",
                              "--period-ms",
                              "--silence",
                              "--flood",
                              "--garbage",
                              "--overlong",
                              "--err",
                              "--hangup-after-ms",
                              "--reset-after-ms",
                              "--at",
                              "--seed",
                              "--exit-on-stdin-eof",
                              "--help"};
    for (const QString& o : options)
        QVERIFY2(help.contains(o + ' '), qPrintable(o));
    for (const char* control :
         {"silence on|off", "flood on|off", "garbage on|off", "garbage N", "overlong N", "err TEXT",
          "raw TEXT", "fault-flag on|off", "period N", "reset", "hangup-mid-line", "quit"})
        QVERIFY2(help.contains(QLatin1String(control)), control);
}

void TestSimulator::bad_option_is_refused() {
    for (const QStringList& args : {QStringList{"--bogus"}, QStringList{"--period-ms", "0"},
                                    QStringList{"--time-scale", "-1"}, QStringList{"--overlong"}}) {
        QProcess p;
        p.start(qEnvironmentVariable("ZACHS_SIM"), args);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(p.readAllStandardOutput().isEmpty(), qPrintable(args.join(' ')));
        QVERIFY(!p.readAllStandardError().isEmpty());
    }
}

// ---- homing and moves ----------------------------------------------------

void TestSimulator::homing_data() {
    QTest::addColumn<qint64>("start_pos");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<bool>("homing_visible");
    QTest::newRow("from the default position") << qint64(12345) << "5" << true;
    QTest::newRow("from far up") << qint64(80000) << "5" << true;
    QTest::newRow("from just above the switch") << qint64(-990) << "5" << false;
    QTest::newRow("from below zero") << qint64(-400) << "0.5" << true;
}

void TestSimulator::homing() {
    QFETCH(qint64, start_pos);
    QFETCH(QString, scale);
    QFETCH(bool, homing_visible);
    SimProcess sim;
    Port port;
    START_SIM(sim, port,
              (QStringList{"--start-pos", QString::number(start_pos), "--time-scale", scale,
                           "--period-ms", "10"}));
    QVERIFY(port.write("H\n"));
    QVERIFY(sim.wait_for_command("H", 3000));
    QList<Status> trail;
    const auto done = port.wait_status(
        [](const Status& s) { return s.state == "STATE_NORMAL" && !s.moving; }, 20000, &trail);
    QVERIFY2(done, "homing did not end in STATE_NORMAL");
    QCOMPARE(done->pos, qint64(0));
    QVERIFY(!done->fault && !done->end1 && !done->end2);

    // The states in order, with the idle ones before the command left out.
    QList<QByteArray> states;
    qint64 last_pos = start_pos;
    QByteArray last_state;
    for (const Status& s : trail) {
        if (states.isEmpty() && s.state == "STATE_IDLE")
            continue;
        if (states.isEmpty() || states.last() != s.state) {
            states << s.state;
            last_pos = s.pos;
        }
        QVERIFY2(s.pos >= LOWER_SWITCH, describe(s).constData());
        QVERIFY(!s.fault && !s.end2);
        if (s.state == "STATE_HOMING") {
            QVERIFY2(s.moving && s.pos <= last_pos, describe(s).constData());
        } else if (s.state == "STATE_BACKOFF") {
            QVERIFY2(s.moving && s.pos >= last_pos, describe(s).constData());
        }
        last_pos = s.pos;
    }
    QList<QByteArray> expected{"STATE_BACKOFF", "STATE_NORMAL"};
    if (homing_visible)
        expected.prepend("STATE_HOMING");
    else if (states.value(0) == "STATE_HOMING")
        states.removeFirst();
    QCOMPARE(states, expected);

    // It stays there.
    for (int i = 0; i < 3; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->state, QByteArray("STATE_NORMAL"));
        QCOMPARE(s->pos, qint64(0));
        QVERIFY(!s->moving);
    }
    QVERIFY(port.others().isEmpty());
}

void TestSimulator::goto_before_homing_answers_not_homed_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("during_homing");
    QTest::newRow("up") << QByteArray("G7901\n") << false;
    QTest::newRow("negative") << QByteArray("G-7901\n") << false;
    QTest::newRow("zero") << QByteArray("G0\n") << false;
    QTest::newRow("during homing") << QByteArray("G7901\n") << true;
}

void TestSimulator::goto_before_homing_answers_not_homed() {
    QFETCH(QByteArray, command);
    QFETCH(bool, during_homing);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--period-ms", "20"}));
    if (during_homing) {
        // A go-to that arrives while the homing run is still going is refused too,
        // and the homing run goes on.
        QVERIFY(port.write("H\n"));
        QVERIFY(port.write(command));
        QVERIFY(port.wait_line("ERR;NOT_HOMED", 3000));
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->state, QByteArray("STATE_HOMING"));
        return;
    }
    QVERIFY(port.write(command));
    QVERIFY(port.wait_line("ERR;NOT_HOMED", 3000));
    QVERIFY(port.others().isEmpty());
    QCOMPARE(sim.commands(), QStringList{QString::fromLatin1(command.trimmed())});
    for (int i = 0; i < 5; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->state, QByteArray("STATE_IDLE"));
        QVERIFY(!s->moving);
        QCOMPARE(s->pos, qint64(12345));
    }
}

void TestSimulator::goto_after_homing_data() {
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QString>("scale");
    QTest::newRow("one centimetre up") << qint64(7901) << "5";
    QTest::newRow("below zero") << qint64(-500) << "1";
    QTest::newRow("just above end switch 1") << qint64(-999) << "1";
    QTest::newRow("far up") << qint64(200000) << "20";
    QTest::newRow("just below end switch 2") << qint64(316048) << "40";
}

void TestSimulator::goto_after_homing() {
    QFETCH(qint64, target);
    QFETCH(QString, scale);
    SimProcess sim;
    Port port;
    // Starting just above the switch keeps homing short at any scale.
    START_SIM(sim, port,
              (QStringList{"--time-scale", scale, "--period-ms", "10", "--start-pos", "-800"}));
    HOME(sim, port);

    QVERIFY(port.write("G" + QByteArray::number(target) + "\n"));
    QVERIFY(sim.wait_for_command("G" + QString::number(target), 3000));
    QList<Status> trail;
    const auto arrived = port.wait_status(
        [&](const Status& s) { return !s.moving && s.pos == target; }, 20000, &trail);
    QVERIFY2(arrived, "did not arrive");
    bool saw_moving = false;
    qint64 last = 0;
    for (const Status& s : trail) {
        QCOMPARE(s.state, QByteArray("STATE_NORMAL"));
        QVERIFY(!s.fault);
        saw_moving = saw_moving || s.moving;
        // Always on the way from 0 to the target, never back.
        if (target > 0)
            QVERIFY2(s.pos >= last && s.pos <= target, describe(s).constData());
        else
            QVERIFY2(s.pos <= last && s.pos >= target, describe(s).constData());
        if (s.moving)
            QVERIFY2(s.pos != target, describe(s).constData());
        last = s.pos;
    }
    QVERIFY2(saw_moving, "moving was never 1");
    QCOMPARE(arrived->end1, false);
    QCOMPARE(arrived->end2, false);
    for (int i = 0; i < 3; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->pos, target);
        QVERIFY(!s->moving);
        QCOMPARE(s->state, QByteArray("STATE_NORMAL"));
    }
    QVERIFY(port.others().isEmpty());
}

void TestSimulator::goto_at_or_beyond_switch_answers_limit_data() {
    QTest::addColumn<qint64>("target");
    QTest::newRow("at end switch 1") << LOWER_SWITCH;
    QTest::newRow("below end switch 1") << qint64(-7901);
    QTest::newRow("at end switch 2") << UPPER_SWITCH;
    QTest::newRow("far beyond end switch 2") << qint64(98765432109);
}

void TestSimulator::goto_at_or_beyond_switch_answers_limit() {
    QFETCH(qint64, target);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--time-scale", "20", "--period-ms", "10"}));
    HOME(sim, port);
    QVERIFY(port.write("G" + QByteArray::number(target) + "\n"));
    QVERIFY(port.wait_line("ERR;LIMIT", 3000));
    for (int i = 0; i < 5; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->pos, qint64(0));
        QVERIFY(!s->moving && !s->fault);
        QCOMPARE(s->state, QByteArray("STATE_NORMAL"));
    }
}

void TestSimulator::speed_sets_travel_time_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("slow") << QByteArray("V0.25\n") << "V0.25" << 0.25 << QByteArray();
    QTest::newRow("default written out") << QByteArray("V1.00\n") << "V1.00" << 1.0 << QByteArray();
    QTest::newRow("fastest") << QByteArray("V1.10\n") << "V1.10" << 1.10 << QByteArray();
    QTest::newRow("too fast is clamped")
        << QByteArray("V5.00\n") << "V5.00" << 1.10 << QByteArray();
    QTest::newRow("carriage return") << QByteArray("V0.50\r\n") << "V0.50" << 0.5 << QByteArray();
    QTest::newRow("unreadable") << QByteArray("Vabc\n") << "Vabc" << 1.0
                                << QByteArray("ERR;BAD_SPEED");
}

void TestSimulator::speed_sets_travel_time() {
    QFETCH(QByteArray, command);
    QFETCH(QString, echo);
    QFETCH(double, speed);
    QFETCH(QByteArray, error);
    const double scale = 4;
    SimProcess sim;
    Port port;
    START_SIM(sim, port,
              (QStringList{"--time-scale", QString::number(scale), "--period-ms", "10"}));
    HOME(sim, port);
    QVERIFY(port.write(command));
    QVERIFY(sim.wait_for_command(echo, 3000));
    if (!error.isEmpty())
        QVERIFY(port.wait_line(error, 3000));

    const qint64 target = 7901;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(port.write("G7901\n"));
    QVERIFY(port.wait_status([&](const Status& s) { return !s.moving && s.pos == target; }, 20000));
    const double nominal_ms = 1000.0 * target / (speed * STEPS_PER_CM * scale);
    // The axis cannot arrive before the set speed lets it.
    QVERIFY2(
        clock.elapsed() >= 0.8 * nominal_ms,
        qPrintable(
            QStringLiteral("%1 ms, expected about %2 ms").arg(clock.elapsed()).arg(nominal_ms)));
    if (error.isEmpty())
        QVERIFY(port.others().isEmpty());
}

// ---- jogging, faults, service, stop ---------------------------------------

void TestSimulator::jog_and_release_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<int>("direction");
    QTest::newRow("U then u") << QByteArray("U") << QByteArray("u") << 1;
    QTest::newRow("D then d") << QByteArray("D") << QByteArray("d") << -1;
    QTest::newRow("U then S") << QByteArray("U") << QByteArray("S") << 1;
    QTest::newRow("D then S") << QByteArray("D") << QByteArray("S") << -1;
}

void TestSimulator::jog_and_release() {
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, release);
    QFETCH(int, direction);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--period-ms", "10"}));
    QVERIFY(port.write(start));
    const auto going = port.wait_status(
        [&](const Status& s) { return s.moving && (s.pos - 12345) * direction > 100; }, 3000);
    QVERIFY2(going, "the jog did not move the axis");
    QCOMPARE(going->state, QByteArray("STATE_IDLE"));
    QVERIFY(port.write(release));
    const auto stopped = port.wait_status([](const Status& s) { return !s.moving; }, 3000);
    QVERIFY2(stopped, "the jog did not end");
    QVERIFY((stopped->pos - going->pos) * direction >= 0);
    for (int i = 0; i < 5; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->pos, stopped->pos);
        QVERIFY(!s->moving && !s->fault);
        QCOMPARE(s->state, QByteArray("STATE_IDLE"));
    }
    QCOMPARE(sim.commands(),
             (QStringList{QString::fromLatin1(start), QString::fromLatin1(release)}));
}

void TestSimulator::release_of_other_direction_keeps_jogging_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<int>("direction");
    QTest::newRow("U then d") << QByteArray("U") << QByteArray("d") << 1;
    QTest::newRow("D then u") << QByteArray("D") << QByteArray("u") << -1;
}

void TestSimulator::release_of_other_direction_keeps_jogging() {
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, release);
    QFETCH(int, direction);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--period-ms", "10"}));
    QVERIFY(port.write(start));
    QVERIFY(port.wait_status([](const Status& s) { return s.moving; }, 3000));
    QVERIFY(port.write(release));
    QVERIFY(sim.wait_for_command(QString::fromLatin1(release), 3000));
    port.drain(30);
    auto prev = port.next_status(1000);
    QVERIFY(prev);
    for (int i = 0; i < 5; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QVERIFY2(s->moving, describe(*s).constData());
        QVERIFY2((s->pos - prev->pos) * direction > 0, describe(*s).constData());
        prev = s;
    }
    QVERIFY(port.write("S"));
    QVERIFY(port.wait_status([](const Status& s) { return !s.moving; }, 3000));
}

void TestSimulator::jog_into_switch_faults_until_q_data() {
    QTest::addColumn<qint64>("start_pos");
    QTest::addColumn<bool>("homed");
    QTest::addColumn<QByteArray>("jog");
    QTest::addColumn<QByteArray>("away");
    QTest::addColumn<qint64>("switch_pos");
    QTest::addColumn<QByteArray>("rest_state");
    QTest::newRow("down, not homed") << qint64(2000) << false << QByteArray("D") << QByteArray("U")
                                     << LOWER_SWITCH << QByteArray("STATE_IDLE");
    QTest::newRow("up, not homed") << qint64(312000) << false << QByteArray("U") << QByteArray("D")
                                   << UPPER_SWITCH << QByteArray("STATE_IDLE");
    QTest::newRow("down, homed") << qint64(3000) << true << QByteArray("D") << QByteArray("U")
                                 << LOWER_SWITCH << QByteArray("STATE_NORMAL");
}

void TestSimulator::jog_into_switch_faults_until_q() {
    QFETCH(qint64, start_pos);
    QFETCH(bool, homed);
    QFETCH(QByteArray, jog);
    QFETCH(QByteArray, away);
    QFETCH(qint64, switch_pos);
    QFETCH(QByteArray, rest_state);
    const bool lower = switch_pos == LOWER_SWITCH;
    SimProcess sim;
    Port port;
    START_SIM(sim, port,
              (QStringList{"--start-pos", QString::number(start_pos), "--time-scale", "5",
                           "--period-ms", "10"}));
    if (homed)
        HOME(sim, port);
    QVERIFY(port.write(jog));
    const auto fault = port.wait_status([](const Status& s) { return s.fault; }, 10000);
    QVERIFY2(fault, "no fault at the switch");
    QCOMPARE(fault->state, QByteArray("STATE_FAULT"));
    QVERIFY(!fault->moving);
    QCOMPARE(fault->pos, switch_pos);
    QCOMPARE(fault->end1, lower);
    QCOMPARE(fault->end2, !lower);

    // Motion commands are ignored while faulted, without an answer.
    port.clear_others();
    QVERIFY(port.write(away + "H\nG100\nL\nS"));
    QVERIFY(sim.wait_for_command("S", 3000));
    for (int i = 0; i < 6; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->state, QByteArray("STATE_FAULT"));
        QVERIFY(s->fault && !s->moving);
        QCOMPARE(s->pos, switch_pos);
    }
    QVERIFY2(port.others().isEmpty(), port.others().value(0).constData());

    QVERIFY(port.write("Q"));
    const auto cleared = port.wait_status([](const Status& s) { return !s.fault; }, 3000);
    QVERIFY(cleared);
    QCOMPARE(cleared->state, rest_state);
    QVERIFY(!cleared->moving);
    QCOMPARE(cleared->end1, lower); // still on the switch
    QCOMPARE(cleared->end2, !lower);

    // And the axis moves away from the switch again.
    QVERIFY(port.write(away));
    const auto off = port.wait_status(
        [&](const Status& s) { return s.moving && (s.pos - switch_pos) * (lower ? 1 : -1) > 0; },
        3000);
    QVERIFY(off);
    QVERIFY(!off->end1 && !off->end2 && !off->fault);
    QCOMPARE(off->state, rest_state);
    QVERIFY(port.write("S"));
}

void TestSimulator::fault_flag_keeps_the_axis_going_data() {
    QTest::addColumn<bool>("homed");
    QTest::addColumn<QByteArray>("motion");
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("go-to") << true << QByteArray("G200000\n") << QByteArray("STATE_NORMAL");
    QTest::newRow("jog up, not homed") << false << QByteArray("U") << QByteArray("STATE_IDLE");
}

// "fault-flag on": the status lines report a fault while the axis goes on as
// before; Q and a stop leave the flag, "fault-flag off" takes it back.
void TestSimulator::fault_flag_keeps_the_axis_going() {
    QFETCH(bool, homed);
    QFETCH(QByteArray, motion);
    QFETCH(QByteArray, state);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--time-scale", "0.5", "--period-ms", "20"}));
    if (homed)
        HOME(sim, port);
    QVERIFY(port.write(motion));
    const auto moving = port.wait_status([](const Status& s) { return s.moving; }, 3000);
    QVERIFY(moving);
    QVERIFY(!moving->fault);

    sim.control("fault-flag on");
    const auto flagged = port.wait_status([](const Status& s) { return s.fault; }, 3000);
    QVERIFY2(flagged, "no fault reported");
    QCOMPARE(flagged->state, state);
    QVERIFY(flagged->moving);
    QVERIFY(!flagged->end1 && !flagged->end2);
    // Q does not clear it, and the axis keeps moving up.
    QVERIFY(port.write("Q"));
    QVERIFY(sim.wait_for_command("Q", 3000));
    port.drain(60);
    const auto later = port.next_status(1000);
    QVERIFY(later);
    QVERIFY(later->fault && later->moving);
    QCOMPARE(later->state, state);
    QVERIFY2(later->pos > flagged->pos, describe(*later).constData());

    // Commands are still taken: S stops, the flag stays.
    QVERIFY(port.write("S"));
    const auto stopped = port.wait_status([](const Status& s) { return !s.moving; }, 3000);
    QVERIFY(stopped);
    QVERIFY(stopped->fault);
    QCOMPARE(stopped->state, state);

    sim.control("fault-flag off");
    const auto cleared = port.wait_status([](const Status& s) { return !s.fault; }, 3000);
    QVERIFY(cleared);
    QCOMPARE(cleared->state, state);
    QVERIFY(!cleared->moving);
    QCOMPARE(cleared->pos, stopped->pos);
    QVERIFY2(port.others().isEmpty(), port.others().value(0).constData());
}

void TestSimulator::service_function_data() {
    QTest::addColumn<bool>("homed");
    QTest::addColumn<QByteArray>("rest_state");
    QTest::newRow("not homed") << false << QByteArray("STATE_IDLE");
    QTest::newRow("homed") << true << QByteArray("STATE_NORMAL");
}

void TestSimulator::service_function() {
    QFETCH(bool, homed);
    QFETCH(QByteArray, rest_state);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--time-scale", "5", "--period-ms", "10"}));
    if (homed)
        HOME(sim, port);
    const auto before = port.next_status(1000);
    QVERIFY(before);
    QVERIFY(port.write("L\n"));
    QVERIFY(sim.wait_for_command("L", 3000));
    QList<Status> trail;
    QVERIFY(
        port.wait_status([](const Status& s) { return s.state == "STATE_SERVICE"; }, 3000, &trail));
    const auto back =
        port.wait_status([](const Status& s) { return s.state != "STATE_SERVICE"; }, 10000, &trail);
    QVERIFY(back);
    QCOMPARE(back->state, rest_state);
    QVERIFY(!back->moving);
    QCOMPARE(back->pos, before->pos);
    qint64 highest = before->pos;
    for (const Status& s : trail) {
        if (s.state == "STATE_SERVICE") {
            QVERIFY(s.moving);
            highest = std::max(highest, s.pos);
        }
    }
    // Up by something, at most half a centimetre.
    QVERIFY2(highest > before->pos && highest <= before->pos + 3951,
             qPrintable(QString::number(highest)));
}

void TestSimulator::stop_ends_any_motion_data() {
    QTest::addColumn<bool>("homed");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("moving_state");
    QTest::addColumn<QByteArray>("rest_state");
    QTest::newRow("homing") << false << QByteArray("H\n") << QByteArray("STATE_HOMING")
                            << QByteArray("STATE_IDLE");
    QTest::newRow("go-to") << true << QByteArray("G200000\n") << QByteArray("STATE_NORMAL")
                           << QByteArray("STATE_NORMAL");
    QTest::newRow("service") << true << QByteArray("L\n") << QByteArray("STATE_SERVICE")
                             << QByteArray("STATE_NORMAL");
    QTest::newRow("jog") << false << QByteArray("U") << QByteArray("STATE_IDLE")
                         << QByteArray("STATE_IDLE");
}

void TestSimulator::stop_ends_any_motion() {
    QFETCH(bool, homed);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, moving_state);
    QFETCH(QByteArray, rest_state);
    SimProcess sim;
    Port port;
    // Slow enough that the stop comes long before the motion would end.
    START_SIM(sim, port, (QStringList{"--time-scale", homed ? "20" : "0.2", "--period-ms", "10"}));
    if (homed) {
        HOME(sim, port);
        QVERIFY(port.write("V0.05\n"));
    }
    QVERIFY(port.write(command));
    QVERIFY(port.wait_status([&](const Status& s) { return s.moving && s.state == moving_state; },
                             3000));
    QVERIFY(port.write("S"));
    const auto stopped = port.wait_status([](const Status& s) { return !s.moving; }, 3000);
    QVERIFY(stopped);
    QCOMPARE(stopped->state, rest_state);
    for (int i = 0; i < 5; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->pos, stopped->pos);
        QVERIFY(!s->moving);
    }
    if (command == "H\n") {
        // An interrupted homing leaves the axis unhomed.
        port.clear_others();
        QVERIFY(port.write("G100\n"));
        QVERIFY(port.wait_line("ERR;NOT_HOMED", 3000));
    }
}

// ---- the command stream --------------------------------------------------

void TestSimulator::glued_commands_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("byte_by_byte");
    QTest::newRow("all single letters")
        << QByteArray("SUuDdQ") << QStringList{"S", "U", "u", "D", "d", "Q"} << false;
    QTest::newRow("jog glued to homing")
        << QByteArray("UuD\n H\n") << QStringList{"U", "u", "D", "H"} << false;
    QTest::newRow("noise around a speed") << QByteArray("\r \x01\xff"
                                                        "V0.75\r\n",
                                                        11)
                                          << QStringList{"V0.75"} << false;
    QTest::newRow("line commands between letters")
        << QByteArray("L\nSV1.10\nG-7901\nQ") << QStringList{"L", "S", "V1.10", "G-7901", "Q"}
        << false;
    QTest::newRow("unknown letters ignored")
        << QByteArray("xXsUqz\tu") << QStringList{"U", "u"} << false;
    QTest::newRow("one byte at a time")
        << QByteArray("G98765\nSH\nV0.05\n") << QStringList{"G98765", "S", "H", "V0.05"} << true;
}

void TestSimulator::glued_commands() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(bool, byte_by_byte);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, {});
    if (byte_by_byte) {
        for (char c : bytes) {
            QVERIFY(port.write(QByteArray(1, c)));
            QThread::msleep(3);
        }
    } else {
        QVERIFY(port.write(bytes));
    }
    QVERIFY2(sim.wait_for_command(expected.last(), 3000), qPrintable(sim.commands().join(',')));
    sim.pump(100); // anything that should not be there would show up now
    QCOMPARE(sim.commands(), expected);
    for (const QString& c : expected)
        QCOMPARE(sim.count_command(c), static_cast<int>(expected.count(c)));
    sim.clear_commands();
    QVERIFY(sim.commands().isEmpty());
    QVERIFY(port.write("S"));
    QVERIFY(sim.wait_for_command("S", 3000));
    QCOMPARE(sim.commands(), QStringList{"S"});
}

// ---- injected faults -----------------------------------------------------

void TestSimulator::reset_loses_homing() {
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--time-scale", "5", "--period-ms", "10"}));
    HOME(sim, port);
    QVERIFY(port.write("V0.50\nG7901\n"));
    QVERIFY(port.wait_status([](const Status& s) { return s.pos == 7901 && !s.moving; }, 10000));
    QVERIFY(port.write("U"));
    QVERIFY(port.wait_status([](const Status& s) { return s.moving; }, 3000));
    sim.control("reset");
    const auto reset = port.wait_status([](const Status& s) { return !s.moving; }, 3000);
    QVERIFY(reset);
    QCOMPARE(reset->state, QByteArray("STATE_IDLE"));
    QVERIFY(reset->pos > 7901);
    QVERIFY(port.others().isEmpty());
    QVERIFY(port.write("G7901\n"));
    QVERIFY(port.wait_line("ERR;NOT_HOMED", 3000));
    for (int i = 0; i < 3; ++i) {
        const auto s = port.next_status(1000);
        QVERIFY(s);
        QCOMPARE(s->pos, reset->pos);
        QCOMPARE(s->state, QByteArray("STATE_IDLE"));
    }
    // Homing brings it back.
    HOME(sim, port);
}

void TestSimulator::reset_after_ms_interrupts_homing() {
    SimProcess sim;
    Port port;
    // Homing at this scale takes well over two seconds; the reset comes after 0.7 s.
    START_SIM(sim, port,
              (QStringList{"--time-scale", "0.5", "--period-ms", "20", "--reset-after-ms", "700"}));
    QVERIFY(port.write("H\n"));
    QList<Status> trail;
    QVERIFY(
        port.wait_status([](const Status& s) { return s.state == "STATE_HOMING"; }, 3000, &trail));
    const auto idle =
        port.wait_status([](const Status& s) { return s.state != "STATE_HOMING"; }, 5000, &trail);
    QVERIFY(idle);
    QCOMPARE(idle->state, QByteArray("STATE_IDLE"));
    QVERIFY(!idle->moving);
    QVERIFY(idle->pos < 12345 && idle->pos > LOWER_SWITCH);
    QVERIFY(port.write("G0\n"));
    QVERIFY(port.wait_line("ERR;NOT_HOMED", 3000));
}

void TestSimulator::error_injection_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("discard_pending");
    QTest::newRow("err") << QStringList{} << "err LIMIT" << QByteArray("ERR;LIMIT") << true;
    QTest::newRow("err with blanks")
        << QStringList{} << "err NOT READY" << QByteArray("ERR;NOT READY") << true;
    QTest::newRow("raw") << QStringList{} << "raw HELLO;1;2" << QByteArray("HELLO;1;2") << true;
    QTest::newRow("raw broken status") << QStringList{} << "raw STATUS;STATE_NORMAL;1"
                                       << QByteArray("STATUS;STATE_NORMAL;1") << true;
    QTest::newRow("--err at start")
        << QStringList{"--err", "LIMIT"} << QString() << QByteArray("ERR;LIMIT") << false;
    QTest::newRow("--at") << QStringList{"--at", "300", "err LATE"} << QString()
                          << QByteArray("ERR;LATE") << true;
}

void TestSimulator::error_injection() {
    QFETCH(QStringList, args);
    QFETCH(QString, control);
    QFETCH(QByteArray, expected);
    QFETCH(bool, discard_pending);
    SimProcess sim;
    Port port;
    QVERIFY2(sim.start(args << "--period-ms"
                            << "20"),
             qPrintable(sim.last_error()));
    QVERIFY(port.open(sim.port(), discard_pending));
    if (!control.isEmpty())
        sim.control(control);
    QVERIFY(port.wait_line(expected, 3000));
    QVERIFY(port.others().isEmpty()); // nothing else but status lines before it
    QVERIFY(port.next_status(1000));  // and status lines go on
    QVERIFY(sim.commands().isEmpty());
}

void TestSimulator::silence_data() {
    QTest::addColumn<bool>("from_start");
    QTest::newRow("silence on") << false;
    QTest::newRow("--silence") << true;
}

void TestSimulator::silence() {
    QFETCH(bool, from_start);
    SimProcess sim;
    Port port;
    START_SIM(sim, port,
              (from_start ? QStringList{"--period-ms", "20", "--silence"}
                          : QStringList{"--period-ms", "20"}));
    if (!from_start) {
        QVERIFY(port.next_status(2000));
        sim.control("silence on");
        port.drain(150);
    }
    QVERIFY(!port.read_line(500));
    // Errors still come while silent.
    QVERIFY(port.write("G5\n"));
    QVERIFY(port.wait_line("ERR;NOT_HOMED", 3000));
    QVERIFY(!port.read_line(200));
    sim.control("silence off");
    QVERIFY(port.next_status(2000));
    QVERIFY(port.next_status(2000));
}

void TestSimulator::flood_data() {
    QTest::addColumn<bool>("from_start");
    QTest::newRow("flood on") << false;
    QTest::newRow("--flood") << true;
}

void TestSimulator::flood() {
    QFETCH(bool, from_start);
    SimProcess sim;
    Port port;
    START_SIM(sim, port,
              (from_start ? QStringList{"--period-ms", "5000", "--flood"}
                          : QStringList{"--period-ms", "5000"}));
    if (!from_start)
        sim.control("flood on");
    int count = 0;
    QElapsedTimer clock;
    clock.start();
    while (count < 50 && clock.elapsed() < 5000) {
        if (port.next_status(5000 - static_cast<int>(clock.elapsed())))
            ++count;
    }
    // At a 5 s period this many lines in this time can only be the flood.
    QVERIFY2(count >= 50 && clock.elapsed() < 5000, qPrintable(QString::number(count)));
    sim.control("flood off");
    port.drain(300);
    QVERIFY(!port.read_line(700)); // back to the 5 s period
}

void TestSimulator::garbage_burst() {
    SimProcess sim;
    Port port;
    // A fixed seed: the same bytes every run. The one status line of the long
    // period comes at start, so the port is opened without discarding it.
    QVERIFY2(sim.start({"--period-ms", "10000", "--seed", "7"}), qPrintable(sim.last_error()));
    QVERIFY(port.open(sim.port(), false));
    QVERIFY(port.next_status(2000));
    sim.control("garbage 20000");
    QDeadlineTimer deadline(5000);
    while (port.buffer().size() < 20000 && !deadline.hasExpired())
        port.fill(100);
    // Nothing more comes: no status is due for ten seconds.
    QDeadlineTimer quiet(300);
    while (!quiet.hasExpired())
        port.fill(static_cast<int>(quiet.remainingTime()));
    const QByteArray bytes = port.buffer();
    QCOMPARE(bytes.size(), 20000);
    QVERIFY(bytes.contains('\0'));
    QVERIFY(bytes.contains('\n'));
    QVERIFY(std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    QVERIFY(bytes.count('X') < 1000); // random, not a fill pattern
}

void TestSimulator::garbage_continuous() {
    SimProcess sim;
    Port port;
    START_SIM(sim, port, (QStringList{"--period-ms", "50"}));
    QVERIFY(port.next_status(2000));
    sim.control("garbage on");
    qint64 total = 0;
    QDeadlineTimer deadline(10000);
    while (total < 300000 && !deadline.hasExpired()) {
        port.fill(100);
        total += port.buffer().size();
        port.clear_buffer();
    }
    QVERIFY2(total >= 300000, qPrintable(QString::number(total)));
    sim.control("garbage off");
    sim.control("raw END");
    bool end_seen = false;
    while (auto line = port.read_line(5000)) {
        if (line->endsWith("END")) {
            end_seen = true;
            break;
        }
    }
    QVERIFY(end_seen);
    // Only clean status lines follow.
    for (int i = 0; i < 3; ++i) {
        const auto line = port.read_line(2000);
        QVERIFY(line);
        QVERIFY2(parse_status(*line), line->toHex().constData());
    }
}

void TestSimulator::overlong_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("from_start");
    QTest::newRow("5000 bytes") << qint64(5000) << false;
    QTest::newRow("1 MB") << qint64(1000000) << false;
    QTest::newRow("10 MB") << qint64(10000000) << false;
    QTest::newRow("--overlong at start") << qint64(3000) << true;
}

void TestSimulator::overlong() {
    QFETCH(qint64, length);
    QFETCH(bool, from_start);
    SimProcess sim;
    Port port;
    // The simulator drops output nobody reads for 250 ms; a reader starved on a
    // loaded machine would lose part of the long line that way. Not the subject here.
    QStringList args{"--period-ms", "20", "--stale-ms", "60000"};
    if (from_start)
        args << "--overlong" << QString::number(length);
    QVERIFY2(sim.start(args), qPrintable(sim.last_error()));
    QVERIFY(port.open(sim.port(), !from_start));
    const qint64 rss_before = peak_rss_kib(sim.pid());
    if (!from_start) {
        QVERIFY(port.next_status(2000));
        sim.control(QStringLiteral("overlong %1").arg(length));
    }
    std::optional<QByteArray> line;
    while ((line = port.read_line(10000)) && parse_status(*line)) {
    }
    QVERIFY2(line, "no overlong line");
    QCOMPARE(line->size(), length);
    QCOMPARE(line->count('X'), length);
    QVERIFY2(port.others().isEmpty(), port.others().value(0).left(80).constData());
    // Status lines resume, whole.
    QVERIFY(port.next_status(2000));
    QVERIFY(port.others().isEmpty());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const qint64 rss_after = peak_rss_kib(sim.pid());
    if (rss_before > 0)
        QVERIFY2(rss_after < rss_before + 4096,
                 qPrintable(QStringLiteral("%1 -> %2 KiB").arg(rss_before).arg(rss_after)));
#else
    Q_UNUSED(rss_before);
#endif
}

// ---- hang-up, link, reopening --------------------------------------------

void TestSimulator::hangup_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("half_line");
    QTest::newRow("hangup") << QStringList{} << "hangup" << false;
    QTest::newRow("hangup-mid-line") << QStringList{} << "hangup-mid-line" << true;
    QTest::newRow("--hangup-after-ms")
        << QStringList{"--hangup-after-ms", "400"} << QString() << false;
}

void TestSimulator::hangup() {
    QFETCH(QStringList, args);
    QFETCH(QString, control);
    QFETCH(bool, half_line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimProcess sim;
    Port port;
    START_SIM(sim, port, with(args, {"--link-dir", dir.path(), "--period-ms", "20"}));
    const QString link = dir.filePath(QStringLiteral("sim-%1").arg(sim.pid()));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(port.next_status(2000));
    if (!control.isEmpty())
        sim.control(control);
    QDeadlineTimer deadline(5000);
    while (!port.peer_closed() && !deadline.hasExpired())
        port.fill(100);
    QVERIFY2(port.peer_closed(), "reading the port did not fail");
    const QByteArray& rest = port.buffer();
    const qsizetype nl = rest.lastIndexOf('\n');
    const QByteArray tail = rest.mid(nl + 1);
    if (half_line) {
        QVERIFY2(!tail.isEmpty() && tail.size() < 30 &&
                     QByteArray("STATUS;STATE_IDLE;0;0;0;0;12345").startsWith(tail),
                 tail.constData());
    } else {
        QVERIFY2(tail.isEmpty(), tail.constData());
    }
    QVERIFY(sim.wait_for_exit(3000));
    QCOMPARE(sim.exit_code(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimulator::link_dir_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exit_code");
    QTest::newRow("quit") << "quit" << 0;
    QTest::newRow("SIGTERM") << "SIGTERM" << 128 + SIGTERM;
    QTest::newRow("SIGINT") << "SIGINT" << 128 + SIGINT;
    QTest::newRow("SIGHUP") << "SIGHUP" << 128 + SIGHUP;
    QTest::newRow("stdin closed") << "eof" << 0;
}

void TestSimulator::link_dir() {
    QFETCH(QString, how);
    QFETCH(int, exit_code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Left behind by simulators: one whose process is gone, one still running
    // (this test), and an unrelated file.
    const QString dead = dir.filePath("sim-99999999");
    const QString alive =
        dir.filePath(QStringLiteral("sim-%1").arg(QCoreApplication::applicationPid()));
    QVERIFY(QFile::link("/dev/pts/12345", dead));
    QVERIFY(QFile::link("/dev/null", alive));
    QFile other(dir.filePath("notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    SimProcess sim;
    QVERIFY2(sim.start({"--link-dir", dir.path()}), qPrintable(sim.last_error()));
    const QString link = dir.filePath(QStringLiteral("sim-%1").arg(sim.pid()));
    QFileInfo info(link);
    QVERIFY(info.isSymLink());
    QCOMPARE(info.symLinkTarget(), sim.port());
    QVERIFY(!QFileInfo(dead).isSymLink());
    QVERIFY(QFileInfo(alive).isSymLink());
    QVERIFY(QFileInfo::exists(dir.filePath("notes.txt")));
    Port port;
    QVERIFY(port.open(info.symLinkTarget()));
    QVERIFY(port.next_status(2000));

    if (how == "quit")
        sim.control("quit");
    else if (how == "SIGTERM")
        ::kill(static_cast<pid_t>(sim.pid()), SIGTERM);
    else if (how == "SIGINT")
        ::kill(static_cast<pid_t>(sim.pid()), SIGINT);
    else if (how == "SIGHUP")
        ::kill(static_cast<pid_t>(sim.pid()), SIGHUP);
    else
        sim.close_stdin();
    QVERIFY(sim.wait_for_exit(3000));
    QCOMPARE(sim.exit_code(), exit_code);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(alive).isSymLink());
}

void TestSimulator::default_link_folder_data() {
    QTest::addColumn<bool>("xdg_usable");
    QTest::addColumn<bool>("publish");
    QTest::newRow("in XDG_RUNTIME_DIR") << true << true;
    QTest::newRow("XDG_RUNTIME_DIR missing") << false << true;
    QTest::newRow("--no-publish") << true << false;
}

void TestSimulator::default_link_folder() {
    QFETCH(bool, xdg_usable);
    QFETCH(bool, publish);
    QTemporaryDir xdg;
    QVERIFY(xdg.isValid());
    const QString xdg_path = xdg_usable ? xdg.path() : xdg.filePath("missing");
    const QString folder = xdg_usable ? xdg.filePath("zachs-sim")
                                      : QStringLiteral("/tmp/zachs-sim-%1").arg(::getuid());
    SimProcess sim;
    sim.set_env("XDG_RUNTIME_DIR", xdg_path);
    QVERIFY2(sim.start({publish ? "--publish" : "--no-publish"}), qPrintable(sim.last_error()));
    const QString link = folder + QStringLiteral("/sim-%1").arg(sim.pid());
    if (!publish) {
        QVERIFY(!QFileInfo::exists(xdg.filePath("zachs-sim")));
        QVERIFY(!QFileInfo(link).isSymLink());
        return;
    }
    QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.port());
    struct stat st {};
    QCOMPARE(::lstat(folder.toLocal8Bit().constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QCOMPARE(st.st_uid, ::getuid());
    sim.stop();
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimulator::reopen_keeps_working_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("max_pending");
    QTest::addColumn<int>("min_pending");
    // About 3 KiB of status lines per second arrive while the port is closed.
    QTest::newRow("old lines discarded") << QStringList{} << 3500 << 0;
    QTest::newRow("--stale-ms 0 keeps them") << QStringList{"--stale-ms", "0"} << 1 << 4000;
}

void TestSimulator::reopen_keeps_working() {
    QFETCH(QStringList, args);
    QFETCH(int, max_pending);
    QFETCH(int, min_pending);
    SimProcess sim;
    Port port;
    START_SIM(sim, port, with(args, {"--period-ms", "10"}));
    QVERIFY(port.next_status(2000));
    port.close();
    QTest::qWait(2500);
    QVERIFY(sim.running());
    QVERIFY(port.open(sim.port(), false));
    const int pending = port.pending();
    if (min_pending > 0)
        QVERIFY2(pending >= min_pending, qPrintable(QString::number(pending)));
    else
        QVERIFY2(pending < max_pending, qPrintable(QString::number(pending)));
    // Whole lines, and the simulator still listens.
    const auto first = port.read_line(2000);
    QVERIFY(first);
    QVERIFY2(parse_status(*first), first->constData());
    QVERIFY(port.write("U"));
    QVERIFY(sim.wait_for_command("U", 3000));
    QVERIFY(port.wait_status([](const Status& s) { return s.moving; }, 3000));
    QVERIFY(port.write("S"));
    QVERIFY(port.wait_status([](const Status& s) { return !s.moving; }, 3000));

    // Once more, opened and closed quickly in a row.
    for (int i = 0; i < 5; ++i) {
        port.close();
        QVERIFY(port.open(sim.port()));
    }
    QVERIFY(port.next_status(2000));
    QVERIFY(port.write("D"));
    QVERIFY(port.wait_status([](const Status& s) { return s.moving; }, 3000));
    QVERIFY(sim.running());
}

void TestSimulator::helper_reports_failure_to_start() {
    SimProcess sim;
    QVERIFY(!sim.start({"--no-such-option"}, 3000));
    QVERIFY(!sim.last_error().isEmpty());
    QVERIFY(sim.port().isEmpty());
    QVERIFY(!sim.running());
    QCOMPARE(sim.exit_code(), 2);
    QVERIFY(sim.stderr_text().contains("--no-such-option"));
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "test_simulator.moc"
