#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: a fresh Wine prefix with its own Xvfb
# for this run (scripts/wine-env.sh), Qt's DLLs from the Qt for mingw-w64 the
# build was made with, the offscreen platform (the test entries set it).
#
#   scripts/test-windows.sh [build-win-dir] [ctest args...]   (default build-win/)
#
# Exits non-zero when a test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build-win}")"
shift || true
# shellcheck source=scripts/wine-env.sh
. "$root/scripts/wine-env.sh"

qt="$(sed -n 's/^ZACHS_MINGW_QT_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ -d "$qt/bin" ] || { echo "test-windows: $build was not made by scripts/build-windows.sh" >&2; exit 1; }

wine_env_start "$build/wine"
# Wine's drive Z: is the Linux root.
export WINEPATH="$(wine_path "$qt/bin")"
cd "$build"
ctest --output-on-failure -j2 "$@"
