#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Cross-compiles the Qt-free core for Windows with mingw-w64 g++: every source of
# the add_library(zachs_core ...) block in src/core/CMakeLists.txt, with -Werror, into
# a static library, and links a small test program against all of it, so a
# POSIX-only call (localtime_r, unistd.h, ...) fails here and not first on the
# Windows machine. Only the core: the Qt parts are not built. Nothing is run.
# Output in build-mingw/. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-mingw"
cmake_list="$root/src/core/CMakeLists.txt"

fail() {
  echo "check-core-windows: FAILED: $*" >&2
  exit 1
}

# shellcheck source=checks/lib/windows-posix-scan.sh
. "$root/checks/lib/windows-posix-scan.sh"
cxx="$(mingw_cxx)"
[ -n "$cxx" ] || fail "no mingw-w64 g++ found (package g++-mingw-w64-x86-64-posix; run scripts/setup.sh)"
ar=x86_64-w64-mingw32-ar
command -v "$ar" >/dev/null 2>&1 || fail "$ar not found (package binutils-mingw-w64-x86-64; run scripts/setup.sh)"
[ -f /usr/include/nlohmann/json.hpp ] || fail "/usr/include/nlohmann/json.hpp missing (package nlohmann-json3-dev)"

# The entries of add_library(zachs_core ...), comments and keywords dropped.
mapfile -t entries < <(awk '
  !on && /^[[:space:]]*add_library[[:space:]]*\([[:space:]]*zachs_core([[:space:]]|\)|$)/ {
    on = 1
    sub(/^[^(]*\([[:space:]]*zachs_core/, "")
  }
  on {
    sub(/#.*/, "")
    done = sub(/\).*/, "")
    n = split($0, w, /[[:space:]]+/)
    for (i = 1; i <= n; i++)
      if (w[i] != "" && w[i] !~ /^(STATIC|SHARED|OBJECT|MODULE|EXCLUDE_FROM_ALL)$/) print w[i]
    if (done) exit
  }' "$cmake_list")

sources=()
for e in "${entries[@]}"; do
  case "$e" in
    *'$'* | *'"'*) fail "cannot read the source entry '$e' of zachs_core in src/core/CMakeLists.txt" ;;
    *.cpp | *.cc | *.cxx) ;;
    *) continue ;; # headers are compiled with the sources that include them
  esac
  [ -f "$root/src/core/$e" ] || fail "src/core/$e, listed in zachs_core, does not exist"
  sources+=("core/$e")
done
[ "${#sources[@]}" -gt 0 ] || fail "no sources found in add_library(zachs_core ...) of src/core/CMakeLists.txt"

rm -rf "$out"
mkdir -p "$out/obj" "$out/include"
# nlohmann-json is header-only: only its own folder is put on the include path,
# never /usr/include, so no Linux system header can be found.
ln -s /usr/include/nlohmann "$out/include/nlohmann"

flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -O2
       -I "$root/src" -isystem "$out/include")

echo "check-core-windows: $cxx ($("$cxx" -dumpfullversion)), ${#sources[@]} core sources"
objects=()
failed=()
compile() { # source (absolute), object
  "$cxx" "${flags[@]}" -MD -MF "${2%.o}.d" -c "$1" -o "$2"
}
# POSIX-only includes and feature macros that mingw-w64 accepts and MSVC does not.
posix_only_use() { # source (absolute): prints each finding
  "$cxx" "${flags[@]}" -E -dI -dD "$1" | posix_only_use_in "$root/src/"
}
for s in "${sources[@]}"; do
  obj="$out/obj/${s//\//__}"
  obj="${obj%.*}.o"
  echo "  compile src/$s"
  if ! compile "$root/src/$s" "$obj"; then failed+=("src/$s"); continue; fi
  objects+=("$obj")
  findings="$(posix_only_use "$root/src/$s")" || { failed+=("src/$s"); continue; }
  if [ -n "$findings" ]; then echo "$findings" >&2; failed+=("src/$s"); fi
done
[ "${#failed[@]}" -eq 0 ] || fail "does not compile for Windows: ${failed[*]}"

# Every header must come from the mingw-w64 tool chain, src/ or the nlohmann link
# (g++ writes the headers behind that link with their real path).
linux_headers="$(cat "$out"/obj/*.d | tr ' \134' '\n' | grep -E '^/usr/(local/)?include/' |
  grep -v '^/usr/include/nlohmann/' | sort -u || true)"
[ -z "$linux_headers" ] || fail "Linux system headers used:"$'\n'"$linux_headers"

"$ar" rcs "$out/libzachs_core.a" "${objects[@]}"
echo "  archive build-mingw/libzachs_core.a"

# One call into each core source; the whole library is linked in, so an
# unresolved symbol in any of its objects fails the link.
cat >"$out/core_link_test.cpp" <<'EOF'
// Written by checks/core-windows.sh. On Windows it exits 0 when all is well.
#include "core/units.h"
#include "core/protocol.h"
#include "core/project_file.h"
#include "core/color.h"

#include <cstdio>

int main() {
    int bad = 0;
    const auto check = [&bad](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "wrong: %s\n", what);
            ++bad;
        }
    };
    check(zachs::format_cm(12.5) == "12.50", "format_cm");              // core/units.cpp
    check(zachs::encode_goto(-42) == "G-42\n", "encode_goto");          // core/protocol.cpp
    check(zachs::darken("#ffffff", 0.5) == "#7f7f7f", "darken");        // core/color.cpp
    check(zachs::local_time_text().size() == 19, "local_time_text");    // core/project_file.cpp
    return bad == 0 ? 0 : 1;
}
EOF
echo "  link build-mingw/core_link_test.exe"
compile "$out/core_link_test.cpp" "$out/obj/core_link_test.o" || fail "the test program does not compile"
"$cxx" -static -o "$out/core_link_test.exe" "$out/obj/core_link_test.o" \
  -Wl,--whole-archive "$out/libzachs_core.a" -Wl,--no-whole-archive ||
  fail "the core library does not link into a Windows program"

echo "check-core-windows: OK, the Qt-free core compiles and links for Windows"
