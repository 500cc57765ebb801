#!/usr/bin/env bash
# Signs one Windows program with the vendor's Authenticode certificate (osslsigncode), for
# `make dist` and its test.
#   scripts/sign.sh IN OUT DESCRIPTION   signs IN into OUT; DESCRIPTION is the program's name
#                                        that Windows shows (in the UAC prompt, for one)
#   scripts/sign.sh --check              only checks the settings below
# Settings, from the environment. The key is on a token or HSM (as a code-signing certificate
# bought today is), reached through PKCS#11 by osslsigncode with OpenSSL's pkcs11 engine:
#   SIGN_PKCS11_URI      the key's PKCS#11 URI (RFC 7512), "pkcs11:token=...;object=...;type=private"
#   SIGN_PKCS11_MODULE   the PKCS#11 module (.so) of the token's maker, which reaches the token
#   SIGN_CERT            the certificate of the token's key, a file (PEM or DER)
#   SIGN_PIN_FILE        a file whose first line is the token's PIN
# or the key is in a PKCS#12 file (for tests, and for older certificates):
#   SIGN_CERT            the certificate with its private key, a PKCS#12 file (.pfx, .p12)
#   SIGN_PASSWORD_FILE   a file whose first line is the certificate's password
# and in both cases:
#   SIGN_URL             the product's web address, stored in the signature with DESCRIPTION
#   SIGN_TIMESTAMP_URL   optional: an RFC 3161 time stamp server, so that the signature stays
#                        valid after the certificate expires
# The password or PIN goes to osslsigncode as the name of its file, never as text: it appears
# on no command line (which any user can read in `ps`) and in no output. The signature uses
# SHA-256.
# OUT is written whole or not at all: osslsigncode writes into a temporary folder beside OUT,
# and only a finished signed file is renamed to OUT. On any failure OUT is left as it was and
# the exit status is 1.
set -euo pipefail

fail() { echo "sign: $*" >&2; exit 1; }

check_token_settings() {
  case $SIGN_PKCS11_URI in
    pkcs11:*) ;;
    *) fail "SIGN_PKCS11_URI is no PKCS#11 URI: it begins with \"pkcs11:\" (RFC 7512), as \"pkcs11:token=NAME;object=LABEL;type=private\"" ;;
  esac
  case $SIGN_PKCS11_URI in
    *pin-value*|*pin-source*) fail "SIGN_PKCS11_URI holds a PIN: keep the PIN only in the file that SIGN_PIN_FILE names" ;;
  esac
  [ -z "${SIGN_PASSWORD_FILE:-}" ] ||
    fail "SIGN_PASSWORD_FILE is set with SIGN_PKCS11_URI: a token's PIN goes in the file that SIGN_PIN_FILE names"
  [ -n "${SIGN_PKCS11_MODULE:-}" ] ||
    fail "SIGN_PKCS11_MODULE is not set: name the PKCS#11 module (.so) that reaches the token"
  [ -f "$SIGN_PKCS11_MODULE" ] || fail "there is no PKCS#11 module $SIGN_PKCS11_MODULE (SIGN_PKCS11_MODULE)"
  [ -n "${SIGN_CERT:-}" ] ||
    fail "SIGN_CERT is not set: name the file of the certificate of the token's key (PEM or DER)"
  [ -f "$SIGN_CERT" ] && [ -r "$SIGN_CERT" ] || fail "cannot read the certificate $SIGN_CERT (SIGN_CERT)"
  [ -n "${SIGN_PIN_FILE:-}" ] || fail "SIGN_PIN_FILE is not set: name the file that holds the token's PIN"
  [ -f "$SIGN_PIN_FILE" ] && [ -r "$SIGN_PIN_FILE" ] || fail "cannot read the PIN file $SIGN_PIN_FILE (SIGN_PIN_FILE)"
  engines=$(openssl version -e 2>/dev/null | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
  [ -n "$engines" ] && [ -f "$engines/pkcs11.so" ] ||
    fail "OpenSSL has no pkcs11 engine here: install Debian's libengine-pkcs11-openssl to sign with a token"
}

check_settings() {
  if [ -n "${SIGN_PKCS11_URI:-}" ]; then
    check_token_settings
  else
    [ -z "${SIGN_PKCS11_MODULE:-}${SIGN_PIN_FILE:-}" ] ||
      fail "$([ -n "${SIGN_PKCS11_MODULE:-}" ] && echo SIGN_PKCS11_MODULE || echo SIGN_PIN_FILE) is set without SIGN_PKCS11_URI: name the token's key by its PKCS#11 URI"
    [ -n "${SIGN_CERT:-}" ] || fail "SIGN_CERT is not set: name the certificate file (.pfx) to sign with, or the token's key with SIGN_PKCS11_URI"
    [ -f "$SIGN_CERT" ] && [ -r "$SIGN_CERT" ] || fail "cannot read the certificate $SIGN_CERT (SIGN_CERT)"
    [ -n "${SIGN_PASSWORD_FILE:-}" ] ||
      fail "SIGN_PASSWORD_FILE is not set: name the file that holds the certificate's password"
    [ -f "$SIGN_PASSWORD_FILE" ] && [ -r "$SIGN_PASSWORD_FILE" ] ||
      fail "cannot read the password file $SIGN_PASSWORD_FILE (SIGN_PASSWORD_FILE)"
  fi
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
if [ -n "${SIGN_PKCS11_URI:-}" ]; then
  options=(-pkcs11module "$SIGN_PKCS11_MODULE" -certs "$SIGN_CERT" -key "$SIGN_PKCS11_URI" -readpass "$SIGN_PIN_FILE")
else
  options=(-pkcs12 "$SIGN_CERT" -readpass "$SIGN_PASSWORD_FILE")
fi
options+=(-h sha256 -n "$description" -i "$SIGN_URL")
[ -z "${SIGN_TIMESTAMP_URL:-}" ] || options+=(-ts "$SIGN_TIMESTAMP_URL")

if ! osslsigncode sign "${options[@]}" -in "$in" -out "$signed" </dev/null >"$work/output" 2>&1 ||
   [ ! -s "$signed" ]; then
  # Say which setting to look at; osslsigncode's own lines follow for the details.
  if grep -q 'PIN incorrect\|PIN len range' "$work/output"; then
    reason="the token refused the PIN in $SIGN_PIN_FILE (SIGN_PIN_FILE): a wrong PIN"
  elif grep -q 'PIN locked' "$work/output"; then
    reason="the token's PIN is locked after too many wrong tries (SIGN_PIN_FILE): unlock it with the token's tools"
  elif grep -q 'Unable to load module\|Unable to load PKCS#11 module' "$work/output"; then
    reason="the PKCS#11 module $SIGN_PKCS11_MODULE (SIGN_PKCS11_MODULE) could not be loaded"
  elif grep -q 'consistency of a private key\|key values mismatch\|key type mismatch' "$work/output"; then
    reason="the certificate $SIGN_CERT (SIGN_CERT) is not the certificate of the key that SIGN_PKCS11_URI names"
  elif grep -q 'private key was not found\|Failed to load private key' "$work/output"; then
    reason="SIGN_PKCS11_URI names no private key on a token that $SIGN_PKCS11_MODULE reaches (is the token plugged in, and are its token and object names right?)"
  elif grep -q 'PKCS#12' "$work/output"; then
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
