#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Checks what a Windows operator downloads, as packaging/windows/package.sh makes it
# (run first), under Wine: the zip and the installer each in a fresh Wine prefix
# with its own Xvfb (packaging/windows/lib/wine-env.sh).
#
#   packaging/windows/test-package.sh [build-win-dir]      (default build-win/)
#
# The zip, unpacked (the folder alone, before Wine):
#   - one folder zachs-panel-<version>, the version of the build; nothing in it
#     but the program, DLLs, Qt's German catalogues and LIESMICH.txt (UTF-8 with
#     byte-order mark, CRLF, German); the program a stripped desktop program
#     with its icon;
#   - every import of every PE file resolves to a DLL of the folder or of
#     Windows, every function imported from a DLL of the folder is exported by
#     it, and every DLL of the folder is imported by the program or a plugin;
#   - the licence notices: every file of the zip outside Lizenzen/ is named by
#     a component of Lizenzen/UEBERSICHT.txt, every licence text a component
#     names is there and not empty, and every file of Lizenzen/ is named; the
#     program's licence is the checkout's LICENSE; the bundled libraries whose
#     marks can be read in Qt's DLLs (zlib, libpng, PCRE2, FreeType, the sRGB
#     profile, libjpeg) are listed for exactly the DLLs that hold them; a
#     zip with one more plugin than the notices name fails that check;
#   - reproducible parts: Qt's DLLs and plugins are Qt's own, byte for byte;
#     the program's header has no time stamp, and its length and checksum
#     survive an Authenticode signature and its removal; every entry of the zip
#     has the time of SOURCE_DATE_EPOCH (the last commit's).
# The zip, unpacked into a fresh prefix that offers the machine's fonts:
#   - the panel started from its folder shows its window "Z-Achse Steuerung"
#     within 30 s, and again in each of 10 more starts, none crashing; Wine's loader trace shows every DLL of the folder loaded from
#     the folder (the plugins too), none missing and no other native DLL;
#   - Qt's texts are German: zachs-german-check.exe of the Windows build (never
#     shipped), copied into a copy of the folder, loads Qt's catalogues as the
#     panel does and reads Qt's dialogs; Qt's own translations folder is the one
#     beside the program. With a qt.conf moving Qt's prefix away the panel's
#     loader still finds them beside the program, and without the catalogues
#     the check fails (so it can fail).
# The installer, in another fresh prefix:
#   - per machine (ALLUSERS=1), the Start-menu entry in ProgramMenuFolder;
#   - msiexec /i /qn installs exactly the zip's files into
#     "C:\Program Files\Z-Achse Steuerung", the shortcut "Z-Achse Steuerung.lnk"
#     naming the program and its icon, and the uninstall entry (name, version,
#     publisher) in HKLM; the panel started through the shortcut shows its window;
#   - the same files packed again give the same installer, byte for byte; a
#     package of the same version with a changed file and one of a newer
#     version each get another ProductCode and replace the installed one (one
#     uninstall entry), an older one is refused;
#   - msiexec /x /qn removes it all: folder, shortcut, uninstall entry, Windows
#     Installer's copy; no file or registry value of it is left and nothing else
#     is removed.
# Prints every check and the sizes of the zip and the installer; exits non-zero
# when one fails. Logs and screenshots: <build-win-dir>/package-test/.
# check WHAT eval '...' expands when the check runs; a registry key ends in \.
# shellcheck disable=SC2016,SC1003
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-win}"
# shellcheck source=packaging/windows/lib/pe.sh
. "$root/packaging/windows/lib/pe.sh"
# shellcheck source=packaging/windows/lib/wine-env.sh
. "$root/packaging/windows/lib/wine-env.sh"
# shellcheck source=packaging/windows/lib/msi.sh
. "$root/packaging/windows/lib/msi.sh"
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
source_date_epoch "$root"

for tool in wine wineserver Xvfb xdotool import unzip msiinfo wixl iconv strings; do
  command -v "$tool" >/dev/null || { echo "package-windows-test: $tool is missing (run scripts/setup.sh --windows)" >&2; exit 1; }
done

start_all=$SECONDS
made_list="$(mktemp)"
"$root/packaging/windows/package.sh" "$build" >"$made_list" || { rm -f "$made_list"; exit 1; }
mapfile -t made <"$made_list"
rm -f "$made_list"
build="$(realpath "$build")"
zip_file="${made[-2]}"
msi_file="${made[-1]}"
echo "package-windows: $((SECONDS - start_all)) s"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
name="zachs-panel-$version"
# The program that checks the German texts from inside the folder: a test, not
# part of the packages.
checker="$build/tests/windows/zachs-german-check.exe"
nice -n 10 cmake --build "$build" --target zachs-german-check >/dev/null ||
  { echo "package-windows-test: zachs-german-check could not be built in $build" >&2; exit 1; }

work="$build/package-test"
rm -rf "$work"
mkdir -p "$work"

# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
section() { echo "== $* ($((SECONDS - start_all)) s)"; }

# The name of a Windows path in the current prefix, as a Linux path.
unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# Waits up to 30 s for a visible window named exactly "Z-Achse Steuerung" on
# this prefix's display, with a PID only one of that process; prints the
# seconds it took.
wait_for_window() { wine_wait_for_window "Z-Achse Steuerung" 30 "${1:-}"; }

# What a start whose window did not show left behind, appended to its log:
# whether the process still runs, its windows mapped or not, and a picture of
# the screen.
missed_start() { # missed_start <pid> <log> <picture>
  local ids w
  {
    echo "== no window in time; the process:"
    ps -o pid,stat,etime,args -p "$1" || echo "   (ended)"
    echo "== its windows (mapped or not):"
    # xdotool fails when it finds none: an answer here, not the end of the
    # script (set -e).
    ids="$(xdotool search --all --pid "$1" --name . 2>/dev/null || true)"
    [ -n "$ids" ] || echo "   (none)"
    for w in $ids; do
      echo "   $w $(xdotool getwindowname "$w" 2>/dev/null || true)"
    done
  } >>"$2" 2>&1
  import -window root "$3" 2>/dev/null || true
}

# The native modules a loader trace (WINEDEBUG=+loaddll) shows, as Windows paths.
native_modules() { sed -n 's/.*Loaded L"\(.*\)" at [0-9A-Fa-f]*: native.*/\1/p' "$1" | sed 's/\\\\/\\/g'; }

# ---------------------------------------------------------------------------
section "the zip, unpacked"
unpacked="$work/unpacked"
mkdir -p "$unpacked"
unzip -q "$zip_file" -d "$unpacked"
top="$(cd "$unpacked" && ls -A)"
check "one folder $name in $(basename "$zip_file")" [ "$top" = "$name" ]
folder="$unpacked/$name"

for f in zachs-panel.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll \
  translations/qt_de.qm translations/qtbase_de.qm translations/qtserialport_de.qm LIESMICH.txt \
  Bedienungsanleitung.pdf; do
  check "holds $f" [ -f "$folder/$f" ]
done
others="$(cd "$folder" && find . -type f ! -name '*.dll' ! -path './translations/*.qm' \
  ! -path ./zachs-panel.exe ! -path ./LIESMICH.txt ! -path './Lizenzen/*.txt' \
  ! -path ./Bedienungsanleitung.pdf | sed 's|^\./||')"
check "nothing else (found: ${others:-nothing})" [ -z "$others" ]
exe="$folder/zachs-panel.exe"
check "zachs-panel.exe is a desktop program (no console window)" [ "$(pe_subsystem "$exe")" = gui ]
debug_sections="$("$PE_OBJDUMP" -h "$exe" | grep -c '\.debug' || true)"
check "zachs-panel.exe is stripped ($debug_sections debug sections)" [ "$debug_sections" = 0 ]
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$exe" "$work/rsrc.bin"
rsrc="$(strings -e l -n 3 "$work/rsrc.bin")"
after() { grep -A1 -x "$1" <<<"$rsrc" | tail -n 1; } # the resource text after a key
check "zachs-panel.exe carries its icon (IDI_ICON1)" grep -q 'IDI_ICON1$' <<<"$rsrc"
check "zachs-panel.exe calls itself \"$(after FileDescription)\" $(after FileVersion)" \
  eval '[ "$(after FileDescription)" = "Z-Achse Steuerung" ] && [ "$(after FileVersion)" = "$version" ]'

# The DLLs: every import of every PE file resolves, every DLL is imported.
mapfile -t pe_files < <(cd "$folder" && find . -type f \( -iname '*.dll' -o -iname '*.exe' \) | sed 's|^\./||' | sort)
declare -A in_folder=() imported=()
for f in "${pe_files[@]}"; do
  [[ $f == */* ]] || in_folder[${f,,}]="$f"
done
unresolved=()
unexported=()
for f in "${pe_files[@]}"; do
  while read -r dll; do
    key="${dll,,}"
    if [ -n "${in_folder[$key]:-}" ]; then
      imported[$key]=1
    elif ! pe_is_system_dll "$dll"; then
      unresolved+=("$dll (by $f)")
    fi
  done < <(pe_imports "$folder/$f")
  # Functions imported by name from the folder's DLLs must be exported there.
  while IFS=$'\t' read -r dll fn; do
    [ -n "${in_folder[$dll]:-}" ] || continue
    echo "$fn" >>"$work/imports.$dll"
  done < <(pe_import_symbols "$folder/$f")
done
for key in "${!in_folder[@]}"; do
  [ -f "$work/imports.$key" ] || continue
  missing_fns="$(comm -23 <(sort -u "$work/imports.$key") <(pe_export_symbols "$folder/${in_folder[$key]}" | sort -u))"
  [ -z "$missing_fns" ] || unexported+=("${in_folder[$key]}: $(head -3 <<<"$missing_fns" | tr '\n' ' ')")
done
check "every import resolves in the folder or Windows (unresolved: ${unresolved[*]:-none})" \
  [ "${#unresolved[@]}" = 0 ]
check "every function imported from the folder's DLLs is exported there (${unexported[*]:-all})" \
  [ "${#unexported[@]}" = 0 ]
unneeded=()
for key in "${!in_folder[@]}"; do
  [[ $key == *.dll ]] || continue
  [ -n "${imported[$key]:-}" ] || unneeded+=("${in_folder[$key]}")
done
check "every DLL beside the program is imported (not imported: ${unneeded[*]:-none})" \
  [ "${#unneeded[@]}" = 0 ]

# The licence notices (packaging/windows/check-notices.sh).
if bash "$root/packaging/windows/check-notices.sh" "$zip_file" "$folder" >"$work/notices.log" 2>&1; then
  ok "the licence notices cover the zip ($(grep -c '^ok' "$work/notices.log") checks)"
else
  bad "the licence notices:"
  grep -v '^ok' "$work/notices.log" | sed 's/^/      /'
fi
# The same check fails for a DLL that the notices do not name: a copy of the
# zip with one more plugin.
rm -rf "$work/unnamed" && mkdir -p "$work/unnamed/$name/plugins/imageformats"
cp "$zip_file" "$work/unnamed/unnamed.zip"
cp "$folder/platforms/qwindows.dll" "$work/unnamed/$name/plugins/imageformats/qextra.dll"
(cd "$work/unnamed" && zip -q -X unnamed.zip "$name/plugins/imageformats/qextra.dll")
if bash "$root/packaging/windows/check-notices.sh" "$work/unnamed/unnamed.zip" "$folder" >"$work/unnamed.log" 2>&1; then
  bad "the licence notices' check passes a zip with a plugin that has no entry"
else
  check "the licence notices' check names a plugin that has no entry" \
    grep -q -E '^FAIL .*without: plugins/imageformats/qextra\.dll\)' "$work/unnamed.log"
fi

# Reproducible parts of the folder.
qt_prefix="$(sed -n 's/^ZACHS_MINGW_QT_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")"
differing=()
for f in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll; do
  cmp -s "$folder/$f" "$qt_prefix/bin/$f" || differing+=("$f")
done
for f in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  cmp -s "$folder/$f" "$qt_prefix/plugins/$f" || differing+=("$f")
done
check "Qt's DLLs and plugins are copied as Qt has them (differing: ${differing[*]:-none})" [ "${#differing[@]}" = 0 ]
check "zachs-panel.exe has no time stamp in its header ($(pe_timestamp "$exe"))" [ "$(pe_timestamp "$exe")" = 0 ]
check "zachs-panel.exe keeps its bytes through a signature and its removal (length a multiple of 8, checksum right)" \
  /usr/bin/python3 "$root/packaging/windows/pe-align.py" --check "$exe"
# A zip stores times in 2-second steps; zip rounds an odd second up.
zip_time="$(TZ=UTC date -d "@$(((SOURCE_DATE_EPOCH + 1) / 2 * 2))" +%Y%m%d.%H%M%S)"
zip_times="$(unzip -Z -T "$zip_file" | awk 'NF >= 8 && $NF ~ /\// { print $(NF - 1) }' | sort -u)"
check "every zip entry has the last commit's time, $zip_time UTC (found: $(tr '\n' ' ' <<<"$zip_times"))" \
  [ "$zip_times" = "$zip_time" ]

readme="$folder/LIESMICH.txt"
check "LIESMICH.txt starts with a UTF-8 byte-order mark" \
  [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ]
crlf_only() {
  [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ] &&
    [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ]
}
check "LIESMICH.txt ends every line with CRLF" crlf_only "$readme"
for phrase in "Z-Achse Steuerung $version" "zachs-panel.exe" "Geräte-Manager" \
  "Anschlüsse (COM & LPT)" "115200 Baud" "(8N1)" "Ports aktualisieren" "Ordner" "löschen" \
  'Lizenzen\UEBERSICHT.txt' "GNU Lesser General Public License" "$name-qt-6.4.2-source.tar.xz" \
  "Digitale Signaturen" "Get-AuthenticodeSignature" "Get-FileHash -Algorithm SHA256 .\\$name-windows-x64.zip" \
  "SHA256SUMS" "Trotzdem ausführen" "Bedienungsanleitung.pdf"; do
  check "LIESMICH.txt says \"$phrase\"" grep -q -F "$phrase" "$readme"
done
check "LIESMICH.txt has no placeholder left" eval '! grep -q "@[A-Z_]*@" "$readme"'
# The operator's manual: the Linux build's PDF, beside the program where "Info" ->
# "Bedienungsanleitung" looks first; the notices name the fonts it embeds.
built_manual="${ZACHS_MANUAL_PDF:-$root/build/docs/manual/Bedienungsanleitung.pdf}"
check "Bedienungsanleitung.pdf is the manual the Linux build made ($built_manual)" \
  cmp -s "$folder/Bedienungsanleitung.pdf" "$built_manual"
check "Lizenzen/UEBERSICHT.txt names the fonts embedded in the manual (Liberation, OFL-1.1)" \
  eval 'grep -q "Liberation" "$folder/Lizenzen/UEBERSICHT.txt" && grep -q "OFL-1.1" "$folder/Lizenzen/UEBERSICHT.txt"'

# ---------------------------------------------------------------------------
section "the zip under Wine"
wine_env_start "$work/wine-zip"
section "fresh Wine prefix ready"
drive_c="$WINEPREFIX/drive_c"
mkdir -p "$drive_c/Entpackt"
unzip -q "$zip_file" -d "$drive_c/Entpackt"
run_dir="$drive_c/Entpackt/$name"
# Started from its folder, as Explorer starts it on a double click.
(cd "$run_dir" && WINEDEBUG=-all,+loaddll,err+module exec wine zachs-panel.exe) >"$work/zip-run.log" 2>&1 &
panel_pid=$!
if secs="$(wait_for_window "$panel_pid")"; then
  ok "the unpacked panel shows its window \"Z-Achse Steuerung\" after ${secs} s"
  sleep 1
  import -window root "$work/zip-panel.png" 2>/dev/null || true
else
  bad "the unpacked panel shows no window within 30 s (log $work/zip-run.log)"
fi
win_folder="C:\\Entpackt\\$name"
mapfile -t natives < <(native_modules "$work/zip-run.log")
outside=()
declare -A loaded=()
for m in "${natives[@]}"; do
  lower="${m,,}"
  if [[ $lower == "${win_folder,,}\\"* ]]; then
    rel="${m:${#win_folder}+1}"
    loaded[${rel,,}]=1
  else
    outside+=("$m")
  fi
done
check "no native module loaded from outside the folder (${outside[*]:-none})" [ "${#outside[@]}" = 0 ]
not_loaded=()
for f in "${pe_files[@]}"; do
  g="${f//\//\\}"
  [ -n "${loaded[${g,,}]:-}" ] || not_loaded+=("$f")
done
check "every DLL of the folder (plugins too) is loaded (not loaded: ${not_loaded[*]:-none})" \
  [ "${#not_loaded[@]}" = 0 ]
load_errors="$(grep -c 'err:module' "$work/zip-run.log" || true)"
check "no DLL missing at load time ($load_errors loader errors)" [ "$load_errors" = 0 ]
wine taskkill /f /im zachs-panel.exe >/dev/null 2>&1 || true
wait "$panel_pid" 2>/dev/null || true

# Started ten times more in the same prefix, which offers the machine's fonts
# (Noto Color Emoji among them, a font without outlines): each time the window
# shows, and Wine reports no crash. Each start waits for a window of its own
# process: for a moment after a process has ended, the X server may still show
# the window of the start before.
shown=0
crashed=0
missed=()
for i in $(seq 1 10); do
  (cd "$run_dir" && WINEDEBUG=-all,err+seh exec wine zachs-panel.exe) >"$work/zip-start-$i.log" 2>&1 &
  panel_pid=$!
  if wait_for_window "$panel_pid" >/dev/null; then
    shown=$((shown + 1))
  else
    missed+=("$i")
    missed_start "$panel_pid" "$work/zip-start-$i.log" "$work/zip-start-$i.png"
  fi
  grep -q -E 'Unhandled (page fault|exception)' "$work/zip-start-$i.log" && crashed=$((crashed + 1))
  wine taskkill /f /im zachs-panel.exe >/dev/null 2>&1 || true
  wait "$panel_pid" 2>/dev/null || true
done
echo "  $(wine_fonts_report)"
check "the unpacked panel shows its window in $shown of 10 more starts${missed[*]:+ (not in start ${missed[*]}: $work/zip-start-N.log, .png)}" [ "$shown" = 10 ]
check "no crash in those starts ($crashed crashed; logs $work/zip-start-*.log)" [ "$crashed" = 0 ]

# Qt's texts: the check program in a copy of the folder.
german() { # FOLDER LOG [ARGS...]: runs the check there, its output into LOG
  local dir="$1" log="$2"
  shift 2
  cp "$checker" "$dir/"
  (cd "$dir" && WINEDEBUG=-all exec wine zachs-german-check.exe "$@") >"$log" 2>&1
}
check_dir="$drive_c/Pruefung/$name"
mkdir -p "$(dirname "$check_dir")"
cp -r "$run_dir" "$check_dir"
indent() { sed 's/^/      /' "$1"; }
if german "$check_dir" "$work/german.log" --qt-path-is-local; then
  ok "Qt's dialogs are German in the folder; Qt's translations folder is the one beside the program"
else
  bad "Qt's dialogs in the folder (log $work/german.log):"
fi
indent "$work/german.log"
printf '[Paths]\nPrefix = C:/nirgendwo\n' >"$check_dir/qt.conf"
if german "$check_dir" "$work/german-qtconf.log"; then
  ok "with Qt's prefix moved away by a qt.conf the panel's loader finds the catalogues beside the program"
else
  bad "with Qt's prefix moved away by a qt.conf (log $work/german-qtconf.log):"
  indent "$work/german-qtconf.log"
fi
# It ran to its end and found English texts.
rm -rf "$check_dir/translations" "$check_dir/qt.conf"
if german "$check_dir" "$work/german-none.log"; then
  bad "the German check passes without the catalogues: it proves nothing (log $work/german-none.log)"
elif grep -q '^german-check: [0-9]* failed' "$work/german-none.log"; then
  ok "without the catalogues the German check fails ($(grep -c '^FAIL' "$work/german-none.log") texts English)"
else
  bad "without the catalogues the German check did not run to its end (log $work/german-none.log)"
fi
wine_env_stop

# ---------------------------------------------------------------------------
section "the installer"
msi_value() { # TABLE KEY COLUMN: a field of the row whose first field is KEY
  msiinfo export "$msi_file" "$1" | tr -d '\r' |
    awk -F'\t' -v k="$2" -v c="$3" 'NR > 3 && $1 == k { print $c }'
}
product_code="$(msi_value Property ProductCode 2)"
upgrade_code="$(msi_value Property UpgradeCode 2)"
check "installs per machine (ALLUSERS=1)" [ "$(msi_value Property ALLUSERS 2)" = 1 ]
check "its version is $version" [ "$(msi_value Property ProductVersion 2)" = "$version" ]
check "its Start-menu entry is in ProgramMenuFolder, for all users with ALLUSERS=1" \
  [ "$(msi_value Shortcut start_menu_entry 2)" = ProgramMenuFolder ]
check "its Start-menu entry \"Bedienungsanleitung\" is in ProgramMenuFolder beside it" \
  [ "$(msi_value Shortcut start_menu_manual 2)" = ProgramMenuFolder ]
check "the entry \"Bedienungsanleitung\" opens the installed Bedienungsanleitung.pdf" \
  eval '[ "$(msi_value Shortcut start_menu_manual 3)" = Bedienungsanleitung ] &&
        [ "$(msi_value Shortcut start_menu_manual 5)" = "[#f_manual]" ] &&
        [ "$(msi_value File f_manual 3)" = Bedienungsanleitung.pdf ]'

wine_env_start "$work/wine-msi"
section "fresh Wine prefix ready"
drive_c="$WINEPREFIX/drive_c"

# What the prefix holds: its files (no temporary ones) and its registry.
snapshot() { # NAME
  (cd "$drive_c" && find . -iname temp -prune -o -print | sort) >"$work/$1.files"
  local key
  for key in HKLM HKCU; do
    wine reg export "$key\\Software" "$(wine_path "$work/$1.$key.reg16")" /y >/dev/null 2>&1
    # One line a value, behind the name of its key.
    iconv -f UTF-16 -t UTF-8 "$work/$1.$key.reg16" | tr -d '\r' |
      awk '/^\[/ { key = $0; print; next } NF { print key " " $0 }' | sort >"$work/$1.$key.reg"
    rm -f "$work/$1.$key.reg16"
  done
}
snapshot before
msi_win="$(wine_path "$msi_file")"
rc=0
WINEDEBUG=-all wine msiexec /i "$msi_win" /qn >"$work/msi-install.log" 2>&1 || rc=$?
check "msiexec /i $(basename "$msi_file") /qn succeeds (exit $rc)" [ "$rc" = 0 ]
installed="$drive_c/Program Files/Z-Achse Steuerung"
check "installed the zip's files, no more, no fewer, byte for byte, into C:\\Program Files\\Z-Achse Steuerung" \
  diff -r "$folder" "$installed"

# Windows Installer puts ProgramMenuFolder in the all-users Start menu
# (C:\ProgramData\...) for ALLUSERS=1; Wine 8's msi does not tell the two apart
# and always uses the user's (a FIXME in its dlls/msi/package.c). Either is the
# package's right, exactly one must hold the entry.
common_menu="$(realpath -m "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs")"
user_menu="$(realpath -m "$(unix_path "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")")"
mapfile -t links < <(find "$drive_c" -iname '*.lnk' -path '*Start Menu*' -name 'Z-Achse Steuerung.lnk')
lnk=""
menu_of() { realpath -m "$(dirname "$1")"; }
if [ "${#links[@]}" = 1 ] && [ "$(menu_of "${links[0]}")" = "$common_menu" ]; then
  lnk="${links[0]}"
  ok "one Start-menu entry \"Z-Achse Steuerung\", in the all-users Start menu (ProgramData)"
elif [ "${#links[@]}" = 1 ] && [ "$(menu_of "${links[0]}")" = "$user_menu" ]; then
  lnk="${links[0]}"
  ok "one Start-menu entry \"Z-Achse Steuerung\", in the user's Start menu, where Wine 8's msi puts ProgramMenuFolder (Windows: ProgramData)"
else
  bad "one Start-menu entry \"Z-Achse Steuerung\" (found ${#links[@]}: ${links[*]:-none})"
fi
mapfile -t manual_links < <(find "$drive_c" -iname '*.lnk' -path '*Start Menu*' -name 'Bedienungsanleitung.lnk')
if [ "${#manual_links[@]}" = 1 ] && [ "$(menu_of "${manual_links[0]}")" = "$(menu_of "${lnk:-/}")" ]; then
  manual_text="$( (strings -e l "${manual_links[0]}"; strings "${manual_links[0]}") | tr -d '\r')"
  check "the entry \"Bedienungsanleitung\" beside it opens C:\\Program Files\\Z-Achse Steuerung\\Bedienungsanleitung.pdf" \
    grep -q -i -F 'C:\Program Files\Z-Achse Steuerung\Bedienungsanleitung.pdf' <<<"$manual_text"
else
  bad "one Start-menu entry \"Bedienungsanleitung\" beside \"Z-Achse Steuerung\" (found ${#manual_links[@]}: ${manual_links[*]:-none})"
fi
if [ -n "$lnk" ]; then
  lnk_text="$( (strings -e l "$lnk"; strings "$lnk") | tr -d '\r')"
  check "the entry starts C:\\Program Files\\Z-Achse Steuerung\\zachs-panel.exe" \
    grep -q -i -F 'C:\Program Files\Z-Achse Steuerung\zachs-panel.exe' <<<"$lnk_text"
  icon_path="$(grep -i -o 'C:\\windows\\Installer\\[^ ]*\.ico' <<<"$lnk_text" | head -n 1 || true)"
  check "the entry's icon ${icon_path:-(none named)} is there" \
    eval '[ -n "$icon_path" ] && [ -f "$(unix_path "$icon_path")" ]'
fi

uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
reg_value() { # KEY VALUE
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
check "uninstall entry $product_code: DisplayName Z-Achse Steuerung" \
  [ "$(reg_value "$uninstall_key" DisplayName)" = "Z-Achse Steuerung" ]
check "uninstall entry: DisplayVersion $version, Publisher Vantrel" \
  eval '[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] && [ "$(reg_value "$uninstall_key" Publisher)" = Vantrel ]'
check "uninstall entry: UninstallString runs msiexec /X$product_code" \
  eval '[[ "$(reg_value "$uninstall_key" UninstallString)" == *"/X$product_code"* ]]'

# The installed panel, started through its Start-menu entry.
if [ -n "$lnk" ]; then
  WINEDEBUG=-all,+loaddll,err+module wine start "$(wine winepath -w "$lnk" 2>/dev/null | tr -d '\r')" \
    >"$work/msi-run.log" 2>&1 || true
  if secs="$(wait_for_window)"; then
    ok "the installed panel, started from the Start menu, shows its window after ${secs} s"
    sleep 1
    import -window root "$work/msi-panel.png" 2>/dev/null || true
  else
    bad "the installed panel shows no window within 30 s (log $work/msi-run.log)"
  fi
  check "it is the program in C:\\Program Files\\Z-Achse Steuerung" \
    grep -q -i -F 'C:\\Program Files\\Z-Achse Steuerung\\zachs-panel.exe' "$work/msi-run.log"
  wine taskkill /f /im zachs-panel.exe >/dev/null 2>&1 || true
fi

# Upgrades, from the folder package-windows.sh packed: packed again as it is
# (the same package, byte for byte), after a change of one file (the same
# version, another ProductCode) and as a newer version.
stage="$build/package-windows"
IFS=. read -r major minor patch _ <<<"$version"
newer="$major.${minor:-0}.$((${patch:-0} + 1))"
remake() { # STAGE VERSION OUT
  msi_make "$1" "$name" "$2" "$3" >/dev/null 2>>"$work/msi-remake.log"
}
changed_stage="$work/changed-stage"
rm -rf "$changed_stage"
cp -a "$stage" "$changed_stage"
printf 'Neu gebaut.\r\n' >>"$changed_stage/$name/LIESMICH.txt"
if msiinfo streams "$msi_file" | grep -q DigitalSignature; then
  echo "  (the installer is signed: not packed again to compare)"
else
  remake "$stage" "$version" "$work/again.msi" || bad "wixl could not pack the same files again"
  check "the same files packed again give the same installer, byte for byte" cmp -s "$work/again.msi" "$msi_file"
fi
entries() { # the uninstall entries named Z-Achse Steuerung, their keys
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '/^HKEY_/ { key = $0 } /DisplayName +REG_SZ +Z-Achse Steuerung$/ { print key }'
}
uninstall_root='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall'
code_of() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }
# install MSI: msiexec /i MSI /qn, its exit code in rc.
install() {
  rc=0
  WINEDEBUG=-all wine msiexec /i "$(wine_path "$1")" /qn >>"$work/msi-upgrades.log" 2>&1 || rc=$?
}
only_entry() { # PRODUCT-CODE [VERSION]: the one uninstall entry named Z-Achse Steuerung
  [ "$(entries)" = "$uninstall_root\\$1" ] &&
    { [ -z "${2:-}" ] || [ "$(reg_value "$uninstall_root\\$1" DisplayVersion)" = "$2" ]; }
}
remake "$changed_stage" "$version" "$work/rebuilt.msi" || bad "wixl could not pack the rebuilt package"
remake "$stage" "$newer" "$work/newer.msi" || bad "wixl could not pack the package of $newer"
check "a changed file and a newer version each give another ProductCode ($product_code, $(code_of "$work/rebuilt.msi"), $(code_of "$work/newer.msi"))" \
  eval '[ "$(printf "%s\n" "$product_code" "$(code_of "$work/rebuilt.msi")" "$(code_of "$work/newer.msi")" | sort -u | wc -l)" = 3 ]'
install "$work/rebuilt.msi"
check "a rebuilt package of $version replaces the installed one (exit $rc; entries: $(entries | tr '\n' ' '))" \
  eval '[ "$rc" = 0 ] && only_entry "$(code_of "$work/rebuilt.msi")" "$version"'
install "$work/newer.msi"
check "version $newer replaces it (exit $rc; entries: $(entries | tr '\n' ' '))" \
  eval '[ "$rc" = 0 ] && only_entry "$(code_of "$work/newer.msi")" "$newer"'
install "$msi_file"
check "version $version does not install over $newer (exit $rc; entries: $(entries | tr '\n' ' '))" \
  eval '[ "$rc" != 0 ] && only_entry "$(code_of "$work/newer.msi")" "$newer"'
# Back to the package under test, for its removal.
WINEDEBUG=-all wine msiexec /x "$(wine_path "$work/newer.msi")" /qn >>"$work/msi-upgrades.log" 2>&1 || true
install "$msi_file"
check "after removing $newer, $version installs again (exit $rc)" \
  eval '[ "$rc" = 0 ] && only_entry "$product_code" "$version"'

rc=0
WINEDEBUG=-all wine msiexec /x "$msi_win" /qn >"$work/msi-remove.log" 2>&1 || rc=$?
check "msiexec /x $(basename "$msi_file") /qn succeeds (exit $rc)" [ "$rc" = 0 ]
check "C:\\Program Files\\Z-Achse Steuerung is gone" [ ! -e "$installed" ]
left_links="$(find "$drive_c" -iname 'Z-Achse Steuerung.lnk' | wc -l)"
check "the Start-menu entry is gone ($left_links left)" [ "$left_links" = 0 ]
check "the uninstall entry is gone" eval '! wine reg query "$uninstall_key" >/dev/null 2>&1 && [ -z "$(entries)" ]'
snapshot after
# Windows Installer's own folder and the empty keys of its bookkeeping are
# made on first use (Windows has them from the start), and Wine keeps settings
# of its own under HKCU\Software\Wine; nothing else may be new.
added_files="$(comm -13 "$work/before.files" "$work/after.files" | grep -v -x './windows/Installer' || true)"
removed_files="$(comm -23 "$work/before.files" "$work/after.files")"
oneline() { tr '\n' ' ' <<<"$1" | sed 's/ $//'; }
check "no file or folder left behind ($(oneline "${added_files:-none}"))" [ -z "$added_files" ]
check "no file removed that was there before ($(oneline "${removed_files:-none}"))" [ -z "$removed_files" ]
installer_keys='^\[HKEY_LOCAL_MACHINE\\Software\\(Classes\\Installer|Microsoft\\Windows\\CurrentVersion\\Installer)(\\[^]]*)?\]$'
added_reg="$(for key in HKLM HKCU; do comm -13 "$work/before.$key.reg" "$work/after.$key.reg"; done |
  grep -v -E -e "$installer_keys" -e '^\[HKEY_CURRENT_USER\\Software\\Wine\\' || true)"
check "no registry key or value left behind ($(oneline "${added_reg:-none}"))" [ -z "$added_reg" ]
# Windows Installer writes product and upgrade codes also "packed": each of the
# first three groups reversed, then the two characters of each byte swapped.
packed() {
  local g="${1//[\{\}-]/}" out="" i
  out="$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")"
  for ((i = 16; i < 32; i += 2)); do out+="${g:i+1:1}${g:i:1}"; done
  echo "$out"
}
traces="$(grep -i -F -e 'Z-Achse' -e 'zachs' -e "${product_code//[\{\}]/}" -e "$(packed "$product_code")" \
  -e "${upgrade_code//[\{\}]/}" -e "$(packed "$upgrade_code")" "$work/after.HKLM.reg" "$work/after.HKCU.reg" | head -5 || true)"
check "the registry names neither the panel nor its codes ($(oneline "${traces:-nothing}"))" [ -z "$traces" ]
wine_env_stop

# ---------------------------------------------------------------------------
section "done"
size() { printf '%s (%s bytes, %s MiB)' "$(basename "$1")" "$(stat -c %s "$1")" \
  "$(awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }')"; }
echo "zip:       $(size "$zip_file")"
echo "installer: $(size "$msi_file")"
echo "unpacked:  $(du -sk "$folder" | cut -f1) KiB in $(find "$folder" -type f | wc -l) files"
if [ "$failures" -gt 0 ]; then
  checks_failed
  echo "package-windows-test: $failures checks failed (logs in $work)"
  exit 1
fi
echo "package-windows-test: OK ($((SECONDS - start_all)) s; logs and screenshots in $work)"
