#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Makes a release: every file a customer or an IT department gets, in one
# folder, from fresh builds of the checkout.
#
#   release/release.sh            writes build/release/<version>/
#
# build/release/<version>/ holds:
#   zachs-panel_<version>_<arch>.deb                the Debian package
#   zachs-panel-<version>-windows-x64.zip           the Windows folder, zipped
#   zachs-panel-<version>-windows-x64.msi           the Windows installer
#   zachs-panel-<version>-qt-6.4.2-source.tar.xz    the source of the Qt the
#       Windows packages ship: Debian's qt6-base source package (original
#       tarball, Debian's tarball with its patches, .dsc), qtserialport's
#       tarball, our patches and the build script with its configure options
#       (packaging/qt-windows/, its LIESMICH.md says how to build), and that
#       Qt's BUILDINFO.txt
#   <package>.cdx.json                              a CycloneDX 1.5 bill of
#       materials for each of the .deb, the zip and the MSI (release/sbom.py)
#   zachs-panel-<version>.vex.cdx.json              the VEX: what the reviewed
#       list of known CVEs (security/cves.json) says about the components of
#       the three bills of materials (release/vex.py), checked by
#       release/check-vex.py --release: a component with a third party's CPE
#       that the list was not reviewed for at its version, or an exploitable
#       CVE, stops the release
#   zachs-panel-<version>-Bedienungsanleitung.pdf   the operator's manual (the
#       same file as in each package), to print or pass on with the machine
#   CHANGELOG.md                                    the release notes
#   SECURITY.md                                     the security policy
#   SHA256SUMS                                      the SHA-256 of every file above
#
# The version is the VERSION of project() in the top CMakeLists.txt. Every time
# in the release is the last commit's (SOURCE_DATE_EPOCH): two releases of one
# commit are the same, byte for byte (release/check-reproducible.sh). The
# program and the installer are signed when ZACHS_SIGN_PKCS12 and
# ZACHS_SIGN_PASSWORD_FILE name a certificate (packaging/windows/sign.sh);
# without them the release is unsigned and says so in one line.
#
# Builds only what ships (no tests) in build/release-build/ (emptied first):
# linux/ and windows/. ZACHS_RELEASE_DIR replaces build/release/<version>,
# ZACHS_RELEASE_BUILD build/release-build; ZACHS_RELEASE_KEEP_BUILD=1 builds on
# in what is there (release/test-release.sh signs a second release so). Needs scripts/setup.sh --windows and
# the Qt for mingw-w64 of packaging/qt-windows/ (packaging/qt-windows/mingw-qt.sh), and the
# sources of that Qt (fetched once into the cache, mingw_qt_sources). The last
# line printed is the release folder.
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
# shellcheck source=packaging/qt-windows/mingw-qt.sh
. "$root/packaging/qt-windows/mingw-qt.sh"

fail() {
  echo "release: $*" >&2
  exit 1
}
step() { echo "== release: $* ($((SECONDS - started)) s)" >&2; }
started=$SECONDS

version="$(sed -n 's/^project([A-Za-z0-9_]* VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$root/CMakeLists.txt" | head -n 1)"
[ -n "$version" ] || fail "no VERSION in project() of $root/CMakeLists.txt"
[ -f "$root/LICENSE" ] || fail "$root/LICENSE (the program's licence) is missing"
[ -f "$root/CHANGELOG.md" ] || fail "$root/CHANGELOG.md (the release notes) is missing"
[ -f "$root/SECURITY.md" ] || fail "$root/SECURITY.md (the security policy) is missing"
source_date_epoch "$root" || fail "no time for the release"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release: the checkout has uncommitted changes: this release is not the commit's" >&2
fi
for tool in dpkg-deb xz tar sha256sum npm; do
  command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/setup.sh --windows)"
done
[ -f "$root/security/cves.json" ] || fail "$root/security/cves.json (the reviewed list of known CVEs) is missing"

out="${ZACHS_RELEASE_DIR:-$root/build/release/$version}"
work="${ZACHS_RELEASE_BUILD:-$root/build/release-build}"
rm -rf "$out"
[ "${ZACHS_RELEASE_KEEP_BUILD:-}" = 1 ] || rm -rf "$work"
mkdir -p "$out" "$work"
out="$(realpath "$out")"
work="$(realpath "$work")"

# The Debian package: the panel, the simulator and their installed files only.
step "the Debian package"
"$root/scripts/build.sh" "$work/linux" -DZACHS_BUILD_TESTS=OFF -DZACHS_BUILD_DEV_TOOLS=OFF >"$work/linux.log" 2>&1 ||
  { tail -30 "$work/linux.log" >&2; fail "the Linux build failed ($work/linux.log)"; }
deb="$("$root/packaging/debian/package.sh" "$work/linux" 2>>"$work/linux.log" | tail -n 1)" ||
  { tail -30 "$work/linux.log" >&2; fail "the Debian package failed ($work/linux.log)"; }
[ -f "$deb" ] || fail "packaging/debian/package.sh named no package"
cp "$deb" "$out/"
deb="$out/$(basename "$deb")"

# The Windows packages, signed when a certificate is given.
step "the Windows packages"
"$root/packaging/windows/build.sh" "$work/windows" -DZACHS_BUILD_TESTS=OFF -DZACHS_BUILD_DEV_TOOLS=OFF >"$work/windows.log" 2>&1 ||
  { tail -30 "$work/windows.log" >&2; fail "the Windows build failed ($work/windows.log)"; }
mapfile -t made < <(ZACHS_MANUAL_PDF="$work/linux/docs/manual/Bedienungsanleitung.pdf" ZACHS_PACKAGE_DIR="$out" "$root/packaging/windows/package.sh" "$work/windows" 2>"$work/package-windows.log")
[ "${#made[@]}" -ge 2 ] || { tail -30 "$work/package-windows.log" >&2; fail "the Windows packages failed ($work/package-windows.log)"; }
grep -E '^(package-windows: unsigned|sign-windows: )' "$work/package-windows.log" >&2 || true
zip_file="${made[-2]}"
msi_file="${made[-1]}"
components="$work/windows/package-windows/components.json"

# The source of the Qt the Windows packages ship.
step "the source of Qt"
qt_sources="$(mingw_qt_sources "$root")" || fail "no sources of the recipe's Qt"
qt="$(sed -n 's/^ZACHS_MINGW_QT_PREFIX:[A-Z]*=//p' "$work/windows/CMakeCache.txt")"
src_name="zachs-panel-$version-qt-6.4.2-source"
src_dir="$work/$src_name"
rm -rf "$src_dir"
mkdir -p "$src_dir/debian-qt6-base" "$src_dir/qt-windows"
cp "$qt_sources"/qt6-base_* "$src_dir/debian-qt6-base/"
cp "$qt_sources"/qtserialport-6.4.2.tar.xz "$src_dir/"
# The recipe as committed (not what else lies in the folder, nor the maintainers'
# README.md and mingw-qt.sh, which finds and caches the Qt for our own builds).
git -C "$root" ls-files -z packaging/qt-windows | while IFS= read -r -d '' f; do
  case "$f" in packaging/qt-windows/README.md | packaging/qt-windows/mingw-qt.sh) continue ;; esac
  mkdir -p "$src_dir/qt-windows/$(dirname "${f#packaging/qt-windows/}")"
  cp "$root/$f" "$src_dir/qt-windows/${f#packaging/qt-windows/}"
done
[ -f "$src_dir/qt-windows/build-qt.sh" ] || fail "packaging/qt-windows/ is not in git"
cp "$qt/BUILDINFO.txt" "$src_dir/BUILDINFO.txt"
cp "$src_dir/qt-windows/LIESMICH.md" "$src_dir/LIESMICH.md"
find "$src_dir" -type d -exec chmod 755 {} +
find "$src_dir" -type f -exec chmod 644 {} +
chmod 755 "$src_dir/qt-windows/build-qt.sh"
# Already compressed tarballs inside: the quickest xz level, one thread (the
# same bytes on any machine).
tar -C "$work" --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  -cf - "$src_name" | xz -T1 -0 >"$out/$src_name.tar.xz"

# The bills of materials.
step "the bills of materials"
/usr/bin/python3 "$root/release/sbom.py" deb "$deb" --out "$deb.cdx.json"
/usr/bin/python3 "$root/release/sbom.py" zip "$zip_file" --components "$components" --version "$version" \
  --qt-source "$qt_sources" --out "$zip_file.cdx.json"
/usr/bin/python3 "$root/release/sbom.py" msi "$msi_file" --components "$components" --version "$version" \
  --qt-source "$qt_sources" --out "$msi_file.cdx.json"

# The VEX, and its check against CycloneDX's schema (tools/sbom/), the list and
# the bills of materials.
step "the VEX"
vex="$out/zachs-panel-$version.vex.cdx.json"
boms=("$deb.cdx.json" "$zip_file.cdx.json" "$msi_file.cdx.json")
/usr/bin/python3 -B "$root/release/vex.py" --list "$root/security/cves.json" --version "$version" --out "$vex" \
  "${boms[@]}" || fail "the VEX could not be written"
schema="$root/tools/sbom/node_modules/@cyclonedx/cyclonedx-library/res/schema"
if [ ! -f "$schema/bom-1.5.SNAPSHOT.schema.json" ]; then
  (cd "$root/tools/sbom" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null 2>&1) ||
    fail "npm ci in tools/sbom failed (CycloneDX's schema for the VEX's check)"
fi
/usr/bin/python3 -B "$root/release/check-vex.py" --schema "$schema" --list "$root/security/cves.json" --release \
  "$vex" "${boms[@]}" >"$work/vex-check.log" 2>&1 ||
  { grep -v '^ok' "$work/vex-check.log" >&2; fail "the VEX's check failed ($work/vex-check.log)"; }

# The operator's manual on its own, the release notes and the security policy
# (how to report, which versions get fixes); the checksums of everything.
cp "$work/linux/docs/manual/Bedienungsanleitung.pdf" "$out/zachs-panel-$version-Bedienungsanleitung.pdf" ||
  fail "the Linux build made no manual"
cp "$root/CHANGELOG.md" "$out/CHANGELOG.md"
cp "$root/SECURITY.md" "$out/SECURITY.md"
find "$out" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$out/SHA256SUMS"

step "done"
(cd "$out" && sed 's/^/  /' SHA256SUMS) >&2
echo "$out"
