#pragma once
// Small tools shared by the benchmark and fault-run programs: a pseudo-terminal
// whose master side the harness holds, the simulator as a child process, readings
// from /proc, a dialog seam that counts message boxes, and percentiles.

#include "gui/dialogs.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include <vector>

namespace zachs::bench {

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

// ---- a pseudo-terminal held by the harness ---------------------------------------

class PtyMaster {
public:
    PtyMaster() {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ < 0)
            return;
        if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        slave_ = QString::fromLocal8Bit(::ptsname(fd_));
        const int s = ::open(::ptsname(fd_), O_RDWR | O_NOCTTY);
        if (s >= 0) {
            termios t{};
            ::tcgetattr(s, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(s, TCSANOW, &t);
            ::close(s);
        }
    }
    ~PtyMaster() { hang_up(); }
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QString& slave_path() const { return slave_; }

    // Writes all of `data` (blocking descriptor). False on an error.
    bool write_all(const char* data, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n > 0)
                done += std::size_t(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 10);
            } else
                return false;
        }
        return true;
    }
    bool write_all(const std::string& s) { return write_all(s.data(), s.size()); }

    // Reads and drops what the panel wrote (commands), so the pty never fills.
    void drain() {
        char buf[4096];
        const int fl = ::fcntl(fd_, F_GETFL);
        ::fcntl(fd_, F_SETFL, fl | O_NONBLOCK);
        while (::read(fd_, buf, sizeof buf) > 0) {
        }
        ::fcntl(fd_, F_SETFL, fl);
    }

    void hang_up() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    QString slave_;
};

inline std::string status_line(long long pos, bool moving = false) {
    return "STATUS;STATE_NORMAL;" + std::string(moving ? "1" : "0") + ";0;0;0;" +
           std::to_string(pos) + "\n";
}

// ---- the simulator as a child process --------------------------------------------

class SimChild {
public:
    ~SimChild() { stop(); }

    // Starts the simulator (path from $ZACHS_SIM) with --no-publish and
    // --exit-on-stdin-eof; true once its PORT line came.
    bool start(const QStringList& args, int timeout_ms = 5000) {
        const QString exe = qEnvironmentVariable("ZACHS_SIM");
        if (exe.isEmpty()) {
            error_ = QStringLiteral("ZACHS_SIM is not set");
            return false;
        }
        proc_.setProgram(exe);
        proc_.setArguments(
            QStringList{QStringLiteral("--no-publish"), QStringLiteral("--exit-on-stdin-eof")} +
            args);
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&proc_, &QProcess::readyReadStandardOutput, &proc_, [this] { read(); });
        QObject::connect(&proc_, &QProcess::readyReadStandardError, &proc_,
                         [this] { stderr_ += proc_.readAllStandardError(); });
        proc_.start();
        if (!proc_.waitForStarted(timeout_ms)) {
            error_ = proc_.errorString();
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (port_.isEmpty() && t.elapsed() < timeout_ms && proc_.state() == QProcess::Running) {
            proc_.waitForReadyRead(50);
            read();
        }
        if (port_.isEmpty())
            error_ = QStringLiteral("no PORT line: ") + QString::fromLocal8Bit(stderr_);
        return !port_.isEmpty();
    }
    const QString& port() const { return port_; }
    const QString& error() const { return error_; }
    QStringList commands() const { return commands_; }
    qint64 pid() const { return proc_.processId(); }
    bool running() const { return proc_.state() == QProcess::Running; }

    void control(const QString& line) {
        proc_.write((line + QLatin1Char('\n')).toUtf8());
        proc_.waitForBytesWritten(1000);
    }
    bool wait_exit(int ms) {
        return pump_until([this] { return proc_.state() != QProcess::Running; }, ms);
    }
    void stop() {
        if (proc_.state() == QProcess::NotRunning)
            return;
        control(QStringLiteral("quit"));
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(1000);
        }
    }

private:
    void read() {
        out_ += proc_.readAllStandardOutput();
        qsizetype nl;
        while ((nl = out_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(out_.left(nl));
            out_.remove(0, nl + 1);
            if (line.startsWith(QLatin1String("PORT ")) && port_.isEmpty())
                port_ = line.mid(5).trimmed();
            else if (line.startsWith(QLatin1String("CMD ")))
                commands_ << line.mid(4);
        }
    }

    QProcess proc_;
    QByteArray out_;
    QByteArray stderr_;
    QString port_;
    QString error_;
    QStringList commands_;
};

// ---- message boxes ----------------------------------------------------------------

// Records each message box; with `modal_ms` > 0 it opens a real modal box that
// closes itself after that time, so the window is blocked as for the operator.
class CountingDialogs : public Dialogs {
public:
    void message(QWidget* parent, MessageKind, const QString& title, const QString& text) override {
        titles << title;
        texts << text;
        if (modal_ms > 0) {
            QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
            QTimer::singleShot(modal_ms, Qt::PreciseTimer, &box, &QMessageBox::accept);
            opened_at.push_back(Clock::now());
            box.exec();
            closed_at.push_back(Clock::now());
        }
    }
    QString open_file(QWidget*, const QString&, const QStringList&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QStringList&, const QString&) override {
        return {};
    }
    void open_url(const QString&) override {}

    int modal_ms = 0;
    QStringList titles;
    QStringList texts;
    std::vector<Clock::time_point> opened_at;
    std::vector<Clock::time_point> closed_at;
};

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
