#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Builds the operator's manual (German) from the text in this folder:
#
#   docs/manual/build-manual.sh OUT --version V --author A --url U
#       --symbol-font FILE (--shots TOOL --sim SIM | --pictures DIR)
#
# 1. copies the text to OUT/quelle and takes the pictures into OUT/quelle/bilder
#    with the panel's picture tool (zachs-manual-shots) and the controller
#    simulator, or copies them from DIR;
# 2. Sphinx: OUT/html/index.html (one page, works offline, no JavaScript) and
#    OUT/Bedienungsanleitung.pdf (XeLaTeX: A4, contents, page numbers, German
#    hyphenation, every font embedded); OUT/Bedienungsanleitung.txt is the PDF's
#    text (pdftotext), which the tests read;
# 3. checks: no warning from Sphinx or LaTeX, every font of the PDF embedded, no
#    word unknown to hunspell (de_DE and the project's words in woerter.txt).
# Any finding fails. The edition's date is SOURCE_DATE_EPOCH's, which the build
# scripts set (scripts/lib/source-date.sh); without it, today's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

out="${1:?usage: build-manual.sh OUT --version V --author A --url U --symbol-font FILE (--shots TOOL --sim SIM | --pictures DIR)}"
shift
version="" author="" url="" symbol_font="" shots="" sim="" pictures=""
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="$2" ;;
    --author) author="$2" ;;
    --url) url="$2" ;;
    --symbol-font) symbol_font="$2" ;;
    --shots) shots="$2" ;;
    --sim) sim="$2" ;;
    --pictures) pictures="$2" ;;
    *) echo "build-manual.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
for v in version author url symbol_font; do
  [ -n "${!v}" ] || { echo "build-manual.sh: --${v//_/-} is missing" >&2; exit 2; }
done
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
source_date_epoch "$root"

fail() { echo "manual: $*" >&2; exit 1; }

rm -rf "$out/quelle" "$out/html" "$out/latex" "$out/text" "$out/doctrees"
mkdir -p "$out/quelle"
# The text and its configuration; the pictures are the build's own.
for f in "$here"/*.rst "$here"/conf.py "$here"/woerter.txt; do
  cp "$f" "$out/quelle/"
done
mkdir -p "$out/quelle/bilder"
# The Windows program under Wine (packaging/windows/screenshots.sh takes it).
cp "$root/docs/panel-windows.png" "$out/quelle/bilder/fenster-windows.png"
if [ -n "$pictures" ]; then
  cp -n "$pictures"/*.png "$out/quelle/bilder/"
else
  [ -x "$shots" ] && [ -x "$sim" ] || fail "--shots and --sim must name the picture tool and the simulator"
  QT_QPA_PLATFORM="offscreen:configfile=$root/tests/offscreen_screen.json" \
    "$shots" --sim "$sim" "$out/quelle/bilder" > "$out/bilder.log" 2>&1 ||
    { cat "$out/bilder.log" >&2; fail "the pictures could not be taken"; }
fi

sphinx() {
  local builder="$1" dest="$2"
  LC_ALL=C.UTF-8 sphinx-build -q -W --keep-going -b "$builder" -d "$out/doctrees" \
    -D version="$version" -D release="$version" -D author="$author" \
    -D zachs_url="$url" -D zachs_symbol_font="$symbol_font" \
    "$out/quelle" "$dest" 2> "$out/sphinx-$builder.log" ||
    { cat "$out/sphinx-$builder.log" >&2; fail "Sphinx ($builder) reported a problem"; }
  if [ -s "$out/sphinx-$builder.log" ]; then
    cat "$out/sphinx-$builder.log" >&2
    fail "Sphinx ($builder) printed a warning"
  fi
}

# HTML: one page.
sphinx singlehtml "$out/html"
rm -f "$out/html/.buildinfo" "$out/html/objects.inv"

# PDF. latexmk runs XeLaTeX again as long as the .aux, .toc and the rest
# change. It compares their contents only when a file's time or size has
# changed, and file times count in whole seconds: two runs within one second
# (a fast machine) that write an .aux of the same size, where only page numbers
# of the same length differ, look unchanged to it. The contents then kept the
# page numbers of the run before (seen as two releases of one commit that
# differed in the manual's page labels). So each run of XeLaTeX ends a second
# after it has written its files, and keeps its exit status.
sphinx latex "$out/latex"
(cd "$out/latex" &&
  latexmk -xelatex -e '$xelatex = q(xelatex --no-pdf %O %S; s=$?; sleep 1; exit $s);' \
    -interaction=nonstopmode -halt-on-error Bedienungsanleitung.tex \
    > latexmk.out 2>&1) || { tail -n 40 "$out/latex/latexmk.out" >&2; fail "LaTeX failed"; }
log="$out/latex/Bedienungsanleitung.log"
if grep -E "Warning|Missing character|Overfull|Underfull" "$log" | grep -v "^Package: " > "$out/latex-warnings.txt"; then
  cat "$out/latex-warnings.txt" >&2
  fail "LaTeX printed warnings (see $log)"
fi
cp "$out/latex/Bedienungsanleitung.pdf" "$out/Bedienungsanleitung.pdf"
pdftotext -enc UTF-8 "$out/Bedienungsanleitung.pdf" "$out/Bedienungsanleitung.txt"
# pdffonts: the column "emb" must say yes for every font.
not_embedded="$(pdffonts "$out/Bedienungsanleitung.pdf" | awk 'NR > 2 && $(NF-4) != "yes"')"
[ -z "$not_embedded" ] || fail "fonts not embedded in the PDF: $not_embedded"

# Spelling: the plain text that Sphinx makes, against de_DE and our own words.
sphinx text "$out/text"
# The text is wrapped at hyphens too: a word broken after its hyphen ("USB-" at
# a line's end, "Leuchte" on the next) is joined again. Tokens without a letter
# (the text's table borders, "-----") are no words.
unknown="$(cat "$out"/text/*.txt | perl -0pe 's/(?<=\w-)\n\s*//g' |
  hunspell -i UTF-8 -d de_DE -p "$here/woerter.txt" -l |
  { grep '[[:alpha:]]' || true; } | sort -u)"
if [ -n "$unknown" ]; then
  echo "$unknown" >&2
  fail "hunspell does not know these words (fix them, or add the project's own terms to docs/manual/woerter.txt)"
fi
echo "manual: $out/html/index.html and $out/Bedienungsanleitung.pdf"
