// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Axis units: the mechanical constants of the lead screw, conversions between
// motor steps and centimetres, and the one rule by which typed numbers are read.
// Nothing here depends on the process locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zachs {

inline constexpr double FULL_STEPS_PER_REV = 200;
inline constexpr double MICROSTEPS = 16;
inline constexpr double LEAD_MM = 4.05;
inline constexpr double STEPS_PER_MM = FULL_STEPS_PER_REV * MICROSTEPS / LEAD_MM;
inline constexpr double STEPS_PER_CM = STEPS_PER_MM * 10.0;

// steps / STEPS_PER_CM in floating point.
double steps_to_cm(std::int64_t steps);

// cm * STEPS_PER_CM rounded to the nearest integer, ties to even. Empty when the
// value is not finite or its step count does not fit a signed 64-bit integer.
std::optional<std::int64_t> cm_to_steps(double cm);

// Fixed-point text with exactly `decimals` decimals, correctly rounded, with a
// point as separator and the minus sign of a negative value kept (-0.00).
std::string format_fixed(double value, int decimals);

// Two-decimal text of a centimetre value ("12.50", "-0.00").
std::string format_cm(double cm);

// Plain decimal integer text.
std::string format_int(std::int64_t value);

// White space removed at both ends, every comma replaced by a point.
std::string normalize_number_text(std::string_view text);

// Removes ASCII white space at both ends.
std::string_view trim(std::string_view text);

// Reads a decimal floating-point literal (after normalize_number_text): optional
// sign, digits with at most one point and at least one digit, optional exponent.
// The words for infinity and not-a-number, hexadecimal forms and underscores are
// refused. A literal too large for a double reads as an infinite value.
std::optional<double> parse_number_text(std::string_view text);

} // namespace zachs
