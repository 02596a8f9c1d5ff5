// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/indicators.h"

namespace zachs {

// Derives the lamps and the AUTO light from a status report. decide_lamps starts from the two
// flags and lets the state override them: Homing does so even during a fault, Backoff does not.
// AutoLight keeps its phase between reports.
Lamps decide_lamps(AxisState state, bool moving, bool fault) {
    Lamps lamps{!moving && !fault, moving, fault};
    if (state == AxisState::Homing)
        lamps = Lamps{false, true, false};
    if (state == AxisState::Backoff && !fault)
        lamps = Lamps{false, true, false};
    return lamps;
}

LampFills lamp_fills(const Lamps& lamps) {
    return {lamps.green ? LAMP_GREEN_ON : LAMP_GREEN_OFF,
            lamps.yellow ? LAMP_YELLOW_ON : LAMP_YELLOW_OFF,
            lamps.red ? LAMP_RED_ON : LAMP_RED_OFF};
}

LightLook AutoLight::on_status(bool moving, bool fault) {
    moving_ = moving && !fault;
    if (fault) {
        // Flipped before use, so the first report after idle shows the bright shade; fault and
        // moving share the phase.
        blink_on_ = !blink_on_;
        look_ = {blink_on_ ? AUTO_FAULT_ON : AUTO_FAULT_OFF, AUTO_CAPTION_FAULT};
    } else if (moving_) {
        blink_on_ = !blink_on_;
        look_ = {blink_on_ ? AUTO_MOVING_ON : AUTO_MOVING_OFF, AUTO_CAPTION_MOVING};
    } else {
        blink_on_ = false;
        look_ = {AUTO_IDLE, AUTO_CAPTION_IDLE};
    }
    return look_;
}

} // namespace zachs
