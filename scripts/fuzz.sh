#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Builds the libFuzzer targets with clang and runs each for a while on a copy of
# its seed corpus (the repository is not touched). Usage:
#   scripts/fuzz.sh [seconds]      seconds per target, default 30; 0 = no time limit
# Environment:
#   ZACHS_FUZZ_TARGETS   targets to run (default: all three)
#   ZACHS_FUZZ_ARGS      extra libFuzzer options, e.g. "-runs=10000000"
#   ZACHS_FUZZ_BUILD     build directory (default: build-fuzz)
#   ASAN_OPTIONS, UBSAN_OPTIONS   passed on (defaults below)
# Needs clang-14 and libclang-rt-14-dev. Exits non-zero when a target finds a
# crash, a leak, a sanitizer report or a failed check; the input that did it is
# kept in <build>/artifacts/ and can be replayed with: <build>/fuzz/<target> <file>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="${ZACHS_FUZZ_BUILD:-$root/build-fuzz}"
targets="${ZACHS_FUZZ_TARGETS:-fuzz_receiver fuzz_project fuzz_number}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;;
esac

echo "== configuring and building the fuzz targets in $build"
# The flags are the "fuzz" preset's (CMakePresets.json); CC and CXX, when set,
# name other compilers.
(cd "$root" && cmake --preset fuzz -B "$build" -DZACHS_WERROR="$werror" \
  ${CC:+-DCMAKE_C_COMPILER="$CC"} ${CXX:+-DCMAKE_CXX_COMPILER="$CXX"})
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets

work="$(mktemp -d "${TMPDIR:-/tmp}/zachs-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
artifacts="$build/artifacts"
mkdir -p "$artifacts"

# Dictionaries: tokens of each input format, so mutations reach deeper faster.
cat >"$work/fuzz_receiver.dict" <<'DICT'
"STATUS;"
"ERR;"
";1"
";0"
";-"
";+"
"\x0d\x0a"
"\x0a"
"\xc3\xbc"
"\xe2\x82\xac"
"\xf0\x9f\x98\x80"
DICT
cat >"$work/fuzz_project.dict" <<'DICT'
"\"created\""
"\"pos1\""
"\"pos2\""
"\"pos3\""
"\"notes\""
"\"speed_cm_s\""
"\"cm\""
"\"steps\""
"{"
"}"
"["
"]"
":"
","
"null"
"true"
"false"
"\\u0000"
"\\u001b"
"\\u000b"
"\\ud83d\\ude00"
"\\n"
"e+308"
"e-400"
"18446744073709551615"
"9223372036854775808"
"\xef\xbb\xbf"
DICT
cat >"$work/fuzz_number.dict" <<'DICT'
"e"
"E"
"e+"
"e-"
"."
","
"+"
"-"
"inf"
"infinity"
"nan"
"0x"
"_"
"e308"
"e-324"
"0000000000"
"9999999999"
DICT

# A small quarantine is plenty for inputs this size and makes the runs much faster
# (freed memory is reused sooner instead of faulting in fresh pages).
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

status=0
for t in $targets; do
  corpus="$work/corpus-$t"
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$t/"* "$corpus/"
  opts=(-rss_limit_mb=2048 -print_final_stats=1 -timeout=60
        -dict="$work/$t.dict" -artifact_prefix="$artifacts/$t-")
  [ "$seconds" != 0 ] && opts+=(-max_total_time="$seconds")
  echo "== $t"
  # shellcheck disable=SC2086
  if "$build/fuzz/$t" "${opts[@]}" ${ZACHS_FUZZ_ARGS:-} "$corpus"; then
    echo "== $t: no findings"
  else
    echo "== $t: FAILED (inputs kept in $artifacts/)" >&2
    status=1
  fi
done
exit "$status"
