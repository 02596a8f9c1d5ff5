#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Checks the licence notices of a Windows zip (packaging/windows/package.sh)
# against what the zip really holds, read as the operator reads them
# (Lizenzen/UEBERSICHT.txt):
#   - every file of the zip outside Lizenzen/ is named by a component, and no
#     component names a file that is not in the zip;
#   - every licence text a component names is there and not empty, and every
#     file of Lizenzen/ is named by a component;
#   - the program's licence is the checkout's LICENSE; Qt's is named with its
#     LGPL notice, the compiler's runtime with the GCC Runtime Library
#     Exception, Qt's catalogues with Qt's GPL exception; the full texts of the
#     LGPL-3.0, the GPL-3.0 and the exception are there;
#   - the bundled libraries whose marks can be read in Qt's DLLs (zlib and
#     libpng with their versions, PCRE2, FreeType, the sRGB profile, libjpeg)
#     are listed for exactly the DLLs that hold them.
#
#   packaging/windows/check-notices.sh ZIP [UNPACKED-FOLDER]
#
# UNPACKED-FOLDER is the zip's one folder, unpacked (else it is unpacked into a
# temporary folder). Prints one line a check; exits 1 when one fails.
# shellcheck disable=SC2016
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
zip_file="$1"
folder="${2:-}"
tmp=""
if [ -z "$folder" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  unzip -q "$zip_file" -d "$tmp"
  folder="$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
fi
name="$(basename "$folder")"

# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"

# The licence notices, read as the operator reads them: every file of the zip
# (the list from the zip itself) belongs to a component of the overview.
overview="$folder/Lizenzen/UEBERSICHT.txt"
check "Lizenzen/UEBERSICHT.txt is there" [ -s "$overview" ]
field() { # NAME: the comma-separated values of every "NAME:" line, one a line
  tr -d '\r' <"$overview" | sed -n "s/^$1: *//p" | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep .  || true
}
mapfile -t zip_files < <(unzip -Z1 "$zip_file" | grep -v '/$' | sed "s|^$name/||" | LC_ALL=C sort)
named_files="$(field Dateien | LC_ALL=C sort -u)"
unnamed=()
for f in "${zip_files[@]}"; do
  [[ $f == Lizenzen/* ]] && continue
  grep -q -x -F "$f" <<<"$named_files" || unnamed+=("$f")
done
check "every file of the zip has a component in the notices (without: ${unnamed[*]:-none})" [ "${#unnamed[@]}" = 0 ]
not_shipped="$(comm -13 <(printf '%s\n' "${zip_files[@]}") <(printf '%s\n' "$named_files"))"
check "the notices name no file that is not shipped (${not_shipped:-none})" [ -z "$not_shipped" ]
named_texts="$(field Texte | LC_ALL=C sort -u)"
bad_texts=()
while IFS= read -r t; do
  # Not empty: more than the byte-order mark and blank lines.
  [ -f "$folder/$t" ] && tr -d '\r\n \t' <"$folder/$t" | sed 's/^\xef\xbb\xbf//' | grep -q . || bad_texts+=("$t")
done <<<"$named_texts"
check "every licence text named is there and not empty ($(grep -c . <<<"$named_texts") texts; bad: ${bad_texts[*]:-none})" \
  eval '[ "${#bad_texts[@]}" = 0 ] && [ -n "$named_texts" ]'
stray="$(printf '%s\n' "${zip_files[@]}" | grep '^Lizenzen/' | grep -v -x -F -e Lizenzen/UEBERSICHT.txt -e "$named_texts" || true)"
check "every file of Lizenzen/ is named by a component (stray: ${stray:-none})" [ -z "$stray" ]
check "the program's licence in the notices is the checkout's LICENSE" \
  eval 'diff <(tr -d "\r" <"$folder/Lizenzen/zachs-panel/LICENSE.txt" | sed "1s/^\xef\xbb\xbf//") "$root/LICENSE" >/dev/null'
for want in "Bestandteil: Qt 6.4.2" "Lizenz:      LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only" \
  "Lizenz:      GPL-3.0-or-later WITH GCC-exception-3.1" "Lizenz:      GPL-3.0-only WITH Qt-GPL-exception-1.0" \
  "Bestandteil: JSON for Modern C++ (nlohmann-json)" "Bestandteil: Z-Achse Symbole (aus Symbola geschnitten)"; do
  check "the notices say \"$want\"" grep -q -F "$want" "$overview"
done
while IFS=$'\t' read -r t first last; do
  check "$t is the full text (\"$first\" ... \"$last\")" \
    eval 'grep -q -F "$first" "$folder/$t" && grep -q -F "$last" "$folder/$t"'
done <<<$'Lizenzen/texte/LGPL-3.0.txt\tGNU LESSER GENERAL PUBLIC LICENSE\tLibrary as you received it specifies that a proxy can decide
Lizenzen/texte/GPL-3.0.txt\tGNU GENERAL PUBLIC LICENSE\tEND OF TERMS AND CONDITIONS
Lizenzen/gcc/GCC-Runtime-Library-Exception-3.1.txt\tGCC RUNTIME LIBRARY EXCEPTION\trequirements of the license of GCC.'

# Bundled libraries whose marks can be read in a DLL: listed for a DLL exactly
# when the DLL holds the mark. COMPONENT-NAME<TAB>MARK (a regular expression;
# VERSION stands for the component's version in the notices).
components_of() { # DLL: the names of the components the overview lists for DLL
  tr -d '\r' <"$overview" | awk -v f="$1" '
    /^Bestandteil: / { name = substr($0, 14) }
    /^Version: / { version = $2 }
    /^Dateien: / { sub(/^Dateien: +/, ""); n = split($0, a, ", "); for (i = 1; i <= n; i++) if (a[i] == f) print name "\t" version }'
}
marks=$'Data Compression Library (zlib)\tdeflate VERSION Copyright
LibPNG\tlibpng version VERSION
PCRE2\tPCRE2
Freetype 2\tFreeType
sRGB color profile icc file\tIEC61966
LibJPEG-turbo\t(libjpeg-turbo|Independent JPEG Group)'
dlls=()
for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  [ -f "$folder/$dll" ] && dlls+=("$dll")
done
declare -A dll_strings=()
for dll in "${dlls[@]}"; do dll_strings[$dll]="$(strings -a "$folder/$dll")"; done
while IFS=$'\t' read -r component mark; do
  listed_in=()
  marked_in=()
  for dll in "${dlls[@]}"; do
    listed="$(components_of "$dll")"
    if grep -q -F "$component"$'\t' <<<"$listed"; then
      listed_in+=("$dll")
    fi
    version="$(awk -F'\t' -v c="$component" '$1 == c { print $2 }' <<<"$listed")"
    [ -n "$version" ] || version="$(tr -d '\r' <"$overview" | awk -v c="$component" '$0 == "Bestandteil: " c { on = 1; next } on && /^Version: / { print $2; on = 0 }')"
    if grep -q -E "${mark//VERSION/${version//./\\.}}" <<<"${dll_strings[$dll]}"; then
      marked_in+=("$dll")
    fi
  done
  check "$component: listed for ${listed_in[*]:-no DLL}, its mark found in ${marked_in[*]:-no DLL}" \
    [ "${listed_in[*]:-}" = "${marked_in[*]:-}" ]
done <<<"$marks"

if [ "$failures" -gt 0 ]; then
  echo "check-windows-notices: $failures checks failed"
  exit 1
fi
