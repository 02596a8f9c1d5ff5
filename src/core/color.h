// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Colour helper for the round buttons: a darker shade of a #rrggbb colour.

#include <string>
#include <string_view>

namespace zachs {

// Strips every leading '#', reads three hexadecimal pairs (either case), multiplies
// each channel by `factor` truncating toward zero, and returns "#rrggbb" in lower
// case. Throws std::invalid_argument when the text has fewer than six hexadecimal
// digits after the '#' characters. The factor is not clamped.
std::string darken(std::string_view color_hex, double factor = 0.7);

} // namespace zachs
