#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Installs the Debian packages the panel, the simulator and the tests need, and the
# German locale the tests use. Uses sudo when not run as root. Downloads nothing
# but Debian packages.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev desktop-file-utils lintian mandoc
  reuse diffoscope-minimal
  qt6-base-dev qt6-serialport-dev qt6-translations-l10n libgl-dev libxcb-xkb-dev
  nlohmann-json3-dev
  clang-14 libclang-rt-14-dev clang-format
  g++-mingw-w64-x86-64-posix
  locales
  xvfb xauth x11-utils xdotool imagemagick
  fonts-liberation fonts-noto-color-emoji
  python3-sphinx latexmk texlive-xetex texlive-latex-recommended texlive-latex-extra
  texlive-fonts-recommended texlive-lang-german fonts-liberation2 hunspell hunspell-de-de
  poppler-utils
  python3-jsonschema unzip
  # The package tools' own tests (packaging/windows/tests/, release/tests/) run
  # without the Windows Qt, on installers made by wixl and signed by osslsigncode.
  wixl msitools python3-olefile python3-fonttools osslsigncode
)
# The test of the bills of materials' and the VEX's checks (release/tests/) needs
# Debian's python3 with python3-jsonschema, unzip, and CycloneDX's schema from
# npm (tools/sbom/), hence npm where no Node.js with npm is installed.
command -v npm >/dev/null || PACKAGES+=(npm)

# With --windows also what the Windows build needs beyond the compiler: Wine to
# run its tests and the panel, the tools that pack the zip and the installer and
# write their notices, and what a release needs: signing (osslsigncode,
# openssl), comparing two builds (diffoscope-minimal), the bills of materials
# and their schema check (python3-jsonschema; the schema itself comes with
# tools/sbom/ from npm, see above).
if [ "${1:-}" = "--windows" ]; then
  PACKAGES+=(wine wine64 zip unzip wixl msitools
    python3 python3-olefile python3-fonttools python3-jsonschema
    osslsigncode openssl diffoscope-minimal xz-utils)
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers never follow a German locale's decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${SUDO[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not create de_DE.UTF-8"
fi
