// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/usb_watchdog.h"

namespace zachs {

void UsbWatchdog::on_status(SteadyTime now) {
    state_ = State::Ok;
    blink_on_ = false;
    last_status_ = now;
}

void UsbWatchdog::on_disconnected() {
    state_ = State::Disconnected;
    blink_on_ = false;
}

void UsbWatchdog::tick(SteadyTime now, bool connected) {
    if (connected) {
        const bool stale = !last_status_ || now - *last_status_ > STATUS_TIMEOUT;
        if (stale && state_ != State::Timeout) {
            state_ = State::Timeout;
            blink_on_ = false;
        }
    } else if (state_ != State::Disconnected) {
        state_ = State::Disconnected;
        blink_on_ = false;
    }
    if (state_ == State::Timeout)
        blink_on_ = !blink_on_;
}

LightLook UsbWatchdog::look_for(State state, bool blink_on) {
    switch (state) {
    case State::Ok:
        return {USB_OK, USB_CAPTION_OK};
    case State::Timeout:
        return {blink_on ? USB_TIMEOUT_ON : USB_TIMEOUT_OFF, USB_CAPTION_TIMEOUT};
    case State::Disconnected:
        break;
    }
    return {USB_DISCONNECTED, USB_CAPTION_DISCONNECTED};
}

} // namespace zachs
