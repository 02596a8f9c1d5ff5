#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it without installing
# it: the package is unpacked with dpkg-deb -x into a temporary folder, its
# control fields, files and desktop entry are checked, and the unpacked panel is
# started under Xvfb the way its desktop entry starts it.
# Usage: scripts/package-test.sh [build-dir]    (default: build/)
#        PACKAGE_DEB=<file.deb> scripts/package-test.sh   checks a given package
# Prints PASS or FAIL per check and exits non-zero when any check failed.
# Needs: dpkg-dev, desktop-file-utils, xvfb, xauth, x11-utils, imagemagick.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

TITLE="Z-Achse Steuerung"
PREFIX="/usr"
XVFB_SCREEN="-screen 0 1600x1400x24"

# ---------------------------------------------------------------------------
# Under Xvfb: starts the unpacked panel in a folder, waits up to 30 s for its
# window and saves a picture of it. Called by this script through xvfb-run.
#   package-test.sh --show-window <panel> <folder> <picture>
if [ "${1:-}" = "--show-window" ]; then
  panel="$2" folder="$3" picture="$4"
  cd "$folder" || exit 1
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
failures=0
checks=0
pass() { checks=$((checks + 1)); echo "PASS: $*"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }
check() { # check <description> <command...>
  local what="$1"; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

missing=()
for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate xvfb-run xauth xwininfo import identify compare convert; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "FAIL: tools missing: ${missing[*]} (Debian packages dpkg-dev desktop-file-utils xvfb xauth x11-utils imagemagick)"
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -n "${PACKAGE_DEB:-}" ]; then
  deb="$PACKAGE_DEB"
else
  echo "== building the package"
  if ! deb="$("$root/scripts/package.sh" "${1:-$root/build}" | tail -n 1)"; then
    echo "FAIL: scripts/package.sh failed"
    exit 1
  fi
fi
if [ ! -f "$deb" ]; then
  echo "FAIL: no package file: $deb"
  exit 1
fi
echo "== checking $deb"

pkgroot="$work/root"
if ! dpkg-deb -x "$deb" "$pkgroot"; then
  echo "FAIL: dpkg-deb -x could not unpack the package"
  exit 1
fi
pass "unpacked with dpkg-deb -x"

# --- control fields ---------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1" 2>/dev/null; }

# The version is written once, in project(... VERSION ...) of the top CMakeLists.txt.
project_version="$(sed -n 's/^[[:space:]]*project([[:space:]]*zachs_panel[[:space:]].*VERSION[[:space:]]\{1,\}\([0-9][0-9A-Za-z.+~]*\).*/\1/p' \
  "$root/CMakeLists.txt" | head -n 1)"
version="$(field Version)"
if [ -n "$project_version" ] && [ "$version" = "$project_version" ]; then
  pass "package version $version equals the VERSION of project() in CMakeLists.txt"
else
  fail "package version '$version' does not equal the VERSION of project() in CMakeLists.txt ('$project_version')"
fi
# The header the panel takes its "v<version>" from, when the package was built here.
if [ -z "${PACKAGE_DEB:-}" ]; then
  header="${1:-$root/build}/generated/zachs/version.h"
  header_version="$(sed -n 's/^#define ZACHS_VERSION "\([^"]*\)".*/\1/p' "$header" 2>/dev/null)"
  if [ -n "$header_version" ] && [ "$header_version" = "$version" ]; then
    pass "the panel's version header says $header_version too"
  else
    fail "the panel's version header $header says '$header_version', the package '$version'"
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
    *" $dep "*) pass "Depends names $dep" ;;
    *) fail "Depends does not name $dep" ;;
  esac
done
# Every named package must exist in this machine's package lists.
for dep in $depend_names; do
  if ! apt-cache show "$dep" >/dev/null 2>&1; then
    fail "Depends names $dep, which apt does not know"
  fi
done

# --- files --------------------------------------------------------------------
outside="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./usr/' -e '^\./usr$' -e '^\./$' || true)"
local_files="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '^\./usr/local' || true)"
if [ -z "$outside" ] && [ -z "$local_files" ]; then
  pass "every file lies under $PREFIX (none under /usr/local)"
else
  fail "files outside $PREFIX or under /usr/local: $outside $local_files"
fi

for prog in zachs-panel zachs-sim; do
  f="$pkgroot$PREFIX/bin/$prog"
  if [ -f "$f" ] && [ -x "$f" ]; then pass "$PREFIX/bin/$prog exists and is executable"
  else fail "$PREFIX/bin/$prog is missing or not executable"; fi
  if [ -f "$f" ]; then
    unresolved="$(ldd "$f" 2>&1 | grep 'not found' || true)"
    if [ -z "$unresolved" ]; then pass "$prog finds all its libraries"
    else fail "$prog lacks libraries: $unresolved"; fi
  fi
done
if "$pkgroot$PREFIX/bin/zachs-sim" --help >"$work/sim-help.txt" 2>&1 && grep -q 'Usage: zachs-sim' "$work/sim-help.txt"; then
  pass "zachs-sim --help runs"
else
  fail "zachs-sim --help: $(head -n 3 "$work/sim-help.txt")"
fi

# --- desktop entry --------------------------------------------------------------
entries=("$pkgroot$PREFIX"/share/applications/*.desktop)
if [ "${#entries[@]}" -eq 1 ] && [ -f "${entries[0]}" ]; then
  entry="${entries[0]}"
  pass "one desktop entry: $PREFIX/share/applications/$(basename "$entry")"
else
  fail "expected one desktop entry in $PREFIX/share/applications"
  entry=""
fi

key() { # key <name>: the value of an unlocalised key of [Desktop Entry]
  awk -v k="$1" '
    /^\[/ { in_main = ($0 == "[Desktop Entry]") }
    in_main && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$entry"
}

if [ -n "$entry" ]; then
  if out="$(desktop-file-validate "$entry" 2>&1)" && [ -z "$out" ]; then
    pass "desktop-file-validate finds nothing"
  else
    fail "desktop-file-validate: $out"
  fi
  check "Name=$TITLE" test "$(key Name)" = "$TITLE"
  check "Type=Application" test "$(key Type)" = "Application"
  check "Terminal=false" test "$(key Terminal)" = "false"

  exec_line="$(key Exec)"
  exec_prog="${exec_line%% *}"
  if [ "$exec_prog" = "$PREFIX/bin/zachs-panel" ]; then
    pass "Exec=$exec_line starts the packaged panel"
  else
    fail "Exec=$exec_line is not $PREFIX/bin/zachs-panel"
  fi
  check "TryExec names the packaged panel" test "$(key TryExec)" = "$PREFIX/bin/zachs-panel"

  path="$(key Path)"
  if [ "${path#"$PREFIX"/}" != "$path" ] && [ -d "$pkgroot$path" ]; then
    pass "Path=$path is a folder of the package"
  else
    fail "Path='$path' is not a folder of the package under $PREFIX"
  fi
  if [ -n "$path" ] && [ -f "$pkgroot$path/zachs_logo.png" ] &&
     cmp -s "$pkgroot$path/zachs_logo.png" "$root/assets/zachs_logo.png"; then
    pass "the logo zachs_logo.png lies in Path ($path)"
  else
    fail "no zachs_logo.png equal to assets/zachs_logo.png in Path ($path)"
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
    pass "Icon=$icon resolves to ${#icon_files[@]} file(s) of the package"
  else
    fail "Icon=$icon resolves to no file of the package under $PREFIX"
  fi
  # A PNG in the icon theme must have the size its folder names.
  for f in "$pkgroot$PREFIX"/share/icons/hicolor/*/apps/*.png; do
    [ -f "$f" ] || continue
    size_dir="$(basename "$(dirname "$(dirname "$f")")")"
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$f")
    w=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 )); h=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
    if [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] && [ "${w}x${h}" = "$size_dir" ]; then
      pass "icon ${f#"$pkgroot"} is a ${w}x${h} PNG"
    else
      fail "icon ${f#"$pkgroot"} is not a $size_dir PNG (${w}x${h})"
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
    fail "$what: started in $folder, the panel shows no window: $(tail -n 5 "$picture.log")"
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
    pass "$what ($differing pixels differ from the start in Path)"
  else
    fail "$what: the window should $want the start in Path (differing pixels: '$differing')"
  fi
}
if [ -n "$entry" ] && [ -n "$path" ] && [ -d "$pkgroot$path" ]; then
  panel="$pkgroot$exec_prog"
  mkdir -p "$work/no-logo" "$work/other-logo"
  # A logo unlike the shipped one, which a zachs_logo.png in the working directory replaces.
  convert -size 200x200 xc:'#ff00ff' "png:$work/other-logo/zachs_logo.png"
  # Runs with the library search path as it is: the system's Qt, as installed.
  if xvfb-run -a -s "$XVFB_SCREEN" bash "$0" --show-window "$panel" "$pkgroot$path" "$work/from-path.png"; then
    pass "the panel started in Path shows a window titled \"$TITLE\""
    # The logo is built in: started where no logo file is, the window looks the same
    # as in Path; started beside another zachs_logo.png, it shows that one.
    compare_start "$work/no-logo" same "the panel started without a logo file shows the built-in logo"
    compare_start "$work/other-logo" different "a zachs_logo.png in the working directory replaces the built-in logo"
  else
    fail "the panel started in Path shows no window titled \"$TITLE\": $(tail -n 5 "$work/from-path.png.log" 2>/dev/null)"
  fi
else
  fail "the panel was not started: no usable desktop entry"
fi

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
