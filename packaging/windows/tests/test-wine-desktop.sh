#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# The Wine prefix of lib/wine-env.sh keeps one desktop from its start to its end:
# a program that ends does not take the desktop process with it, the next one
# finds the same, its display driver loaded, and wine_env_stop leaves no process
# of the prefix behind. Once more with the desktop not held, where the check
# must see the desktop process end (Wine closes a desktop a second after its
# last program). And a desktop process that came up without its display driver
# is started again. Wine only, no Windows Qt: the ctest test wine_desktop of the
# normal build (label package); exits 77 (skipped) without Wine or Xvfb.
set -uo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
for tool in wine wineserver Xvfb; do
  command -v "$tool" >/dev/null || { echo "test-wine-desktop: $tool is missing (scripts/setup.sh --windows)"; exit 77; }
done
# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
# shellcheck source=packaging/windows/lib/wine-env.sh
. "$root/packaging/windows/lib/wine-env.sh"
work="$(mktemp -d)"

# The processes of the current prefix whose command line matches PATTERN.
of_prefix() {
  local pid
  for pid in $(pgrep -f "$1"); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}
desktops() { of_prefix 'explorer\.exe /desktop'; }
# wineserver among them.
prefix_processes() { of_prefix 'wineserver|\.exe'; }
# A program that asks for the desktop window and ends.
program() { wine rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1; }
# Well beyond the second after which Wine closes a desktop without programs.
outlast_close() { sleep 5; }
# Waits up to 30 s for the desktop process PID to end.
ends() {
  local i
  for i in $(seq 1 120); do
    [ -n "$(desktops | grep -xF "$1")" ] || return 0
    sleep 0.25
  done
  return 1
}

wine_env_start "$work/held" >/dev/null || { echo "test-wine-desktop: no Wine prefix"; exit 1; }
trap 'wine_env_stop; rm -rf "$work"' EXIT
prefix="$WINEPREFIX"
first="$(desktops)"
check "the prefix has one desktop process once started (${first:-none})" [ "$(wc -w <<<"$first")" = 1 ]
program
outlast_close
check "a program ended, and the desktop process is still the same ($(desktops | tr '\n' ' '))" \
  [ "$(desktops)" = "$first" ]
program
outlast_close
check "another program ended, and the desktop process is still the same" [ "$(desktops)" = "$first" ]
check "its display driver loaded (DriverError: $(_wine_env_driver_errors))" [ "$(_wine_env_driver_errors)" = 0 ]
wine_env_stop
check "wine_env_stop leaves no process of the prefix ($(WINEPREFIX="$prefix" prefix_processes | tr '\n' ' '))" \
  [ -z "$(WINEPREFIX="$prefix" prefix_processes)" ]

# The first desktop process comes up without its display driver (a display
# that does not exist): wine_env_start starts all again, and then the desktop
# has its driver and lasts.
eval "$(declare -f _wine_env_hold_desktop | sed '1s/_wine_env_hold_desktop/hold_for_real/')"
planted=yes
_wine_env_hold_desktop() {
  if [ "$planted" = yes ]; then
    planted=no
    DISPLAY=:4711 hold_for_real
  else
    hold_for_real
  fi
}
wine_env_start "$work/again" 2>"$work/again.err" >/dev/null
rc=$?
trap 'wine_env_stop; rm -rf "$work"' EXIT
check "a desktop process without its display driver: wine_env_start starts again and succeeds (exit $rc: $(tr '\n' ' ' <"$work/again.err"))" \
  eval '[ "$rc" = 0 ] && grep -q "without its display driver (start 1 of 3)" "$work/again.err"'
errors="$(_wine_env_driver_errors)"
first="$(desktops)"
program
outlast_close
check "then one desktop process (${first:-none}) that lasts" eval '[ "$(wc -w <<<"$first")" = 1 ] && [ "$(desktops)" = "$first" ]'
check "with its display driver (no DriverError since the start: $errors before, $(_wine_env_driver_errors) now)" \
  [ "$(_wine_env_driver_errors)" = "$errors" ]
wine_env_stop
eval "$(declare -f hold_for_real | sed '1s/hold_for_real/_wine_env_hold_desktop/')"

# The same steps with the desktop not held: the check above sees the difference.
_wine_env_hold_desktop() { wine rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 || true; }
wine_env_start "$work/unheld" >/dev/null || { echo "test-wine-desktop: no Wine prefix"; exit 1; }
trap 'wine_env_stop; rm -rf "$work"' EXIT
first="$(desktops)"
program
check "not held, the desktop process ${first:-(none)} ends after the last program" \
  eval '[ "$(wc -w <<<"$first")" = 1 ] && ends "$first"'
wine_env_stop

checks_summary
checks_failed
[ "$failures" = 0 ]
