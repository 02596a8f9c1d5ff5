#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Builds the release of the commit checked out twice, in two fresh clones in two
# folders, one after the other (so at two times), with different umasks and
# time zones, and compares the two: every file of the release and the program
# inside the zip must be the same, byte for byte. On a difference diffoscope
# (Debian's diffoscope-minimal) shows where, and the check fails.
#
#   release/check-reproducible.sh [work-dir]        (default build/reproducible)
#   release/check-reproducible.sh --compare RELEASE-1 RELEASE-2
#       compares two release folders built elsewhere (another machine, an
#       independent builder) the same way, without building
#
# The releases are unsigned (ZACHS_SIGN_* are cleared): a signature is made
# from a key, not from the commit. Each build takes its time from the commit
# (SOURCE_DATE_EPOCH unset here). Leaves work-dir/first/ and work-dir/second/:
# each the clone (zachs-panel/, with its build in build/release-build/) and
# the release (release/). Prints the SHA-256 of every file of both releases.
#
# The Debian package is compared like every other file
# (packaging/debian/check-reproducible.sh checks it alone, in two quicker builds).
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
compare_only=""
if [ "${1:-}" = "--compare" ]; then
  if [ "$#" != 3 ] || [ ! -d "$2" ] || [ ! -d "$3" ]; then
    echo "check-reproducible: --compare RELEASE-1 RELEASE-2" >&2
    exit 2
  fi
  compare_only=yes
  a="$(realpath "$2")"
  b="$(realpath "$3")"
fi
work="${1:-$root/build/reproducible}"

fail() {
  echo "check-reproducible: $*" >&2
  exit 1
}
command -v diffoscope >/dev/null || fail "diffoscope is missing (run scripts/setup.sh --windows)"
started=$SECONDS
if [ -z "$compare_only" ]; then
commit="$(git -C "$root" rev-parse HEAD)" || fail "$root is not a git checkout"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible: uncommitted changes are left out: it builds $commit as committed" >&2
fi
rm -rf "$work"
mkdir -p "$work"
work="$(realpath "$work")"

# build NAME UMASK TZ: a clone of the commit in work/NAME and its release.
build() {
  local dir="$work/$1" t=$SECONDS
  git clone -q --no-hardlinks "$root" "$dir/zachs-panel"
  git -C "$dir/zachs-panel" checkout -q --detach "$commit"
  # The schema for the bills of materials is not needed to make them; the
  # Qt for mingw-w64 and Qt's sources come from the shared cache.
  (
    umask "$2"
    unset SOURCE_DATE_EPOCH ZACHS_SIGN_PKCS12 ZACHS_SIGN_PASSWORD_FILE ZACHS_RELEASE_DIR ZACHS_RELEASE_BUILD
    export TZ="$3"
    ZACHS_RELEASE_DIR="$dir/release" bash "$dir/zachs-panel/release/release.sh" >"$dir/release.log" 2>&1
  ) || { tail -40 "$dir/release.log" >&2; fail "the release in $dir failed (log $dir/release.log)"; }
  echo "check-reproducible: $1 build in $dir/zachs-panel: $((SECONDS - t)) s" >&2
}
build first 0022 UTC
build second 0002 EST5EDT
a="$work/first/release"
b="$work/second/release"
fi

names="$( (cd "$a" && find . -type f -printf '%P\n'; cd "$b" && find . -type f -printf '%P\n') | LC_ALL=C sort -u)"
# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
report() { # FILE A B
  echo "  diffoscope $1:" >&2
  diffoscope --no-progress --text - --max-text-report-size 400000 "$2" "$3" 2>&1 | head -n 60 | sed 's/^/    /' >&2 || true
}
for f in $names; do
  if [ ! -f "$a/$f" ] || [ ! -f "$b/$f" ]; then
    bad "$f: only in one of the releases"
    continue
  fi
  ha="$(sha256sum <"$a/$f" | cut -c1-64)"
  hb="$(sha256sum <"$b/$f" | cut -c1-64)"
  if [ "$ha" = "$hb" ]; then
    ok "$f: the same in both ($ha)"
    continue
  fi
  bad "$f differs (first $ha, second $hb)"
  report "$f" "$a/$f" "$b/$f"
done

# The program inside the zip, on its own.
exe_dir="$(mktemp -d)"
trap 'rm -rf "$exe_dir"' EXIT
zip_name="$(find "$a" -maxdepth 1 -name '*-windows-x64.zip' -printf '%f\n' | head -n 1)"
for side in a b; do
  mkdir -p "$exe_dir/$side"
  [ -f "${!side}/$zip_name" ] && unzip -q -o -j "${!side}/$zip_name" '*/zachs-panel.exe' -d "$exe_dir/$side"
done
ea="$(sha256sum <"$exe_dir/a/zachs-panel.exe" | cut -c1-64)" || ea=missing
eb="$(sha256sum <"$exe_dir/b/zachs-panel.exe" | cut -c1-64)" || eb=missing
if [ "$ea" = "$eb" ]; then
  ok "zachs-panel.exe (in the zip): the same in both ($ea)"
else
  bad "zachs-panel.exe (in the zip) differs (first $ea, second $eb)"
  report zachs-panel.exe "$exe_dir/a/zachs-panel.exe" "$exe_dir/b/zachs-panel.exe"
fi

what="the two builds${commit:+ of $commit}"
if [ "$failures" != 0 ]; then
  fail "$what differ ($((SECONDS - started)) s; releases in $a and $b)"
fi
echo "check-reproducible: $what are the same, byte for byte ($((SECONDS - started)) s)"
