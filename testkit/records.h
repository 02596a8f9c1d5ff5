// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Status and error records as the receiver hands them to the window, for tests
// that feed the window directly.

#include "core/protocol.h"
#include "link/serial_connection.h"

#include <cstdint>

namespace zachs::testkit {

inline StatusRecord status_record(const char* state, bool moving = false, bool fault = false,
                                  std::int64_t pos = 0, bool end1 = false, bool end2 = false) {
    StatusRecord r;
    r.state = state;
    r.moving = moving;
    r.fault = fault;
    r.end1 = end1;
    r.end2 = end2;
    r.pos = pos;
    r.timestamp = wall_clock_seconds();
    return r;
}

inline ErrorRecord error_record(const char* line) {
    ErrorRecord e;
    e.line = line;
    e.timestamp = wall_clock_seconds();
    return e;
}

} // namespace zachs::testkit
