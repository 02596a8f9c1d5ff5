#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Builds the Debian package of the panel and the simulator with CPack.
# Usage: packaging/debian/package.sh [build-dir [cmake args...]]   (default: build/)
# Configures and builds like scripts/build.sh (the cmake arguments go to it), then
# writes <build-dir>/packages/zachs-panel_<version>_<arch>.deb and prints its path
# as the last line. Installs nothing. Needs cmake, ninja, gzip and dpkg-dev
# (dpkg-shlibdeps works out the library packages the binaries need).
#
# The package is reproducible: every time in it (the files' times, the archive's,
# the changelog's date, the programs' resources) is SOURCE_DATE_EPOCH, by default
# the time of the last commit, and the build folders are mapped out of the
# programs (cmake/build-flags.cmake); packaging/debian/check-reproducible.sh proves it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
source_date_epoch "$root"
# The folders CPack stages and the members of the archive are made with the
# umask's permissions: rwxr-xr-x and rw-r--r-- whoever builds, as
# dpkg-buildpackage does.
umask 022

if ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "package.sh: dpkg-shlibdeps not found; install the Debian package dpkg-dev" >&2
  exit 1
fi

# Only what the package holds (the zachs-shipped target), and the install step
# without its dependency on everything else.
BUILD_TARGETS=zachs-shipped "$root/scripts/build.sh" "$build" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" >&2

# An old package of another version must not be taken for the new one.
rm -f "$build"/packages/zachs-panel_*.deb
(cd "$build" && cpack -G DEB) >&2

shopt -s nullglob
debs=("$build"/packages/zachs-panel_*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
  echo "package.sh: expected one package in $build/packages, found ${#debs[@]}" >&2
  exit 1
fi
echo "${debs[0]}"
