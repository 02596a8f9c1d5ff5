# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Sourced by the build, packing and release scripts; not run by itself.
#
#   source_date_epoch ROOT   exports SOURCE_DATE_EPOCH, the time of the last
#                            commit of the checkout ROOT (seconds since 1970),
#                            unless it is set already; fails outside a git
#                            checkout when it is not set
#
# Every time a release writes (file times in the zip, the installer's summary,
# the bills of materials, the resource data rcc compiles in, the source
# archive) is this one, so two builds of one commit give the same bytes.
source_date_epoch() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$1" log -1 --format=%ct 2>/dev/null || true)"
  fi
  if ! [[ ${SOURCE_DATE_EPOCH:-} =~ ^[0-9]+$ ]]; then
    echo "source-date: no time for the build: $1 is not a git checkout and SOURCE_DATE_EPOCH is not set" >&2
    return 1
  fi
  export SOURCE_DATE_EPOCH
}
