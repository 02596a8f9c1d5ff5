#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite: first the checks
# that the source folders stay layers and the code is formatted, the normal build
# and its tests, the Windows compile of every layer and the Windows cross build of
# the Qt-free core, then the whole suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, the link and end-to-end tests under ThreadSanitizer,
# and a short run of each fuzz target. Any finding fails.
# ZACHS_SANITIZERS=0 stops after the Windows checks (for a quick local run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen

echo "== layers and formatting"
"$root/scripts/check-layers.sh" --self-test
"$root/scripts/check-layers.sh"
"$root/scripts/check-format.sh"

echo "== normal build"
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j2)

echo "== every layer compiled for Windows against Qt's headers (mingw-w64, syntax only)"
"$root/scripts/check-windows.sh"

echo "== Qt-free core cross-compiled and linked for Windows (mingw-w64)"
"$root/scripts/check-core-windows.sh"

[ "${ZACHS_SANITIZERS:-1}" = "0" ] && exit 0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
BUILD_TYPE=Debug "$root/scripts/build.sh" "$root/build-asan" -DZACHS_SANITIZE=address,undefined
(cd "$root/build-asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j2)

echo "== ThreadSanitizer: link and end-to-end tests"
BUILD_TYPE=Debug BUILD_TARGETS="test_link test_e2e zachs-sim" \
  "$root/scripts/build.sh" "$root/build-tsan" -DZACHS_SANITIZE=thread
# Qt's glib event dispatcher is replaced by its own, whose frames the suppressions
# can tell apart from ours; QProcess forks the simulator from a threaded process.
(cd "$root/build-tsan" &&
  QT_NO_GLIB=1 \
  TSAN_OPTIONS="die_after_fork=0 suppressions=$root/tests/tsan.supp" \
  ctest --output-on-failure -j2 -L "link|e2e")

echo "== fuzzing, 30 s a target"
"$root/scripts/fuzz.sh" 30
