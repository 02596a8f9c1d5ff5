# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Sourced by packaging/windows/package.sh and test-package.sh; not run by itself.
#
#   msi_make STAGE FOLDER VERSION OUT
#       packs the files of STAGE/FOLDER as the installer OUT with msitools'
#       wixl, from STAGE/zachs-panel.wxs, STAGE/files.wxs (the file list) and
#       STAGE/zachs-panel.ico; prints the ProductCode
#   msi_product_code FOLDER VERSION
#       the ProductCode of those files as that version
#
# The same files give the same package, byte for byte:
# - ProductCode: a name-based UUID (version 5) of the version and the SHA-256
#   of every file of the folder with its path. A rebuilt package of the same
#   files is the same product; any changed file makes another product of the
#   same version, which replaces the installed one (see zachs-panel.wxs).
# - Component GUIDs: wixl derives them from each component's directory and key
#   file (Guid="*"), the same in every build.
# - File times in the cabinet: the files' own, which the packing step sets to
#   SOURCE_DATE_EPOCH.
# - The summary's creation and save times (wixl writes the current time) and
#   its package code (wixl draws a random one): SOURCE_DATE_EPOCH and a UUID of
#   the package's bytes, set by packaging/windows/msi-summary.py.

# The namespace of this project's ProductCodes (a fixed random UUID).
MSI_PRODUCT_NAMESPACE=3e0d6c21-94b7-4f5a-8c2e-6a7d15f0b94e

msi_product_code() {
  local folder="$1" version="$2" digest
  digest="$(cd "$folder" && find . -type f -printf '%P\n' | LC_ALL=C sort |
    while IFS= read -r f; do printf '%s  %s\n' "$(sha256sum <"$f" | cut -c1-64)" "$f"; done |
    sha256sum | cut -c1-64)"
  /usr/bin/python3 -c 'import sys, uuid; print("{%s}" % str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    "$MSI_PRODUCT_NAMESPACE" "zachs-panel $version $digest"
}

msi_make() {
  local stage="$1" folder="$2" version="$3" out="$4" root major minor patch upgrade_below code
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
  [ -n "${SOURCE_DATE_EPOCH:-}" ] || { echo "msi_make: SOURCE_DATE_EPOCH is not set" >&2; return 1; }
  # Windows Installer compares major.minor.build; the first version above this one.
  IFS=. read -r major minor patch _ <<<"$version"
  upgrade_below="$major.${minor:-0}.$((${patch:-0} + 1))"
  code="$(msi_product_code "$stage/$folder" "$version")"
  # wixl takes the paths of the sources relative to the .wxs files.
  (cd "$stage" && wixl -a x64 -D Version="$version" -D UpgradeBelow="$upgrade_below" \
    -D ProductCode="$code" -D SourceDir="$folder" -D IconFile=zachs-panel.ico \
    -o "$out" zachs-panel.wxs files.wxs) || return 1
  /usr/bin/python3 "$root/packaging/windows/msi-summary.py" "$out" "$SOURCE_DATE_EPOCH" >/dev/null || return 1
  echo "$code"
}
