#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Installs what is needed, builds, and runs the whole test suite: first the checks
# that the source folders stay layers, the code is formatted and every file names
# its licence and copyright (reuse lint), the normal build and its tests, the
# Debian package from that build and its checks (lintian among them), the Windows
# build (cross-built with mingw-w64, its tests and the COM-port test under Wine,
# the zip and the installer and their checks), the release (built twice alike,
# signed with a throwaway certificate, its checksums, signatures, bills of
# materials and licence notices checked), then the whole suite under
# AddressSanitizer with UndefinedBehaviorSanitizer, the link and end-to-end tests
# under ThreadSanitizer, and a short run of each fuzz target. Any finding fails.
#
# The Windows build needs the Qt for mingw-w64 that packaging/qt-windows/ makes
# (scripts/mingw-qt.sh): from the cache, from ZACHS_MINGW_QT (its tarball or
# folder) or ../shared/mingw-qt/ beside the checkout. When none of them is there,
# the Windows step says how to get it in one line, compiles every layer and links
# the core for Windows instead, and the rest goes on. With ZACHS_WINDOWS=required
# (CI) the Windows step always runs, and builds that Qt first when no build of the
# recipe checked out is at hand (about 26 minutes).
# ZACHS_SANITIZERS=0 stops after the Windows step (for a quick local run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/mingw-qt.sh
. "$root/scripts/mingw-qt.sh"
mingw_qt="$(mingw_qt_source "$root")$(mingw_qt_cached "$root")"
[ "${ZACHS_WINDOWS:-}" = "required" ] && mingw_qt=required
if [ -n "$mingw_qt" ]; then
  "$root/scripts/setup.sh" --windows
else
  "$root/scripts/setup.sh"
fi

export QT_QPA_PLATFORM=offscreen

echo "== layers, formatting and licences"
"$root/scripts/check-layers.sh" --self-test
"$root/scripts/check-layers.sh"
"$root/scripts/check-format.sh"
# REUSE: every file names its licence and copyright, in its header or in
# .reuse/dep5 (reuse 1.1 of Debian 12 reads that file, not REUSE.toml).
(cd "$root" && reuse lint)

echo "== normal build"
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j2)

echo "== Debian package from the normal build, and its checks"
start=$SECONDS
"$root/scripts/package-test.sh" "$root/build"
echo "== Debian package step: $((SECONDS - start)) s"

echo "== every layer compiled for Windows against Qt's headers (mingw-w64, syntax only)"
"$root/scripts/check-windows.sh"

if [ -n "$mingw_qt" ]; then
  start=$SECONDS
  echo "== Windows: the Qt for mingw-w64 of packaging/qt-windows/"
  ZACHS_MINGW_QT="$(mingw_qt_prefix "$root")"
  export ZACHS_MINGW_QT
  echo "== Windows: cross build against $ZACHS_MINGW_QT"
  "$root/scripts/build-windows.sh" "$root/build-win"
  echo "== Windows: tests under Wine"
  "$root/scripts/test-windows.sh" "$root/build-win"
  echo "== Windows: the COM port under Wine against the simulator"
  bash "$root/tests/windows/com_port_e2e.sh" "$root/build-win" "$root/build"
  echo "== Windows: zip and installer, and their checks under Wine"
  "$root/scripts/package-windows.sh" "$root/build-win"
  "$root/scripts/package-windows-test.sh" "$root/build-win"
  echo "== Windows step: $((SECONDS - start)) s"
  start=$SECONDS
  echo "== Release: two builds alike, signed with a throwaway certificate, checked"
  "$root/scripts/release-test.sh" "$root/build/release-test"
  echo "== Release step: $((SECONDS - start)) s"
else
  [ "${ZACHS_WINDOWS:-}" = "required" ] && { echo "Windows: $(mingw_qt_hint)" >&2; exit 1; }
  echo "== Windows: $(mingw_qt_hint)"
  echo "== Qt-free core cross-compiled and linked for Windows (mingw-w64)"
  "$root/scripts/check-core-windows.sh"
fi

[ "${ZACHS_SANITIZERS:-1}" = "0" ] && exit 0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
BUILD_TYPE=Debug "$root/scripts/build.sh" "$root/build-asan" -DZACHS_SANITIZE=address,undefined \
  -DZACHS_MANUAL=OFF
(cd "$root/build-asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j2)

echo "== ThreadSanitizer: link and end-to-end tests"
BUILD_TYPE=Debug BUILD_TARGETS="test_link test_e2e zachs-sim" \
  "$root/scripts/build.sh" "$root/build-tsan" -DZACHS_SANITIZE=thread -DZACHS_MANUAL=OFF
# Qt's glib event dispatcher is replaced by its own, whose frames the suppressions
# can tell apart from ours; QProcess forks the simulator from a threaded process.
(cd "$root/build-tsan" &&
  QT_NO_GLIB=1 \
  TSAN_OPTIONS="die_after_fork=0 suppressions=$root/tests/tsan.supp" \
  ctest --output-on-failure -j2 -L "link|e2e")

echo "== fuzzing, 30 s a target"
"$root/scripts/fuzz.sh" 30
