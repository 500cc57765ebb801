#!/usr/bin/env bash
# Signs one Windows program with the vendor's Authenticode certificate (osslsigncode), for
# `make dist` and its test.
#   scripts/sign.sh IN OUT DESCRIPTION   signs IN into OUT; DESCRIPTION is the program's name
#                                        that Windows shows (in the UAC prompt, for one)
#   scripts/sign.sh --check              only checks the settings below
# Settings, from the environment:
#   SIGN_CERT            the certificate with its private key, a PKCS#12 file (.pfx, .p12)
#   SIGN_PASSWORD_FILE   a file whose first line is the certificate's password
#   SIGN_URL             the product's web address, stored in the signature with DESCRIPTION
#   SIGN_TIMESTAMP_URL   optional: an RFC 3161 time stamp server, so that the signature stays
#                        valid after the certificate expires
# The password goes to osslsigncode as the name of its file, never as text: it appears on no
# command line (which any user can read in `ps`) and in no output. The signature uses SHA-256.
# OUT is written whole or not at all: osslsigncode writes into a temporary folder beside OUT,
# and only a finished signed file is renamed to OUT. On any failure OUT is left as it was and
# the exit status is 1.
set -euo pipefail

fail() { echo "sign: $*" >&2; exit 1; }

check_settings() {
  [ -n "${SIGN_CERT:-}" ] || fail "SIGN_CERT is not set: name the certificate file (.pfx) to sign with"
  [ -f "$SIGN_CERT" ] && [ -r "$SIGN_CERT" ] || fail "cannot read the certificate $SIGN_CERT (SIGN_CERT)"
  [ -n "${SIGN_PASSWORD_FILE:-}" ] ||
    fail "SIGN_PASSWORD_FILE is not set: name the file that holds the certificate's password"
  [ -f "$SIGN_PASSWORD_FILE" ] && [ -r "$SIGN_PASSWORD_FILE" ] ||
    fail "cannot read the password file $SIGN_PASSWORD_FILE (SIGN_PASSWORD_FILE)"
  [ -n "${SIGN_URL:-}" ] || fail "SIGN_URL is not set: give the product's web address for the signature"
  command -v osslsigncode >/dev/null || fail "osslsigncode is not installed (scripts/install-deps.sh installs it)"
}

if [ "${1:-}" = --check ] && [ $# -eq 1 ]; then
  check_settings
  exit 0
fi
[ $# -eq 3 ] || { echo "usage: scripts/sign.sh IN OUT DESCRIPTION | scripts/sign.sh --check" >&2; exit 2; }
in=$1 out=$2 description=$3
check_settings
[ -f "$in" ] && [ -r "$in" ] || fail "cannot read the program to sign, $in"

work=$(mktemp -d "$(dirname "$out")/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
signed="$work/$(basename "$out")"
options=(-pkcs12 "$SIGN_CERT" -readpass "$SIGN_PASSWORD_FILE" -h sha256 -n "$description" -i "$SIGN_URL")
[ -z "${SIGN_TIMESTAMP_URL:-}" ] || options+=(-ts "$SIGN_TIMESTAMP_URL")

if ! osslsigncode sign "${options[@]}" -in "$in" -out "$signed" </dev/null >"$work/output" 2>&1 ||
   [ ! -s "$signed" ]; then
  # Say which setting to look at; osslsigncode's own lines follow for the details.
  if grep -q 'PKCS#12' "$work/output"; then
    reason="the certificate $SIGN_CERT could not be opened with the password in $SIGN_PASSWORD_FILE (wrong password, or not a PKCS#12 file)"
  elif grep -qi 'timestamp' "$work/output"; then
    reason="the time stamp server $SIGN_TIMESTAMP_URL (SIGN_TIMESTAMP_URL) gave no time stamp"
  else
    reason="osslsigncode failed"
  fi
  echo "sign: $(basename "$out") is not signed: $reason; nothing was written to $out" >&2
  sed '/^$/d; s/^/  osslsigncode: /' "$work/output" >&2
  exit 1
fi
chmod --reference="$in" "$signed"
mv -f "$signed" "$out"
echo "signed $out ($description, SHA-256${SIGN_TIMESTAMP_URL:+, time-stamped})"
