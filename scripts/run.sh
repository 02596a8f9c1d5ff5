#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Installs what is needed, builds, and starts the panel together with the controller
# simulator. Press "Ports aktualisieren" and choose the simulator's port (a link
# named sim-<number>), then "Verbinden". Simulator options can follow, e.g.
#   scripts/run.sh --time-scale 5
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# The panel and the simulator only; scripts/test.sh builds the rest in the same
# folder.
BUILD_TARGETS="zachs-panel zachs-sim" "$root/scripts/build.sh" "$root/build"

"$root/build/tools/sim/zachs-sim" "$@" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
sleep 0.3

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the panel under Xvfb (nothing will be visible)." >&2
  xvfb-run -a "$root/build/src/app/zachs-panel"
else
  "$root/build/src/app/zachs-panel"
fi
