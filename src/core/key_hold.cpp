// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/key_hold.h"

namespace zachs {

bool KeyHold::press(bool auto_repeat, std::uint64_t time) {
    const bool pairs_with_release = time != 0 && time == last_release_time_;
    const bool begins = !held_ && !auto_repeat && !pairs_with_release;
    held_ = true;
    return begins;
}

bool KeyHold::release(bool auto_repeat, std::uint64_t time) {
    if (auto_repeat)
        return false;
    held_ = false;
    last_release_time_ = time;
    return true;
}

void KeyHold::forget() {
    held_ = false;
}

} // namespace zachs
