#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# The one source of the build's time (source-date.sh), in a git checkout made
# here, in a folder without git, and through scripts/build.sh in such a folder:
# a value set is kept, a bad one refused, the last commit's time taken, and
# outside a checkout one message that names SOURCE_DATE_EPOCH. A ctest test of
# the normal build (test_source_date).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

git init -q "$work/repo"
echo x >"$work/repo/file"
git -C "$work/repo" add file
GIT_COMMITTER_DATE="@1700000000 +0000" GIT_AUTHOR_DATE="@1700000000 +0000" \
  git -C "$work/repo" -c user.name=t -c user.email=t@example.invalid commit -q -m one
mkdir "$work/plain"

got() { # got ROOT [SOURCE_DATE_EPOCH]: prints the exported value or "failed: <message>"
  (
    if [ $# -gt 1 ]; then export SOURCE_DATE_EPOCH="$2"; else unset SOURCE_DATE_EPOCH; fi
    if source_date_epoch "$1" 2>"$work/err"; then
      echo "$SOURCE_DATE_EPOCH"
    else
      echo "failed: $(cat "$work/err")"
    fi
  )
}

check "in a checkout: the last commit's time" test "$(got "$work/repo")" = 1700000000
check "a value set is kept, in a checkout" test "$(got "$work/repo" 1234)" = 1234
check "a value set is kept, outside a checkout" test "$(got "$work/plain" 1234)" = 1234
out="$(got "$work/plain")"
check "outside a checkout without a value: fails naming SOURCE_DATE_EPOCH ($out)" \
  eval '[[ $out == failed:*"not a git checkout"*"set SOURCE_DATE_EPOCH"* ]]'
out="$(got "$work/repo" 12ab)"
check "a value that is no number of seconds is refused ($out)" eval '[[ $out == failed:*"not a number"* ]]'
check "commit_epoch prints the last commit's time" test "$(commit_epoch "$work/repo")" = 1700000000

# scripts/build.sh in a copy without git stops before CMake with that message.
mkdir -p "$work/copy/scripts/lib"
cp "$root/scripts/build.sh" "$work/copy/scripts/"
cp "$root/scripts/lib/source-date.sh" "$work/copy/scripts/lib/"
out="$(env -u SOURCE_DATE_EPOCH bash "$work/copy/scripts/build.sh" "$work/copy/build" 2>&1)"
rc=$?
check "scripts/build.sh outside a checkout fails (exit $rc) with the message, before configuring" \
  eval '[ "$rc" -ne 0 ] && [[ $out == *"set SOURCE_DATE_EPOCH"* ]] && [ ! -e "$work/copy/build" ]'

checks_summary
[ "$failures" -eq 0 ]
