# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# One line a check, the one format of every check script (they source this file):
#   ok WHAT              prints "ok    WHAT" and counts it in $passed
#   bad WHAT             prints "FAIL  WHAT" and counts it in $failures
#   check WHAT CMD...    runs CMD and reports WHAT as ok or bad
#   checks_summary       prints "N ok, M FAIL"
# The sourcing script ends with a failure when $failures is above 0.
# shellcheck disable=SC2034
failures=0
passed=0
ok() {
  echo "ok    $*"
  passed=$((passed + 1))
}
bad() {
  echo "FAIL  $*"
  failures=$((failures + 1))
}
check() {
  local what="$1"
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
checks_summary() {
  echo "$passed ok, $failures FAIL"
}
