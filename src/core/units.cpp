// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/units.h"

#include "core/text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zachs {

double steps_to_cm(std::int64_t steps) {
    return static_cast<double>(steps) / STEPS_PER_CM;
}

std::optional<std::int64_t> cm_to_steps(double cm) {
    const double product = cm * STEPS_PER_CM;
    if (!std::isfinite(product))
        return std::nullopt;
    // nearbyint rounds ties to even in the default rounding mode.
    const double rounded = std::nearbyint(product);
    if (!fits_int64(rounded))
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

std::string format_fixed(double value, int decimals) {
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc{})
        return {};
    return std::string(buf, res.ptr);
}

std::string format_cm(double cm) {
    return format_fixed(cm, 2);
}

std::string format_int(std::int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string normalize_number_text(std::string_view text) {
    std::string out(trim(text));
    for (char& c : out)
        if (c == ',')
            c = '.';
    return out;
}

std::optional<double> parse_number_text(std::string_view text) {
    const std::string s = normalize_number_text(text);
    // Check the grammar first: from_chars alone would accept "inf", "nan" and
    // stop early on trailing text.
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t mantissa_start = i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (is_digit(s[i]))
            ++digits;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exp_digits = 0;
        while (i < n && is_digit(s[i])) {
            ++i;
            ++exp_digits;
        }
        if (exp_digits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0.0;
    const char* first = s.data() + mantissa_start;
    const char* last = s.data() + n;
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched when out of range: decide by the
        // exponent's direction whether it overflowed or underflowed.
        // Anything with a huge magnitude overflows to infinity, a tiny one to 0.
        const std::string_view lit(first, static_cast<std::size_t>(last - first));
        // Compare the decimal exponent of the literal's first significant digit;
        // without an exponent part that is its place alone ("0.000...01" underflows).
        const auto epos = lit.find_first_of("eE");
        long long exp = 0;
        if (epos != std::string_view::npos) {
            std::string_view e = lit.substr(epos + 1);
            bool eneg = false;
            if (!e.empty() && (e.front() == '+' || e.front() == '-')) {
                eneg = e.front() == '-';
                e.remove_prefix(1);
            }
            for (char c : e) {
                exp = exp * 10 + (c - '0');
                if (exp > 100000000)
                    break;
            }
            if (eneg)
                exp = -exp;
        }
        // Position of the first non-zero digit relative to the point.
        const std::string_view m = lit.substr(0, epos);
        const auto dot = m.find('.');
        const std::size_t int_len = dot == std::string_view::npos ? m.size() : dot;
        long long lead = 0;
        bool found = false;
        for (std::size_t k = 0; k < m.size(); ++k) {
            if (m[k] == '.')
                continue;
            if (m[k] != '0') {
                lead = k < int_len ? static_cast<long long>(int_len - k)
                                   : -static_cast<long long>(k - int_len - 1);
                found = true;
                break;
            }
        }
        const bool overflow = found && exp + lead > 0;
        value = overflow ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc{} || res.ptr != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace zachs
