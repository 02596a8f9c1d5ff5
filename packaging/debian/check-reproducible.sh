#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Proves that the Debian package is reproducible: builds it twice from one commit
# with packaging/debian/package.sh and compares the two packages byte for byte.
#
# Each build runs in a fresh clone of the repository, checked out at the commit,
# in a folder of its own (other names, other depths), one after the other (so at
# other times), and with another umask, time zone and locale. The tests are not
# built (-DZACHS_BUILD_TESTS=OFF): the package holds none of them.
#
# Usage: packaging/debian/check-reproducible.sh [commit]    (default: HEAD)
# Prints the SHA-256 of both packages and exits 0 when they are the same. When
# they differ it shows the differences with diffoscope (Debian package
# diffoscope-minimal or diffoscope; without it, the differing files), keeps the
# two clones and exits 1.
# ZACHS_REPRO_DIR=<folder> builds there instead of in a temporary folder (it
# must not exist yet).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
commit="$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")"

if [ -n "${ZACHS_REPRO_DIR:-}" ]; then
  mkdir "$ZACHS_REPRO_DIR"
  work="$(cd "$ZACHS_REPRO_DIR" && pwd)"
else
  work="$(mktemp -d)"
fi
keep=no
cleanup() {
  if [ "$keep" = no ]; then rm -rf "$work"; else echo "kept for a look: $work" >&2; fi
}
trap cleanup EXIT

# build_in <checkout> <umask> <TZ> <locale>: clones the commit into <checkout>
# and builds its package there, all under that umask; sets built_deb.
built_deb=""
build_in() {
  local dir="$1" mask="$2" tz="$3" loc="$4" log="$1.log"
  mkdir -p "$(dirname "$dir")"
  echo "== building in $dir (umask $mask, TZ=$tz, LC_ALL=$loc)" >&2
  if ! built_deb="$(
      umask "$mask" &&
      git clone --quiet --no-checkout "$root" "$dir" &&
      git -C "$dir" -c advice.detachedHead=false checkout --quiet --detach "$commit" &&
      cd "$dir" &&
      env -u SOURCE_DATE_EPOCH TZ="$tz" LC_ALL="$loc" \
        bash packaging/debian/package.sh "$dir/build" -DZACHS_BUILD_TESTS=OFF 2>"$log" | tail -n 1)" ||
     [ ! -f "$built_deb" ]; then
    tail -n 30 "$log" >&2
    echo "check-deb-reproducible: the build in $dir failed (log: $log)" >&2
    keep=yes
    exit 1
  fi
}

# The second locale is German where the machine has it (scripts/setup.sh makes it).
locale_b=C.UTF-8
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && locale_b=de_DE.UTF-8

start=$SECONDS
build_in "$work/a/zachs-panel" 022 UTC C.UTF-8
deb_a="$built_deb"
build_in "$work/second-build/somewhere/deeper/zp" 077 Asia/Kathmandu "$locale_b"
deb_b="$built_deb"
sum_a="$(sha256sum "$deb_a" | cut -d' ' -f1)"
sum_b="$(sha256sum "$deb_b" | cut -d' ' -f1)"
echo "$sum_a  $deb_a"
echo "$sum_b  $deb_b"
echo "== two builds: $((SECONDS - start)) s"

# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
if [ "$sum_a" = "$sum_b" ]; then
  ok "$(basename "$deb_a") is the same from both builds of ${commit:0:12}"
  exit 0
fi

keep=yes
bad "the two builds of ${commit:0:12} differ"
if command -v diffoscope >/dev/null 2>&1; then
  diffoscope --text - "$deb_a" "$deb_b" || true
else
  echo "(diffoscope not found: apt-get install diffoscope-minimal; the differing files:)" >&2
  mkdir -p "$work/x/a" "$work/x/b"
  dpkg-deb -R "$deb_a" "$work/x/a"
  dpkg-deb -R "$deb_b" "$work/x/b"
  diff -r -q "$work/x/a" "$work/x/b" || true
  diff <(dpkg-deb -c "$deb_a") <(dpkg-deb -c "$deb_b") || true
fi
exit 1
