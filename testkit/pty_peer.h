// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// A pseudo-terminal whose master side the test (or benchmark) holds: the code
// under test opens the slave like a serial port, and the harness writes exactly the
// bytes a controller would send, reads what the code wrote, and can hang up.
//
// The master is non-blocking; set_blocking(true) makes it blocking for harnesses
// that write from a plain loop or another process (write_all() works either way).

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zachs::testkit {

class PtyPeer {
public:
    PtyPeer() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0)
            return;
        if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            ::close(master_);
            master_ = -1;
            return;
        }
        slave_path_ = QString::fromLocal8Bit(::ptsname(master_));
        // Raw line discipline, so nothing is echoed or translated.
        const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave >= 0) {
            termios t{};
            ::tcgetattr(slave, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
            ::close(slave);
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPeer() { hang_up(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return master_ >= 0; }
    const QString& slave_path() const { return slave_path_; }
    // The master descriptor, for harnesses that write from their own loop.
    int fd() const { return master_; }

    void set_blocking(bool blocking) {
        const int flags = ::fcntl(master_, F_GETFL);
        ::fcntl(master_, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
    }

    // Writes all of `data` without running the event loop, waiting in poll() while
    // the pseudo-terminal is full. False on an error.
    bool write_all(const char* data, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(master_, data + done, size - done);
            if (n > 0)
                done += std::size_t(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && errno == EAGAIN) {
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 10);
            } else
                return false;
        }
        return true;
    }
    bool write_all(const std::string& s) { return write_all(s.data(), s.size()); }

    // Reads and drops what the other side wrote so far (it is not kept in
    // received()), so the pseudo-terminal never fills.
    void drain() {
        char buf[4096];
        const int flags = ::fcntl(master_, F_GETFL);
        ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        while (::read(master_, buf, sizeof buf) > 0) {
        }
        ::fcntl(master_, F_SETFL, flags);
    }

    bool write(const QByteArray& bytes) {
        qsizetype done = 0;
        QElapsedTimer timer;
        timer.start();
        while (done < bytes.size() && timer.elapsed() < 5000) {
            const ssize_t n =
                ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else
                QTest::qWait(1);
        }
        return done == bytes.size();
    }

    // Everything the other side has written so far (does not wait).
    QByteArray read_available() {
        QByteArray out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        received_ += out;
        return out;
    }

    // All bytes received so far, pumping the event loop until `expected` has been
    // seen or the time is up.
    bool wait_for(const QByteArray& expected, int timeout_ms = 3000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout_ms) {
            read_available();
            if (received_.contains(expected))
                return true;
            QTest::qWait(5);
        }
        read_available();
        return received_.contains(expected);
    }

    const QByteArray& received() {
        read_available();
        return received_;
    }
    void clear_received() {
        read_available();
        received_.clear();
    }

    // Closes the master: the slave side sees a hang-up.
    void hang_up() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    QString slave_path_;
    QByteArray received_;
};

} // namespace zachs::testkit
