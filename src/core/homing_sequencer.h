// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The homing and go-to sequencer: every go-to homes first, parks its target and
// releases it GOTO_DELAY_MS after the controller reports STATE_NORMAL again; a
// NOT_HOMED refusal parks the target again and homes once more.
//
// Each event is one method; it updates the sequencer's state and returns what
// the panel has to do, in order. The sequencer knows nothing of timers, ports or
// message boxes: the caller writes the commands, arms the delays and shows the
// boxes.

#include "core/axis_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zachs {

// The first homing command after a connection is opened.
inline constexpr int HOMING_DELAY_MS = 200;
// A released go-to target after the STATE_NORMAL report that released it.
inline constexpr int GOTO_DELAY_MS = 50;

struct Action {
    enum class Kind {
        SendNow,             // write `text` now (dropped by the caller while no port is open)
        SendLater,           // write `text` after `delay_ms`; dropped if the connection it was
                             // armed for is no longer open by then
        WarnNotHomed,        // the once-per-run NOT_HOMED warning box
        WarnNotConnected,    // the "not connected" warning box of a go-to request
        ShowControllerError, // error box with `text`, the whole received error line
    };

    Kind kind = Kind::SendNow;
    std::string text;
    int delay_ms = 0;

    static Action send_now(std::string_view wire) { return {Kind::SendNow, std::string(wire), 0}; }
    static Action send_later(int delay, std::string_view wire) {
        return {Kind::SendLater, std::string(wire), delay};
    }
    static Action warn_not_homed() { return {Kind::WarnNotHomed, {}, 0}; }
    static Action warn_not_connected() { return {Kind::WarnNotConnected, {}, 0}; }
    static Action controller_error(std::string_view line) {
        return {Kind::ShowControllerError, std::string(line), 0};
    }

    bool operator==(const Action&) const = default;
};

using Actions = std::vector<Action>;

class HomingSequencer {
public:
    // A port has just been opened: not homed; the homing command goes out
    // HOMING_DELAY_MS later. The homing counts as seen from now on.
    Actions on_connection_opened();

    // The port has been closed: not homed, no homing seen. The targets are kept,
    // so a pending target is driven to after the next connection's homing run.
    void on_connection_closed();

    // "HOME" pressed: homes now; a pending target is kept and released after it.
    Actions on_home_pressed();

    // A go-to request for a valid step count. Without a connection only the
    // warning is returned and nothing changes; otherwise the target replaces any
    // pending one and a homing run starts, also when the axis is already homed.
    Actions request_goto(std::int64_t steps, bool connected);

    // A save found the axis not homed. While connected the pending target is
    // dropped and a homing run starts; without a connection nothing happens.
    Actions on_save_refused(bool connected);

    // A status report. STATE_HOMING marks the homing as seen; STATE_NORMAL after
    // a seen homing makes the axis homed and releases a pending target.
    Actions on_status(AxisState state);

    // An error line from the controller (it begins with "ERR;"). A line that
    // holds "NOT_HOMED" anywhere (case-sensitive) parks the last target again,
    // homes (only while connected) and warns once per program run; any other
    // line is shown to the operator and changes nothing.
    Actions on_error_line(std::string_view line, bool connected);

    // A STATE_NORMAL report has arrived since the last homing request or
    // NOT_HOMED error of this connection. A save needs this.
    bool homed() const { return homed_; }
    // A homing run has been requested, or reported, since the connection opened.
    bool seen_homing() const { return seen_homing_; }
    // The target waiting for the next STATE_NORMAL.
    std::optional<std::int64_t> pending_target() const { return pending_; }
    // The dispatched target that the controller has not refused; it stays set
    // after the move completes.
    std::optional<std::int64_t> target_in_flight() const { return in_flight_; }
    // The last target that was dispatched.
    std::optional<std::int64_t> last_requested_target() const { return last_requested_; }
    // The NOT_HOMED warning has been shown in this program run.
    bool not_homed_warned() const { return not_homed_warned_; }

private:
    Actions request_homing();

    bool homed_ = false;
    bool seen_homing_ = false;
    std::optional<std::int64_t> pending_;
    std::optional<std::int64_t> in_flight_;
    std::optional<std::int64_t> last_requested_;
    bool not_homed_warned_ = false;
};

} // namespace zachs
