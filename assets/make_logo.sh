#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Draws the panel's logo: a 200-pixel PNG with a transparent background showing a
# lead screw with a carriage, a double arrow and a bold Z. Needs ImageMagick.
set -euo pipefail
out="${1:-$(cd "$(dirname "$0")/.." && pwd)/assets/zachs_logo.png}"
args=(-size 200x200 xc:none)
# Lead screw: a vertical bar with thread strokes.
args+=(-fill '#c9d6ea' -stroke none -draw 'roundrectangle 132,14 146,186 4,4')
for y in $(seq 22 10 178); do
  args+=(-stroke '#7f93b3' -strokewidth 3 -draw "line 132,$y 146,$((y+6))")
done
# Base and top plates.
args+=(-stroke none -fill '#eef3ff' -draw 'roundrectangle 112,4 166,14 3,3' -draw 'roundrectangle 112,186 166,196 3,3')
# Carriage on the screw.
args+=(-fill '#ffcc00' -stroke '#202020' -strokewidth 3 -draw 'roundrectangle 116,84 162,116 6,6')
# Double arrow.
args+=(-stroke '#a6d876' -strokewidth 8 -draw 'line 184,46 184,154'
       -stroke none -fill '#a6d876' -draw 'polygon 172,52 184,30 196,52' -draw 'polygon 172,148 184,170 196,148')
# The Z.
args+=(-fill '#2f4b6f' -stroke none -draw 'polygon 10,30 100,30 100,50 38,150 100,150 100,170 10,170 10,150 72,50 10,50')
convert "${args[@]}" -strip "PNG32:$out"
echo "wrote $out"
