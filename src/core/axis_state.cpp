// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/axis_state.h"

namespace zachs {

// Turns a controller state name into the enum by comparing the whole text, so a trailing blank or
// other case, as in "state_idle", gives Other instead of an error.
AxisState parse_axis_state(std::string_view text) {
    if (text == "STATE_NORMAL")
        return AxisState::Normal;
    if (text == "STATE_HOMING")
        return AxisState::Homing;
    if (text == "STATE_BACKOFF")
        return AxisState::Backoff;
    if (text == "STATE_FAULT")
        return AxisState::Fault;
    if (text == "STATE_IDLE")
        return AxisState::Idle;
    if (text == "STATE_SERVICE")
        return AxisState::Service;
    return AxisState::Other;
}

} // namespace zachs
