// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// CPU, queue depth and resident memory of the panel under a steady stream of
// status lines. A child process (forked before Qt starts, so its work is not
// counted) writes status lines with increasing positions into a pseudo-terminal
// at the given rate; this process runs the panel connected to the slave side and
// measures its own CPU time (all threads: GUI and receiver) over the window.
//
// Usage: zachs-bench-load [--rate LINES_PER_S] [--seconds S] [--warmup S] [--moving 0|1]
//                         [--paint-stats 0|1]
// Prints "key value" lines: cpu_percent, high_water, high_water_goal, rss_start_kib,
// rss_end_kib, rss_delta_kib, lines_shown, shown_rate, queue_end.

#include "bench_util.h"
#include "gui/zachs_gui.h"

#include <QApplication>
#include <QPushButton>

#include <QMap>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <sys/wait.h>

using namespace zachs;
using namespace zachs::bench;

namespace {

// Counts paint events per widget, to see what a status stream repaints.
class PaintCounter : public QObject {
public:
    QMap<QString, long long> counts;
    long long total = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            const QString name = o->objectName().isEmpty()
                                     ? QString::fromLatin1(o->metaObject()->className())
                                     : o->objectName();
            ++counts[name];
            ++total;
        }
        return false;
    }
};

// The writer: lines due by now are written each millisecond, so the stream keeps
// its average rate whatever the tick granularity.
[[noreturn]] void run_writer(int fd, double rate, bool moving) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    timespec next = start;
    long long sent = 0;
    long long pos = 1000000;
    std::string buf;
    for (;;) {
        next.tv_nsec += 1000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const double elapsed =
            double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
        const long long due = (long long)(elapsed * rate);
        buf.clear();
        for (; sent < due; ++sent)
            buf += status_line(++pos, moving);
        std::size_t done = 0;
        while (done < buf.size()) {
            const ssize_t n = ::write(fd, buf.data() + done, buf.size() - done);
            if (n > 0)
                done += std::size_t(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                ::_exit(0); // the other side is gone
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    double rate = 330;
    double seconds = 30;
    double warmup = 3;
    bool moving = true;
    bool paint_stats = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rate"))
            rate = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--warmup"))
            warmup = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--moving"))
            moving = std::atoi(argv[i + 1]) != 0;
        else if (!std::strcmp(argv[i], "--paint-stats"))
            paint_stats = std::atoi(argv[i + 1]) != 0;
    }

    PtyPeer pty;
    if (!pty.ok()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 2;
    }
    pty.set_blocking(true);
    // The writer is forked now, before any thread exists, and waits on the pipe
    // until the panel is connected.
    int go[2];
    if (::pipe(go) != 0)
        return 2;
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        ::close(go[1]);
        char c;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(0);
        run_writer(pty.fd(), rate, moving);
    }
    ::close(go[0]);

    QApplication app(argc, argv);
    RecordingDialogs dialogs;
    ZAchsGUI gui(&dialogs);
    gui.show();
    QPushButton* connect_button = testkit::find<QPushButton>(&gui, "btn_connect");
    testkit::choose_port(&gui, pty.slave_path());
    connect_button->click();
    if (!gui.is_connected()) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(dialogs.texts().join("; ")));
        ::kill(child, SIGKILL);
        return 2;
    }
    pump(300);
    pty.drain();

    // The lines shown: each record that changed the position shown.
    long long shown = 0;
    QObject::connect(&gui, &ZAchsGUI::status_shown, &gui,
                     [&, last = std::optional<std::int64_t>()](const StatusRecord& status) mutable {
                         if (last == status.pos)
                             return;
                         last = status.pos;
                         ++shown;
                     });

    if (::write(go[1], "g", 1) != 1)
        return 2;
    pump(int(warmup * 1000));

    PaintCounter paints;
    if (paint_stats)
        app.installEventFilter(&paints);
    gui.status_queue().reset_high_water();
    const long rss0 = rss_kib();
    const long long shown0 = shown;
    const double cpu0 = cpu_seconds_self();
    const auto t0 = Clock::now();
    pump(int(seconds * 1000));
    const double cpu1 = cpu_seconds_self();
    const auto t1 = Clock::now();
    const long rss1 = rss_kib();
    const std::size_t high = gui.status_queue().high_water();
    const std::size_t queue_end = gui.status_queue().size();
    const long long shown1 = shown;

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    connect_button->click();

    const double wall = ms_between(t0, t1) / 1000.0;
    std::printf("rate %.0f\n", rate);
    std::printf("window_s %.2f\n", wall);
    std::printf("cpu_percent %.2f\n", 100.0 * (cpu1 - cpu0) / wall);
    std::printf("high_water %zu\n", high);
    std::printf("high_water_goal %.0f\n", 2.0 * rate * 0.05);
    std::printf("queue_end %zu\n", queue_end);
    std::printf("rss_start_kib %ld\n", rss0);
    std::printf("rss_end_kib %ld\n", rss1);
    std::printf("rss_delta_kib %ld\n", rss1 - rss0);
    std::printf("lines_shown %lld\n", shown1 - shown0);
    std::printf("shown_rate %.1f\n", double(shown1 - shown0) / wall);
    if (paint_stats) {
        app.removeEventFilter(&paints);
        std::printf("paints_per_s %.1f\n", double(paints.total) / wall);
        for (auto it = paints.counts.cbegin(); it != paints.counts.cend(); ++it)
            std::printf("paints_per_s[%s] %.1f\n", qPrintable(it.key()), double(it.value()) / wall);
    }
    pump(100);
    SerialConnection::shutdown_all(1000);
    return 0;
}
