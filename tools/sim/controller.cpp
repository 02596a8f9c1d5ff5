// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace zachs::sim {

const char* state_name(State state) {
    switch (state) {
    case State::Idle:
        return "STATE_IDLE";
    case State::Normal:
        return "STATE_NORMAL";
    case State::Homing:
        return "STATE_HOMING";
    case State::Backoff:
        return "STATE_BACKOFF";
    case State::Service:
        return "STATE_SERVICE";
    case State::Fault:
        return "STATE_FAULT";
    }
    // Reached only if state holds a value outside the enumerators. With no default case above, a
    // compiler that checks enum switches can point out a newly added State.
    return "STATE_UNKNOWN";
}

// The letter is copied as it is and only the argument is escaped. A backslash is escaped too, as
// \x5C, so a backslash in the result begins an escape.
std::string Command::text() const {
    std::string out(1, letter);
    for (char c : arg) {
        // Where char is signed, a byte such as 0xFC would be negative and print as \xFFFFFFFC
        // without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x21 && u < 0x7f && c != '\\') {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
            out += hex;
        }
    }
    if (truncated)
        out += "...";
    return out;
}

namespace {

// A plain decimal number: optional minus, digits, at most one point.
bool read_speed(std::string_view text, double& value) {
    if (text.empty())
        return false;
    // This filter keeps out "inf" and "nan", which from_chars would accept.
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-')
            return false;
    }
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The end check refuses what from_chars reads only in part: "1.2.3" stops at the second point.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool read_steps(std::string_view text, std::int64_t& value) {
    // from_chars takes a minus but no plus, so the plus goes first. A number too large for 64 bits
    // comes back as an error in ec.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

Axis::Axis(std::int64_t start_pos, double time_scale)
    : time_scale_(time_scale), mech_(std::clamp(start_pos, LOWER_LIMIT + 1, UPPER_LIMIT - 1)),
      offset_(start_pos - mech_) {}

// Callers set state_ before calling this, because advance(0.0) may already finish the phase and
// change state_. An up-jog at UPPER_LIMIT faults right here, and a state written afterwards would
// hide that.
void Axis::begin(Motion motion, std::int64_t target) {
    motion_ = motion;
    target_ = target;
    frac_ = 0.0;
    advance(0.0); // a phase with nothing to travel ends at once
}

std::string Axis::stop() {
    if (faulted())
        return {};
    motion_ = Motion::None;
    // home() has already cleared homed_, so stopping a homing run gives STATE_IDLE, while stopping
    // the service function of a homed axis gives STATE_NORMAL.
    state_ = rest_state();
    return {};
}

std::string Axis::jog_up_start() {
    // busy() does not cover jogs and go-tos, so a new jog replaces one of those under way.
    if (faulted() || busy())
        return {};
    state_ = rest_state();
    begin(Motion::JogUp);
    return {};
}

std::string Axis::jog_up_end() {
    if (motion_ == Motion::JogUp)
        motion_ = Motion::None;
    return {};
}

std::string Axis::jog_down_start() {
    if (faulted() || busy())
        return {};
    state_ = rest_state();
    begin(Motion::JogDown);
    return {};
}

std::string Axis::jog_down_end() {
    if (motion_ == Motion::JogDown)
        motion_ = Motion::None;
    return {};
}

std::string Axis::acknowledge() {
    // The axis stays where it faulted. If that is on an end switch, jogging further into it faults
    // again at once, while jogging away works.
    if (faulted())
        state_ = rest_state();
    return {};
}

std::string Axis::home() {
    if (faulted() || busy())
        return {};
    homed_ = false;
    state_ = State::Homing;
    begin(Motion::HomingDown);
    return {};
}

std::string Axis::service() {
    if (faulted() || busy())
        return {};
    service_home_ = mech_;
    state_ = State::Service;
    // From 315000 the target is 316048, not 318951, which keeps clear of end switch 2. The outer
    // max matters on the switch itself: at 316049 the target stays 316049 instead of lying below
    // the start.
    begin(Motion::ServiceUp, std::max(mech_, std::min(mech_ + SERVICE_STEPS, UPPER_LIMIT - 1)));
    return {};
}

std::string Axis::set_speed(std::string_view text) {
    double value = 0.0;
    if (!read_speed(text, value))
        return "BAD_SPEED";
    // phase_speed() reads speed_ on each pass, so a new speed also acts on a jog, go-to or service
    // run under way. "0.01" becomes 0.05.
    speed_ = std::clamp(value, SPEED_MIN, SPEED_MAX);
    return {};
}

std::string Axis::go_to(std::string_view text) {
    // During a homing run the axis is not referenced yet: a go-to is refused with
    // NOT_HOMED like any other go-to before homing. The service function of a
    // homed axis just ignores it.
    if (faulted() || (busy() && homed_))
        return {};
    std::int64_t target = 0;
    if (!read_steps(text, target))
        return "BAD_TARGET";
    if (!homed_)
        return "NOT_HOMED";
    // The counter agrees with the mechanical position once homed, but a counter
    // far outside the travel must not overflow on the way.
    if (target <= LOWER_LIMIT + offset_ || target >= UPPER_LIMIT + offset_)
        return "LIMIT";
    state_ = rest_state();
    begin(Motion::Goto, target - offset_);
    return {};
}

std::string Axis::dispatch(const Command& cmd) {
    switch (cmd.letter) {
    case 'S':
        return stop();
    case 'U':
        return jog_up_start();
    case 'u':
        return jog_up_end();
    case 'D':
        return jog_down_start();
    case 'd':
        return jog_down_end();
    case 'Q':
        return acknowledge();
    case 'H':
        return home();
    case 'L':
        return service();
    case 'V':
        // The first 32 characters of a cut argument may still read as a valid number, so the flag
        // decides, not the text.
        return cmd.truncated ? std::string("BAD_SPEED") : set_speed(cmd.arg);
    case 'G':
        if (cmd.truncated)
            return (faulted() || busy()) ? std::string() : std::string("BAD_TARGET");
        return go_to(cmd.arg);
    default:
        return {};
    }
}

void Axis::reset() {
    motion_ = Motion::None;
    homed_ = false;
    state_ = State::Idle;
    speed_ = DEFAULT_SPEED;
    frac_ = 0.0;
}

void Axis::raise_fault() {
    motion_ = Motion::None;
    state_ = State::Fault;
}

double Axis::phase_speed() const {
    double cm_per_s = speed_;
    if (motion_ == Motion::HomingDown)
        cm_per_s = HOMING_SPEED;
    else if (motion_ == Motion::Backoff)
        cm_per_s = BACKOFF_SPEED;
    // 1 cm/s is about 7901 steps per second at time scale 1.
    return cm_per_s * STEPS_PER_CM * time_scale_;
}

std::int64_t Axis::phase_target() const {
    switch (motion_) {
    case Motion::JogUp:
        return UPPER_LIMIT;
    case Motion::JogDown:
    case Motion::HomingDown:
        return LOWER_LIMIT;
    default:
        return target_;
    }
}

void Axis::finish_phase() {
    switch (motion_) {
    case Motion::None:
        break;
    case Motion::JogUp:
    case Motion::JogDown:
        raise_fault(); // ran into an end switch
        break;
    case Motion::Goto:
        motion_ = Motion::None;
        break;
    case Motion::HomingDown:
        state_ = State::Backoff;
        motion_ = Motion::Backoff;
        target_ = LOWER_LIMIT + BACKOFF_STEPS;
        frac_ = 0.0;
        break;
    case Motion::Backoff:
        // Backoff ends at mechanical -1000 + 1000 = 0, so position() reads 0 from here on.
        offset_ = -mech_;
        homed_ = true;
        state_ = State::Normal;
        motion_ = Motion::None;
        break;
    case Motion::ServiceUp:
        motion_ = Motion::ServiceDown;
        target_ = service_home_;
        frac_ = 0.0;
        break;
    case Motion::ServiceDown:
        motion_ = Motion::None;
        state_ = rest_state();
        break;
    }
}

void Axis::advance(double seconds) {
    // Travels phase after phase: the time a phase does not need goes to the next.
    for (int guard = 0; motion_ != Motion::None && guard < 16; ++guard) {
        const double v = phase_speed();
        const std::int64_t target = phase_target();
        const std::int64_t distance = target > mech_ ? target - mech_ : mech_ - target;
        const int dir = target > mech_ ? 1 : -1;
        const double needed = (static_cast<double>(distance) - frac_) / v;
        // A finished phase lands exactly on its target and leaves the rest of the time to the
        // phase that finish_phase() may have set up, such as Backoff after HomingDown.
        if (needed <= seconds) {
            mech_ = target;
            frac_ = 0.0;
            seconds -= std::max(needed, 0.0);
            finish_phase();
            continue;
        }
        const double travelled = frac_ + v * seconds;
        const auto steps = static_cast<std::int64_t>(std::floor(travelled));
        // The fraction is carried over because short calls may cover less than a step: at 0.05
        // cm/s, 1 ms is about 0.4 steps, and rounding down each time would keep the axis still.
        frac_ = travelled - static_cast<double>(steps);
        mech_ += dir * steps;
        break;
    }
}

std::string Axis::status_line() const {
    std::string line = "STATUS;";
    line += state_name(state_);
    line += moving() ? ";1" : ";0";
    // The || binds tighter than the ?:, so either the axis's own fault or the flag gives 1.
    line += faulted() || fault_flag_ ? ";1" : ";0";
    line += end1() ? ";1" : ";0";
    line += end2() ? ";1;" : ";0;";
    line += std::to_string(position());
    line += '\n';
    return line;
}

} // namespace zachs::sim
