#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Takes the README pictures under Xvfb: the simulator and the panel, connected,
# driving to a stored position, plus the about dialog. Output: docs/ (or $1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs}"
"$root/scripts/setup.sh"
BUILD_TARGETS="zachs-sim zachs-screenshots" "$root/scripts/build.sh" "$root/build"
runtime="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
"$root/build/tools/sim/zachs-sim" --time-scale 3 > /dev/null &
sim=$!
sleep 0.3
cd "$root/assets"
xvfb-run -a -s "-screen 0 1920x1200x24" "$root/build/tools/screenshots/zachs-screenshots" "$out"
