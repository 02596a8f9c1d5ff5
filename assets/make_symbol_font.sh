#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Makes assets/zachs-symbols.ttf: the signs the panel draws in its own texts (the
# wastebasket U+1F5D1 on the three delete buttons), cut out of Symbola (Debian's
# fonts-symbola, George Douros: "free for any use; they may be opened, edited,
# modified, regenerated, packaged and redistributed") and renamed "Z-Achse Symbole",
# so that it never stands in for an installed Symbola. The panel carries it and
# draws those signs with it, so no text of its own needs the system's search for a
# font that has a character (see docs/windows.md, fonts).
#
# Needs: fonts-symbola python3-fonttools. The result is committed; run this only
# to change the set of signs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src=/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf
[ -f "$src" ] || { echo "make_symbol_font: $src missing (apt-get install fonts-symbola)" >&2; exit 1; }
out="$root/assets/zachs-symbols.ttf"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 -m fontTools.subset "$src" --unicodes=U+1F5D1 --no-hinting --desubroutinize \
  --name-IDs='*' --output-file="$tmp/cut.ttf"
/usr/bin/python3 - "$tmp/cut.ttf" "$out" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1], recalcTimestamp=False)
names = font["name"]
family = "Z-Achse Symbole"
for rec in list(names.names):
    if rec.nameID in (1, 3, 4, 6, 16, 17, 21, 22):
        names.removeNames(nameID=rec.nameID)
for platform, enc, lang in ((3, 1, 0x409), (1, 0, 0)):
    names.setName(family, 1, platform, enc, lang)
    names.setName("Regular", 2, platform, enc, lang)
    names.setName(family + " (cut from Symbola)", 3, platform, enc, lang)
    names.setName(family, 4, platform, enc, lang)
    names.setName("Z-AchseSymbole", 6, platform, enc, lang)
# A fixed time, so that the file is the same every time it is made.
font["head"].created = font["head"].modified = 0
font.save(sys.argv[2], reorderTables=True)
PY
echo "make_symbol_font: $out ($(stat -c %s "$out") bytes)"
