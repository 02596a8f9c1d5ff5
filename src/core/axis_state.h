// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The controller states the panel tells apart. The state name of a status report
// is still shown exactly as received; this enum is only for decisions.

#include <string_view>

namespace zachs {

enum class AxisState {
    Normal,  // "STATE_NORMAL": ready for moves; ends a homing run
    Homing,  // "STATE_HOMING": a homing run is in progress
    Backoff, // "STATE_BACKOFF": back-off phase of a homing run
    Fault,   // "STATE_FAULT"
    Idle,    // "STATE_IDLE"
    Service, // "STATE_SERVICE"
    Other,   // any other text, the empty one included
};

// Exact, case-sensitive match of the whole text; nothing is trimmed.
AxisState parse_axis_state(std::string_view text);

} // namespace zachs
