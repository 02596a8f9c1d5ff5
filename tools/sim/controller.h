// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The simulated controller board: the axis with its end switches and step counter,
// and the byte-wise reader of the commands the panel sends. No I/O here; simulator.cpp
// owns the pseudo-terminal and the clock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zachs::sim {

inline constexpr double STEPS_PER_CM = 200.0 * 16.0 / 4.05 * 10.0;

enum class State { Idle, Normal, Homing, Backoff, Service, Fault };

const char* state_name(State state);

// One command as the controller received it: its letter and, for V and G, the
// characters up to the line feed (carriage returns and blanks left out).
struct Command {
    char letter = 0;
    std::string arg;
    bool truncated = false; // the argument was longer than MAX_ARG and was cut

    // The command as the simulator prints it: "S", "V0.75", "G-7901". Bytes that
    // are not printable ASCII are written as \xHH.
    std::string text() const;
};

// Reads the command stream byte by byte. S, U, u, D, d, Q, H and L complete at
// once; V and G collect up to the next line feed. Everything else outside a V or
// G is ignored (line feeds after H and L included).
class CommandReader {
public:
    static constexpr std::size_t MAX_ARG = 32;

    template <typename F> void feed(std::string_view bytes, F&& on_command) {
        for (char c : bytes) {
            if (collecting_ != 0) {
                if (c == '\n') {
                    Command cmd{collecting_, std::move(arg_), truncated_};
                    collecting_ = 0;
                    arg_.clear();
                    truncated_ = false;
                    on_command(cmd);
                } else if (c == '\r' || c == ' ' || c == '\t') {
                    // ignored
                } else if (arg_.size() < MAX_ARG) {
                    arg_.push_back(c);
                } else {
                    truncated_ = true;
                }
                continue;
            }
            switch (c) {
            case 'S':
            case 'U':
            case 'u':
            case 'D':
            case 'd':
            case 'Q':
            case 'H':
            case 'L':
                on_command(Command{c, {}, false});
                break;
            case 'V':
            case 'G':
                collecting_ = c;
                break;
            default:
                break;
            }
        }
    }

private:
    char collecting_ = 0;
    std::string arg_;
    bool truncated_ = false;
};

// The axis. Positions are whole motor steps. The mechanical position is fixed to
// the frame: end switch 1 trips at LOWER_LIMIT, end switch 2 at UPPER_LIMIT. The
// step counter (what the status line reports) is the mechanical position plus an
// offset; homing sets the counter to 0 at mechanical 0, so after homing both agree.
class Axis {
public:
    static constexpr std::int64_t LOWER_LIMIT = -1000;
    static constexpr std::int64_t UPPER_LIMIT = 316049; // 40 cm above the homed zero
    static constexpr std::int64_t BACKOFF_STEPS = 1000; // from end switch 1 up to zero
    static constexpr std::int64_t SERVICE_STEPS = 3951; // 0.5 cm
    static constexpr double HOMING_SPEED = 2.0;         // cm/s
    static constexpr double BACKOFF_SPEED = 0.25;       // cm/s
    static constexpr double DEFAULT_SPEED = 1.0;        // cm/s
    static constexpr double SPEED_MIN = 0.05;
    static constexpr double SPEED_MAX = 1.10;

    // `start_pos` is the step counter at power-on; the mechanical position is the
    // same, kept just inside the end switches.
    Axis(std::int64_t start_pos, double time_scale);

    // Commands. Each returns the text of the ERR line to answer, or "" for none.
    // While faulted every motion command is ignored; only Q clears the fault.
    // While homing or running the service function, U, D, G, H and L are ignored.
    std::string stop();           // S: ends any motion; aborted homing leaves the axis unhomed
    std::string jog_up_start();   // U
    std::string jog_up_end();     // u: ends an up-jog only
    std::string jog_down_start(); // D
    std::string jog_down_end();   // d: ends a down-jog only
    std::string acknowledge();    // Q
    std::string home();           // H
    std::string service();        // L: up 0.5 cm (less near the top) and back
    std::string set_speed(std::string_view text); // V: BAD_SPEED when unreadable
    std::string go_to(std::string_view text);     // G: BAD_TARGET, NOT_HOMED or LIMIT
    std::string dispatch(const Command& cmd);

    // A controller reset: motion stops, the fault is gone, homing is lost and the
    // speed is back at its default. The step counter keeps its value.
    void reset();

    // Moves the axis on by `seconds` of (unscaled) time.
    void advance(double seconds);

    // While on, the status lines report a fault (a warning the board raises
    // without stopping) whatever the axis does; motion and commands go on as
    // before; neither Q nor a reset clears it.
    void set_fault_flag(bool on) { fault_flag_ = on; }
    bool fault_flag() const { return fault_flag_; }

    std::string status_line() const; // with its line feed

    State state() const { return state_; }
    bool moving() const { return motion_ != Motion::None; }
    bool faulted() const { return state_ == State::Fault; }
    bool homed() const { return homed_; }
    bool end1() const { return mech_ <= LOWER_LIMIT; }
    bool end2() const { return mech_ >= UPPER_LIMIT; }
    std::int64_t position() const { return mech_ + offset_; }
    double speed() const { return speed_; }

private:
    enum class Motion { None, JogUp, JogDown, Goto, HomingDown, Backoff, ServiceUp, ServiceDown };

    State rest_state() const { return homed_ ? State::Normal : State::Idle; }
    bool busy() const {
        return state_ == State::Homing || state_ == State::Backoff || state_ == State::Service;
    }
    void begin(Motion motion, std::int64_t target = 0);
    double phase_speed() const; // steps per second
    std::int64_t phase_target() const;
    void finish_phase();
    void raise_fault();

    double time_scale_;
    std::int64_t mech_;
    std::int64_t offset_;
    bool homed_ = false;
    State state_ = State::Idle;
    Motion motion_ = Motion::None;
    std::int64_t target_ = 0; // mechanical target of Goto, Backoff and service phases
    std::int64_t service_home_ = 0;
    double frac_ = 0.0; // part of a step already travelled in the current phase
    double speed_ = DEFAULT_SPEED;
    bool fault_flag_ = false;
};

} // namespace zachs::sim
