// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Characters, UTF-8 and the 64-bit range, shared by the number texts, the wire
// protocol and the project file. Each is written here once.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace zachs {

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Blank, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// 2^63 as a double, exactly. Every double d with -2^63 <= d < 2^63 converts to
// an int64 without overflow.
inline constexpr double INT64_RANGE_END = 9223372036854775808.0;
inline constexpr std::int64_t INT64_LARGEST = std::numeric_limits<std::int64_t>::max();

constexpr bool fits_int64(double value) {
    return value < INT64_RANGE_END && value >= -INT64_RANGE_END;
}

// One step of strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) at byte `at` of `bytes`: a valid character of `length` bytes, or an
// invalid run of `length` bytes (at least 1): the longest start of a sequence
// that is still correct, so that reading on after it finds the next character.
struct Utf8Step {
    std::size_t length = 1;
    bool valid = true;
};
Utf8Step utf8_step(std::string_view bytes, std::size_t at);

} // namespace zachs
