// zachs-sim: simulates the Z axis controller board on a pseudo-terminal, so the
// panel (or a test) can connect to it like to the real USB serial port.
//
// One thread, one poll loop over stdin (control lines), the pty master (commands
// in, status lines out) and a self-pipe for signals; timers are deadlines.

#include "controller.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using zachs::sim::Axis;
using zachs::sim::Command;
using zachs::sim::CommandReader;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr const char* HELP = R"(Usage: zachs-sim [options]

Simulates the Z axis controller board on a pseudo-terminal (115200 8N1, raw).
stdout: "PORT <slave path>" first, then "CMD <command>" for every command received
(S U u D d Q H L V<speed> G<steps>). Diagnostics go to stderr.

Port:
  --link-dir DIR         publish the link sim-<pid> -> <slave path> in DIR
                         (default: $XDG_RUNTIME_DIR/zachs-sim if that is a folder,
                         else /tmp/zachs-sim-<uid>; created with mode 0700).
                         Links sim-<pid> of processes that are gone are removed.
  --no-publish           create no link
  --publish              create the link (the default; undoes --no-publish)
  --stale-ms N           when 2 KiB or more lie unread in the port and nobody
                         takes any of it for N ms, the unread output is discarded,
                         so a panel that opens the port later does not read old
                         lines first (default 250; 0 keeps everything)

Axis:
  --start-pos N          step counter at power-on (default 12345); not homed
  --time-scale F         factor on every motion speed (default 1.0)
  --period-ms N          status line period in ms (default 100)

Faults (each also as a control line on stdin, see below):
  --silence              send no status lines
  --flood                send a status line every millisecond
  --garbage              send random bytes (0x00-0xFF, some line feeds)
                         continuously, as fast as the port takes them
  --overlong N           at start, send N bytes 'X' without a line feed, then one
  --err TEXT             at start, send "ERR;TEXT"
  --hangup-after-ms N    N ms after start, hang up: close the port, remove the
                         link, exit 0
  --reset-after-ms N     N ms after start, reset the controller
  --at MS LINE           MS ms after start, run the control line LINE (repeatable)

Other:
  --seed N               seed for the random bytes (default: random)
  --exit-on-stdin-eof    exit when stdin ends (default: stop reading stdin)
  --help                 this text

Control lines on stdin, one per line:
  silence on|off         stop / resume status lines
  flood on|off           status lines every millisecond / at the period again
  garbage on|off         random bytes continuously / stop them
  garbage N              N random bytes once
  overlong N             N bytes without a line feed, then a line feed
  err TEXT               send "ERR;TEXT"
  raw TEXT               send TEXT and a line feed verbatim
  period N               status period N ms
  reset                  controller reset
  hangup                 hang up and exit 0
  hangup-mid-line        send half a status line, give the reader up to 1 s to
                         take it, then hang up and exit 0
  quit                   exit 0
SIGINT, SIGTERM and SIGHUP exit with 128 + signal number; the link is removed on
every way out.

The controller:
  Status "STATUS;<state>;<moving>;<fault>;<end1>;<end2>;<pos>" at the period;
  states STATE_IDLE (not homed), STATE_NORMAL (homed), STATE_HOMING, STATE_BACKOFF,
  STATE_SERVICE, STATE_FAULT. End switch 1 trips 1000 steps below the homed zero,
  end switch 2 at 40 cm (316049 steps) above it.
  S stops any motion (an aborted homing leaves the axis not homed). U/D jog up/down
  at the set speed until u/d (u ends an up-jog only, d a down-jog only); jogging
  into an end switch stops there with STATE_FAULT. While faulted every motion
  command is ignored; Q clears the fault. H: down at 2 cm/s to end switch 1
  (STATE_HOMING), up 1000 steps at 0.25 cm/s (STATE_BACKOFF), counter := 0,
  STATE_NORMAL. L: STATE_SERVICE, up 0.5 cm at the set speed and back. During
  homing and service U, D, H and L are ignored; G during homing answers
  "ERR;NOT_HOMED", during the service function of a homed axis it is ignored.
  V<speed>: speed in cm/s, clamped to 0.05..1.10 (default 1.00); unreadable:
  "ERR;BAD_SPEED". G<steps>: absolute move at the set speed, state unchanged,
  moving 1 until arrival. Not homed: "ERR;NOT_HOMED". A target at or beyond an end
  switch: "ERR;LIMIT", no motion. Unreadable: "ERR;BAD_TARGET".
  A reset stops motion, clears a fault, loses homing (STATE_IDLE) and sets the
  speed back to 1.00; the counter keeps its value.
)";

void log(const std::string& text) {
    std::fprintf(stderr, "zachs-sim: %s\n", text.c_str());
}

std::string errno_text() {
    return std::strerror(errno);
}

struct ScheduledLine {
    long long at_ms;
    std::string line;
};

struct Options {
    std::optional<std::string> link_dir;
    bool publish = true;
    long long stale_ms = 250;
    std::int64_t start_pos = 12345;
    double time_scale = 1.0;
    long long period_ms = 100;
    bool silence = false;
    bool flood = false;
    bool garbage = false;
    long long overlong = -1;
    std::vector<std::string> errors;
    long long hangup_after_ms = -1;
    long long reset_after_ms = -1;
    std::vector<ScheduledLine> scheduled;
    std::optional<std::uint64_t> seed;
    bool exit_on_stdin_eof = false;
};

std::optional<long long> parse_int(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size())
        return std::nullopt;
    return v;
}

std::optional<Options> parse_options(int argc, char** argv, bool& help) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    auto fail = [](const std::string& text) -> std::optional<Options> {
        log(text + " (see --help)");
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        auto number = [&](long long& out, long long min) {
            std::string v;
            if (!value(v))
                return false;
            auto n = parse_int(v);
            if (!n || *n < min)
                return false;
            out = *n;
            return true;
        };
        std::string text;
        if (a == "--help" || a == "-h") {
            help = true;
            return o;
        } else if (a == "--link-dir") {
            if (!value(text) || text.empty())
                return fail("--link-dir needs a folder");
            o.link_dir = text;
        } else if (a == "--no-publish") {
            o.publish = false;
        } else if (a == "--publish") {
            o.publish = true;
        } else if (a == "--stale-ms") {
            if (!number(o.stale_ms, 0))
                return fail("--stale-ms needs a number >= 0");
        } else if (a == "--start-pos") {
            long long n = 0;
            if (!number(n, INT64_MIN))
                return fail("--start-pos needs a whole number");
            o.start_pos = n;
        } else if (a == "--time-scale") {
            if (!value(text))
                return fail("--time-scale needs a number");
            char* end = nullptr;
            o.time_scale = std::strtod(text.c_str(), &end);
            if (end != text.c_str() + text.size() || !(o.time_scale > 0.0) || o.time_scale > 1e6)
                return fail("--time-scale needs a number > 0");
        } else if (a == "--period-ms") {
            if (!number(o.period_ms, 1))
                return fail("--period-ms needs a number >= 1");
        } else if (a == "--silence") {
            o.silence = true;
        } else if (a == "--flood") {
            o.flood = true;
        } else if (a == "--garbage") {
            o.garbage = true;
        } else if (a == "--overlong") {
            if (!number(o.overlong, 0))
                return fail("--overlong needs a number >= 0");
        } else if (a == "--err") {
            if (!value(text))
                return fail("--err needs a text");
            o.errors.push_back(text);
        } else if (a == "--hangup-after-ms") {
            if (!number(o.hangup_after_ms, 0))
                return fail("--hangup-after-ms needs a number >= 0");
        } else if (a == "--reset-after-ms") {
            if (!number(o.reset_after_ms, 0))
                return fail("--reset-after-ms needs a number >= 0");
        } else if (a == "--at") {
            long long ms = 0;
            if (!number(ms, 0) || !value(text))
                return fail("--at needs a time in ms and a control line");
            o.scheduled.push_back({ms, text});
        } else if (a == "--seed") {
            long long n = 0;
            if (!number(n, 0))
                return fail("--seed needs a number >= 0");
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--exit-on-stdin-eof") {
            o.exit_on_stdin_eof = true;
        } else {
            return fail("unknown option " + a);
        }
    }
    return o;
}

// ---- signals -------------------------------------------------------------

int g_signal_pipe[2] = {-1, -1};

extern "C" void on_signal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] auto n = ::write(g_signal_pipe[1], &b, 1);
    errno = saved;
}

bool set_flags(int fd, int fl_add, int fd_add) {
    const int fl = ::fcntl(fd, F_GETFL);
    const int fdf = ::fcntl(fd, F_GETFD);
    return fl >= 0 && fdf >= 0 && ::fcntl(fd, F_SETFL, fl | fl_add) == 0 &&
           ::fcntl(fd, F_SETFD, fdf | fd_add) == 0;
}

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
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGPIPE, &ign, nullptr);
    return true;
}

// ---- the published link --------------------------------------------------

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes sure `dir` is a folder we may put the link in. The default folders must
// be ours and closed to others, since the panel trusts what it finds there.
bool prepare_link_dir(const std::string& dir, bool must_be_private) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        log("cannot create " + dir + ": " + errno_text());
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        log(dir + " is not a folder");
        return false;
    }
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
        if (!pid || *pid <= 0 || *pid == ::getpid() || *pid > INT32_MAX)
            continue;
        const std::string path = dir + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) {
            if (::unlink(path.c_str()) == 0)
                log("removed the link of a finished simulator: " + path);
        }
    }
    ::closedir(d);
}

// ---- the simulator -------------------------------------------------------

class Simulator {
public:
    explicit Simulator(const Options& opt)
        : opt_(opt), axis_(opt.start_pos, opt.time_scale),
          rng_(opt.seed ? *opt.seed : std::random_device{}()) {}

    ~Simulator() { close_all(); }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool open_port();
    bool publish();
    int run();

private:
    static constexpr std::size_t OUT_CAP = 8192; // lines waiting for room in the pty
    static constexpr std::size_t CHUNK = 4096;
    static constexpr int STALE_BYTES = 2048;

    void close_all();
    void remove_link();
    void hang_up();

    void send_line(std::string line, bool is_status);
    void flush_out();
    void fill_streams();
    bool streams_active() const { return overlong_left_ > 0 || garbage_on_ || garbage_left_ > 0; }
    void discard_stale(Clock::time_point now);
    int unread_bytes() const;

    void on_master_readable();
    void on_stdin_readable();
    void on_control(std::string line);
    void on_status_due(Clock::time_point now);
    void advance_axis(Clock::time_point now);

    Options opt_;
    Axis axis_;
    CommandReader reader_;
    std::mt19937_64 rng_;

    int master_ = -1;
    int slave_ = -1; // held open so the master never sees the slave side vanish
    std::string slave_path_;
    std::string link_path_;

    std::string out_;
    std::size_t out_pos_ = 0;
    long long overlong_left_ = 0;
    bool overlong_newline_ = false;
    std::vector<std::string> after_overlong_;
    bool garbage_on_ = false;
    long long garbage_left_ = 0;
    bool silence_ = false;
    bool flood_ = false;
    long long period_ms_ = 100;
    struct StaleWindow {
        Clock::time_point since;
        long long unread;
        long long written;
    };
    std::optional<StaleWindow> stale_window_;
    long long written_ = 0; // bytes the port has taken in all

    bool stdin_open_ = true;
    std::string stdin_buf_;
    bool quit_ = false;
    int exit_code_ = 0;
    bool hangup_requested_ = false;
    std::optional<Clock::time_point> hangup_mid_line_at_;
    std::optional<Clock::time_point> hangup_give_up_at_;

    Clock::time_point start_;
    Clock::time_point last_advance_;
    Clock::time_point next_status_;
};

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
    if (!set_flags(master_, O_NONBLOCK, FD_CLOEXEC)) {
        log("fcntl: " + errno_text());
        return false;
    }
    return true;
}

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
    const std::string link = dir + "/sim-" + std::to_string(::getpid());
    ::unlink(link.c_str());
    if (::symlink(slave_path_.c_str(), link.c_str()) != 0) {
        log("cannot create the link " + link + ": " + errno_text());
        return !opt_.link_dir;
    }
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
    if (overlong_left_ > 0 || overlong_newline_) {
        // An overlong line is on its way; nothing may cut into it.
        if (!is_status && after_overlong_.size() < 64)
            after_overlong_.push_back(std::move(line));
        return;
    }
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
    if (garbage_on_ || garbage_left_ > 0) {
        std::size_t n = CHUNK;
        if (!garbage_on_)
            n = static_cast<std::size_t>(std::min<long long>(garbage_left_, CHUNK));
        out_.resize(n);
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
    if (consumed > 0) {
        stale_window_ = StaleWindow{now, unread, written_};
        return;
    }
    ::tcflush(slave_, TCIFLUSH);
    stale_window_.reset();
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
    while (!quit_ && (nl = stdin_buf_.find('\n')) != std::string::npos) {
        std::string line = stdin_buf_.substr(0, nl);
        stdin_buf_.erase(0, nl + 1);
        on_control(std::move(line));
    }
    if (stdin_buf_.size() > 1 << 20)
        stdin_buf_.clear();
}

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
    } else if (word == "reset") {
        advance_axis(Clock::now());
        axis_.reset();
        log("controller reset");
    } else if (word == "hangup") {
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
        out_ += status;
        flush_out();
        const auto now = Clock::now();
        hangup_mid_line_at_ = now + Ms(50);
        hangup_give_up_at_ = now + Ms(1000);
    } else if (word == "quit") {
        quit_ = true;
        exit_code_ = 0;
    } else {
        log("unknown control line: " + line);
    }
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
    if (next_status_ <= now)
        next_status_ = now + period; // fell behind: no burst to catch up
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
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return a.at_ms < b.at_ms; });
    std::size_t next_pending = 0;

    for (const auto& text : opt_.errors)
        send_line("ERR;" + text + "\n", false);
    if (opt_.overlong >= 0) {
        overlong_left_ = opt_.overlong;
        overlong_newline_ = true;
    }
    flush_out();

    if (::fcntl(STDIN_FILENO, F_GETFL) < 0)
        stdin_open_ = false;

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
        if (now >= next_status_)
            on_status_due(now);

        // Sleep until the next deadline or I/O.
        Clock::time_point wake = next_status_;
        if (axis_.moving())
            wake = std::min(wake, now + Ms(10));
        if (next_pending < pending.size())
            wake = std::min(wake, start_ + Ms(pending[next_pending].at_ms));
        if (hangup_mid_line_at_)
            wake = std::min(wake, std::max(*hangup_mid_line_at_, now + Ms(10)));

        pollfd fds[3];
        nfds_t nfds = 0;
        fds[nfds++] = {g_signal_pipe[0], POLLIN, 0};
        const bool want_out = out_pos_ < out_.size() || streams_active();
        fds[nfds++] = {master_, static_cast<short>(POLLIN | (want_out ? POLLOUT : 0)), 0};
        const nfds_t stdin_index = nfds;
        if (stdin_open_)
            fds[nfds++] = {STDIN_FILENO, POLLIN, 0};

        const auto wait = std::max(Clock::duration::zero(), wake - now);
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(wait);
        timespec ts{static_cast<time_t>(secs.count()),
                    static_cast<long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(wait - secs).count())};
        const int rc = ::ppoll(fds, nfds, &ts, nullptr);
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
        if (stdin_open_ && nfds > stdin_index &&
            (fds[stdin_index].revents & (POLLIN | POLLHUP | POLLERR)))
            on_stdin_readable();
    }
    close_all();
    return exit_code_;
}

} // namespace

int main(int argc, char** argv) {
    bool help = false;
    const auto opt = parse_options(argc, argv, help);
    if (help) {
        std::fputs(HELP, stdout);
        return 0;
    }
    if (!opt)
        return 2;
    if (!install_signals()) {
        log("cannot install signal handlers: " + errno_text());
        return 1;
    }
    Simulator sim(*opt);
    if (!sim.open_port())
        return 1;
    if (!sim.publish())
        return 1;
    return sim.run();
}
