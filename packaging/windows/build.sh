#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Cross-builds the panel and its Windows tests for Windows x86_64 with Debian's
# mingw-w64 g++ against the Qt 6.4.2 for mingw-w64 (see packaging/qt-windows/mingw-qt.sh for
# where it comes from).
#
#   packaging/windows/build.sh [build-dir] [cmake args...]     (default build-win/)
#
# The Qt is the one packaging/qt-windows/ makes: from the cache, from
# ZACHS_MINGW_QT (a tarball or folder; default ../shared/mingw-qt/ beside the
# checkout) when that recipe made it, else built by it first (packaging/qt-windows/mingw-qt.sh). BUILD_TYPE (default RelWithDebInfo: -O2 as on Linux; g++ 12 warns
# falsely with -Wrestrict at -O3). -Werror under CI=true, as the Linux build.
# SOURCE_DATE_EPOCH (scripts/lib/source-date.sh: default the time of the last
# commit) is the time rcc writes into the compiled-in resources. Compiles under nice, so a desktop stays usable. Exits non-zero on any failure,
# also when a Linux system header was used.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-win}"
shift || true
# shellcheck source=packaging/qt-windows/mingw-qt.sh
. "$root/packaging/qt-windows/mingw-qt.sh"
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
# The time rcc writes into the compiled-in resources (default: the last commit's).
source_date_epoch "$root"

qt="$(mingw_qt_prefix "$root")"
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  { echo "build-windows: x86_64-w64-mingw32-g++-posix missing (run scripts/setup.sh)" >&2; exit 1; }

# nlohmann-json is header-only: Debian's header as a CMake package of its own,
# whose include folder holds only nlohmann/, so /usr/include is never on a
# Windows compile's path.
mkdir -p "$build"
build="$(realpath "$build")"
deps="$build/deps"
mkdir -p "$deps/include" "$deps/share/cmake/nlohmann_json"
ln -sfn /usr/include/nlohmann "$deps/include/nlohmann"
cp /usr/share/cmake/nlohmann_json/*.cmake "$deps/share/cmake/nlohmann_json/"

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# The flags are the "mingw" preset's (CMakePresets.json), for the Qt found above;
# the build folder, nlohmann-json's folder in it and Wine's path are this run's.
(cd "$root" && ZACHS_MINGW_QT="$qt" cmake --preset mingw -B "$build" \
  -DCMAKE_PREFIX_PATH="$qt;$deps" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DZACHS_WERROR="$werror" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine || echo wine)" \
  "$@") >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
# BUILD_TARGETS limits the build to some targets.
nice -n 10 cmake --build "$build" -j"$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}

# Not one header of the Linux system may have been used.
if grep -h -o -E '(^| )(-I|-isystem ?)/usr/include[^ ]*' "$build/compile_commands.json" |
  sort -u | grep .; then
  echo "build-windows: a Linux include folder is on a Windows compile's path" >&2
  exit 1
fi
echo "build-windows: built in $build against $qt"
