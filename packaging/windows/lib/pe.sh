# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT
# Sourced by packaging/windows/package.sh and test-package.sh; not run by itself.
# What a Windows program needs, read from its PE files with mingw-w64's objdump.
#
#   pe_imports FILE           the DLLs FILE imports, one name a line, as written
#   pe_import_symbols FILE    "dll<TAB>function" (dll in lower case) of every
#                             function FILE imports by name
#   pe_export_symbols FILE    the names FILE exports, one a line
#   pe_is_system_dll NAME     true for a DLL that Windows itself provides
#   pe_find_dll NAME DIR...   prints the first DIR/NAME there is (the case of the
#                             name does not matter, as on Windows)
#   pe_subsystem FILE         "gui" or "console"
#   pe_timestamp FILE         the time stamp of its PE header (0: none)
#   pe_has_debug FILE         true when it carries debug information

PE_OBJDUMP="${PE_OBJDUMP:-x86_64-w64-mingw32-objdump}"

# The DLLs of Windows (10 and 11, x64) that the panel, its Qt and the mingw-w64
# runtime import, plus the API sets (api-ms-win-*, ext-ms-win-*). They are never
# copied. A DLL that is neither found in the Qt or the mingw-w64 runtime nor
# named here stops the packaging: make sure it comes with every Windows before
# adding it.
PE_SYSTEM_DLLS=(
  advapi32 authz comctl32 comdlg32 d3d9 d3d11 dwmapi dxgi gdi32 imm32 kernel32
  mpr msvcrt netapi32 ntdll ole32 oleaut32 setupapi shcore shell32 shlwapi user32
  userenv uxtheme version winmm ws2_32 wtsapi32
)

pe_imports() {
  "$PE_OBJDUMP" -p "$1" | sed -n 's/^\tDLL Name: //p'
}

pe_import_symbols() {
  "$PE_OBJDUMP" -p "$1" | awk '
    /^\tDLL Name: / { dll = tolower($3); next }
    /^$/ { dll = "" }
    dll != "" && /^\t[0-9a-f]+\t/ && NF >= 3 { print dll "\t" $3 }'
}

pe_export_symbols() {
  "$PE_OBJDUMP" -p "$1" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^$/ { exit }
    on { sub(/^\t\[ *[0-9]+\] /, ""); print }'
}

pe_is_system_dll() {
  local name="${1,,}" known
  name="${name%.dll}"
  case "$name" in
    api-ms-win-* | ext-ms-win-*) return 0 ;;
  esac
  for known in "${PE_SYSTEM_DLLS[@]}"; do
    [ "$name" = "$known" ] && return 0
  done
  return 1
}

pe_find_dll() {
  local name="$1" dir hit
  shift
  for dir in "$@"; do
    [ -d "$dir" ] || continue
    hit="$(find "$dir" -maxdepth 1 -type f -iname "$name" -print -quit)"
    if [ -n "$hit" ]; then
      echo "$hit"
      return 0
    fi
  done
  return 1
}

pe_subsystem() {
  case "$("$PE_OBJDUMP" -p "$1" | sed -n 's/^Subsystem[[:space:]]*//p')" in
    *"Windows GUI"*) echo gui ;;
    *"Windows CUI"*) echo console ;;
    *) echo unknown ;;
  esac
}

# pe_timestamp FILE: the time stamp of FILE's PE header (seconds since 1970; 0
# for none).
pe_timestamp() {
  local pe
  pe="$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')"
  od -An -tu4 -j$((pe + 8)) -N4 "$1" | tr -d ' '
}

# pe_has_debug FILE: true when FILE carries debug sections (strip removes them).
pe_has_debug() {
  "$PE_OBJDUMP" -h "$1" | grep -q ' \.debug'
}
