# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# The one source of the build's time, sourced by every script that builds,
# packs, releases or checks it; not run by itself.
#
#   source_date_epoch ROOT   exports SOURCE_DATE_EPOCH: the value already set
#                            (a number of seconds since 1970), else the time of
#                            the last commit of the checkout ROOT
#   commit_epoch ROOT        prints the time of the last commit of ROOT
#
# Outside a git checkout, with SOURCE_DATE_EPOCH unset, both fail with one
# message that says what to do (there is no guessed time: a build's time must
# be the same wherever it is built). CMake and the tools it runs only read
# SOURCE_DATE_EPOCH from the environment.
#
# Every time a build or a release writes (the resource data rcc compiles in, the
# manual's edition, the manual pages' and changelog's dates, file times in the
# packages, the installer's summary, the bills of materials, the source archive)
# is this one, so two builds of one commit give the same bytes.
commit_epoch() {
  local epoch
  if ! epoch="$(git -C "$1" log -1 --format=%ct 2>/dev/null)" || ! [[ $epoch =~ ^[0-9]+$ ]]; then
    echo "source-date: no time for the build: $1 is not a git checkout with a commit;" \
      "set SOURCE_DATE_EPOCH (seconds since 1970, e.g. SOURCE_DATE_EPOCH=\$(date +%s))" >&2
    return 1
  fi
  echo "$epoch"
}

source_date_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]]; then
      echo "source-date: SOURCE_DATE_EPOCH '$SOURCE_DATE_EPOCH' is not a number of seconds" >&2
      return 1
    fi
  else
    SOURCE_DATE_EPOCH="$(commit_epoch "$1")" || return 1
  fi
  export SOURCE_DATE_EPOCH
}
