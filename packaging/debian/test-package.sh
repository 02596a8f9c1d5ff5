#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Builds the Debian package (packaging/debian/package.sh) and checks it without installing
# it: the package is unpacked with dpkg-deb -x into a temporary folder, its
# control fields, files, documents (copyright, changelog, manual pages) and
# desktop entry are checked, that its permissions, owners and times do not depend
# on who built it when, that lintian finds nothing at its default level, and the
# unpacked panel is started under Xvfb the way its desktop entry starts it.
# Usage: packaging/debian/test-package.sh [build-dir]    (default: build/)
#        PACKAGE_DEB=<file.deb> packaging/debian/test-package.sh   checks a given package
# Prints ok or FAIL per check (scripts/lib/checks.sh) and exits non-zero when any
# check failed.
# Needs: dpkg-dev, desktop-file-utils, lintian, man-db, mandoc, python3, xvfb,
# xauth, x11-utils, imagemagick.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

TITLE="Z-Achse Steuerung"
PREFIX="/usr"
XVFB_SCREEN="-screen 0 1600x1400x24"

# ---------------------------------------------------------------------------
# Under Xvfb: starts the unpacked panel in a folder, waits up to 30 s for its
# window and saves a picture of it. Called by this script through xvfb-run.
#   test-package.sh --show-window <panel> <folder> <picture>
if [ "${1:-}" = "--show-window" ]; then
  panel="$2" folder="$3" picture="$4"
  cd "$folder" || exit 1
  # On the X server, as from the menu, whatever platform the caller chose for its
  # own tests (scripts/test.sh runs them offscreen).
  unset QT_QPA_PLATFORM
  "$panel" >"$picture.log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
  id=""
  for _ in $(seq 1 150); do
    id="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$TITLE\":" | head -n 1 | awk '{print $1}')"
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$id" ]; then
    kill -0 "$pid" 2>/dev/null || echo "the panel ended before showing its window" >&2
    echo "no window titled \"$TITLE\" within 30 s" >&2
    exit 1
  fi
  sleep 1.5  # laid out and painted
  import -window "$id" "$picture" || exit 1
  exit 0
fi

# ---------------------------------------------------------------------------
# Under Xvfb: starts the unpacked panel, chooses "Info" -> "Bedienungsanleitung"
# with the keyboard (Alt, Right, Down, Down, Return) and writes the address the
# panel asks the system to open (xdg-open, here one that only writes it down)
# into <address file>. Called by this script through xvfb-run.
#   test-package.sh --open-manual <panel> <folder> <address file>
if [ "${1:-}" = "--open-manual" ]; then
  panel="$2" folder="$3" address="$4"
  cd "$folder" || exit 1
  unset QT_QPA_PLATFORM
  opener="$(mktemp -d)"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$address" >"$opener/xdg-open"
  chmod +x "$opener/xdg-open"
  PATH="$opener:$PATH" "$panel" >"$address.log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$opener"' EXIT
  id=""
  for _ in $(seq 1 150); do
    id="$(xdotool search --name "^$TITLE\$" 2>/dev/null | head -n 1)"
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no window titled \"$TITLE\" within 30 s" >&2; exit 1; }
  sleep 1.5
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  for key in alt Right Down Down Return; do
    xdotool key --clearmodifiers "$key"
    sleep 0.4
  done
  for _ in $(seq 1 50); do
    [ -s "$address" ] && exit 0
    sleep 0.2
  done
  echo "the panel asked to open nothing" >&2
  exit 1
fi

# ---------------------------------------------------------------------------
# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"

missing=()
for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate lintian man mandoc python3 \
            xvfb-run xauth xwininfo xdotool import identify compare convert pdfinfo pdftotext pdffonts; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "FAIL  tools missing: ${missing[*]} (Debian packages dpkg-dev desktop-file-utils lintian man-db mandoc python3 xvfb xauth x11-utils xdotool imagemagick poppler-utils)"
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -n "${PACKAGE_DEB:-}" ]; then
  deb="$PACKAGE_DEB"
else
  echo "== building the package"
  if ! deb="$("$root/packaging/debian/package.sh" "${1:-$root/build}" | tail -n 1)"; then
    echo "FAIL  packaging/debian/package.sh failed"
    exit 1
  fi
fi
if [ ! -f "$deb" ]; then
  echo "FAIL  no package file: $deb"
  exit 1
fi
echo "== checking $deb"

pkgroot="$work/root"
if ! dpkg-deb -x "$deb" "$pkgroot"; then
  echo "FAIL  dpkg-deb -x could not unpack the package"
  exit 1
fi
ok "unpacked with dpkg-deb -x"

# --- control fields ---------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1" 2>/dev/null; }

# The version is written once, in project(... VERSION ...) of the top CMakeLists.txt.
project_version="$(sed -n 's/^[[:space:]]*project([[:space:]]*zachs_panel[[:space:]].*VERSION[[:space:]]\{1,\}\([0-9][0-9A-Za-z.+~]*\).*/\1/p' \
  "$root/CMakeLists.txt" | head -n 1)"
version="$(field Version)"
if [ -n "$project_version" ] && [ "$version" = "$project_version" ]; then
  ok "package version $version equals the VERSION of project() in CMakeLists.txt"
else
  bad "package version '$version' does not equal the VERSION of project() in CMakeLists.txt ('$project_version')"
fi
# The header the panel takes its "v<version>" from, when the package was built here.
if [ -z "${PACKAGE_DEB:-}" ]; then
  header="${1:-$root/build}/generated/zachs/version.h"
  header_version="$(sed -n 's/^#define ZACHS_VERSION "\([^"]*\)".*/\1/p' "$header" 2>/dev/null)"
  if [ -n "$header_version" ] && [ "$header_version" = "$version" ]; then
    ok "the panel's version header says $header_version too"
  else
    bad "the panel's version header $header says '$header_version', the package '$version'"
  fi
fi

check "package name is zachs-panel" test "$(field Package)" = "zachs-panel"
check "architecture is this machine's ($(dpkg --print-architecture))" \
  test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "maintainer is Vantrel <info@vantrel.example>" \
  test "$(field Maintainer)" = "Vantrel <info@vantrel.example>"
check "homepage is https://www.vantrel.example" test "$(field Homepage)" = "https://www.vantrel.example"
check "package file is named zachs-panel_${version}_$(field Architecture).deb" \
  test "$(basename "$deb")" = "zachs-panel_${version}_$(field Architecture).deb"

depends="$(field Depends)"
echo "     Depends: $depends"
# Package names only: version constraints and alternatives' bars dropped.
depend_names=" $(printf '%s' "$depends" | sed -e 's/([^)]*)//g' -e 's/[,|]/ /g' | tr -s ' ') "
for dep in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libxcb-xkb1 qt6-qpa-plugins \
           qt6-translations-l10n fonts-liberation fonts-noto-color-emoji; do
  case "$depend_names" in
    *" $dep "*) ok "Depends names $dep" ;;
    *) bad "Depends does not name $dep" ;;
  esac
done
# Every named package must exist in this machine's package lists.
for dep in $depend_names; do
  if ! apt-cache show "$dep" >/dev/null 2>&1; then
    bad "Depends names $dep, which apt does not know"
  fi
done

# --- files --------------------------------------------------------------------
outside="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./usr/' -e '^\./usr$' -e '^\./$' || true)"
local_files="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '^\./usr/local' || true)"
if [ -z "$outside" ] && [ -z "$local_files" ]; then
  ok "every file lies under $PREFIX (none under /usr/local)"
else
  bad "files outside $PREFIX or under /usr/local: $outside $local_files"
fi

for prog in zachs-panel zachs-sim; do
  f="$pkgroot$PREFIX/bin/$prog"
  if [ -f "$f" ] && [ -x "$f" ]; then ok "$PREFIX/bin/$prog exists and is executable"
  else bad "$PREFIX/bin/$prog is missing or not executable"; fi
  if [ -f "$f" ]; then
    unresolved="$(ldd "$f" 2>&1 | grep 'not found' || true)"
    if [ -z "$unresolved" ]; then ok "$prog finds all its libraries"
    else bad "$prog lacks libraries: $unresolved"; fi
  fi
done
if "$pkgroot$PREFIX/bin/zachs-sim" --help >"$work/sim-help.txt" 2>&1 && grep -q 'Usage: zachs-sim' "$work/sim-help.txt"; then
  ok "zachs-sim --help runs"
else
  bad "zachs-sim --help: $(head -n 3 "$work/sim-help.txt")"
fi

# --- documents: copyright, changelog, manual pages ------------------------------
doc="$pkgroot$PREFIX/share/doc/zachs-panel"
if [ "$(head -n 1 "$doc/copyright" 2>/dev/null)" = \
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]; then
  ok "$PREFIX/share/doc/zachs-panel/copyright is machine-readable (DEP-5)"
else
  bad "$PREFIX/share/doc/zachs-panel/copyright is missing or not in the machine-readable format"
fi
# Each licence of the source (LICENSES/) has its paragraph in the package's copyright.
for text in "$root"/LICENSES/*.txt; do
  id="$(basename "$text" .txt)"
  if grep -qx "License: $id" "$doc/copyright" 2>/dev/null; then
    ok "the copyright file has a licence paragraph $id"
  else
    bad "the copyright file has no licence paragraph \"License: $id\" (LICENSES/$id.txt)"
  fi
done

# The time every date and file time of a package built here must have.
epoch=""
if [ -z "${PACKAGE_DEB:-}" ]; then
  # shellcheck source=scripts/lib/source-date.sh
  . "$root/scripts/lib/source-date.sh"
  epoch="${SOURCE_DATE_EPOCH:-$(commit_epoch "$root")}"
fi

notes_version="$(sed -n 's/^## \([^ ]*\).*/\1/p' "$root/CHANGELOG.md" | head -n 1)"
check "the newest release notes in CHANGELOG.md are for version $project_version" \
  test "$notes_version" = "$project_version"
if zcat "$doc/changelog.gz" >"$work/changelog" 2>/dev/null; then
  cl_version="$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null)"
  check "changelog.gz is a Debian changelog of version $version ('$cl_version')" \
    test "$cl_version" = "$version"
  if [ -n "$epoch" ]; then
    cl_time="$(dpkg-parsechangelog -l "$work/changelog" -S Timestamp 2>/dev/null)"
    check "the changelog is dated at the last commit ($epoch, '$cl_time')" test "$cl_time" = "$epoch"
  fi
  # The first item of the newest release notes, as the changelog's first item.
  first_note="$(awk '/^## / { n++; next } n == 1 && /^- / { sub(/^- /, ""); print; exit }' "$root/CHANGELOG.md")"
  if [ -n "$first_note" ] &&
     [ "$(dpkg-parsechangelog -l "$work/changelog" -S Changes | sed -n 's/^ *\* //p' | head -n 1)" = "$first_note" ]; then
    ok "the changelog holds the release notes of CHANGELOG.md"
  else
    bad "the changelog's first item is not the first note of CHANGELOG.md's newest section ('$first_note')"
  fi
else
  bad "$PREFIX/share/doc/zachs-panel/changelog.gz is missing or not gzip"
fi

# render_page <page.gz> <out.txt> [hyphenated]: the page as text, or as man shows
# it (hyphenated and justified at 80 columns); fails on any warning of man.
render_page() {
  local warnings options=(--nh --nj)
  [ -f "$1" ] || return 1
  [ "${3:-}" = hyphenated ] && options=()
  warnings="$(MANWIDTH=80 man --warnings "${options[@]}" -E UTF-8 -l -Tutf8 "$1" 2>&1 >"$2")" || return 1
  [ -z "$warnings" ] || { echo "     man: $warnings"; return 1; }
  # Bold and underline are overstruck characters.
  sed -i 's/.\x08//g' "$2"
}
# lint_page <page.gz>: mandoc's lint has nothing to say, style hints included.
lint_page() {
  local out
  out="$(mandoc -T lint "$1" 2>&1)" || { echo "     $out"; return 1; }
  [ -z "$out" ] || { echo "     $out"; return 1; }
}
man_dir="$pkgroot$PREFIX/share/man"
for page in man1/zachs-panel.1.gz man1/zachs-sim.1.gz de/man1/zachs-panel.1.gz; do
  check "manual page $PREFIX/share/man/$page renders without a warning" \
    render_page "$man_dir/$page" "$work/$(echo "$page" | tr / _).txt"
  check "manual page $PREFIX/share/man/$page renders hyphenated without a warning" \
    render_page "$man_dir/$page" "$work/$(echo "$page" | tr / _).hy.txt" hyphenated
  check "mandoc -T lint finds nothing in $PREFIX/share/man/$page" lint_page "$man_dir/$page"
done
# The German page hyphenates by German rules: at 80 columns English rules break
# "Bedienfeld" as "Bedi-enfeld".
if [ -s "$work/de_man1_zachs-panel.1.gz.hy.txt" ] &&
   ! grep -q 'Bedi‐$' "$work/de_man1_zachs-panel.1.gz.hy.txt"; then
  ok "the German page hyphenates by German rules"
else
  bad "the German page is hyphenated by English rules (Bedi-enfeld)"
fi
# Every option zachs-sim knows is described on its page.
for option in $(grep -o -- '--[a-z][a-z-]*' "$work/sim-help.txt" | sort -u); do
  if grep -qwF -- "$option" "$work/man1_zachs-sim.1.gz.txt" 2>/dev/null; then
    ok "zachs-sim's manual page describes $option"
  else
    bad "zachs-sim --help has $option, its manual page does not"
  fi
done
# Every key of the README's table of keys is on the panel's pages, in English and
# in German (Shift: Umschalt, Ctrl: Strg, Space: Leertaste).
keys="$(awk '/^## Keys/ { t = 1; next } t && /^## / { exit }
             t && /^\| [^-]/ && !/^\| Key / { split($0, c, "|"); gsub(/^ +| +$/, "", c[2]); print c[2] }' \
        "$root/README.md" | sed 's| / |\n|g')"
if [ -z "$keys" ]; then
  bad "no keys found in the README's table of keys"
fi
while IFS= read -r key; do
  [ -n "$key" ] || continue
  german="$(printf '%s' "$key" | sed -e 's/Shift/Umschalt/g' -e 's/Ctrl/Strg/g' -e 's/^Space$/Leertaste/')"
  if grep -qF -- "$key" "$work/man1_zachs-panel.1.gz.txt" 2>/dev/null &&
     grep -qF -- "$german" "$work/de_man1_zachs-panel.1.gz.txt" 2>/dev/null; then
    ok "the key $key is on the panel's manual pages ($german in German)"
  else
    bad "the key $key (German: $german) of the README is missing on a manual page of the panel"
  fi
done <<<"$keys"
if grep -q '^BEZEICHNUNG' "$work/de_man1_zachs-panel.1.gz.txt" 2>/dev/null &&
   grep -q 'Bedienfeld' "$work/de_man1_zachs-panel.1.gz.txt"; then
  ok "the page in $PREFIX/share/man/de is German"
else
  bad "the page in $PREFIX/share/man/de is not German"
fi

# --- the operator's manual ------------------------------------------------------
# The PDF and the HTML in the documentation folder, where "Info" ->
# "Bedienungsanleitung" finds them from the program's folder (../share/doc/...).
manual="$doc/Bedienungsanleitung.pdf"
check "$PREFIX/share/doc/zachs-panel/Bedienungsanleitung.pdf is a PDF" \
  test "$(head -c 5 "$manual" 2>/dev/null)" = "%PDF-"
check "the panel finds the manual from $PREFIX/bin (../share/doc/zachs-panel/)" \
  test -f "$pkgroot$PREFIX/bin/../share/doc/zachs-panel/Bedienungsanleitung.pdf"
if command -v pdfinfo >/dev/null && pdfinfo "$manual" >"$work/manual-info.txt" 2>&1; then
  check "the manual is printed on A4 ($(sed -n 's/^Page size: *//p' "$work/manual-info.txt"))" \
    grep -q '^Page size: *595.* x 841.* pts (A4)' "$work/manual-info.txt"
  pdftotext -enc UTF-8 "$manual" "$work/manual.txt" 2>/dev/null || true
  check "the manual names the package's version ($version)" grep -q "Version $version" "$work/manual.txt"
  unembedded="$(pdffonts "$manual" 2>/dev/null | awk 'NR > 2 && $(NF-4) != "yes"')"
  check "every font of the manual is embedded" test -z "$unembedded"
else
  bad "pdfinfo cannot read $manual (Debian package poppler-utils)"
fi
html="$doc/html"
check "$PREFIX/share/doc/zachs-panel/html/index.html is the manual's HTML" \
  grep -q '<html' "$html/index.html"
scripts_found="$(grep -l '<script' "$html/index.html" 2>/dev/null; find "$html" -name '*.js' 2>/dev/null)"
check "the manual's HTML needs no JavaScript${scripts_found:+: $scripts_found}" test -z "$scripts_found"
missing_refs=""
for ref in $(grep -o -E '(src|href)="[^"#:]+"' "$html/index.html" 2>/dev/null | sed -E 's/^[a-z]+="//; s/"$//' | sort -u); do
  [ -e "$html/$ref" ] || missing_refs+=" $ref"
done
check "every picture and style sheet the HTML names is in the package${missing_refs:+ (missing:$missing_refs)}" \
  test -z "$missing_refs"
for id in OFL-1.1 BSD-2-Clause; do
  check "the copyright file has a licence paragraph $id (fonts and style sheets of the manual)" \
    grep -qx "License: $id" "$doc/copyright"
done

# --- the same package whoever builds it, whenever --------------------------------
# Owners root, folders and programs rwxr-xr-x, every other file rw-r--r--, in the
# control and the data archive, whatever the umask of the build.
listing="$({ dpkg-deb --ctrl-tarfile "$deb"; } | tar -tv --utc --full-time 2>&1;
           { dpkg-deb --fsys-tarfile "$deb"; } | tar -tv --utc --full-time 2>&1)"
odd="$(printf '%s\n' "$listing" | awk '
  $2 != "root/root" { print; next }
  $1 ~ /^d/ { if ($1 != "drwxr-xr-x") print; next }
  $6 ~ /^\.\/usr\/bin\/[^\/]+$/ { if ($1 != "-rwxr-xr-x") print; next }
  $1 != "-rw-r--r--" { print }')"
if [ -z "$odd" ]; then
  ok "every entry belongs to root, with the permissions of its kind"
else
  bad "entries with other owners or permissions: $odd"
fi
# Each compressed document without a name or a time in its header (gzip -n).
gz_stamped=""
while IFS= read -r -d '' gz; do
  read -r flags t0 t1 t2 t3 < <(od -An -tu1 -j3 -N5 "$gz")
  if [ $((flags & 8)) -ne 0 ] || [ "$t0$t1$t2$t3" != 0000 ]; then
    gz_stamped+=" ${gz#"$pkgroot"}"
  fi
done < <(find "$pkgroot" -name '*.gz' -print0)
check "no compressed file of the package carries a name or time${gz_stamped:+:$gz_stamped}" \
  test -z "$gz_stamped"
if [ -n "$epoch" ]; then
  # The ar members (with owner 0, group 0, mode 644) and every file and folder
  # have the time of the last commit.
  ar_odd="$(python3 - "$deb" "$epoch" <<'PY'
import sys
data, epoch = open(sys.argv[1], "rb").read(), int(sys.argv[2])
pos = 8
while pos + 60 <= len(data):
    h = data[pos:pos + 60]
    name, mtime = h[0:16].decode().strip(), int(h[16:28])
    uid, gid, mode, size = int(h[28:34]), int(h[34:40]), h[40:48].decode().strip(), int(h[48:58])
    if (mtime, uid, gid, mode) != (epoch, 0, 0, "100644"):
        print(name, mtime, uid, gid, mode)
    pos += 60 + size + (size & 1)
PY
)"
  check "the archive's members have the time of the last commit, owner 0 and mode 644${ar_odd:+: $ar_odd}" \
    test -z "$ar_odd"
  stamp="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')"
  other_times="$(printf '%s\n' "$listing" | awk -v s="$stamp" '$4 " " $5 != s { print }')"
  if [ -z "$other_times" ]; then
    ok "every file and folder has the time of the last commit ($stamp UTC)"
  else
    bad "entries with another time than $stamp: $other_times"
  fi
fi

# --- lintian -----------------------------------------------------------------------
# Debian's own package check at its default level: no error, no warning.
lintian_out="$(lintian --fail-on error,warning "$deb" 2>"$work/lintian.err")"
lintian_rc=$?
if [ "$lintian_rc" -eq 0 ] && [ -z "$lintian_out" ]; then
  ok "lintian finds nothing"
else
  bad "lintian (exit $lintian_rc): $lintian_out $(grep -v 'running with root privileges' "$work/lintian.err")"
fi

# --- desktop entry --------------------------------------------------------------
entries=("$pkgroot$PREFIX"/share/applications/*.desktop)
if [ "${#entries[@]}" -eq 1 ] && [ -f "${entries[0]}" ]; then
  entry="${entries[0]}"
  ok "one desktop entry: $PREFIX/share/applications/$(basename "$entry")"
else
  bad "expected one desktop entry in $PREFIX/share/applications"
  entry=""
fi

key() { # key <name>: the value of an unlocalised key of [Desktop Entry]
  awk -v k="$1" '
    /^\[/ { in_main = ($0 == "[Desktop Entry]") }
    in_main && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$entry"
}

if [ -n "$entry" ]; then
  if out="$(desktop-file-validate "$entry" 2>&1)" && [ -z "$out" ]; then
    ok "desktop-file-validate finds nothing"
  else
    bad "desktop-file-validate: $out"
  fi
  check "Name=$TITLE" test "$(key Name)" = "$TITLE"
  check "Type=Application" test "$(key Type)" = "Application"
  check "Terminal=false" test "$(key Terminal)" = "false"

  exec_line="$(key Exec)"
  exec_prog="${exec_line%% *}"
  if [ "$exec_prog" = "$PREFIX/bin/zachs-panel" ]; then
    ok "Exec=$exec_line starts the packaged panel"
  else
    bad "Exec=$exec_line is not $PREFIX/bin/zachs-panel"
  fi
  check "TryExec names the packaged panel" test "$(key TryExec)" = "$PREFIX/bin/zachs-panel"

  path="$(key Path)"
  if [ "${path#"$PREFIX"/}" != "$path" ] && [ -d "$pkgroot$path" ]; then
    ok "Path=$path is a folder of the package"
  else
    bad "Path='$path' is not a folder of the package under $PREFIX"
  fi
  if [ -n "$path" ] && [ -f "$pkgroot$path/zachs_logo.png" ] &&
     cmp -s "$pkgroot$path/zachs_logo.png" "$root/assets/zachs_logo.png"; then
    ok "the logo zachs_logo.png lies in Path ($path)"
  else
    bad "no zachs_logo.png equal to assets/zachs_logo.png in Path ($path)"
  fi

  # Icon= is a theme name found in hicolor or pixmaps, or an absolute file.
  icon="$(key Icon)"
  icon_files=()
  if [ "${icon#/}" != "$icon" ]; then
    [ -f "$pkgroot$icon" ] && icon_files+=("$pkgroot$icon")
    [ "${icon#"$PREFIX"/}" != "$icon" ] || icon_files=()
  else
    for f in "$pkgroot$PREFIX"/share/icons/hicolor/*/apps/"$icon".png "$pkgroot$PREFIX/share/pixmaps/$icon.png"; do
      [ -f "$f" ] && icon_files+=("$f")
    done
  fi
  if [ "${#icon_files[@]}" -gt 0 ]; then
    ok "Icon=$icon resolves to ${#icon_files[@]} file(s) of the package"
  else
    bad "Icon=$icon resolves to no file of the package under $PREFIX"
  fi
  # A PNG in the icon theme must have the size its folder names.
  for f in "$pkgroot$PREFIX"/share/icons/hicolor/*/apps/*.png; do
    [ -f "$f" ] || continue
    size_dir="$(basename "$(dirname "$(dirname "$f")")")"
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$f")
    w=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 )); h=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
    if [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] && [ "${w}x${h}" = "$size_dir" ]; then
      ok "icon ${f#"$pkgroot"} is a ${w}x${h} PNG"
    else
      bad "icon ${f#"$pkgroot"} is not a $size_dir PNG (${w}x${h})"
    fi
  done
fi

# --- the panel under Xvfb, started as its desktop entry starts it ---------------
differing_pixels() { # differing_pixels <a.png> <b.png>: count, empty when the sizes differ
  local size_a size_b
  size_a="$(identify -format '%wx%h' "$1" 2>/dev/null)"
  size_b="$(identify -format '%wx%h' "$2" 2>/dev/null)"
  [ -n "$size_a" ] && [ "$size_a" = "$size_b" ] || return 0
  # ImageMagick may print large counts as 1.2e+06.
  compare -metric AE "$1" "$2" null: 2>&1 | awk 'NR == 1 && $1 ~ /^[0-9.e+]+$/ { printf "%d", $1 }'
}
# compare_start <folder> <same|different> <what>: starts the unpacked panel in
# <folder> and compares its window with the start in Path (from-path.png): "same"
# passes when fewer than 1000 pixels differ, "different" when at least 1000 do.
compare_start() {
  local folder="$1" expect="$2" what="$3" picture differing ok=no want
  picture="$work/$(basename "$folder").png"
  want="look like"
  [ "$expect" = different ] && want="differ from"
  if ! xvfb-run -a -s "$XVFB_SCREEN" bash "$0" --show-window "$panel" "$folder" "$picture"; then
    bad "$what: started in $folder, the panel shows no window: $(tail -n 5 "$picture.log")"
    return
  fi
  differing="$(differing_pixels "$work/from-path.png" "$picture")"
  if [ -n "$differing" ]; then
    case "$expect" in
      same) [ "$differing" -lt 1000 ] && ok=yes ;;
      different) [ "$differing" -ge 1000 ] && ok=yes ;;
    esac
  fi
  if [ "$ok" = yes ]; then
    ok "$what ($differing pixels differ from the start in Path)"
  else
    bad "$what: the window should $want the start in Path (differing pixels: '$differing')"
  fi
}
if [ -n "$entry" ] && [ -n "$path" ] && [ -d "$pkgroot$path" ]; then
  panel="$pkgroot$exec_prog"
  mkdir -p "$work/no-logo" "$work/other-logo"
  # A logo unlike the shipped one, which a zachs_logo.png in the working directory replaces.
  convert -size 200x200 xc:'#ff00ff' "png:$work/other-logo/zachs_logo.png"
  # Runs with the library search path as it is: the system's Qt, as installed.
  if xvfb-run -a -s "$XVFB_SCREEN" bash "$0" --show-window "$panel" "$pkgroot$path" "$work/from-path.png"; then
    ok "the panel started in Path shows a window titled \"$TITLE\""
    # The logo is built in: started where no logo file is, the window looks the same
    # as in Path; started beside another zachs_logo.png, it shows that one.
    compare_start "$work/no-logo" same "the panel started without a logo file shows the built-in logo"
    compare_start "$work/other-logo" different "a zachs_logo.png in the working directory replaces the built-in logo"
  else
    bad "the panel started in Path shows no window titled \"$TITLE\": $(tail -n 5 "$work/from-path.png.log" 2>/dev/null)"
  fi
  # "Info" -> "Bedienungsanleitung" opens the package's PDF.
  if xvfb-run -a -s "$XVFB_SCREEN" bash "$0" --open-manual "$panel" "$pkgroot$path" "$work/manual-address" \
    2>"$work/manual-address.err"; then
    check "\"Info\" -> \"Bedienungsanleitung\" opens the package's manual ($(head -n 1 "$work/manual-address"))" \
      test "$(head -n 1 "$work/manual-address")" = "file://$pkgroot$PREFIX/share/doc/zachs-panel/Bedienungsanleitung.pdf"
  else
    bad "\"Info\" -> \"Bedienungsanleitung\" opened nothing: $(cat "$work/manual-address.err")"
  fi
else
  bad "the panel was not started: no usable desktop entry"
fi

checks_summary
checks_failed
[ "$failures" -eq 0 ]
