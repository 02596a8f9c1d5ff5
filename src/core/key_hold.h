// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// One key held down, told from the presses and releases the window system
// delivers. A key held down repeats, and the repeats arrive in three ways:
//
//   - as further presses without a release in between (an X server with the
//     keyboard extension's detectable auto-repeat, and most other platforms);
//   - as a release and a press with the same time stamp, both marked as a repeat
//     (an X server without detectable auto-repeat, when Qt finds the press
//     already queued behind the release);
//   - as the same pair not marked as a repeat (Qt found the press not yet queued,
//     which happens when the GUI thread is behind).
//
// Whatever the marks say, a hold begins with one press and ends with one
// release. A release not marked as a repeat is always the key going up, at once:
// the hold is over, nothing waits for what comes next. A press that follows it
// with the very same time stamp is the other half of the pair, the key still
// down: it begins no new hold, so the hold that ended early on the false release
// is not started again. A time stamp of 0 carries no time (an event made by hand)
// and never pairs.

#include <cstdint>

namespace zachs {

class KeyHold {
public:
    // A press of the key: true when it begins a hold, false when it repeats the
    // one that is on (or is a repeat whose hold began elsewhere).
    bool press(bool auto_repeat, std::uint64_t time);
    // A release of the key: true when the key went up (the hold is over), false
    // for a release marked as a repeat, which a press follows at once.
    bool release(bool auto_repeat, std::uint64_t time);
    // Forgets the hold without a release, e.g. when the release cannot be seen.
    void forget();
    // The key is down as far as the presses and releases seen tell.
    bool held() const { return held_; }

private:
    bool held_ = false;
    // When the key last went up; 0 before the first release.
    std::uint64_t last_release_time_ = 0;
};

} // namespace zachs
