#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Signs Windows files (the program, the installer) with Authenticode, SHA-256,
# in place, with osslsigncode (Debian package osslsigncode).
#
#   packaging/windows/sign.sh FILE...
#   packaging/windows/sign.sh --enabled      exit 0 when a certificate is given
#
# The certificate and its key come from ZACHS_SIGN_PKCS12 (a .pfx/.p12 file),
# its password from the file ZACHS_SIGN_PASSWORD_FILE. osslsigncode reads both
# files itself (-pkcs12, -readpass): neither the password nor the key passes
# through this script, a command line, the environment of a child or a log.
# Without ZACHS_SIGN_PKCS12 nothing is signed and the script says so in one
# line on stderr. No time stamp is asked for (this machine reaches no time
# stamp server): the signature is valid as long as the certificate is.
set -euo pipefail

if [ "${1:-}" = "--enabled" ]; then
  [ -n "${ZACHS_SIGN_PKCS12:-}" ]
  exit
fi
fail() {
  echo "sign-windows: $*" >&2
  exit 1
}
[ "$#" -gt 0 ] || fail "no file named"
if [ -z "${ZACHS_SIGN_PKCS12:-}" ]; then
  echo "sign-windows: not signed (no certificate: ZACHS_SIGN_PKCS12 is not set)" >&2
  exit 0
fi
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (run scripts/setup.sh --windows)"
[ -f "$ZACHS_SIGN_PKCS12" ] || fail "ZACHS_SIGN_PKCS12 names no file"
[ -n "${ZACHS_SIGN_PASSWORD_FILE:-}" ] && [ -f "$ZACHS_SIGN_PASSWORD_FILE" ] ||
  fail "ZACHS_SIGN_PASSWORD_FILE names no file (the certificate's password)"

for file in "$@"; do
  [ -f "$file" ] || fail "$file is missing"
  signed="$file.signed"
  rm -f "$signed"
  # osslsigncode's own output names the file and says "Succeeded"; it prints
  # nothing of the certificate's secrets. Shown only on failure.
  if ! log="$(osslsigncode sign -pkcs12 "$ZACHS_SIGN_PKCS12" -readpass "$ZACHS_SIGN_PASSWORD_FILE" \
    -h sha256 -n "Z-Achse Steuerung" -i "https://www.vantrel.example" \
    -in "$file" -out "$signed" 2>&1)"; then
    rm -f "$signed"
    printf '%s\n' "$log" | grep -v -i -E 'pass|key' >&2 || true
    fail "could not sign $file"
  fi
  touch -r "$file" "$signed"
  chmod --reference="$file" "$signed"
  mv "$signed" "$file"
  echo "sign-windows: signed $(basename "$file") (Authenticode, SHA-256, no time stamp)" >&2
done
