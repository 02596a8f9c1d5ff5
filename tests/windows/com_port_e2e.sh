#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# The Windows build's controller link end to end, under Wine: the panel's window
# (tests/windows/test_com_port.cpp) against the controller simulator, a Linux
# program, on the other side of a Wine COM port.
#
#   bash tests/windows/com_port_e2e.sh <windows-build-dir> <linux-build-dir>
#
# <windows-build-dir>: a build of packaging/windows/build.sh with the tests
# (test_com_port.exe and com_port_probe.exe in tests/windows/); the Qt for mingw it
# was built against is taken from its CMake cache. <linux-build-dir>: a Linux build
# with tools/sim/zachs-sim. ZACHS_COM_PORT names the COM port (default COM7).
#
# What it does:
# 1. starts the simulator on a pseudo-terminal (--no-publish), its standard output
#    into sim.log ("PORT <device>", then "CMD <command>" per command) and its
#    standard input from the file ctl, to which the Windows test appends control
#    lines ("hangup");
# 2. sets the pseudo-terminal to 9600 baud, 2 stop bits and hardware and XON/XOFF
#    flow control, so that what the panel sets is seen (a Linux pseudo-terminal
#    always keeps 8 data bits without parity: those two cannot be seen here);
# 3. makes a fresh Wine prefix and the pseudo-terminal its COM port, listed in
#    HKLM\HARDWARE\DEVICEMAP\SERIALCOMM where QSerialPortInfo looks
#    (wine_com_port in packaging/windows/lib/wine-env.sh);
# 4. runs com_port_probe.exe (what Wine does with the link's calls; informative)
#    and test_com_port.exe under Wine, and takes the line settings the panel left
#    on the pseudo-terminal (read every 200 ms while the simulator runs).
#
# Exits non-zero when the port cannot be set up, when a check of test_com_port
# fails, or when the line was not left at 115200 baud, 1 stop bit, no flow
# control. Every
# file stays in <windows-build-dir>/com_port_e2e/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -eq 2 ] || { sed -n '6,11p' "$0" >&2; exit 2; }
win="$(realpath "$1")"
linux="$(realpath "$2")"
port="${ZACHS_COM_PORT:-COM7}"
started=$(date +%s)

fail() {
  echo "com_port_e2e: FAILED: $*" >&2
  exit 1
}

test_exe="$win/tests/windows/test_com_port.exe"
probe_exe="$win/tests/windows/com_port_probe.exe"
sim_exe="$linux/tools/sim/zachs-sim"
for f in "$test_exe" "$probe_exe" "$sim_exe"; do
  [ -x "$f" ] || fail "$f missing (build it first)"
done
qt="$(sed -n 's/^ZACHS_MINGW_QT_PREFIX:[A-Z]*=//p' "$win/CMakeCache.txt")"
[ -f "$qt/bin/Qt6Core.dll" ] || fail "no Qt for mingw in the CMake cache of $win (ZACHS_MINGW_QT_PREFIX)"

work="$win/com_port_e2e"
rm -rf "$work"
mkdir -p "$work"
: >"$work/ctl"

# shellcheck source=packaging/windows/lib/wine-env.sh
. "$root/packaging/windows/lib/wine-env.sh"

tail_pid="" sim_pid="" watch_pid=""
cleanup() {
  for pid in $watch_pid $sim_pid $tail_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  wine_env_stop >/dev/null 2>&1
}
trap cleanup EXIT

# 1. The simulator. Motion runs five times faster, so homing and a go-to to 12.5 cm
#    take a few seconds.
mkfifo "$work/ctl.fifo"
tail -n +1 -f "$work/ctl" >"$work/ctl.fifo" &
tail_pid=$!
"$sim_exe" --no-publish --time-scale 5 <"$work/ctl.fifo" >"$work/sim.log" 2>"$work/sim.err" &
sim_pid=$!
pty=""
for _ in $(seq 100); do
  pty="$(sed -n 's/^PORT //p' "$work/sim.log" 2>/dev/null | head -n 1)"
  [ -n "$pty" ] && break
  sleep 0.1
done
[ -n "$pty" ] || fail "the simulator gave no port ($(cat "$work/sim.err"))"
echo "com_port_e2e: simulator on $pty, $port"

# 2. Line settings the panel must change.
stty -F "$pty" 9600 cstopb crtscts ixon ixoff
stty -F "$pty" -a >"$work/termios.before"
(
  while kill -0 "$sim_pid" 2>/dev/null; do
    stty -F "$pty" -a >"$work/termios.tmp" 2>/dev/null && mv "$work/termios.tmp" "$work/termios.last"
    sleep 0.2
  done
) &
watch_pid=$!

# 3. The Wine prefix and its COM port.
wine_env_start "$work/wine" || fail "no Wine prefix"
trap cleanup EXIT # wine_env_start set its own
wine_com_port "$port" "$pty" || fail "no COM port $port"
echo "com_port_e2e: $port -> $pty, listed in HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM"

# 4. The probe, then the test.
export WINEPATH
WINEPATH="$(wine_path "$qt/bin")"
echo "com_port_e2e: what Wine does with the link's calls (com_port_probe):"
wine "$probe_exe" "$port" >"$work/probe.txt" 2>"$work/probe.err" || true
tr -d '\r' <"$work/probe.txt" | sed 's/^/  /'

rc=0
ZACHS_COM_PORT="$port" \
  ZACHS_SIM_LOG="$(wine_path "$work/sim.log")" \
  ZACHS_SIM_CONTROL="$(wine_path "$work/ctl")" \
  QT_FORCE_STDERR_LOGGING=1 WINEQT_FORCE_STDERR_LOGGING=1 \
  timeout 600 wine "$test_exe" >"$work/test.txt" 2>&1 || rc=$?
tr -d '\r' <"$work/test.txt" >"$work/test.log"
echo "com_port_e2e: test_com_port (exit status $rc):"
grep -E '^(PASS|FAIL!|XFAIL|XPASS|SKIP|Totals)|^   (Loc|Actual|Expected)' "$work/test.log" | sed 's/^/  /' || true

# The line as the panel left it.
termios_ok=1
if [ ! -s "$work/termios.last" ]; then
  termios_ok=0
  echo "com_port_e2e: the line settings could not be read"
else
  for want in 'speed 115200 baud' ' -cstopb ' ' -crtscts ' ' -ixon ' ' -ixoff '; do
    if ! tr '\n;' '  ' <"$work/termios.last" | sed 's/$/ /' | grep -q -- "$want"; then
      termios_ok=0
      echo "com_port_e2e: the line was not left with '${want# }' (before: $(head -n 1 "$work/termios.before"))"
    fi
  done
fi
[ "$termios_ok" = 1 ] && echo "com_port_e2e: PASS line settings: 115200 baud, 1 stop bit, no flow control (were 9600, 2 stop bits, RTS/CTS and XON/XOFF)"

echo "com_port_e2e: $(($(date +%s) - started)) s in all; files in $work"
[ "$rc" = 0 ] || fail "test_com_port failed (exit status $rc), see $work/test.log"
[ "$termios_ok" = 1 ] || fail "line settings"
echo "com_port_e2e: OK"
