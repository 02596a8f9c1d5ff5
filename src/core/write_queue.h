// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The bytes waiting to go out on the serial line, for a port that has one write
// in flight at a time (the Windows port: one overlapped WriteFile). Commands are
// appended whole and in order; the next write takes everything that waits, and
// a write that ends having sent only part of its bytes leaves the rest at the
// front, to go out first with the next write. Nothing is dropped except by
// clear().
//
// The bytes of the write in flight stay where start() put them until finished()
// or clear(): the driver reads them from there meanwhile. What is appended in
// that time waits apart from them.

#include <cstddef>
#include <string>
#include <string_view>

namespace zachs {

class WriteQueue {
public:
    // When the port closes, the bytes still waiting get this long to leave; what
    // the line has not taken then is dropped with the port.
    static constexpr int CLOSE_WAIT_MS = 200;

    // Appends `bytes` behind everything that waits or is in flight.
    void append(std::string_view bytes);
    // The bytes the next write is to send, marked as in flight: what a partial
    // write left first, then everything appended since. Empty (and nothing in
    // flight) when a write is in flight already or nothing waits.
    std::string_view start();
    // The write in flight has ended having sent its first `sent` bytes (more than
    // it had counts as all of them). The rest goes out first with the next write.
    void finished(std::size_t sent);
    // Drops everything, the write in flight included (the port is closed): only
    // once the driver is done with that write.
    void clear();

    bool in_flight() const { return in_flight_; }
    // Bytes not yet sent, those in flight included.
    std::size_t pending() const { return head_.size() + tail_.size(); }

private:
    // The bytes of the write in flight, or those a partial write left.
    std::string head_;
    // Appended after head_ was taken.
    std::string tail_;
    bool in_flight_ = false;
};

} // namespace zachs
