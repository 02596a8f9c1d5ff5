#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Installs what is needed (scripts/setup.sh), builds, and runs the tests in
# stages. Without arguments every stage runs, in this order, as CI does:
#
#   lint      the source folders stay layers, the code is formatted, every file
#             names its licence and copyright (reuse lint)
#   unit      the normal build (build/) and its tests but the end-to-end ones
#   e2e       the tests against the controller simulator on a pseudo-terminal
#             (link, simulator, end to end)
#   package   the Debian package from the normal build and its checks, and the
#             package tools' own tests (ctest -L package)
#   windows   every layer compiled for Windows; with the Qt for mingw-w64 the
#             cross build (build-win/), its tests and the COM port under Wine,
#             the zip and the installer and their checks (ctest -L package there)
#   release   the release's checks (ctest -L release): the bills of materials
#             and the VEX on fixtures; with the Qt for mingw-w64 two release
#             builds alike, signed with a throwaway certificate, checked
#   sanitize  the whole suite under AddressSanitizer with UndefinedBehavior-
#             Sanitizer, the link and end-to-end tests under ThreadSanitizer
#   fuzz      a short run of each fuzz target
#
#   scripts/test.sh                       every stage
#   scripts/test.sh --stage NAME [...]    only these stages (--stage may repeat)
#   scripts/test.sh --list                the stages' names
#
# Each stage prints its time; the run ends with a table of the stages run, their
# results and times. The first failing stage ends the run (its exit status is 1).
#
# The Windows stage needs the Qt for mingw-w64 that packaging/qt-windows/ makes
# (packaging/qt-windows/mingw-qt.sh): from the cache, from ZACHS_MINGW_QT (its
# tarball or folder) or ../shared/mingw-qt/ beside the checkout. When none of
# them is there, the stage says how to get it in one line, and links the Qt-free
# core for Windows instead; the release stage then runs its fixtures only. With
# ZACHS_WINDOWS=required (CI) both always run, and build that Qt first when no
# build of the recipe checked out is at hand (about 26 to 50 minutes).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

STAGES=(lint unit e2e package windows release sanitize fuzz)

usage() {
  sed -n '/^#   scripts\/test.sh  /,/^#   scripts\/test.sh --list/p' "$0" | sed 's/^# \{0,1\}//'
}

chosen=()
while [ $# -gt 0 ]; do
  case "$1" in
    --list) printf '%s\n' "${STAGES[@]}"; exit 0 ;;
    --stage)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      known=no
      for s in "${STAGES[@]}"; do [ "$s" = "$2" ] && known=yes; done
      [ "$known" = yes ] || { echo "test.sh: no stage '$2' (stages: ${STAGES[*]})" >&2; exit 2; }
      chosen+=("$2")
      shift 2
      ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
[ "${#chosen[@]}" -gt 0 ] || chosen=("${STAGES[@]}")

# shellcheck source=packaging/qt-windows/mingw-qt.sh
. "$root/packaging/qt-windows/mingw-qt.sh"
# The Qt for mingw-w64, when the Windows or release stage runs and one is at hand.
mingw_qt=""
for s in "${chosen[@]}"; do
  case "$s" in windows | release) mingw_qt="$(mingw_qt_source "$root")$(mingw_qt_cached "$root")" ;; esac
done
[ "${ZACHS_WINDOWS:-}" = "required" ] && mingw_qt=required
if [ -n "$mingw_qt" ]; then
  "$root/scripts/setup.sh" --windows
else
  "$root/scripts/setup.sh"
fi

export QT_QPA_PLATFORM=offscreen

# The normal build, once a run, for the stages that need it. Each stage runs in
# a subshell, so the mark that it is built is a file of this run's.
run_dir="$(mktemp -d)"
trap 'rm -rf "$run_dir"' EXIT
normal_build() {
  if [ ! -f "$run_dir/built" ]; then
    echo "== the normal build (build/)"
    "$root/scripts/build.sh" "$root/build"
    touch "$run_dir/built"
  fi
}

stage_lint() {
  "$root/checks/layers.sh" --self-test
  "$root/checks/layers.sh"
  "$root/checks/format.sh"
  # REUSE: every file names its licence and copyright, in its header or in
  # .reuse/dep5 (reuse 1.1 of Debian 12 reads that file, not REUSE.toml).
  (cd "$root" && reuse lint)
}

# The labels of tests that other stages run.
E2E_LABELS='^(e2e|link|sim)$'
OTHER_LABELS='^(e2e|link|sim|package|release)$'

stage_unit() {
  normal_build
  (cd "$root/build" && ctest --output-on-failure -j2 -LE "$OTHER_LABELS")
}

stage_e2e() {
  normal_build
  (cd "$root/build" && ctest --output-on-failure -j2 -L "$E2E_LABELS")
}

# The package and release checks print every check (ok or FAIL), as the CI log
# should show them: --verbose.
stage_package() {
  normal_build
  (cd "$root/build" && ctest --verbose -j2 -L '^package$')
}

stage_windows() {
  echo "== every layer compiled for Windows against Qt's headers (mingw-w64, syntax only)"
  "$root/checks/windows-compile.sh"
  if [ -z "$mingw_qt" ]; then
    echo "== Windows: $(mingw_qt_hint)"
    echo "== the Qt-free core cross-compiled and linked for Windows (mingw-w64)"
    "$root/checks/core-windows.sh"
    return
  fi
  normal_build # the simulator for the COM port test, the manual for the packages
  ZACHS_MINGW_QT="$(mingw_qt_prefix "$root")"
  export ZACHS_MINGW_QT
  echo "== Windows: cross build against $ZACHS_MINGW_QT"
  "$root/packaging/windows/build.sh" "$root/build-win"
  echo "== Windows: tests under Wine"
  "$root/packaging/windows/test.sh" "$root/build-win"
  echo "== Windows: the COM port under Wine against the simulator"
  bash "$root/tests/windows/com_port_e2e.sh" "$root/build-win" "$root/build"
  echo "== Windows: zip and installer, and their checks under Wine"
  (cd "$root/build-win" && ctest --verbose -L '^package$')
}

stage_release() {
  normal_build
  if [ -n "$mingw_qt" ]; then
    ZACHS_MINGW_QT="$(mingw_qt_prefix "$root")"
    export ZACHS_MINGW_QT
  else
    echo "== Release: $(mingw_qt_hint); the fixtures' checks only"
  fi
  (cd "$root/build" && ctest --verbose -j2 -L '^release$')
}

# The sanitizer builds' flags and the tests' options are the presets'
# (CMakePresets.json). Under ThreadSanitizer Qt's glib event dispatcher is
# replaced by its own (QT_NO_GLIB), whose frames the suppressions can tell apart
# from ours; QProcess forks the simulator from a threaded process
# (die_after_fork=0).
stage_sanitize() {
  # shellcheck source=scripts/lib/source-date.sh
  . "$root/scripts/lib/source-date.sh"
  source_date_epoch "$root"
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cd "$root"
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
  cmake --preset asan-ubsan -DZACHS_WERROR="$werror"
  cmake --build --preset asan-ubsan
  ctest --preset asan-ubsan

  echo "== ThreadSanitizer: link and end-to-end tests"
  cmake --preset tsan -DZACHS_WERROR="$werror"
  cmake --build --preset tsan
  ctest --preset tsan
}

stage_fuzz() {
  "$root/scripts/fuzz.sh" 30
}

# ---------------------------------------------------------------------------
names=() results=() times=()
table() {
  echo
  echo "== stages"
  printf '   %-10s %-8s %8s\n' stage result time
  local i
  for i in "${!names[@]}"; do
    printf '   %-10s %-8s %6d s\n' "${names[$i]}" "${results[$i]}" "${times[$i]}"
  done
  for s in "${chosen[@]}"; do
    local seen=no
    for i in "${!names[@]}"; do [ "${names[$i]}" = "$s" ] && seen=yes; done
    [ "$seen" = yes ] || printf '   %-10s %-8s %8s\n' "$s" "not run" -
  done
}

total=$SECONDS
for s in "${chosen[@]}"; do
  echo
  echo "==== stage $s"
  start=$SECONDS
  rc=0
  # errexit holds inside the stage: "|| rc=$?" would switch it off in a function.
  set +e
  (set -e; "stage_$s")
  rc=$?
  set -e
  names+=("$s")
  times+=("$((SECONDS - start))")
  if [ "$rc" -eq 0 ]; then results+=(ok); else results+=(FAIL); fi
  echo "==== stage $s: ${results[-1]} in $((SECONDS - start)) s"
  if [ "$rc" -ne 0 ]; then
    table
    exit 1
  fi
done
table
printf '   %-10s %-8s %6d s\n' all ok "$((SECONDS - total))"
