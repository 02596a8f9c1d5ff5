// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/color.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zachs {

namespace {
// Scales the three channels of a hexadecimal colour. darken cuts off the '#' signs, turns each
// pair of digits into 0..255 through hex_value, whose -1 marks a character that is no digit, and
// writes the products as two digits each. Bad input leaves by exception, so no partial colour is
// returned.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string darken(std::string_view color_hex, double factor) {
    while (!color_hex.empty() && color_hex.front() == '#')
        color_hex.remove_prefix(1);
    if (color_hex.size() < 6)
        throw std::invalid_argument("darken: not a #rrggbb colour");
    std::string out = "#";
    static const char digits[] = "0123456789abcdef";
    for (int ch = 0; ch < 3; ++ch) {
        const int hi = hex_value(color_hex[2 * ch]);
        const int lo = hex_value(color_hex[2 * ch + 1]);
        if (hi < 0 || lo < 0)
            throw std::invalid_argument("darken: not a #rrggbb colour");
        // With 0.7, "ff" gives 255 * 0.7 = 178.5, cut to 178 and written as "b2".
        const double scaled = std::trunc((hi * 16 + lo) * factor);
        if (scaled < 0 || scaled > 255)
            throw std::invalid_argument("darken: factor gives a channel outside 0..255");
        const int v = static_cast<int>(scaled);
        out.push_back(digits[v / 16]);
        out.push_back(digits[v % 16]);
    }
    return out;
}

} // namespace zachs
