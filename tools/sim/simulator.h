// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The simulator around the controller model: the pseudo-terminal the panel opens,
// the link that publishes it, the status lines at the period, the fault modes
// (silence, flood, garbage, overlong lines, errors, hang-up, reset, a stalled
// line) and the control lines on stdin.
//
// One thread, one poll loop over stdin (control lines), the pty master (commands
// in, status lines out) and a self-pipe for signals; timers are deadlines.

#include "controller.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zachs::sim {

// Writes "zachs-sim: <text>" to stderr.
void log(const std::string& text);

// The text of the current errno.
std::string errno_text();

// A whole decimal number that fills all of `text`; nothing for anything else.
std::optional<long long> parse_int(std::string_view text);

// A control line to run `at_ms` ms after start.
struct ScheduledLine {
    long long at_ms;
    std::string line;
};

// What the command line asks for (see --help); the simulator takes it as is.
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

// Routes SIGINT, SIGTERM and SIGHUP into the poll loop of Simulator::run() and
// ignores SIGPIPE. Call once, before run().
bool install_signals();

// The controller board on a pseudo-terminal: open_port(), then publish(), then
// run(), which returns the exit code of the program.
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
    void discard_stale(std::chrono::steady_clock::time_point now);
    int unread_bytes() const;

    void on_master_readable();
    void on_stdin_readable();
    void on_control(std::string line);
    void on_status_due(std::chrono::steady_clock::time_point now);
    void stall_line(std::chrono::steady_clock::time_point until);
    void end_stall();
    void advance_axis(std::chrono::steady_clock::time_point now);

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
        std::chrono::steady_clock::time_point since;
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
    std::optional<std::chrono::steady_clock::time_point> hangup_mid_line_at_;
    std::optional<std::chrono::steady_clock::time_point> hangup_give_up_at_;
    // The line takes none of the panel's bytes until then.
    std::optional<std::chrono::steady_clock::time_point> stall_until_;

    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_advance_;
    std::chrono::steady_clock::time_point next_status_;
};

} // namespace zachs::sim
