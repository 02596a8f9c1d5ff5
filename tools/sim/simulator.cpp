// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "simulator.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zachs::sim {

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

} // namespace

// Messages go to stderr because stdout carries the PORT, CMD and STALL lines that a driving
// program may parse.
void log(const std::string& text) {
    std::fprintf(stderr, "zachs-sim: %s\n", text.c_str());
}

std::string errno_text() {
    return std::strerror(errno);
}

std::optional<long long> parse_int(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // strtoll() needs a terminating NUL, which a string_view does not promise, hence the copy.
    std::string s(text);
    char* end = nullptr;
    // strtoll() reports overflow only through errno and leaves it alone on success, so an old
    // value must be cleared first. The end check rejects trailing text: "12x" stops after two of
    // three characters and gives nothing.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size())
        return std::nullopt;
    return v;
}

// ---- signals -------------------------------------------------------------

namespace {

int g_signal_pipe[2] = {-1, -1};

// Does nothing but write the signal number to the pipe, as only async-signal-safe calls are
// allowed here. errno is put back because the interrupted code may be about to test it. The write
// end is non-blocking, so a full pipe loses the byte instead of hanging the handler.
extern "C" void on_signal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] auto n = ::write(g_signal_pipe[1], &b, 1);
    errno = saved;
}

// F_SETFL and F_SETFD replace the whole set of flags, so the current ones are read first and the
// new ones added. O_NONBLOCK belongs to the first set and FD_CLOEXEC to the second, which is why
// there are two arguments.
bool set_flags(int fd, int fl_add, int fd_add) {
    const int fl = ::fcntl(fd, F_GETFL);
    const int fdf = ::fcntl(fd, F_GETFD);
    return fl >= 0 && fdf >= 0 && ::fcntl(fd, F_SETFL, fl | fl_add) == 0 &&
           ::fcntl(fd, F_SETFD, fdf | fd_add) == 0;
}

} // namespace

bool install_signals() {
    if (::pipe(g_signal_pipe) != 0)
        return false;
    set_flags(g_signal_pipe[0], O_NONBLOCK, FD_CLOEXEC);
    set_flags(g_signal_pipe[1], O_NONBLOCK, FD_CLOEXEC);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(sig, &sa, nullptr) != 0)
            return false;
    }
    // With SIGPIPE ignored, a print to a stdout whose reader has gone fails with EPIPE instead of
    // killing the process before it can remove its link.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGPIPE, &ign, nullptr);
    return true;
}

// ---- the published link --------------------------------------------------

namespace {

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes sure `dir` is a folder we may put the link in. The default folders must
// be ours and closed to others, since the panel trusts what it finds there.
bool prepare_link_dir(const std::string& dir, bool must_be_private) {
    // An existing entry is accepted here whatever it is; the checks below decide whether it will
    // do.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        log("cannot create " + dir + ": " + errno_text());
        return false;
    }
    struct stat st {};
    // lstat() does not follow a symbolic link, so a link standing under this name is refused even
    // when it points to a folder.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        log(dir + " is not a folder");
        return false;
    }
    // The mask covers all group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 0050
    // and is refused.
    if (must_be_private && (st.st_uid != ::getuid() || (st.st_mode & 0077) != 0)) {
        log(dir + " is not a private folder of this user; not publishing");
        return false;
    }
    return true;
}

// Removes links sim-<pid> whose process is gone: their pty may by now belong to
// someone else.
void remove_dead_links(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() <= 4 || name.substr(0, 4) != "sim-")
            continue;
        const auto pid = parse_int(name.substr(4));
        // The upper bound keeps the cast to pid_t below from wrapping into another process number.
        // Zero and negative values would make kill() address process groups. This process's own
        // name is left to publish(), which replaces it.
        if (!pid || *pid <= 0 || *pid == ::getpid() || *pid > INT32_MAX)
            continue;
        const std::string path = dir + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Just ESRCH proves
        // it gone; EPERM means it runs under another user, so its link stays.
        if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) {
            if (::unlink(path.c_str()) == 0)
                log("removed the link of a finished simulator: " + path);
        }
    }
    ::closedir(d);
}
} // namespace

// ---- the simulator -------------------------------------------------------

bool Simulator::open_port() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        log("posix_openpt: " + errno_text());
        return false;
    }
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        log("grantpt/unlockpt: " + errno_text());
        return false;
    }
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        log("ptsname: " + errno_text());
        return false;
    }
    slave_path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        log("open " + slave_path_ + ": " + errno_text());
        return false;
    }
    // Raw mode is set before anyone else opens the port. With the usual terminal defaults the line
    // discipline would echo the status lines back to the master as if they were commands, and
    // would translate line ends.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) {
        log("tcgetattr: " + errno_text());
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) {
        log("tcsetattr: " + errno_text());
        return false;
    }
    // flush_out() relies on EAGAIN to learn that the pty is full; a blocking master would stop the
    // whole loop there.
    if (!set_flags(master_, O_NONBLOCK, FD_CLOEXEC)) {
        log("fcntl: " + errno_text());
        return false;
    }
    return true;
}

// Needs slave_path_ from open_port(). A failure in a default folder still returns true: the
// simulator then runs without a link and can be reached through the path on the PORT line.
bool Simulator::publish() {
    if (!opt_.publish)
        return true;
    std::string dir;
    bool must_be_private = false;
    if (opt_.link_dir) {
        dir = *opt_.link_dir;
    } else {
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        if (xdg && *xdg && is_directory(xdg))
            dir = std::string(xdg) + "/zachs-sim";
        else
            dir = "/tmp/zachs-sim-" + std::to_string(::getuid());
        must_be_private = true;
    }
    if (!prepare_link_dir(dir, must_be_private))
        return !opt_.link_dir; // asked for explicitly: a failure ends the program
    remove_dead_links(dir);
    // A process number can be reused, so a link of the same name may be left from an earlier run.
    // It is removed first because symlink() fails on an existing name.
    const std::string link = dir + "/sim-" + std::to_string(::getpid());
    ::unlink(link.c_str());
    if (::symlink(slave_path_.c_str(), link.c_str()) != 0) {
        log("cannot create the link " + link + ": " + errno_text());
        return !opt_.link_dir;
    }
    // Set only once the link exists, so remove_link() cannot delete an entry this object did not
    // create.
    link_path_ = link;
    log("published " + link + " -> " + slave_path_);
    return true;
}

void Simulator::remove_link() {
    if (!link_path_.empty()) {
        ::unlink(link_path_.c_str());
        link_path_.clear();
    }
}

// The link goes before the descriptors: once the pty is closed its number can be given to another
// program, and the link would lead there. Repeated calls do no harm, which matters because
// hang_up(), run() and the destructor can all reach this.
void Simulator::close_all() {
    remove_link();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void Simulator::hang_up() {
    log("hanging up");
    close_all();
    quit_ = true;
    exit_code_ = 0;
}

// Asked on the slave side, this counts what the controller has sent and the panel has not yet
// read. A closed port or a failed call counts as nothing waiting.
int Simulator::unread_bytes() const {
    int n = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &n) != 0)
        return 0;
    return n;
}

// ---- output --------------------------------------------------------------

void Simulator::send_line(std::string line, bool is_status) {
    if (master_ < 0 || hangup_mid_line_at_)
        return; // a hang-up after half a line: nothing more goes out
    // Held lines follow the closing newline in fill_streams(). Status lines are not kept, as a
    // newer one comes with the next period.
    if (overlong_left_ > 0 || overlong_newline_) {
        // An overlong line is on its way; nothing may cut into it.
        if (!is_status && after_overlong_.size() < 64)
            after_overlong_.push_back(std::move(line));
        return;
    }
    // Only the unsent part of out_ counts, and a line is taken whole or not at all, so the reader
    // never gets a fragment from here. With 8100 bytes waiting, a line of 100 would make 8200,
    // over 8192, and is dropped.
    if (out_.size() - out_pos_ + line.size() > OUT_CAP)
        return; // nobody reads: dropped
    out_ += line;
    flush_out();
}

void Simulator::flush_out() {
    // A bounded number of stream chunks per call, so a fast reader cannot keep
    // the loop away from stdin and the timers.
    for (int chunks = 0; master_ >= 0;) {
        if (out_pos_ >= out_.size()) {
            if (++chunks > 16)
                return;
            out_.clear();
            out_pos_ = 0;
            fill_streams();
            if (out_.empty())
                return;
        }
        const ssize_t n = ::write(master_, out_.data() + out_pos_, out_.size() - out_pos_);
        if (n > 0) {
            // The pty may take only part of the data. If it takes 1000 of 4096 bytes, out_pos_
            // moves to 1000 and the next write starts there. written_ keeps the running total that
            // discard_stale() compares against.
            out_pos_ += static_cast<std::size_t>(n);
            written_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the pty is full; poll tells when there is room
        log("write to the port failed: " + errno_text());
        out_.clear();
        out_pos_ = 0;
        return;
    }
}

// Refills the (empty) output from the byte streams: the overlong line first, then
// random bytes. Each chunk is made only when the previous one is out.
void Simulator::fill_streams() {
    // The count goes down as chunks are made, not as they are written. An overlong line of 10000
    // comes out as 4096, 4096 and 1808 bytes, and the newline follows in a refill of its own.
    if (overlong_left_ > 0) {
        const auto n = static_cast<std::size_t>(
            std::min<long long>(overlong_left_, static_cast<long long>(CHUNK)));
        out_.assign(n, 'X');
        overlong_left_ -= static_cast<long long>(n);
        return;
    }
    if (overlong_newline_) {
        overlong_newline_ = false;
        out_ = "\n";
        for (auto& line : after_overlong_)
            out_ += line;
        after_overlong_.clear();
        return;
    }
    // Endless garbage takes precedence and leaves the counted amount untouched, so a count given
    // earlier is still owed after "garbage off".
    if (garbage_on_ || garbage_left_ > 0) {
        std::size_t n = CHUNK;
        if (!garbage_on_)
            n = static_cast<std::size_t>(std::min<long long>(garbage_left_, CHUNK));
        out_.resize(n);
        // Each draw of 64 bits supplies eight bytes, lowest first. For n = 10 the second draw
        // fills only positions 8 and 9.
        for (std::size_t i = 0; i < n; i += 8) {
            std::uint64_t r = rng_();
            for (std::size_t k = i; k < n && k < i + 8; ++k, r >>= 8)
                out_[k] = static_cast<char>(r & 0xff);
        }
        if (!garbage_on_)
            garbage_left_ -= static_cast<long long>(n);
    }
}

// Output that lies unread in the port while nobody takes anything from it means
// nobody has the port open; it is thrown away so whoever opens the port next
// starts with current lines instead of old ones.
void Simulator::discard_stale(Clock::time_point now) {
    if (opt_.stale_ms <= 0 || garbage_on_ || master_ < 0)
        return;
    const int unread = unread_bytes();
    // A small backlog is normal between two reads, so it ends any window under way and the
    // measuring starts afresh at the next large one.
    if (unread < STALE_BYTES) {
        stale_window_.reset();
        return;
    }
    if (!stale_window_) {
        stale_window_ = StaleWindow{now, unread, written_};
        return;
    }
    if (now - stale_window_->since < Ms(opt_.stale_ms))
        return;
    // Bytes that left the port in this window: someone reads, just slowly.
    const long long consumed = stale_window_->unread + (written_ - stale_window_->written) - unread;
    // What was there, plus what was added, minus what is left, is what was read. From 3000 unread,
    // 500 written and 3200 left, 300 were read and a new window starts. With 3500 left nothing was
    // read, and the slave's input queue, where the master's output waits, is flushed.
    if (consumed > 0) {
        stale_window_ = StaleWindow{now, unread, written_};
        return;
    }
    ::tcflush(slave_, TCIFLUSH);
    stale_window_.reset();
    // The start of the overlong line may just have been flushed, so sending the remainder would
    // greet the next reader with a tail of X bytes.
    if (overlong_left_ > 0 || overlong_newline_) {
        log("nobody reads the port: overlong line abandoned");
        overlong_left_ = 0;
        overlong_newline_ = false;
        after_overlong_.clear();
    }
    garbage_left_ = 0;
    out_.clear();
    out_pos_ = 0;
}

// ---- input ---------------------------------------------------------------

void Simulator::on_master_readable() {
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0)
        return;
    reader_.feed(std::string_view(buf, static_cast<std::size_t>(n)), [&](const Command& cmd) {
        std::printf("CMD %s\n", cmd.text().c_str());
        std::fflush(stdout);
        // The time since the last step must be run under the old motion before the command changes
        // it; otherwise the new command would also act on the past.
        advance_axis(Clock::now());
        const std::string err = axis_.dispatch(cmd);
        if (!err.empty())
            send_line("ERR;" + err + "\n", false);
    });
}

void Simulator::on_stdin_readable() {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // End of input and a hard read error are treated alike. A last line without a newline is still
    // carried out before stdin is dropped from the poll set.
    if (n <= 0) {
        stdin_open_ = false;
        if (!stdin_buf_.empty())
            on_control(std::exchange(stdin_buf_, {}));
        if (opt_.exit_on_stdin_eof) {
            log("stdin closed, exiting");
            quit_ = true;
        }
        return;
    }
    stdin_buf_.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    // Testing quit_ on each turn keeps lines that follow "quit" in the same read from being run.
    while (!quit_ && (nl = stdin_buf_.find('\n')) != std::string::npos) {
        std::string line = stdin_buf_.substr(0, nl);
        stdin_buf_.erase(0, nl + 1);
        on_control(std::move(line));
    }
    if (stdin_buf_.size() > 1 << 20)
        stdin_buf_.clear();
}

// Runs one control line, from stdin or from the schedule in run(). The text after the first space
// is kept whole, so "err a b" gives the word "err" and the rest "a b".
void Simulator::on_control(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const auto sp = line.find(' ');
    const std::string word = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    auto on_off = [&](bool& flag) {
        if (rest == "on" || rest == "off")
            flag = rest == "on";
        else
            log("expected on or off: " + line);
    };
    if (word.empty()) {
        return;
    } else if (word == "silence") {
        on_off(silence_);
    } else if (word == "flood") {
        // Only a real change restarts the timer. The next status is made due at once, so that
        // switching to flood does not first wait out a long period.
        const bool was = flood_;
        on_off(flood_);
        if (flood_ != was)
            next_status_ = Clock::now();
    } else if (word == "garbage") {
        if (auto n = parse_int(rest); n && *n >= 0)
            garbage_left_ += *n;
        else
            on_off(garbage_on_);
        flush_out();
    } else if (word == "overlong") {
        auto n = parse_int(rest);
        if (!n || *n < 0) {
            log("overlong needs a number: " + line);
        } else if (overlong_left_ > 0 || overlong_newline_) {
            log("an overlong line is still being sent");
        } else {
            // Lines already waiting go first; the X bytes start after them.
            overlong_left_ = *n;
            overlong_newline_ = true;
            flush_out();
        }
    } else if (word == "err") {
        send_line("ERR;" + rest + "\n", false);
    } else if (word == "raw") {
        send_line(rest + "\n", false);
    } else if (word == "period") {
        auto n = parse_int(rest);
        if (n && *n >= 1) {
            period_ms_ = *n;
            next_status_ = Clock::now() + Ms(period_ms_);
        } else {
            log("period needs a number >= 1: " + line);
        }
    } else if (word == "fault-flag") {
        // on_off() needs a variable to write to, so the flag makes a round trip through a copy; a
        // bad argument leaves the copy, and with it the axis, as it was.
        bool on = axis_.fault_flag();
        on_off(on);
        axis_.set_fault_flag(on);
    } else if (word == "reset") {
        advance_axis(Clock::now());
        axis_.reset();
        log("controller reset");
    } else if (word == "hangup") {
        // Only noted here; run() does the closing at a point where no handler is still using the
        // descriptors.
        hangup_requested_ = true;
    } else if (word == "hangup-mid-line") {
        if (hangup_mid_line_at_)
            return;
        // Streams stop; what is already queued goes out, then the half line.
        std::string status = axis_.status_line();
        status.resize(status.size() / 2);
        garbage_on_ = false;
        garbage_left_ = 0;
        overlong_left_ = 0;
        overlong_newline_ = false;
        after_overlong_.clear();
        // Appended directly, because send_line() could drop the half line when the queue is full
        // or hold it back.
        out_ += status;
        flush_out();
        const auto now = Clock::now();
        // The hang-up comes no sooner than 50 ms from now and then waits for the reader to take
        // everything, but at 1000 ms it goes ahead regardless.
        hangup_mid_line_at_ = now + Ms(50);
        hangup_give_up_at_ = now + Ms(1000);
    } else if (word == "stall") {
        auto n = parse_int(rest);
        if (!n || *n < 1) {
            log("stall needs a number of ms >= 1: " + line);
        } else {
            stall_line(Clock::now() + Ms(*n));
            std::printf("STALL %lld\n", *n);
            std::fflush(stdout);
        }
    } else if (word == "quit") {
        quit_ = true;
        exit_code_ = 0;
    } else {
        log("unknown control line: " + line);
    }
}

// ---- a stalled line ------------------------------------------------------

// The line stops taking the panel's bytes: output on the slave side is suspended
// as by a received XOFF, so the panel's writes wait in its driver (a non-blocking
// write to the slave fails with EAGAIN) until the line moves again. What the
// controller sends still reaches the panel.
void Simulator::stall_line(Clock::time_point until) {
    if (slave_ < 0)
        return;
    // A stall already under way only gets a new deadline, earlier or later; output is suspended
    // once and resumed once.
    if (!stall_until_ && ::tcflow(slave_, TCOOFF) != 0) {
        log("tcflow(TCOOFF): " + errno_text());
        return;
    }
    stall_until_ = until;
    log("line stalled");
}

void Simulator::end_stall() {
    stall_until_.reset();
    if (slave_ >= 0 && ::tcflow(slave_, TCOON) != 0)
        log("tcflow(TCOON): " + errno_text());
    log("line moves again");
    std::printf("STALL end\n");
    std::fflush(stdout);
}

// ---- time ----------------------------------------------------------------

void Simulator::advance_axis(Clock::time_point now) {
    const double dt = std::chrono::duration<double>(now - last_advance_).count();
    last_advance_ = now;
    if (dt > 0)
        axis_.advance(dt);
}

void Simulator::on_status_due(Clock::time_point now) {
    const Ms period(flood_ ? 1 : period_ms_);
    next_status_ += period;
    // With a period of 100 ms, a status due at 1000 and handled at 1030 sets the next to 1100, so
    // small delays do not add up. Handled at 1250, 1100 is already past and the next becomes 1350.
    if (next_status_ <= now)
        next_status_ = now + period; // fell behind: no burst to catch up
    // Done before the new line is queued, so that line survives the clearing. It runs in silence
    // too, since other output can also go stale.
    discard_stale(now);
    if (!silence_)
        send_line(axis_.status_line(), true);
}

int Simulator::run() {
    start_ = last_advance_ = Clock::now();
    period_ms_ = opt_.period_ms;
    silence_ = opt_.silence;
    flood_ = opt_.flood;
    garbage_on_ = opt_.garbage;
    next_status_ = start_;

    std::vector<ScheduledLine> pending = opt_.scheduled;
    if (opt_.reset_after_ms >= 0)
        pending.push_back({opt_.reset_after_ms, "reset"});
    if (opt_.hangup_after_ms >= 0)
        pending.push_back({opt_.hangup_after_ms, "hangup"});
    // Stable, so lines with equal times keep their order: scheduled lines as given, then the
    // reset, then the hang-up.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return a.at_ms < b.at_ms; });
    std::size_t next_pending = 0;

    for (const auto& text : opt_.errors)
        send_line("ERR;" + text + "\n", false);
    // Set up after the error lines, which therefore go out ahead of it. Zero is a valid length and
    // sends a bare newline.
    if (opt_.overlong >= 0) {
        overlong_left_ = opt_.overlong;
        overlong_newline_ = true;
    }
    flush_out();

    // When the program was started with stdin closed, fcntl() fails and the descriptor is kept out
    // of the poll set.
    if (::fcntl(STDIN_FILENO, F_GETFL) < 0)
        stdin_open_ = false;

    // Flushed at once because stdout is fully buffered on a pipe, and a program waiting for the
    // path would otherwise see nothing.
    std::printf("PORT %s\n", slave_path_.c_str());
    std::fflush(stdout);

    while (!quit_) {
        auto now = Clock::now();
        advance_axis(now);

        while (next_pending < pending.size() && now >= start_ + Ms(pending[next_pending].at_ms))
            on_control(pending[next_pending++].line);
        if (hangup_requested_) {
            hang_up();
            break;
        }
        if (hangup_mid_line_at_ && now >= *hangup_mid_line_at_ &&
            ((out_pos_ >= out_.size() && unread_bytes() == 0) || now >= *hangup_give_up_at_)) {
            hang_up();
            break;
        }
        if (quit_)
            break;
        if (stall_until_ && now >= *stall_until_)
            end_stall();
        if (now >= next_status_)
            on_status_due(now);

        // Sleep until the next deadline or I/O.
        Clock::time_point wake = next_status_;
        if (axis_.moving())
            wake = std::min(wake, now + Ms(10));
        if (next_pending < pending.size())
            wake = std::min(wake, start_ + Ms(pending[next_pending].at_ms));
        // No event tells that the reader has emptied the port, so it is checked every 10 ms.
        // Without the lower bound, a deadline already past would give a zero wait and a busy loop.
        if (hangup_mid_line_at_)
            wake = std::min(wake, std::max(*hangup_mid_line_at_, now + Ms(10)));
        if (stall_until_)
            wake = std::min(wake, *stall_until_);

        pollfd fds[3];
        nfds_t nfds = 0;
        fds[nfds++] = {g_signal_pipe[0], POLLIN, 0};
        const bool want_out = out_pos_ < out_.size() || streams_active();
        fds[nfds++] = {master_, static_cast<short>(POLLIN | (want_out ? POLLOUT : 0)), 0};
        const nfds_t stdin_index = nfds;
        if (stdin_open_)
            fds[nfds++] = {STDIN_FILENO, POLLIN, 0};

        // ppoll() rejects a negative time, so an overdue deadline becomes zero. The wait is split
        // because the nanosecond field must stay below one second: 1.25 s becomes 1 and 250000000.
        const auto wait = std::max(Clock::duration::zero(), wake - now);
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(wait);
        timespec ts{static_cast<time_t>(secs.count()),
                    static_cast<long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(wait - secs).count())};
        const int rc = ::ppoll(fds, nfds, &ts, nullptr);
        // A signal usually ends the wait this way. Its byte is already in the pipe, so the next
        // ppoll() returns at once and the signal is handled below.
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            log("poll: " + errno_text());
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            unsigned char sig = 0;
            if (::read(g_signal_pipe[0], &sig, 1) == 1) {
                log(std::string("signal ") + ::strsignal(sig) + ", exiting");
                // The shell convention for death by signal: SIGTERM, 15, gives 143. Leaving the
                // loop instead of exiting lets close_all() remove the link.
                exit_code_ = 128 + sig;
                break;
            }
        }
        if (fds[1].revents & POLLIN)
            on_master_readable();
        else if (fds[1].revents & (POLLHUP | POLLERR))
            ::usleep(10000); // cannot happen while we hold the slave; never spin
        if (fds[1].revents & POLLOUT)
            flush_out();
        // A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and takes the
        // end-of-input path. The slot is looked at only if it was filled this turn.
        if (stdin_open_ && nfds > stdin_index &&
            (fds[stdin_index].revents & (POLLIN | POLLHUP | POLLERR)))
            on_stdin_readable();
    }
    close_all();
    return exit_code_;
}

} // namespace zachs::sim
