#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Takes docs/panel-windows.png: the Windows program under Wine, with the windows
# platform on Xvfb, connected to the controller simulator (a Linux program) behind
# the Wine COM port COM7, driving to a stored position.
#
#   packaging/windows/screenshots.sh [build-win-dir] [linux-build-dir] [output-dir]
#
# Both builds must exist (packaging/windows/build.sh, scripts/build.sh). Wine is
# offered the machine's fonts with Arial as Liberation Sans (packaging/windows/lib/wine-env.sh),
# as in the tests: the picture shows what a PC with those fonts shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
win="$(realpath "${1:-$root/build-win}")"
linux="$(realpath "${2:-$root/build}")"
out="$(realpath -m "${3:-$root/docs}")"
port=COM7
shots="$win/tools/screenshots/zachs-screenshots.exe"
sim_exe="$linux/tools/sim/zachs-sim"
for f in "$shots" "$sim_exe"; do
  [ -x "$f" ] || { echo "screenshot-windows: $f missing (build it first)" >&2; exit 1; }
done
qt="$(sed -n 's/^ZACHS_MINGW_QT_PREFIX:[A-Z]*=//p' "$win/CMakeCache.txt")"
work="$win/screenshot-windows"
rm -rf "$work"
mkdir -p "$work" "$out"

# shellcheck source=packaging/windows/lib/wine-env.sh
. "$root/packaging/windows/lib/wine-env.sh"
sim_pid=""
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  wine_env_stop >/dev/null 2>&1
}
trap cleanup EXIT

"$sim_exe" --no-publish --time-scale 3 </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
pty=""
for _ in $(seq 100); do
  pty="$(sed -n 's/^PORT //p' "$work/sim.log" | head -n 1)"
  [ -n "$pty" ] && break
  sleep 0.1
done
[ -n "$pty" ] || { echo "screenshot-windows: the simulator gave no port" >&2; exit 1; }

wine_env_start "$work/wine"
trap cleanup EXIT
wine_com_port "$port" "$pty"
export WINEPATH
WINEPATH="$(wine_path "$qt/bin")"
# Started in the assets folder, where the logo lies (as the Linux pictures are).
(cd "$root/assets" && timeout 120 wine "$shots" "$(wine_path "$out")" "$port") \
  >"$work/screenshots.log" 2>&1 || { tr -d '\r' <"$work/screenshots.log" >&2; exit 1; }
tr -d '\r' <"$work/screenshots.log" | grep -E '^(wrote|could not)' || true
