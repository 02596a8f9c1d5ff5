// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Small tools of the benchmark and fault-run programs: readings from /proc,
// waiting, status lines and percentiles. The pseudo-terminal peer, the simulator
// child and the recording dialogs come from zachs_testkit (testkit/); they are
// named here as the programs use them.

#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/pty_peer.h"
#include "testkit/sim_process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zachs::bench {

using testkit::PtyPeer;
using testkit::RecordingDialogs;
using testkit::SimProcess;

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- /proc readings -----------------------------------------------------------

// Resident memory of a process in KiB (VmRSS), -1 when unreadable.
inline long rss_kib(pid_t pid = 0) {
    const std::string path =
        pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status");
    std::ifstream in(path);
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long v = -1;
            in >> v;
            return v;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

inline int count_dir_entries(const char* path) {
    int n = 0;
    if (DIR* d = ::opendir(path)) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        ::closedir(d);
    }
    return n;
}
// The opendir of /proc/self/fd itself holds one descriptor while counting; it is
// the same in every reading, so comparisons are unaffected.
inline int thread_count() {
    return count_dir_entries("/proc/self/task");
}
inline int fd_count() {
    return count_dir_entries("/proc/self/fd");
}

// CPU seconds (user + system) of this process, all threads.
inline double cpu_seconds_self() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// ---- waiting --------------------------------------------------------------------

// Runs the event loop for `ms` milliseconds.
inline void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `cond` holds or `timeout_ms` passed; true if it held.
inline bool pump_until(const std::function<bool()>& cond, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() >= timeout_ms)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// ---- what the panel shows ---------------------------------------------------------

// Follows a label of the panel record by record: each time the window has shown a
// status record, the label's text is read and passed on if that record changed it.
// Ends when the returned connection is disconnected (or with the window).
inline QMetaObject::Connection follow_label(ZAchsGUI& gui, const char* name,
                                            std::function<void(const QString&)> on_change) {
    const QLabel* label = testkit::find<QLabel>(&gui, name);
    return QObject::connect(&gui, &ZAchsGUI::status_shown, &gui,
                            [label, last = label->text(),
                             on_change = std::move(on_change)](const StatusRecord&) mutable {
                                if (label->text() == last)
                                    return;
                                last = label->text();
                                on_change(last);
                            });
}

// ---- status lines ------------------------------------------------------------------

inline std::string status_line(long long pos, bool moving = false) {
    return "STATUS;STATE_NORMAL;" + std::string(moving ? "1" : "0") + ";0;0;0;" +
           std::to_string(pos) + "\n";
}

// ---- figures ----------------------------------------------------------------------

// Nearest-rank percentile (p in 0..100) of the values; 0 for none.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(v.size())));
    rank = std::clamp<std::size_t>(rank, 1, v.size());
    return v[rank - 1];
}

} // namespace zachs::bench
