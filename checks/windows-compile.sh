#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Compiles every layer of the panel for Windows, without building it: each .cpp
# under src/ (core, link, widgets, gui, app), the moc output of each file with
# Q_OBJECT, Q_GADGET or Q_NAMESPACE and the rcc output of the resources go through
# mingw-w64 g++ -fsyntax-only with -Werror against this machine's Qt 6 headers
# (Core, Gui, Widgets, SerialPort) and nlohmann-json. A POSIX-only call or header
# in any layer fails here and not first on the Windows machine. Nothing is linked
# or run: checks/core-windows.sh links the Qt-free core, and docs/windows.md
# says what neither proves.
# Usage: checks/windows-compile.sh     ZACHS_JOBS=<n> compilers at once (default 2)
# Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ZACHS_JOBS:-2}"

fail() {
  echo "check-windows: FAILED: $*" >&2
  exit 1
}

# shellcheck source=checks/lib/windows-posix-scan.sh
. "$root/checks/lib/windows-posix-scan.sh"
cxx="$(mingw_cxx)"
[ -n "$cxx" ] || fail "no mingw-w64 g++ found (package g++-mingw-w64-x86-64-posix; run scripts/setup.sh)"
[ -f /usr/include/nlohmann/json.hpp ] || fail "/usr/include/nlohmann/json.hpp missing (package nlohmann-json3-dev)"

# Qt's headers and its moc and rcc, as this machine's Qt 6 names them.
qt_headers="" qt_libexec=""
if command -v qtpaths6 >/dev/null 2>&1; then
  qt_headers="$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)"
  qt_libexec="$(qtpaths6 --query QT_HOST_LIBEXECS 2>/dev/null || true)"
fi
[ -f "$qt_headers/QtCore/qglobal.h" ] || qt_headers=/usr/include/x86_64-linux-gnu/qt6
[ -x "$qt_libexec/moc" ] || qt_libexec=/usr/lib/qt6/libexec
qt_modules=(QtCore QtGui QtWidgets QtSerialPort)
for m in "${qt_modules[@]}"; do
  [ -d "$qt_headers/$m" ] || fail "$qt_headers/$m missing (Qt 6 development packages; run scripts/setup.sh)"
done
moc="$qt_libexec/moc" rcc="$qt_libexec/rcc"
if [ ! -x "$moc" ] || [ ! -x "$rcc" ]; then fail "Qt's moc and rcc not found in $qt_libexec"; fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/include" "$tmp/generated/zachs" "$tmp/moc" "$tmp/rcc" "$tmp/log"

# Only the folders named here are on the include path, never /usr/include itself:
# links to nlohmann-json's folder and to the four Qt modules the panel links
# (<QtCore/...>), and the module folders themselves (<QString>). A Linux system
# header is not found at all, and a header of another Qt module neither.
ln -s /usr/include/nlohmann "$tmp/include/nlohmann"
includes=(-I "$root/src" -I "$tmp/generated" -isystem "$tmp/include")
for m in "${qt_modules[@]}"; do
  ln -s "$qt_headers/$m" "$tmp/include/$m"
  includes+=(-isystem "$qt_headers/$m")
done
# What a Qt program on Windows is compiled with: Qt's CMake packages add UNICODE
# and _UNICODE there, and the module macros as for the Linux build.
defines=(-D_WIN32 -DUNICODE -D_UNICODE -DQT_NO_DEBUG
         -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_SERIALPORT_LIB)
flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror "${defines[@]}" "${includes[@]}")

# --- generated files ------------------------------------------------------------
# zachs/version.h: CMake's configure_file on the template, with the version of
# project() in the top CMakeLists.txt, as src/core/CMakeLists.txt makes it.
version="$(sed -n 's/^[[:space:]]*project([[:space:]]*zachs_panel[[:space:]].*VERSION[[:space:]]\{1,\}\([0-9][0-9A-Za-z.+~]*\).*/\1/p' \
  "$root/CMakeLists.txt" | head -n 1)"
[ -n "$version" ] || fail "no VERSION in project(zachs_panel ...) of CMakeLists.txt"
printf 'configure_file("%s" "%s" @ONLY)\n' "$root/src/core/version.h.in" \
  "$tmp/generated/zachs/version.h" >"$tmp/version.cmake"
cmake -DPROJECT_VERSION="$version" -P "$tmp/version.cmake" || fail "cannot configure src/core/version.h.in"
if grep -q '@[A-Za-z_][A-Za-z0-9_]*@' "$tmp/generated/zachs/version.h"; then
  fail "src/core/version.h.in uses a variable this script does not set: $(grep '@' "$tmp/generated/zachs/version.h")"
fi

# moc sees the same macros and include folders as the compiler, and the compiler's
# own predefined macros (_WIN32, __MINGW64__, ...), as CMake's automoc gives it
# those of the host compiler.
"$cxx" -std=c++20 "${defines[@]}" -dM -E -x c++ /dev/null >"$tmp/moc_predefs.h"
moc_flags=(--include "$tmp/moc_predefs.h" "${defines[@]}" -I "$root/src" -I "$tmp/generated"
           -I "$tmp/include")
for m in "${qt_modules[@]}"; do moc_flags+=(-I "$qt_headers/$m"); done

units=()  # "<name>|<file to compile>|<folder of extra includes or ->"
mapfile -t sources < <(cd "$root/src" && find . -name '*.cpp' | sed 's|^\./||' | LC_ALL=C sort)
[ "${#sources[@]}" -gt 0 ] || fail "no sources under src/"
for s in "${sources[@]}"; do
  extra=-
  # A .cpp with its own Q_OBJECT includes "<name>.moc".
  if grep -Eq '^[[:space:]]*Q_(OBJECT|GADGET|NAMESPACE)\b' "$root/src/$s"; then
    mkdir -p "$tmp/moc/${s%.cpp}"
    "$moc" "${moc_flags[@]}" "$root/src/$s" -o "$tmp/moc/${s%.cpp}/$(basename "${s%.cpp}").moc" ||
      fail "moc failed on src/$s"
    extra="$tmp/moc/${s%.cpp}"
  fi
  units+=("src/$s|$root/src/$s|$extra")
done
# The moc output of each layer in one file, as CMake's automoc compiles it
# (mocs_compilation.cpp): the headers with Qt's macros are read once a layer.
mapfile -t moc_headers < <(cd "$root/src" &&
  grep -rlE --include='*.h' '^[[:space:]]*Q_(OBJECT|GADGET|NAMESPACE)\b' . | sed 's|^\./||' | LC_ALL=C sort)
for h in "${moc_headers[@]}"; do
  out="$tmp/moc/moc_${h//\//__}"
  out="${out%.h}.cpp"
  "$moc" "${moc_flags[@]}" -f "$h" "$root/src/$h" -o "$out" || fail "moc failed on src/$h"
  echo "#include \"$out\"" >>"$tmp/moc/mocs_${h%%/*}.cpp"
done
for f in "$tmp"/moc/mocs_*.cpp; do
  [ -f "$f" ] || continue
  layer="${f##*/mocs_}"
  units+=("moc of src/${layer%.cpp}/*.h|$f|-")
done
# The resources, as CMake's autorcc names their data (qrc_<name>.cpp, --name <name>).
mapfile -t qrcs < <(find "$root/src" "$root/assets" -name '*.qrc' 2>/dev/null | LC_ALL=C sort)
for q in "${qrcs[@]}"; do
  name="$(basename "${q%.qrc}")"
  "$rcc" --name "$name" -o "$tmp/rcc/qrc_$name.cpp" "$q" || fail "rcc failed on ${q#"$root"/}"
  units+=("rcc of ${q#"$root"/}|$tmp/rcc/qrc_$name.cpp|-")
done

# --- compile ----------------------------------------------------------------------

check_unit() { # <log stem> <file> <extra include folder or ->
  local extra=()
  [ "$3" = - ] || extra=(-iquote "$3")
  if ! "$cxx" "${flags[@]}" "${extra[@]}" -fsyntax-only -MD -MT x -MF "$1.d" "$2" >"$1.out" 2>&1; then
    echo compile >"$1.failed"
    return 0
  fi
  # Only files under src/ are scanned: a generated file shows up through the
  # headers it includes.
  if ! "$cxx" "${flags[@]}" "${extra[@]}" -E -dI -dD "$2" 2>>"$1.out" |
    posix_only_use_in "$root/src/" >"$1.posix"; then
    echo preprocess >"$1.failed"
  elif [ -s "$1.posix" ]; then
    echo posix >"$1.failed"
  fi
  return 0
}

echo "check-windows: $cxx ($("$cxx" -dumpfullversion)), Qt headers $qt_headers"
echo "  ${#sources[@]} sources, ${#moc_headers[@]} moc outputs, ${#qrcs[@]} resource files, $jobs at once"
running=0
for i in "${!units[@]}"; do
  IFS='|' read -r _ file extra <<<"${units[$i]}"
  check_unit "$tmp/log/$i" "$file" "$extra" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=()
for i in "${!units[@]}"; do
  IFS='|' read -r name _ _ <<<"${units[$i]}"
  log="$tmp/log/$i"
  if [ -f "$log.failed" ]; then
    echo "  FAIL $name" >&2
    case "$(cat "$log.failed")" in
      posix) sed 's/^/    /' "$log.posix" >&2 ;;
      *) head -n 20 "$log.out" | sed 's/^/    /' >&2 ;;
    esac
    failed+=("$name")
  else
    echo "  ok   $name"
  fi
done
[ "${#failed[@]}" -eq 0 ] || fail "does not compile for Windows: ${failed[*]}"

# Every header read must come from the mingw-w64 tool chain, src/, the generated
# files, the four Qt modules or nlohmann-json; anything else (a header reached by
# an absolute or ../ path, say) is a Linux header that slipped in. The paths are
# compared with all links resolved.
mapfile -t search_dirs < <("$cxx" -std=c++20 -x c++ -E -v /dev/null 2>&1 >/dev/null |
  sed -n '/^#include <...> search starts here:/,/^End of search list/{s/^ //p}')
{
  realpath -e "$root/src" "$tmp" /usr/include/nlohmann
  for m in "${qt_modules[@]}"; do realpath -e "$qt_headers/$m"; done
  realpath -m "${search_dirs[@]}"
  # Debian's mingw-w64 include folder holds links into /usr/share/mingw-w64:
  # where they lead belongs to the tool chain too.
  find "${search_dirs[@]}" -type l -print0 2>/dev/null | xargs -0 -r realpath -e | sed 's|/[^/]*$||'
} | LC_ALL=C sort -u | awk 'kept == "" || index($0, kept "/") != 1 { print; kept = $0 }' >"$tmp/allowed"
sed -e 's/^x://' -e 's/\\$//' "$tmp"/log/*.d | tr ' ' '\n' | grep -v '^$' | LC_ALL=C sort -u |
  xargs -r realpath -m | LC_ALL=C sort -u >"$tmp/headers"
outside="$(awk 'NR == FNR { dir[++n] = $0 "/"; next }
  { for (i = 1; i <= n; i++) if (index($0, dir[i]) == 1) next; print "  " $0 }' "$tmp/allowed" "$tmp/headers")"
[ -z "$outside" ] ||
  fail "headers from outside the Windows tool chain, src/, Qt and nlohmann-json:"$'\n'"$outside"

echo "check-windows: OK, every layer compiles for Windows against Qt's headers (${#units[@]} files)"
