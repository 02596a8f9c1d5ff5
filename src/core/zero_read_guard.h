// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// What to do after a serial read came back, for a port that always has one read
// waiting (the Windows port). A read waits at most its time-out for the first
// byte; on a quiet line it comes back with no bytes after that time, and the next
// read is started at once.
//
// A read that comes back with no bytes long before its time-out (less than half
// of it) came back "at once". Some drivers do that for ever after the adapter was
// pulled while the port still answers other calls; reading again at once would
// spin. A few in a row are read again at once; from ZEROS_BEFORE_CHECK in a row
// on, each one asks for a check of the line: a dead line is a hang-up, a live one
// is read again after PAUSE_MS. Bytes or a read that waited its time-out end the
// row.

#include <cstddef>

namespace zachs {

class ZeroReadGuard {
public:
    // Reads in a row that came back at once with nothing before the line is
    // checked.
    static constexpr int ZEROS_BEFORE_CHECK = 5;
    // The pause before the next read once a check found the line alive.
    static constexpr int PAUSE_MS = 50;

    enum class Next {
        // Start the next read now.
        ReadNow,
        // Check the line: gone, it is a hang-up; alive, read again after PAUSE_MS.
        CheckLine,
    };

    // `wait_ms`: the read's time-out.
    explicit ZeroReadGuard(long long wait_ms) : wait_ms_(wait_ms) {}

    // A read came back with `bytes` bytes `elapsed_ms` after it was started.
    Next read_returned(std::size_t bytes, long long elapsed_ms);
    // Reads in a row that came back at once with nothing.
    int zeros_in_a_row() const { return zeros_; }

private:
    long long wait_ms_;
    int zeros_ = 0;
};

} // namespace zachs
