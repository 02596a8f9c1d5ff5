# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT
# Sourced by the scripts that run Windows programs under Wine; not run by itself.
#
#   wine_env_start DIR    a fresh Wine prefix in DIR/prefix, its own Xvfb (unless
#                         ZACHS_WINE_DISPLAY names one), one persistent wineserver
#                         and Wine's own background processes; exports WINEPREFIX,
#                         DISPLAY, WINEDEBUG, WINEDLLOVERRIDES (and FONTCONFIG_FILE
#                         with ZACHS_WINE_FONTS=narrow)
#   wine_fonts_report     which fonts the prefix offers (see below)
#   wine_env_stop         ends the server and the Xvfb (also on EXIT once started)
#   wine_path PATH        prints the Windows name of a Linux path (Z:\...)
#   wine_wait_for_window TITLE [SECONDS [PID]]
#                         waits (30 s unless told) for a visible window named
#                         exactly TITLE on the prefix's display, with PID only
#                         one of that process (Wine sets _NET_WM_PID to the
#                         program's process, the one `exec wine` started), so
#                         a window of an earlier start that the X server has not
#                         taken down yet is not taken for it; prints the
#                         seconds it took, fails when none showed
#   wine_com_port PORT DEVICE
#                         makes DEVICE (a pseudo-terminal) the COM port PORT of
#                         the prefix, listed where QSerialPortInfo looks
#
# Why each step:
# - Every wine command of a prefix runs with the same DISPLAY: the first one starts
#   the prefix's desktop process, and one started without a display leaves later
#   windows invisible.
# - Wine sees the machine's fonts, as a program on a PC sees whatever fonts are
#   installed there: among them Noto Color Emoji (setup.sh installs it), a
#   bitmap-only colour font for which Wine's GetOutlineTextMetricsW fails, as it
#   does for raster fonts on Windows. Arial is Liberation Sans (same metrics; a PC
#   has Arial). wine_fonts_report tells which fonts the prefix offers.
#   ZACHS_WINE_FONTS=narrow offers DejaVu and Liberation only: for a picture whose
#   pixels must not depend on the fonts a machine happens to have; the script
#   that asks for it says why.
# - wineserver and Wine's services (services.exe, explorer.exe, ...) start here,
#   outside ctest: started by the first test they would inherit ctest's output
#   pipe, keep it open, and ctest would wait for them until its time-out.
# - The desktop lasts as long as the prefix, as on Windows it lasts the session.
#   Wine closes a desktop one second after the last program on it ended, and the
#   next program starts a new desktop process (explorer.exe /desktop). On a
#   loaded machine such a desktop process now and then comes up without its
#   display driver (why is not known; it leaves a DriverError "Make sure that
#   your X server is running ..." under
#   HKLM\System\CurrentControlSet\Control\Video), and no program of that
#   desktop shows a window: seen as starts of the panel without a window, one
#   after the other, with the panel idle in its event loop. So a program that
#   waits for input (cmd.exe on a pipe of ours) stays on the desktop until
#   wine_env_stop, and the desktop process is started here (rundll32 asks for
#   the desktop window), with no output of a test's.
# - Wine hands a variable named QT_* to a Windows program only when it is set as
#   WINEQT_*; the test entries set both.
# - No Gecko or Mono prompts (mscoree, mshtml), and no menu entries or file
#   associations written into the Linux desktop (winemenubuilder).

wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  _wine_env_release_desktop
  if [ -n "${_wine_env_xvfb:-}" ]; then
    kill "$_wine_env_xvfb" 2>/dev/null || true
    wait "$_wine_env_xvfb" 2>/dev/null || true
    _wine_env_xvfb=""
  fi
}

# wine_fonts_report: one line, which fonts the prefix's programs are offered: the
# machine's (how many families fontconfig lists, and whether Noto Color Emoji is
# among them) or the narrowed set. (Wine's own list of them in the registry is
# rewritten at every start of its server and is no proof; test_scripts asks the
# Windows font database itself, see ZACHS_EXPECT_FONTS in packaging/windows/test.sh.)
wine_fonts_report() {
  local list emoji=no
  if [ "${ZACHS_WINE_FONTS:-machine}" = narrow ]; then
    echo "wine fonts: narrowed to DejaVu and Liberation"
    return 0
  fi
  list="$(fc-list : family 2>/dev/null || true)"
  grep -qi 'Noto Color Emoji' <<<"$list" && emoji=yes
  echo "wine fonts: the machine's, $(sort -u <<<"$list" | grep -c .) families, Noto Color Emoji among them: $emoji"
}

# wine_machine_has_font FAMILY: whether fontconfig lists FAMILY on this machine.
wine_machine_has_font() {
  grep -qiF "$1" <<<"$(fc-list : family 2>/dev/null || true)"
}

wine_path() {
  local p
  p="$(realpath -m "$1")"
  echo "Z:${p//\//\\}"
}

wine_wait_for_window() {
  local title="$1" limit="${2:-30}" pid="${3:-}" start=$SECONDS pattern
  pattern="^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$title")\$"
  while [ $((SECONDS - start)) -lt "$limit" ]; do
    if [ -n "$(xdotool search --onlyvisible ${pid:+--all --pid "$pid"} --name "$pattern" 2>/dev/null)" ]; then
      echo $((SECONDS - start))
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# Keeps the prefix's desktop open (see above): cmd.exe reads a pipe that this
# shell holds open, and rundll32 makes Wine start the desktop process.
_wine_env_hold_desktop() {
  local fifo="$_wine_env_dir/desktop.fifo"
  rm -f "$fifo"
  mkfifo "$fifo"
  (exec wine cmd.exe /k <"$fifo" >/dev/null 2>&1) &
  _wine_env_holder=$!
  exec {_wine_env_holder_fd}>"$fifo"
  rm -f "$fifo"
  wine rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 || true
}
# The display driver errors that Wine recorded in the prefix, a count.
_wine_env_driver_errors() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Video' /s 2>/dev/null | grep -c DriverError || true
}
# Starts the server, Wine's background processes and the held desktop. A desktop
# process that came up without its display driver would show no window all the
# prefix long: it is ended with the server, and all started again, three times
# at most.
_wine_env_start_server() {
  local try before
  for try in 1 2 3; do
    wineserver -p 120 2>/dev/null
    wine cmd /c exit >/dev/null 2>&1
    before="$(_wine_env_driver_errors)"
    _wine_env_hold_desktop
    [ "$(_wine_env_driver_errors)" = "$before" ] && return 0
    echo "wine-env: the desktop process came up without its display driver (start $try of 3)" >&2
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    _wine_env_release_desktop
  done
  return 1
}
# After the server has ended its programs.
_wine_env_release_desktop() {
  if [ -n "${_wine_env_holder_fd:-}" ]; then
    exec {_wine_env_holder_fd}>&-
    _wine_env_holder_fd=""
  fi
  if [ -n "${_wine_env_holder:-}" ]; then
    wait "$_wine_env_holder" 2>/dev/null || true
    _wine_env_holder=""
  fi
}

wine_env_start() {
  local dir="$1" fifo display
  command -v wine >/dev/null || { echo "wine-env: wine is not installed (Debian packages wine, wine64)" >&2; return 1; }
  mkdir -p "$dir"
  dir="$(realpath "$dir")"
  _wine_env_dir="$dir"
  rm -rf "$dir/prefix"
  _wine_env_xvfb=""
  trap wine_env_stop EXIT
  if [ -n "${ZACHS_WINE_DISPLAY:-}" ]; then
    export DISPLAY="$ZACHS_WINE_DISPLAY"
  else
    command -v Xvfb >/dev/null || { echo "wine-env: Xvfb is not installed (Debian package xvfb)" >&2; return 1; }
    fifo="$dir/xvfb.display"
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
    _wine_env_xvfb=$!
    read -r -t 30 display <"$fifo" || { cat "$dir/xvfb.log" >&2; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$display"
  fi
  if [ "${ZACHS_WINE_FONTS:-machine}" = narrow ]; then
    cat >"$dir/fonts.conf" <<'EOC'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <dir>/usr/share/fonts/truetype/liberation</dir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
EOC
    export FONTCONFIG_FILE="$dir/fonts.conf"
  else
    unset FONTCONFIG_FILE
  fi
  export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  wineboot -i >"$dir/wineboot.log" 2>&1 || { cat "$dir/wineboot.log" >&2; return 1; }
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ \
    /d 'Liberation Sans' /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  _wine_env_start_server
}

# Wine's documented way: HKLM\Software\Wine\Ports\<port> = <device>, then a
# restart of the prefix's server, at which Wine's mount manager links
# dosdevices/<port> to the device and lists the port in
# HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. That key is volatile: Wine makes it anew at
# every start of the server, so a value added to it directly lasts only until
# then.
wine_com_port() {
  local port="$1" device="$2" link
  wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$device" /f >/dev/null 2>&1 ||
    { echo "wine-env: wine reg add HKLM\Software\Wine\Ports failed" >&2; return 1; }
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  _wine_env_release_desktop
  _wine_env_start_server || return 1
  link="$WINEPREFIX/dosdevices/${port,,}"
  [ "$(readlink "$link" 2>/dev/null)" = "$device" ] ||
    { echo "wine-env: $link does not lead to $device" >&2; return 1; }
  wine reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' 2>/dev/null | tr -d '\r' |
    grep -Eq "REG_SZ[[:space:]]+$port\$" ||
    { echo "wine-env: $port not in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" >&2; return 1; }
}
