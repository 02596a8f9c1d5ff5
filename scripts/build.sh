#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Configures and builds the project. Usage: scripts/build.sh [build-dir] [cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
# Times written into the build (Qt's resource compiler stamps the files it
# compiles in) are the last commit's, so the same commit builds the same
# programs anywhere (cmake/build-flags.cmake).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch="$(git -C "$root" log -1 --format=%ct 2>/dev/null)" &&
   [ -n "$epoch" ]; then
  export SOURCE_DATE_EPOCH="$epoch"
fi
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DZACHS_WERROR="$werror" "$@"
# BUILD_TARGETS limits the build to some targets.
cmake --build "$build" -j"$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
