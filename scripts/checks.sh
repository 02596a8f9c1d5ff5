# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# One line a check, for the check scripts that source this file:
#   ok WHAT              prints "ok    WHAT"
#   bad WHAT             prints "FAIL  WHAT" and counts it in $failures
#   check WHAT CMD...    runs CMD and reports WHAT as ok or bad
# The sourcing script ends with a failure when $failures is above 0.
# shellcheck disable=SC2034
failures=0
ok() { echo "ok    $*"; }
bad() {
  echo "FAIL  $*"
  failures=$((failures + 1))
}
check() {
  local what="$1"
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
