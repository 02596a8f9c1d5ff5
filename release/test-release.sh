#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Checks the release as CI makes it (release/release.sh), signed with a
# throwaway certificate made for this run:
#   - two unsigned releases of the commit, built in two fresh clones, are the
#     same byte for byte (release/check-reproducible.sh), and the unsigned one
#     says so in exactly one line;
#   - a self-signed code-signing certificate (openssl, extendedKeyUsage
#     codeSigning) is made in a private temporary folder, exported to a .pfx
#     with a random password in a file of its own, and a signed release is made
#     on the first clone's build; neither the password nor the key shows up in
#     any log or in the release;
#   - the release holds exactly the .deb, the zip, the MSI, Qt's source archive,
#     a bill of materials for each package, the VEX, the manual, CHANGELOG.md
#     (the checkout's) and SHA256SUMS, named with the version of project() in
#     CMakeLists.txt;
#     sha256sum -c SHA256SUMS passes and it names every other file;
#   - the program (in the zip and in the MSI) and the MSI carry an Authenticode
#     signature with SHA-256 that osslsigncode verifies against the throwaway
#     certificate, and not against another one; the program without its
#     signature is the unsigned release's program, byte for byte;
#   - each bill of materials is valid against CycloneDX 1.5's schema, lists
#     the package's files with their SHA-256 and names every component by a
#     CPE or a purl (release/check-sbom.py);
#   - the VEX is valid against CycloneDX 1.5's schema, says what
#     security/cves.json says about the components of the three bills of
#     materials, into which all its refs point, and names no exploitable CVE
#     (release/check-vex.py --release);
#   - the zip's licence notices cover its files (packaging/windows/check-notices.sh);
#   - Qt's source archive holds Debian's qt6-base source, qtserialport and the
#     recipe, each source matching packaging/qt-windows/sources.sha256;
#   - the signed program, unpacked from the zip into a fresh Wine prefix, shows
#     its window "Z-Achse Steuerung".
#
#   release/test-release.sh [work-dir]        (default build/release-test)
#
# A ctest test of the normal build (label release: ctest -L release).
#
# Prints one line a check and the time each step took; exits 1 when one fails.
# check WHAT eval '...' expands when the check runs (hence SC2016, SC2034).
# shellcheck disable=SC2016,SC2034
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$root/build/release-test}"
# shellcheck source=packaging/windows/lib/wine-env.sh
. "$root/packaging/windows/lib/wine-env.sh"
# shellcheck source=packaging/qt-windows/mingw-qt.sh
. "$root/packaging/qt-windows/mingw-qt.sh"

# A release needs the Qt for mingw-w64: without one at hand, and unless asked to
# build it (ZACHS_WINDOWS=required), the test is skipped (exit 77, ctest's
# SKIP_RETURN_CODE here).
if [ "${ZACHS_WINDOWS:-}" != required ] && [ -z "$(mingw_qt_source "$root")$(mingw_qt_cached "$root")" ]; then
  echo "release-test: skipped: $(mingw_qt_hint)"
  exit 77
fi

for tool in osslsigncode openssl msiextract unzip sha256sum npm xz; do
  command -v "$tool" >/dev/null || { echo "release-test: $tool is missing (run scripts/setup.sh --windows)" >&2; exit 1; }
done
started=$SECONDS
# shellcheck source=scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
# shellcheck source=scripts/lib/source-date.sh
. "$root/scripts/lib/source-date.sh"
section() { echo "== $* ($((SECONDS - started)) s)"; }
mkdir -p "$work"
work="$(realpath "$work")"

section "two unsigned builds of the commit"
rm -rf "$work/reproducible"
if "$root/release/check-reproducible.sh" "$work/reproducible" >"$work/reproducible.log" 2>&1; then
  ok "two releases of $(git -C "$root" rev-parse --short HEAD) built in two clones are the same, byte for byte"
else
  bad "the two releases differ (log $work/reproducible.log):"
fi
grep -E '^(ok|FAIL|  )|check-reproducible:' "$work/reproducible.log" | sed 's/^/      /'
first="$work/reproducible/first"
[ -d "$first/release" ] || { echo "release-test: no first release to go on with" >&2; exit 1; }
unsigned_lines="$(grep -c -i 'unsigned' "$first/release.log" || true)"
check "the unsigned release says so in exactly one line ($unsigned_lines)" [ "$unsigned_lines" = 1 ]

section "a throwaway code-signing certificate"
secret="$(mktemp -d)"
chmod 700 "$secret"
trap 'rm -rf "$secret"; wine_env_stop' EXIT
openssl rand -base64 33 | tr -d '\n' >"$secret/password"
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -nodes -keyout "$secret/key.pem" -out "$secret/cert.pem" \
  -subj "/CN=Z-Achse Steuerung Testsignatur/O=Vantrel" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=critical,digitalSignature" >/dev/null 2>&1
openssl pkcs12 -export -inkey "$secret/key.pem" -in "$secret/cert.pem" -out "$secret/sign.pfx" \
  -passout "file:$secret/password"
# A line of the key, to look for it in the logs below (never printed).
key_line="$(sed -n 2p "$secret/key.pem")"
rm -f "$secret/key.pem"
# A second certificate, which did not sign anything.
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -keyout "$secret/other-key.pem" \
  -out "$secret/other.pem" -subj "/CN=Fremd" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
check "the certificate is for code signing" \
  eval 'openssl x509 -in "$secret/cert.pem" -noout -ext extendedKeyUsage | grep -q "Code Signing"'

section "the signed release (on the first clone's build)"
signed="$work/signed"
rm -rf "$signed"
rc=0
ZACHS_SIGN_PKCS12="$secret/sign.pfx" ZACHS_SIGN_PASSWORD_FILE="$secret/password" \
  ZACHS_RELEASE_DIR="$signed" ZACHS_RELEASE_BUILD="$first/zachs-panel/build/release-build" ZACHS_RELEASE_KEEP_BUILD=1 \
  bash "$first/zachs-panel/release/release.sh" >"$work/signed.log" 2>&1 || rc=$?
check "release/release.sh with the certificate succeeds (exit $rc, log $work/signed.log)" [ "$rc" = 0 ]
[ "$rc" = 0 ] || { tail -30 "$work/signed.log"; exit 1; }
grep -E '^(sign-windows|package-windows: unsigned)' "$work/signed.log" | sed 's/^/      /'
check "the signed release names no 'unsigned'" eval '! grep -q -i unsigned "$work/signed.log"'
leaks="$(grep -r -l -F -e "$(cat "$secret/password")" -e "$key_line" \
  "$work/signed.log" "$work/reproducible.log" "$first/release.log" "$signed" 2>/dev/null || true)"
check "the password and the key show up in no log and no file of the release (${leaks:-none})" [ -z "$leaks" ]

version="$(sed -n 's/^project([A-Za-z0-9_]* VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$root/CMakeLists.txt" | head -n 1)"
name="zachs-panel-$version"
deb="$(find "$signed" -maxdepth 1 -name "zachs-panel_${version}_*.deb" -printf '%f\n' | head -n 1)"
expected="$(printf '%s\n' "$deb" "$deb.cdx.json" "$name-windows-x64.zip" "$name-windows-x64.zip.cdx.json" \
  "$name-windows-x64.msi" "$name-windows-x64.msi.cdx.json" "$name-qt-6.4.2-source.tar.xz" \
  "$name-Bedienungsanleitung.pdf" "$name.vex.cdx.json" CHANGELOG.md SECURITY.md SHA256SUMS | LC_ALL=C sort)"
actual="$(cd "$signed" && find . -type f -printf '%P\n' | LC_ALL=C sort)"
check "the release holds the .deb, zip, MSI, Qt's source, three bills of materials, the VEX, the manual, CHANGELOG.md, SECURITY.md and SHA256SUMS of $version (found: $(tr '\n' ' ' <<<"$actual"))" \
  eval '[ -n "$deb" ] && [ "$actual" = "$expected" ]'
check "sha256sum -c SHA256SUMS passes" eval '(cd "$signed" && sha256sum --quiet -c SHA256SUMS)'
check "SHA256SUMS names every other file of the release" \
  eval '[ "$(awk "{ print \$2 }" "$signed/SHA256SUMS" | LC_ALL=C sort)" = "$(grep -v -x SHA256SUMS <<<"$actual")" ]'
check "CHANGELOG.md is the checkout's" cmp -s "$signed/CHANGELOG.md" "$root/CHANGELOG.md"
check "SECURITY.md is the checkout's" cmp -s "$signed/SECURITY.md" "$root/SECURITY.md"
unzip -q -o -j "$signed/$name-windows-x64.zip" "$name/Bedienungsanleitung.pdf" -d "$work/manual-zip"
dpkg-deb --fsys-tarfile "$signed/$deb" | tar -xO ./usr/share/doc/zachs-panel/Bedienungsanleitung.pdf >"$work/manual-deb.pdf"
check "the manual of the release is the one in the zip and in the .deb" \
  eval 'cmp -s "$signed/$name-Bedienungsanleitung.pdf" "$work/manual-zip/Bedienungsanleitung.pdf" &&
        cmp -s "$signed/$name-Bedienungsanleitung.pdf" "$work/manual-deb.pdf"'

section "the signatures"
mkdir -p "$work/exe" "$work/msi-files"
rm -rf "$work/exe"/* "$work/msi-files"/*
unzip -q -o -j "$signed/$name-windows-x64.zip" "$name/zachs-panel.exe" -d "$work/exe"
msiextract -C "$work/msi-files" "$signed/$name-windows-x64.msi" >/dev/null
msi_exe="$(find "$work/msi-files" -name zachs-panel.exe | head -n 1)"
verify() { # FILE CA LOG
  osslsigncode verify -CAfile "$2" -in "$1" >"$3" 2>&1 &&
    grep -q '^Signature verification: ok' "$3" && grep -q -i 'digest algorithm *: *SHA256' "$3"
}
for f in "$work/exe/zachs-panel.exe" "$msi_exe" "$signed/$name-windows-x64.msi"; do
  label="${f#"$work/"}"
  label="${label#"$signed/"}"
  log="$work/verify-$(basename "$f").log"
  check "$label: Authenticode with SHA-256, verified against the throwaway certificate" verify "$f" "$secret/cert.pem" "$log"
  sed -n -e 's/^\t*Subject: /      signer: /p' -e 's/^\(Signature verification: .*\)/      \1/p' "$log" | head -n 2
  check "$label: not verified against another certificate" eval '! verify "$f" "$secret/other.pem" "$log.other"'
done
osslsigncode remove-signature -in "$work/exe/zachs-panel.exe" -out "$work/exe/unsigned.exe" >/dev/null
unzip -q -o -j "$first/release/$name-windows-x64.zip" "$name/zachs-panel.exe" -d "$work/exe/first"
check "the program without its signature is the unsigned release's program, byte for byte" \
  cmp -s "$work/exe/unsigned.exe" "$work/exe/first/zachs-panel.exe"
check "the signed program is not the unsigned one" eval '! cmp -s "$work/exe/zachs-panel.exe" "$work/exe/first/zachs-panel.exe"'

section "the bills of materials"
schema="$root/tools/sbom/node_modules/@cyclonedx/cyclonedx-library/res/schema"
if [ ! -f "$schema/bom-1.5.SNAPSHOT.schema.json" ]; then
  (cd "$root/tools/sbom" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null 2>&1) ||
    bad "npm ci in tools/sbom failed"
fi
for bom in "$deb.cdx.json" "$name-windows-x64.zip.cdx.json" "$name-windows-x64.msi.cdx.json"; do
  if SOURCE_DATE_EPOCH="$(commit_epoch "$first/zachs-panel")" \
    /usr/bin/python3 "$root/release/check-sbom.py" --schema "$schema" "$signed/$bom" "$signed/${bom%.cdx.json}" \
    >"$work/sbom-$bom.log" 2>&1; then
    ok "$bom: CycloneDX 1.5 schema and the package's files ($(grep -c '^ok' "$work/sbom-$bom.log") checks)"
  else
    bad "$bom:"
    grep -v '^ok' "$work/sbom-$bom.log" | sed 's/^/      /'
  fi
done
if /usr/bin/python3 -B "$root/release/check-vex.py" --schema "$schema" --list "$first/zachs-panel/security/cves.json" \
  --release "$signed/$name.vex.cdx.json" "$signed/$deb.cdx.json" "$signed/$name-windows-x64.zip.cdx.json" \
  "$signed/$name-windows-x64.msi.cdx.json" >"$work/vex.log" 2>&1; then
  ok "$name.vex.cdx.json: CycloneDX 1.5 schema, the reviewed list and the bills of materials ($(grep -c '^ok' "$work/vex.log") checks)"
else
  bad "$name.vex.cdx.json:"
  grep -v '^ok' "$work/vex.log" | sed 's/^/      /'
fi

section "the licence notices and Qt's source"
if bash "$root/packaging/windows/check-notices.sh" "$signed/$name-windows-x64.zip" >"$work/notices.log" 2>&1; then
  ok "the zip's licence notices cover its files ($(grep -c '^ok' "$work/notices.log") checks)"
else
  bad "the zip's licence notices:"
  grep -v '^ok' "$work/notices.log" | sed 's/^/      /'
fi
source_dir="$work/qt-source"
rm -rf "$source_dir"
mkdir -p "$source_dir"
tar -xJf "$signed/$name-qt-6.4.2-source.tar.xz" -C "$source_dir"
top="$source_dir/$name-qt-6.4.2-source"
check "Qt's source archive holds the recipe (build-qt.sh, patches, LIESMICH.md) and BUILDINFO.txt" \
  eval '[ -x "$top/qt-windows/build-qt.sh" ] && ls "$top"/qt-windows/patches/*.patch >/dev/null && [ -s "$top/LIESMICH.md" ] && [ -s "$top/BUILDINFO.txt" ]'
check "its sources match packaging/qt-windows/sources.sha256 (Debian's three files, qtserialport)" \
  eval '(cd "$top" && cp debian-qt6-base/* . && sha256sum --quiet -c "$root/packaging/qt-windows/sources.sha256" && [ "$(wc -l <"$root/packaging/qt-windows/sources.sha256")" -ge 4 ])'
check "its recipe is the checkout's packaging/qt-windows/" \
  eval 'diff -r -x README.md -x mingw-qt.sh "$top/qt-windows" "$root/packaging/qt-windows" >/dev/null'

section "the signed program under Wine"
wine_env_start "$work/wine"
unzip -q "$signed/$name-windows-x64.zip" -d "$WINEPREFIX/drive_c"
(cd "$WINEPREFIX/drive_c/$name" && WINEDEBUG=-all exec wine zachs-panel.exe) >"$work/wine-run.log" 2>&1 &
panel=$!
if secs="$(wine_wait_for_window "Z-Achse Steuerung" 30 "$panel")"; then
  ok "the signed program shows its window \"Z-Achse Steuerung\" after $secs s"
else
  bad "the signed program shows no window within 30 s (log $work/wine-run.log)"
fi
wine taskkill /f /im zachs-panel.exe >/dev/null 2>&1 || true
wait "$panel" 2>/dev/null || true
wine_env_stop

section "done"
echo "release:"
sed 's/^/  /' "$signed/SHA256SUMS"
if [ "$failures" -gt 0 ]; then
  checks_failed
  echo "release-test: $failures checks failed ($((SECONDS - started)) s; logs in $work)"
  exit 1
fi
echo "release-test: OK ($((SECONDS - started)) s; logs in $work)"
