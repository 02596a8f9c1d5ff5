#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Configures and builds the project. Usage: scripts/build.sh [build-dir] [cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
# Times written into the build (Qt's resource compiler stamps the files it
# compiles in, the manual and the manual pages carry a date) are the last
# commit's, so the same commit builds the same programs anywhere
# (cmake/build-flags.cmake).
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
source_date_epoch "$root"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DZACHS_WERROR="$werror" "$@"
# BUILD_TARGETS limits the build to some targets.
cmake --build "$build" -j"$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
