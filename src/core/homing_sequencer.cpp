// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/homing_sequencer.h"

#include "core/protocol.h"

namespace zachs {

// Starting a homing run clears homed_ and sets seen_homing_, so the next Normal report ends the
// run even if no Homing report came in between. That report moves a target from pending_ to
// in_flight_ and last_requested_; a NOT_HOMED line makes it pending again.
Actions HomingSequencer::request_homing() {
    homed_ = false;
    seen_homing_ = true;
    return {Action::send_now(CMD_HOME)};
}

Actions HomingSequencer::on_connection_opened() {
    homed_ = false;
    seen_homing_ = true;
    return {Action::send_later(HOMING_DELAY_MS, CMD_HOME)};
}

void HomingSequencer::on_connection_closed() {
    homed_ = false;
    seen_homing_ = false;
}

Actions HomingSequencer::on_home_pressed() {
    return request_homing();
}

Actions HomingSequencer::request_goto(std::int64_t steps, bool connected) {
    if (!connected)
        return {Action::warn_not_connected()};
    pending_ = steps;
    return request_homing();
}

Actions HomingSequencer::on_save_refused(bool connected) {
    if (!connected)
        return {};
    pending_.reset();
    return request_homing();
}

Actions HomingSequencer::on_status(AxisState state) {
    if (state == AxisState::Homing)
        seen_homing_ = true;
    if (state != AxisState::Normal || !seen_homing_)
        return {};
    homed_ = true;
    if (!pending_)
        return {};
    const std::int64_t target = *pending_;
    last_requested_ = target;
    in_flight_ = target;
    // Emptied on release, so further Normal reports do not send the same go-to again.
    pending_.reset();
    return {Action::send_later(GOTO_DELAY_MS, encode_goto(target))};
}

Actions HomingSequencer::on_error_line(std::string_view line, bool connected) {
    if (line.find("NOT_HOMED") == std::string_view::npos)
        return {Action::controller_error(line)};
    Actions actions;
    homed_ = false;
    seen_homing_ = true;
    // A newer pending target wins over the refused one. last_requested_ steps in when in_flight_
    // is already empty, as after a refusal whose target a refused save then dropped.
    if (!pending_)
        pending_ = in_flight_ ? in_flight_ : last_requested_;
    in_flight_.reset();
    if (connected)
        actions.push_back(Action::send_now(CMD_HOME));
    if (!not_homed_warned_) {
        not_homed_warned_ = true;
        actions.push_back(Action::warn_not_homed());
    }
    return actions;
}

} // namespace zachs
