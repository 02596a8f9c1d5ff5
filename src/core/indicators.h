// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The panel's lights: the three signal lamps, the AUTO light and the look of the
// USB light. Every colour of them is named here, as "#rrggbb" text.

#include "core/axis_state.h"

#include <string_view>

namespace zachs {

// Signal lamps, on and off.
inline constexpr std::string_view LAMP_GREEN_ON = "#00ff00";
inline constexpr std::string_view LAMP_GREEN_OFF = "#003300";
inline constexpr std::string_view LAMP_YELLOW_ON = "#ffff00";
inline constexpr std::string_view LAMP_YELLOW_OFF = "#333300";
inline constexpr std::string_view LAMP_RED_ON = "#ff0000";
inline constexpr std::string_view LAMP_RED_OFF = "#330000";

// AUTO light.
inline constexpr std::string_view AUTO_IDLE = "#404040";
inline constexpr std::string_view AUTO_MOVING_ON = "#ffff00";
inline constexpr std::string_view AUTO_MOVING_OFF = "#999900";
inline constexpr std::string_view AUTO_FAULT_ON = "#ff0000";
inline constexpr std::string_view AUTO_FAULT_OFF = "#660000";
inline constexpr std::string_view AUTO_CAPTION_IDLE = "AUTO";
inline constexpr std::string_view AUTO_CAPTION_MOVING = "AUTO\nFahrt";
inline constexpr std::string_view AUTO_CAPTION_FAULT = "FEHLER";

// USB light.
inline constexpr std::string_view USB_DISCONNECTED = "#404040";
inline constexpr std::string_view USB_OK = "#00aa00";
inline constexpr std::string_view USB_TIMEOUT_ON = "#ff0000";
inline constexpr std::string_view USB_TIMEOUT_OFF = "#990000";
inline constexpr std::string_view USB_CAPTION_DISCONNECTED = "USB";
inline constexpr std::string_view USB_CAPTION_OK = "USB OK";
inline constexpr std::string_view USB_CAPTION_TIMEOUT = "USB\nTimeout";

// The colour and caption of a round indicator light.
struct LightLook {
    std::string_view colour;
    std::string_view caption;

    bool operator==(const LightLook&) const = default;
};

// Which signal lamps are lit.
struct Lamps {
    bool green = false;
    bool yellow = false;
    bool red = false;

    bool operator==(const Lamps&) const = default;
};

// The lamps' fill colours.
struct LampFills {
    std::string_view green;
    std::string_view yellow;
    std::string_view red;

    bool operator==(const LampFills&) const = default;
};

// Green while standing without fault, yellow while moving, red on a fault;
// STATE_HOMING lights only yellow, and so does STATE_BACKOFF without a fault.
Lamps decide_lamps(AxisState state, bool moving, bool fault);

LampFills lamp_fills(const Lamps& lamps);

// The AUTO light. It has no timer: its blink phase advances once per status
// report, so it blinks at the controller's reporting rate.
class AutoLight {
public:
    // One status report: a fault blinks "FEHLER" in red; moving without a fault
    // blinks "AUTO\nFahrt" in yellow; otherwise the light is grey and its blink
    // phase starts again from off. Returns the new look.
    LightLook on_status(bool moving, bool fault);

    LightLook look() const { return look_; }
    // The last report said moving and no fault.
    bool moving() const { return moving_; }
    bool blink_on() const { return blink_on_; }

private:
    bool moving_ = false;
    bool blink_on_ = false;
    LightLook look_{AUTO_IDLE, AUTO_CAPTION_IDLE};
};

} // namespace zachs
