// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/zero_read_guard.h"

namespace zachs {

ZeroReadGuard::Next ZeroReadGuard::read_returned(std::size_t bytes, long long elapsed_ms) {
    const bool at_once = elapsed_ms * 2 < wait_ms_;
    if (bytes > 0 || !at_once) {
        zeros_ = 0;
        return Next::ReadNow;
    }
    // Counted no further than needed: every one from here on is checked.
    if (zeros_ < ZEROS_BEFORE_CHECK)
        ++zeros_;
    return zeros_ >= ZEROS_BEFORE_CHECK ? Next::CheckLine : Next::ReadNow;
}

} // namespace zachs
