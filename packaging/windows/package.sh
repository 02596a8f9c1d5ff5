#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# What a Windows operator downloads, made from the Windows cross build (built
# first with packaging/windows/build.sh, which does only what is out of date):
#
#   build/packages/zachs-panel-<version>-windows-x64.zip
#       one folder zachs-panel-<version>/ with zachs-panel.exe (stripped), every
#       DLL it loads, platforms/qwindows.dll, styles/qwindowsvistastyle.dll,
#       translations/ (Qt's German catalogues), Lizenzen/ (the licence texts of
#       everything in the folder), LIESMICH.txt and Bedienungsanleitung.pdf (the
#       operator's manual, from the Linux build: ZACHS_MANUAL_PDF, default
#       build/docs/manual/Bedienungsanleitung.pdf)
#   build/packages/zachs-panel-<version>-windows-x64.msi
#       the same files as an installer for all users (msitools' wixl):
#       "Program Files\Z-Achse Steuerung", the Start-menu entries "Z-Achse
#       Steuerung" and "Bedienungsanleitung", removable in "Programs and Features"
#
#   packaging/windows/package.sh [build-win-dir]        (default build-win/)
#
# The version is the build's (CMAKE_PROJECT_VERSION, from project() in the top
# CMakeLists.txt). The DLLs are those the program and its plugins import, read
# from their PE import tables, again for every DLL added, and searched in the
# mingw-w64 runtime the program was linked against and then in the Qt's bin/.
# Windows' own DLLs (the list in packaging/windows/lib/pe.sh) are left out; a DLL that
# is neither found nor one of them stops the script. ZACHS_PACKAGE_DIR replaces
# build/packages; ZACHS_QT_TRANSLATIONS the folder of Qt's catalogues
# (/usr/share/qt6/translations, Debian's qt6-translations-l10n: a .qm file is
# the same on every system). The last two lines are the paths of the zip and
# the installer. packaging/windows/test-package.sh checks both under Wine.
#
# Lizenzen/ is written by packaging/windows/notices.py from where each file of
# the folder came from (the program's LICENSE, Qt and the third-party code its
# libraries hold as Qt's sources list it, the Debian packages of the runtime
# DLLs and catalogues); it needs the sources of the recipe's Qt
# (packaging/qt-windows/mingw-qt.sh, mingw_qt_sources). The components it names go to
# <build-win-dir>/package-windows/components.json for the bills of materials.
#
# Reproducible: the same commit gives the same zip and installer, byte for
# byte, in any folder at any time. Every time written is SOURCE_DATE_EPOCH
# (default: the last commit's); Qt's DLLs are copied as they are; a file with
# debug information (the program, Debian's runtime DLLs) is stripped keeping
# its header's time stamp (the program has none: it is linked with
# --no-insert-timestamp); the zip lists its files sorted, without extra
# attributes; the installer's codes and times are derived (packaging/windows/lib/msi.sh).
#
# Signed when ZACHS_SIGN_PKCS12 and ZACHS_SIGN_PASSWORD_FILE name a certificate
# (packaging/windows/sign.sh): the program before it is packed, the installer
# after; else one line says the packages are unsigned.
set -euo pipefail
# One order of file names (globs, sort) wherever it runs.
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-win}"
out="${ZACHS_PACKAGE_DIR:-$root/build/packages}"
qt_translations="${ZACHS_QT_TRANSLATIONS:-/usr/share/qt6/translations}"
# shellcheck source=packaging/windows/lib/pe.sh
. "$root/packaging/windows/lib/pe.sh"
# shellcheck source=packaging/windows/lib/msi.sh
. "$root/packaging/windows/lib/msi.sh"
# shellcheck source=packaging/qt-windows/mingw-qt.sh
. "$root/packaging/qt-windows/mingw-qt.sh"
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"

fail() {
  echo "package-windows: $*" >&2
  exit 1
}
for tool in x86_64-w64-mingw32-objdump x86_64-w64-mingw32-strip zip wixl dpkg-query; do
  command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/setup.sh --windows)"
done
/usr/bin/python3 -c 'import olefile, fontTools' 2>/dev/null ||
  fail "Debian's python3-olefile and python3-fonttools are missing (run scripts/setup.sh --windows)"
[ -f "$root/LICENSE" ] || fail "$root/LICENSE (the program's licence) is missing"
source_date_epoch "$root" || fail "no time for the packages (SOURCE_DATE_EPOCH)"

# Only what the packages hold (the zachs-shipped target).
BUILD_TARGETS=zachs-shipped "$root/packaging/windows/build.sh" "$build" >&2
build="$(realpath "$build")"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cache_value CMAKE_PROJECT_VERSION)"
qt="$(cache_value ZACHS_MINGW_QT_PREFIX)"
# The compiler the build used (set by the toolchain file, so not in the cache).
cxx="$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)"
exe="$build/src/app/zachs-panel.exe"
icon="$build/src/app/zachs-panel.ico"
[ -n "$version" ] || fail "no CMAKE_PROJECT_VERSION in $build/CMakeCache.txt"
[ -x "$cxx" ] || fail "no C++ compiler named in $build/CMakeFiles/*/CMakeCXXCompiler.cmake"
[ -d "$qt/bin" ] || fail "no Qt for mingw-w64 at '$qt' (ZACHS_MINGW_QT_PREFIX in $build/CMakeCache.txt)"
[ -f "$exe" ] || fail "$exe was not built"
[ -f "$icon" ] || fail "$icon was not made (ImageMagick missing when $build was configured?)"
[ "$(pe_subsystem "$exe")" = gui ] || fail "$exe is not a Windows desktop program (it would open a console)"

name="zachs-panel-$version"
stage="$build/package-windows"
folder="$stage/$name"
rm -rf "$stage"
mkdir -p "$folder" "$out"

# Where the DLLs come from: the compiler's runtime first (the program was linked
# against it; it serves a Qt built by the same or an older compiler), then Qt.
search=()
for lib in "$("$cxx" -print-libgcc-file-name)" "$("$cxx" -print-file-name=libwinpthread-1.dll)"; do
  case "$lib" in
    /*) [ -e "$lib" ] && search+=("$(dirname "$(realpath "$lib")")") ;;
  esac
done
search+=("$qt/bin")

# Where each file of the folder came from ("-": written here), for the notices.
origins="$stage/origins.tsv"
: >"$origins"
origin() { printf '%s\t%s\n' "${1#"$folder"/}" "$2" >>"$origins"; }
# put SRC DEST: a PE file as it is, or without its debug information, its
# header's time stamp kept (strip would write the current time, or
# SOURCE_DATE_EPOCH when that is set).
put() {
  if pe_has_debug "$1"; then
    SOURCE_DATE_EPOCH="$(pe_timestamp "$1")" x86_64-w64-mingw32-strip --strip-unneeded -o "$2" "$1"
  else
    cp "$1" "$2"
  fi
  origin "$2" "$(realpath "$1")"
}

# The program: linked without a time stamp; all symbols go (a program exports
# none), and its length made a multiple of 8 with the header checksum to match,
# so that removing an Authenticode signature gives back these very bytes.
[ "$(pe_timestamp "$exe")" = 0 ] || fail "$exe has a time stamp in its header (linked without --no-insert-timestamp?)"
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip --strip-all -o "$folder/zachs-panel.exe" "$exe"
/usr/bin/python3 "$root/packaging/windows/pe-align.py" "$folder/zachs-panel.exe"
origin "$folder/zachs-panel.exe" -
# The plugins Qt loads at start: the Windows platform and the native style. The
# panel reads only PNG pictures, which QtGui reads itself, and its icon is a
# resource of the program, so no image format plugin (imageformats/) is needed.
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll)
queue=("$folder/zachs-panel.exe")
for plugin in "${plugins[@]}"; do
  [ -f "$qt/plugins/$plugin" ] || fail "Qt has no plugin $plugin"
  mkdir -p "$folder/$(dirname "$plugin")"
  put "$qt/plugins/$plugin" "$folder/$plugin"
  queue+=("$folder/$plugin")
done

# Every DLL imported by a file of the folder, beside the program, where Windows
# looks first; then that DLL's own imports.
declare -A placed=()
missing=()
while [ "${#queue[@]}" -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while read -r dll; do
    [ -n "$dll" ] || continue
    key="${dll,,}"
    [ -z "${placed[$key]:-}" ] || continue
    if src="$(pe_find_dll "$dll" "${search[@]}")"; then
      placed[$key]=1
      put "$src" "$folder/$(basename "$src")"
      queue+=("$folder/$(basename "$src")")
      echo "package-windows: $(basename "$src") from $(dirname "$src") (for ${file#"$folder"/})" >&2
    elif pe_is_system_dll "$dll"; then
      placed[$key]=system
    else
      missing+=("$dll (imported by ${file#"$folder"/})")
      placed[$key]=missing
    fi
  done < <(pe_imports "$file")
done
if [ "${#missing[@]}" -gt 0 ]; then
  printf 'package-windows: not found in %s and not part of Windows: %s\n' \
    "${search[*]}" "${missing[@]}" >&2
  exit 1
fi

# The catalogue names a .qm file depends on (its dependencies block, tag 0x96:
# each name a 32-bit big-endian byte count and UTF-16BE text); Qt loads them
# from the same folder and fails the whole catalogue when one is missing.
qm_dependencies() {
  local hex pos len end count i name
  hex="$(od -An -v -tx1 "$1" | tr -d ' \n')"
  pos=32 # after the 16-byte magic number
  while [ $((pos + 10)) -le ${#hex} ]; do
    len=$((16#${hex:pos+2:8}))
    if [ "${hex:pos:2}" = 96 ]; then
      pos=$((pos + 10))
      end=$((pos + 2 * len))
      while [ "$pos" -lt "$end" ]; do
        count=$((16#${hex:pos:8}))
        pos=$((pos + 8))
        name=""
        for ((i = 0; i < count; i += 2)); do
          [ "${hex:pos+2*i:2}" = 00 ] || return 1 # not an ASCII name
          name+="$(printf '%b' "\\x${hex:pos+2*i+2:2}")"
        done
        echo "$name"
        pos=$((pos + 2 * count))
      done
      return 0
    fi
    pos=$((pos + 10 + 2 * len))
  done
}

# Qt's German catalogues as the panel loads them (QT_CATALOGUES in
# src/gui/qt_translations.h), each with the catalogues it depends on.
mkdir -p "$folder/translations"
todo=(qt_de qtserialport_de)
while [ "${#todo[@]}" -gt 0 ]; do
  cat="${todo[0]}"
  todo=("${todo[@]:1}")
  [ ! -f "$folder/translations/$cat.qm" ] || continue
  [ -f "$qt_translations/$cat.qm" ] ||
    fail "$qt_translations/$cat.qm is missing (Debian package qt6-translations-l10n)"
  cp "$qt_translations/$cat.qm" "$folder/translations/"
  origin "$folder/translations/$cat.qm" "$(realpath "$qt_translations/$cat.qm")"
  deps="$(qm_dependencies "$qt_translations/$cat.qm")" || fail "cannot read $cat.qm"
  for dep in $deps; do todo+=("$dep"); done
done

# Notepad reads UTF-8 without question when the file starts with a byte-order
# mark; CRLF line ends for every editor of Windows.
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/packaging/windows/LIESMICH.txt"
} >"$folder/LIESMICH.txt"
origin "$folder/LIESMICH.txt" -

# The operator's manual beside the program, where "Info" -> "Bedienungsanleitung"
# finds it. It is built on Linux (docs/manual/, Sphinx and XeLaTeX), the same
# file for every package.
manual="${ZACHS_MANUAL_PDF:-$root/build/docs/manual/Bedienungsanleitung.pdf}"
[ "$(head -c 5 "$manual" 2>/dev/null)" = "%PDF-" ] ||
  fail "$manual is missing: build the manual first (scripts/build.sh builds it into build/docs/manual/)"
cp "$manual" "$folder/Bedienungsanleitung.pdf"
origin "$folder/Bedienungsanleitung.pdf" manual

# The licence texts of everything in the folder.
qt_sources="$(mingw_qt_sources "$root")" || fail "no sources of the recipe's Qt for the notices"
/usr/bin/python3 "$root/packaging/windows/notices.py" --folder "$folder" --origins "$origins" \
  --qt "$qt" --qt-source "$qt_sources" --license "$root/LICENSE" --version "$version" \
  --symbols-font "$root/assets/zachs-symbols.ttf" --components-out "$stage/components.json" ||
  fail "the licence notices could not be written"

# Signed before it is packed, so the zip and the installer hold the signed program.
if "$root/packaging/windows/sign.sh" --enabled; then
  "$root/packaging/windows/sign.sh" "$folder/zachs-panel.exe"
else
  echo "package-windows: unsigned (no certificate: ZACHS_SIGN_PKCS12 is not set)" >&2
fi

# Every file and folder with the same time and mode in every build.
find "$folder" -type d -exec chmod 755 {} +
find "$folder" -type f -exec chmod 644 {} +
chmod 755 "$folder/zachs-panel.exe"
find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The zip: the one folder, its files in a fixed order, no folder entries, no
# extra attributes (owner, Unix times); the times stored as UTC.
zip_file="$out/$name-windows-x64.zip"
msi_file="$out/$name-windows-x64.msi"
# An old package of another version must not be taken for the new one.
rm -f "$out"/zachs-panel-*-windows-x64.zip "$out"/zachs-panel-*-windows-x64.msi
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -9 "$zip_file" -@)

# The installer: every file but the program and the manual (which carry the
# Start-menu entries in zachs-panel.wxs) as one component each.
wix_id() { # PREFIX PATH
  local id="$1_${2//[^A-Za-z0-9_.]/_}"
  [ "${#id}" -le 72 ] || fail "installer id too long for $2"
  echo "$id"
}
components=()
shopt -s nullglob
wix_dir() { # RELATIVE-DIR (empty for the folder itself) INDENT
  local rel="$1" ind="$2" path entry base
  path="$folder${rel:+/$rel}"
  for entry in "$path"/*; do
    base="$(basename "$entry")"
    [[ $base =~ ^[A-Za-z0-9_.+-]+$ ]] || fail "file name the installer does not take: $entry"
    [ -f "$entry" ] || continue
    if [ -z "$rel" ]; then
      case "$base" in zachs-panel.exe | Bedienungsanleitung.pdf) continue ;; esac
    fi
    local file_rel="${rel:+$rel/}$base"
    components+=("$(wix_id c "$file_rel")")
    echo "$ind<Component Id=\"$(wix_id c "$file_rel")\" Guid=\"*\" Win64=\"yes\">"
    echo "$ind  <File Id=\"$(wix_id f "$file_rel")\" Name=\"$base\" Source=\"\$(var.SourceDir)/$file_rel\" KeyPath=\"yes\"/>"
    echo "$ind</Component>"
  done
  for entry in "$path"/*; do
    [ -d "$entry" ] || continue
    base="$(basename "$entry")"
    echo "$ind<Directory Id=\"$(wix_id d "${rel:+$rel/}$base")\" Name=\"$base\">"
    wix_dir "${rel:+$rel/}$base" "$ind  "
    echo "$ind</Directory>"
  done
}
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo "<!-- Written by packaging/windows/package.sh: the files of $name. -->"
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
  echo '  <Fragment>'
  echo '    <DirectoryRef Id="INSTALLDIR">'
  wix_dir "" "      "
  echo '    </DirectoryRef>'
  echo '    <ComponentGroup Id="PanelFiles">'
  for c in "${components[@]}"; do echo "      <ComponentRef Id=\"$c\"/>"; done
  echo '    </ComponentGroup>'
  echo '  </Fragment>'
  echo '</Wix>'
} >"$stage/files.wxs.tmp"
mv "$stage/files.wxs.tmp" "$stage/files.wxs"
cp "$root/packaging/windows/zachs-panel.wxs" "$stage/"
cp "$icon" "$stage/zachs-panel.ico"
msi_make "$stage" "$name" "$version" "$msi_file" >/dev/null || fail "wixl could not make the installer"
if "$root/packaging/windows/sign.sh" --enabled; then
  "$root/packaging/windows/sign.sh" "$msi_file"
fi

size() { du -k "$1" | cut -f1; }
echo "package-windows: $(find "$folder" -type f | wc -l) files, $(du -sk "$folder" | cut -f1) KiB unpacked" >&2
echo "package-windows: zip $(size "$zip_file") KiB, installer $(size "$msi_file") KiB" >&2
echo "$zip_file"
echo "$msi_file"
