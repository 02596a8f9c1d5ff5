#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Runs the Windows build's tests under Wine: a fresh Wine prefix with its own Xvfb
# for this run (packaging/windows/lib/wine-env.sh) that sees the machine's fonts, Qt's DLLs from
# the Qt for mingw-w64 the build was made with, the offscreen platform (the test
# entries set it; test_scripts, test_dpi_awareness: the windows platform).
#
#   packaging/windows/test.sh [build-win-dir] [ctest args...]   (default build-win/)
#
# ctest runs with the "mingw" test preset (CMakePresets.json): every test but the
# package and release checks, which scripts/test.sh runs in their own step.
# Exits non-zero when a test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build-win}")"
shift || true
# shellcheck source=packaging/windows/lib/wine-env.sh
. "$root/packaging/windows/lib/wine-env.sh"

qt="$(sed -n 's/^ZACHS_MINGW_QT_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ -d "$qt/bin" ] || { echo "test-windows: $build was not made by packaging/windows/build.sh" >&2; exit 1; }

wine_env_start "$build/wine"
wine_fonts_report
# test_scripts checks that the Windows font database offers what the machine has.
if [ "${ZACHS_WINE_FONTS:-machine}" != narrow ] && wine_machine_has_font "Noto Color Emoji"; then
  export ZACHS_EXPECT_FONTS="Noto Color Emoji"
fi
# Wine's drive Z: is the Linux root.
export WINEPATH="$(wine_path "$qt/bin")"
cd "$root"
ctest --preset mingw --test-dir "$build" "$@"
