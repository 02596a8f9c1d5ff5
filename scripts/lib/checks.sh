# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# One line a check, the one format of every check script (they source this file):
#   ok WHAT              prints "ok    WHAT" and counts it in $passed
#   bad WHAT             prints "FAIL  WHAT" and counts it in $failures
#   check WHAT CMD...    runs CMD and reports WHAT as ok or bad
#   checks_summary       prints "N ok, M FAIL"
#   checks_failed        prints the FAIL lines again, for the end of a long log
# The sourcing script ends with a failure when $failures is above 0.
# shellcheck disable=SC2034
failures=0
passed=0
failed_checks=()
ok() {
  echo "ok    $*"
  passed=$((passed + 1))
}
bad() {
  echo "FAIL  $*"
  failures=$((failures + 1))
  failed_checks+=("FAIL  $*")
}
check() {
  local what="$1"
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
checks_summary() {
  echo "$passed ok, $failures FAIL"
}
checks_failed() {
  local line
  for line in "${failed_checks[@]}"; do echo "$line"; done
}
