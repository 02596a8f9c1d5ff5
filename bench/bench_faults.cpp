// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Long fault and load runs of the panel against the simulator or a
// pseudo-terminal this program writes itself. Each run prints its figures as
// "key value" lines and ends with "RESULT PASS" or "RESULT FAIL".
//
// Usage: zachs-bench-faults RUN [--cycles N] [--windows N] [--pty-flood 0|1] [--seconds S]
//                              [--box-ms N]
//   cycles    connect/disconnect cycles during a status flood (the simulator, or
//             with --pty-flood 1 a thread of this program): threads and file
//             descriptors before and after, the panel still works
//   window-close  N windows, each closed right after quick connect/disconnect
//             cycles during the flood: no receiver alive once the window is gone
//   hangup    hang-up in the middle of a line (simulator, and a pseudo-terminal
//             whose half line would parse): no record of it, time-out look,
//             reconnect to a new simulator
//   overlong  10 MiB without a line feed: resident memory, the next line is read
//   garbage   random bytes at full speed: panel alive, memory, status afterwards
//   silence   silence, time-out look, recovery to "USB OK"
//   errbox    an error box held open during a flood: every record handed on,
//             in order
// Exit status: 0 pass, 1 fail, 2 the harness itself failed.

#include "bench_util.h"
#include "gui/zachs_gui.h"

#include "widgets/round_button.h"

#include <QApplication>
#include <QPushButton>

#include <atomic>
#include <cstring>
#include <thread>

using namespace zachs;
using namespace zachs::bench;
using zachs::testkit::find;

namespace {

struct Options {
    bool pty_flood = false;
    int cycles = 500;
    int windows = 20;
    double seconds = 30;
    int box_ms = 10000;
};

bool g_ok = true;

void check(bool cond, const char* what) {
    std::printf("check %-58s %s\n", what, cond ? "ok" : "FAILED");
    if (!cond)
        g_ok = false;
}

[[noreturn]] void harness_error(const QString& what) {
    std::printf("harness error: %s\n", qPrintable(what));
    std::fflush(stdout);
    std::exit(2);
}

// Connects the panel to `port` the way the operator does.
void connect_to(ZAchsGUI& gui, const QString& port) {
    QPushButton* connect_button = find<QPushButton>(&gui, "btn_connect");
    if (gui.is_connected())
        connect_button->click();
    testkit::choose_port(&gui, port);
    connect_button->click();
    if (!gui.is_connected())
        harness_error(QStringLiteral("cannot connect to ") + port);
}

// True once a fresh status line has been shown (the state text is blanked first).
bool shows_status_again(ZAchsGUI& gui, int timeout_ms) {
    QLabel* state = find<QLabel>(&gui, "label_state");
    state->setText(QStringLiteral("-"));
    return pump_until([&] { return state->text().startsWith(QLatin1String("STATE_")); },
                      timeout_ms);
}

// The button that connects and disconnects.
QPushButton* connect_button_of(ZAchsGUI& gui) {
    return find<QPushButton>(&gui, "btn_connect");
}

bool usb_is(ZAchsGUI& gui, UsbWatchdog::State state, int timeout_ms) {
    return pump_until([&] { return gui.usb_watchdog().state() == state; }, timeout_ms);
}

// ---- cycles ---------------------------------------------------------------------

// The status flood of the cycles runs: the simulator started with --flood, or with
// --pty-flood 1 a thread of this program writing into a pseudo-terminal (no child
// process at all).
class Flood {
public:
    Flood(SimProcess& sim, bool pty_flood) : port_(sim.port()) {
        if (!pty_flood)
            return;
        ::fcntl(pty_.fd(), F_SETFL, ::fcntl(pty_.fd(), F_GETFL) | O_NONBLOCK);
        port_ = pty_.slave_path();
        thread_ = std::thread([this] {
            char buf[256];
            for (long long n = 1; !stop_; ++n) {
                const std::string line = status_line(n);
                (void)!::write(pty_.fd(), line.data(), line.size());
                while (::read(pty_.fd(), buf, sizeof buf) > 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Flood() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    const QString& port() const { return port_; }

private:
    PtyPeer pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    QString port_;
};

void run_cycles(ZAchsGUI& gui, SimProcess& sim, const Options& o) {
    const Flood flood(sim, o.pty_flood);
    const QString& port = flood.port();
    // One connection first, so whatever Qt sets up once (the serial port's
    // notifiers, thread-local data) is there before the first count.
    QPushButton* connect_button = connect_button_of(gui);
    connect_to(gui, port);
    if (!usb_is(gui, UsbWatchdog::State::Ok, 3000))
        harness_error(QStringLiteral("no status from the simulator"));
    connect_button->click();
    if (!pump_until([] { return SerialConnection::live_receivers() == 0; }, 5000))
        harness_error(QStringLiteral("first receiver did not end"));
    pump(200);
    const int threads_before = thread_count();
    const int fds_before = fd_count();
    const int live_before = SerialConnection::live_receivers();

    const auto t0 = Clock::now();
    int max_live = 0;
    int failed_opens = 0;
    for (int i = 0; i < o.cycles; ++i) {
        connect_button->click(); // Verbinden
        if (!gui.is_connected()) {
            ++failed_opens;
            pump(10);
            continue;
        }
        pump(i % 5);
        connect_button->click(); // Trennen
        max_live = std::max(max_live, SerialConnection::live_receivers());
        pump(i % 3);
    }
    const double cycles_ms = ms_between(t0, Clock::now());
    const auto t1 = Clock::now();
    const bool wound_down = pump_until(
        [&] {
            return SerialConnection::live_receivers() == 0 && thread_count() == threads_before &&
                   fd_count() == fds_before;
        },
        15000);
    const double wind_down_ms = ms_between(t1, Clock::now());
    const int threads_after = thread_count();
    const int fds_after = fd_count();

    std::printf("cycles %d\n", o.cycles);
    std::printf("cycles_ms %.0f\n", cycles_ms);
    std::printf("failed_opens %d\n", failed_opens);
    std::printf("max_live_receivers %d\n", max_live);
    std::printf("threads_before %d\nthreads_after %d\n", threads_before, threads_after);
    std::printf("fds_before %d\nfds_after %d\n", fds_before, fds_after);
    std::printf("wind_down_ms %.0f\n", wind_down_ms);
    check(failed_opens == 0, "every connect succeeded");
    check(wound_down && live_before == 0, "receivers wound down");
    check(threads_after == threads_before, "threads before == after");
    check(fds_after == fds_before, "file descriptors before == after");

    connect_to(gui, port);
    check(usb_is(gui, UsbWatchdog::State::Ok, 3000), "connects again: USB OK");
    check(shows_status_again(gui, 2000), "connects again: status shown");
    connect_button->click();
    pump_until([] { return SerialConnection::live_receivers() == 0; }, 5000);
}

// ---- window closed after quick cycles ---------------------------------------------

// Window after window: quick connect/disconnect cycles during the flood, then the
// window is closed at once, every other one with its last connection still open.
// Right after the window is gone no receiver may be alive: a receiver of the
// window's status queue still takes the queue's lock once after being stopped.
void run_window_close(std::unique_ptr<ZAchsGUI>& gui, RecordingDialogs& dialogs, SimProcess& sim,
                      const Options& o) {
    constexpr int CYCLES_PER_WINDOW = 10;
    const Flood flood(sim, o.pty_flood);
    const QString& port = flood.port();
    int failed_opens = 0;
    int windows_with_live_receiver = 0;
    int receivers_left = 0;
    int max_live_at_close = 0;
    std::vector<double> close_ms;
    for (int w = 0; w < o.windows; ++w) {
        connect_to(*gui, port);
        if (!usb_is(*gui, UsbWatchdog::State::Ok, 3000))
            harness_error(QStringLiteral("no status from the simulator"));
        QPushButton* connect_button = connect_button_of(*gui);
        for (int i = 0; i < CYCLES_PER_WINDOW; ++i) {
            connect_button->click(); // Trennen
            connect_button->click(); // Verbinden
            if (!gui->is_connected()) {
                ++failed_opens;
                pump(10);
                connect_button->click();
                if (!gui->is_connected())
                    harness_error(QStringLiteral("cannot connect again to ") + port);
            }
            pump(i % 3);
        }
        if (w % 2 == 0)
            connect_button->click(); // Trennen
        max_live_at_close = std::max(max_live_at_close, SerialConnection::live_receivers());
        const auto t0 = Clock::now();
        gui.reset();
        close_ms.push_back(ms_between(t0, Clock::now()));
        const int alive = SerialConnection::live_receivers();
        receivers_left += alive;
        if (alive > 0)
            ++windows_with_live_receiver;
        // The next window starts without a receiver of this one.
        if (!pump_until([] { return SerialConnection::live_receivers() == 0; }, 5000))
            harness_error(QStringLiteral("a receiver did not end within 5 s"));
        gui = std::make_unique<ZAchsGUI>(&dialogs);
        gui->show();
        pump(20);
    }
    std::printf("windows %d\n", o.windows);
    std::printf("cycles_per_window %d\n", CYCLES_PER_WINDOW);
    std::printf("failed_opens %d\n", failed_opens);
    std::printf("max_live_receivers_at_close %d\n", max_live_at_close);
    std::printf("close_ms_median %.1f\nclose_ms_max %.1f\n", percentile(close_ms, 50),
                percentile(close_ms, 100));
    std::printf("windows_with_live_receiver %d\n", windows_with_live_receiver);
    std::printf("receivers_left_after_close %d\n", receivers_left);
    check(failed_opens == 0, "every connect succeeded");
    check(windows_with_live_receiver == 0, "no receiver alive once the window is gone");
}

// ---- hang-up mid line -------------------------------------------------------------

void run_hangup(ZAchsGUI& gui, const Options&) {
    // 1. The simulator's hang-up after half a status line.
    {
        SimProcess sim;
        if (!sim.start({}))
            harness_error(sim.last_error());
        connect_to(gui, sim.port());
        if (!usb_is(gui, UsbWatchdog::State::Ok, 3000))
            harness_error(QStringLiteral("no status from the simulator"));
        QStringList states;
        auto c = follow_label(gui, "label_state", [&](const QString& s) { states << s; });
        const auto t_cmd = Clock::now();
        sim.control(QStringLiteral("hangup-mid-line"));
        if (!sim.wait_for_exit(3000))
            harness_error(QStringLiteral("simulator did not hang up"));
        const auto t_exit = Clock::now();
        const bool timed_out = usb_is(gui, UsbWatchdog::State::Timeout, 4000);
        const auto t_timeout = Clock::now();
        QObject::disconnect(c);
        bool odd = false;
        for (const QString& s : states)
            odd = odd || !s.startsWith(QLatin1String("STATE_"));
        std::printf("sim_hangup_to_timeout_ms %.0f\n", ms_between(t_exit, t_timeout));
        std::printf("sim_command_to_timeout_ms %.0f\n", ms_between(t_cmd, t_timeout));
        check(timed_out && ms_between(t_exit, t_timeout) <= 2500,
              "simulator: USB time-out look within 2.5 s of the hang-up");
        check(!gui.receiver_flag()->load(), "simulator: receiver ended");
        check(!odd, "simulator: no state text from a half line");
        check(gui.status_queue().size() == 0, "simulator: nothing left queued");
    }
    // 2. A pseudo-terminal: full lines 1..50, then a half line that would parse as
    // a status line if the hang-up were taken for its end.
    {
        PtyPeer pty;
        if (!pty.ok())
            harness_error(QStringLiteral("no pseudo-terminal"));
        pty.set_blocking(true);
        connect_to(gui, pty.slave_path());
        std::vector<long long> shown;
        auto c = follow_label(gui, "label_position",
                              [&](const QString& v) { shown.push_back(v.toLongLong()); });
        pump(300);
        pty.drain();
        for (int n = 1; n <= 50; ++n) {
            pty.write_all(status_line(n));
            pump(2);
        }
        pty.write_all(std::string("STATUS;STATE_NORMAL;0;0;0;0;777777"));
        pump(300);
        pty.hang_up();
        const auto t_hang = Clock::now();
        const bool timed_out = usb_is(gui, UsbWatchdog::State::Timeout, 4000);
        const double to_ms = ms_between(t_hang, Clock::now());
        QObject::disconnect(c);
        bool in_order = !shown.empty();
        for (std::size_t i = 0; i < shown.size(); ++i)
            in_order = in_order && shown[i] == static_cast<long long>(i + 1);
        const bool half_seen = std::find(shown.begin(), shown.end(), 777777LL) != shown.end();
        std::printf("pty_lines_shown %zu\n", shown.size());
        std::printf("pty_hangup_to_timeout_ms %.0f\n", to_ms);
        check(shown.size() == 50 && in_order, "pty: the 50 full lines shown, in order");
        check(!half_seen, "pty: no record of the half line");
        check(timed_out && to_ms <= 2500, "pty: USB time-out look within 2.5 s of the hang-up");
    }
    // 3. A new simulator: disconnect, reconnect.
    SimProcess sim2;
    if (!sim2.start({}))
        harness_error(sim2.last_error());
    connect_button_of(gui)->click(); // Trennen
    check(gui.usb_watchdog().state() == UsbWatchdog::State::Disconnected,
          "disconnect after the hang-up");
    connect_to(gui, sim2.port());
    check(usb_is(gui, UsbWatchdog::State::Ok, 3000), "new simulator: USB OK");
    check(shows_status_again(gui, 2000), "new simulator: status shown");
    connect_button_of(gui)->click();
}

// ---- overlong line -----------------------------------------------------------------

void run_overlong(ZAchsGUI& gui, const Options&) {
    constexpr long long BYTES = 10LL * 1024 * 1024;
    SimProcess sim;
    if (!sim.start({}))
        harness_error(sim.last_error());
    connect_to(gui, sim.port());
    if (!usb_is(gui, UsbWatchdog::State::Ok, 3000))
        harness_error(QStringLiteral("no status from the simulator"));
    pump(1000);
    const long rss0 = rss_kib();
    long peak = rss0;
    bool got = false;
    auto c = follow_label(gui, "label_position",
                          [&](const QString& v) { got = got || v == QLatin1String("4242"); });
    const auto t0 = Clock::now();
    sim.control(QStringLiteral("overlong %1").arg(BYTES));
    // Queued behind the overlong line: the first line after it.
    sim.control(QStringLiteral("raw STATUS;STATE_SERVICE;0;0;0;0;4242"));
    QElapsedTimer t;
    t.start();
    while (!got && t.elapsed() < 60000) {
        pump(10);
        peak = std::max(peak, rss_kib());
    }
    const double transfer_ms = ms_between(t0, Clock::now());
    QObject::disconnect(c);
    pump(500);
    const long rss1 = rss_kib();
    peak = std::max(peak, rss1);
    std::printf("overlong_bytes %lld\n", BYTES);
    std::printf("transfer_ms %.0f\n", transfer_ms);
    std::printf("rss_before_kib %ld\nrss_peak_kib %ld\nrss_after_kib %ld\n", rss0, peak, rss1);
    std::printf("rss_growth_kib %ld\n", peak - rss0);
    check(got, "the status line after the overlong one is shown");
    check(peak - rss0 < 5 * 1024, "resident memory grew by < 5 MB");
    check(gui.receiver_flag()->load(), "receiver still running");
    check(shows_status_again(gui, 2000), "status lines still shown");
    connect_button_of(gui)->click();
}

// ---- garbage -----------------------------------------------------------------------

void run_garbage(ZAchsGUI& gui, const Options& o) {
    SimProcess sim;
    if (!sim.start({}))
        harness_error(sim.last_error());
    connect_to(gui, sim.port());
    if (!usb_is(gui, UsbWatchdog::State::Ok, 3000))
        harness_error(QStringLiteral("no status from the simulator"));
    pump(1000);
    // The GUI thread's responsiveness: the worst lateness of a 20 ms timer.
    double worst_late_ms = 0;
    auto last = Clock::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &gui, [&] {
        const auto now = Clock::now();
        worst_late_ms = std::max(worst_late_ms, ms_between(last, now) - 20.0);
        last = now;
    });
    const long rss0 = rss_kib();
    long peak = rss0;
    const double cpu0 = cpu_seconds_self();
    const auto t0 = Clock::now();
    sim.control(QStringLiteral("garbage on"));
    last = Clock::now();
    tick.start(20);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(o.seconds * 1000)) {
        pump(500);
        peak = std::max(peak, rss_kib());
    }
    tick.stop();
    sim.control(QStringLiteral("garbage off"));
    const double cpu = cpu_seconds_self() - cpu0;
    const double wall = ms_between(t0, Clock::now()) / 1000.0;
    const long rss_end = rss_kib();
    std::printf("seconds %.1f\n", wall);
    std::printf("cpu_percent %.1f\n", 100.0 * cpu / wall);
    std::printf("worst_timer_lateness_ms %.1f\n", worst_late_ms);
    std::printf("rss_before_kib %ld\nrss_peak_kib %ld\nrss_end_kib %ld\n", rss0, peak, rss_end);
    check(sim.running(), "simulator still running");
    check(gui.receiver_flag()->load(), "receiver still running");
    // The garbage may have left half a line: the first line feed ends it.
    sim.control(QStringLiteral("raw"));
    bool got = false;
    auto c = follow_label(gui, "label_position",
                          [&](const QString& v) { got = got || v == QLatin1String("4343"); });
    sim.control(QStringLiteral("raw STATUS;STATE_SERVICE;0;0;0;0;4343"));
    check(pump_until([&] { return got; }, 3000), "a status line sent afterwards is shown");
    QObject::disconnect(c);
    check(shows_status_again(gui, 2000), "regular status lines shown again");
    check(peak - rss0 < 5 * 1024, "resident memory flat-ish (peak growth < 5 MB)");
    connect_button_of(gui)->click();
}

// ---- silence -----------------------------------------------------------------------

void run_silence(ZAchsGUI& gui, const Options&) {
    SimProcess sim;
    if (!sim.start({}))
        harness_error(sim.last_error());
    connect_to(gui, sim.port());
    if (!usb_is(gui, UsbWatchdog::State::Ok, 3000))
        harness_error(QStringLiteral("no status from the simulator"));
    const auto t0 = Clock::now();
    sim.control(QStringLiteral("silence on"));
    const bool timed_out = usb_is(gui, UsbWatchdog::State::Timeout, 4000);
    const double to_ms = ms_between(t0, Clock::now());
    // From the last status report the panel showed.
    const auto last_status = gui.usb_watchdog().last_status();
    const double quiet_ms =
        last_status ? ms_between(*last_status, std::chrono::steady_clock::now()) : -1.0;
    const RoundButton* usb = find<RoundButton>(&gui, "usb_button");
    const QString timeout_text = usb->caption();
    // The time-out look blinks.
    const QString c0 = usb->face_color().name();
    const bool blinks = pump_until([&] { return usb->face_color().name() != c0; }, 1200);
    const auto t1 = Clock::now();
    sim.control(QStringLiteral("silence off"));
    const bool back = usb_is(gui, UsbWatchdog::State::Ok, 2000);
    const double back_ms = ms_between(t1, Clock::now());
    std::printf("silence_command_to_timeout_ms %.0f\n", to_ms);
    std::printf("last_status_to_timeout_ms %.0f\n", quiet_ms);
    std::printf("resume_to_ok_ms %.0f\n", back_ms);
    check(timed_out && quiet_ms > 2000 && quiet_ms <= 2600,
          "time-out look 2.0..2.6 s after the last status line");
    check(timeout_text == QStringLiteral("USB\nTimeout"), "time-out caption");
    check(blinks, "time-out look blinks");
    check(back && back_ms <= 500, "back to USB OK within 0.5 s of the next line");
    check(usb->caption() == QStringLiteral("USB OK"), "caption USB OK");
    connect_button_of(gui)->click();
}

// ---- error box during a flood --------------------------------------------------------

void run_errbox(ZAchsGUI& gui, RecordingDialogs& dialogs, const Options& o) {
    PtyPeer pty;
    if (!pty.ok())
        harness_error(QStringLiteral("no pseudo-terminal"));
    pty.set_blocking(true);
    connect_to(gui, pty.slave_path());
    pump(300);
    pty.drain();
    dialogs.real_modal_ms = o.box_ms;

    std::vector<long long> shown;
    shown.reserve(1 << 16);
    auto c = follow_label(gui, "label_position",
                          [&](const QString& v) { shown.push_back(v.toLongLong()); });
    long long shown_at_box = -1;
    std::size_t queue_at_close = 0;
    std::size_t queue_high = 0;
    double drain_ms = -1;
    // Watches the box from inside its own event loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &gui, [&] {
        if (!dialogs.opened_at.empty() && shown_at_box < 0)
            shown_at_box = shown.empty() ? 0 : shown.back();
        if (!dialogs.opened_at.empty() && dialogs.closed_at.empty())
            queue_at_close = gui.status_queue().size();
        // The backlog is handed on in one go right after the box closes, so the
        // first tick after that tells how long the GUI thread was busy with it.
        if (!dialogs.closed_at.empty() && drain_ms < 0)
            drain_ms = ms_between(dialogs.closed_at[0], Clock::now());
    });
    watch.start(5);
    gui.status_queue().reset_high_water();

    // One status line per millisecond with positions 1, 2, ...; the error line
    // after the first second; the flood goes on past the box.
    const int total_ms = 1000 + o.box_ms + 3000;
    std::atomic<long long> written{0};
    std::atomic<long long> err_after{-1};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto start = Clock::now();
        for (long long n = 1; n <= total_ms; ++n) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(n));
            std::string out = status_line(n, true);
            if (n == 1000) {
                out += "ERR;LIMIT\n";
                err_after = n;
            }
            if (!pty.write_all(out))
                break;
            written = n;
        }
        done = true;
    });
    while (!done)
        pump(20);
    writer.join();
    const long long total = written;
    const bool all = pump_until([&] { return !shown.empty() && shown.back() == total; }, 5000);
    watch.stop();
    queue_high = gui.status_queue().high_water();
    QObject::disconnect(c);

    bool strictly = true;
    for (std::size_t i = 1; i < shown.size(); ++i)
        strictly = strictly && shown[i] > shown[i - 1];
    bool complete = shown.size() == std::size_t(total);
    for (std::size_t i = 0; complete && i < shown.size(); ++i)
        complete = shown[i] == static_cast<long long>(i + 1);
    const double box_open_ms =
        dialogs.closed_at.empty() ? -1 : ms_between(dialogs.opened_at[0], dialogs.closed_at[0]);

    std::printf("lines_written %lld\n", total);
    std::printf("lines_shown %zu\n", shown.size());
    std::printf("error_line_after %lld\n", (long long)err_after);
    std::printf("shown_when_box_opened %lld\n", shown_at_box);
    std::printf("box_open_ms %.0f\n", box_open_ms);
    std::printf("queue_when_box_closed %zu\n", queue_at_close);
    std::printf("queue_high_water %zu\n", queue_high);
    std::printf("backlog_drain_ms %.0f\n", drain_ms);
    check(dialogs.titles().size() == 1 && dialogs.texts().value(0) == QStringLiteral("ERR;LIMIT"),
          "one error box ERR;LIMIT");
    check(box_open_ms >= o.box_ms - 50, "the box stayed open for its time");
    check(shown_at_box == err_after, "lines before the error shown before the box");
    check(all, "the last line written is shown");
    check(strictly, "positions shown strictly increasing");
    check(complete, "every line written shown exactly once (nothing lost)");
    check(gui.receiver_flag()->load(), "receiver still running");
    connect_button_of(gui)->click();
}

} // namespace

int main(int argc, char** argv) {
    // Line by line, so the figures printed before a crash are not lost.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: zachs-bench-faults cycles|window-close|hangup|overlong|garbage|"
                     "silence|errbox [--cycles N] [--windows N] [--pty-flood 0|1]"
                     " [--seconds S] [--box-ms N]\n");
        return 2;
    }
    const std::string run = argv[1];
    Options o;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--cycles"))
            o.cycles = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds"))
            o.seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--box-ms"))
            o.box_ms = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--windows"))
            o.windows = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pty-flood"))
            o.pty_flood = std::atoi(argv[i + 1]) != 0;
    }
    QApplication app(argc, argv);
    // The flooding simulator of the cycles run is started before the window
    // exists, so the process forks before any other thread or lock is in use.
    SimProcess flood_sim;
    const bool flood_run = run == "cycles" || run == "window-close";
    if (flood_run && !o.pty_flood && !flood_sim.start({QStringLiteral("--flood")}))
        harness_error(flood_sim.last_error());
    RecordingDialogs dialogs;
    auto gui = std::make_unique<ZAchsGUI>(&dialogs);
    gui->show();
    pump(200);
    const auto t0 = Clock::now();
    if (run == "cycles")
        run_cycles(*gui, flood_sim, o);
    else if (run == "window-close")
        run_window_close(gui, dialogs, flood_sim, o);
    else if (run == "hangup")
        run_hangup(*gui, o);
    else if (run == "overlong")
        run_overlong(*gui, o);
    else if (run == "garbage")
        run_garbage(*gui, o);
    else if (run == "silence")
        run_silence(*gui, o);
    else if (run == "errbox")
        run_errbox(*gui, dialogs, o);
    else
        harness_error(QStringLiteral("unknown run ") + QString::fromStdString(run));
    if (run != "errbox" && run != "garbage")
        check(dialogs.titles().isEmpty(), "no message box");
    std::printf("error_boxes %lld\n", (long long)dialogs.titles().size());
    std::printf("run_ms %.0f\n", ms_between(t0, Clock::now()));
    gui.reset();
    pump(50);
    SerialConnection::shutdown_all(1000);
    std::printf("RESULT %s\n", g_ok ? "PASS" : "FAIL");
    return g_ok ? 0 : 1;
}
