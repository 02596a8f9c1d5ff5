#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [build-dir] [cmake args...]
# SOURCE_DATE_EPOCH (default: the time of the last commit) is the time rcc
# writes into the compiled-in resources, so a build does not depend on when the
# files were checked out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/source-date.sh
. "$root/scripts/source-date.sh"
source_date_epoch "$root" 2>/dev/null || unset SOURCE_DATE_EPOCH
build="${1:-$root/build}"
shift || true
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DZACHS_WERROR="$werror" "$@"
# BUILD_TARGETS limits the build to some targets.
cmake --build "$build" -j"$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
