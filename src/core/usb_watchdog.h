// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The USB light and its watchdog: "USB OK" while status reports come in, a
// blinking time-out look once none has come for more than STATUS_TIMEOUT while
// a port is open, grey without a port. Time is the monotonic steady clock,
// passed in by the caller, so a change of the wall clock cannot fake or hide a
// time-out.

#include "core/indicators.h"

#include <chrono>
#include <optional>

namespace zachs {

using SteadyTime = std::chrono::steady_clock::time_point;

// A port open this long without a status report is a time-out.
inline constexpr std::chrono::milliseconds STATUS_TIMEOUT{2000};
// The watchdog's period; the time-out look blinks at this rate.
inline constexpr std::chrono::milliseconds WATCHDOG_TICK{500};

class UsbWatchdog {
public:
    enum class State { Disconnected, Ok, Timeout };

    // A status report was shown at `now`: "USB OK", also when it was still
    // queued from a connection closed meanwhile (the next tick corrects that).
    void on_status(SteadyTime now);

    // The port has been closed.
    void on_disconnected();

    // Every WATCHDOG_TICK. With a port open, a last report older than
    // STATUS_TIMEOUT (or none at all yet) enters the time-out; without one the
    // light goes grey. In the time-out the blink phase flips every tick, and
    // entering it shows the bright phase at once. Opening a port changes nothing
    // by itself: the light stays as it is until a report or a tick decides.
    void tick(SteadyTime now, bool connected);

    State state() const { return state_; }
    bool blink_on() const { return blink_on_; }
    // When the last status report was shown; none before the first.
    std::optional<SteadyTime> last_status() const { return last_status_; }
    LightLook look() const { return look_for(state_, blink_on_); }

    static LightLook look_for(State state, bool blink_on);

private:
    State state_ = State::Disconnected;
    bool blink_on_ = false;
    std::optional<SteadyTime> last_status_;
};

} // namespace zachs
