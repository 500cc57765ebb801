#!/usr/bin/env bash
# Signs SETUP.EXE as a vendor whose key is on a token does: a SoftHSM2 token made in TOKEN_DIR
# (signing/tests/make_token.py) holds the vendor's key, and scripts/sign.sh, as `make dist`
# runs it, signs through PKCS#11; osslsigncode then checks the signature against the token's
# certificate. The scenario signs its packages on the same token with the Linux vtzpack.
#   e2e/token_signed_setup.sh TOKEN_DIR SETUP.EXE OUT.EXE
set -euo pipefail
token_dir=$1 setup=$2 out=$3
root=$(cd "$(dirname "$0")/.." && pwd)
settings=$(python3 "$root/signing/tests/make_token.py" "$token_dir")
while IFS= read -r line; do export "${line?}"; done <<<"$settings"
SIGN_URL=https://vantrim.example/installer "$root/scripts/sign.sh" "$setup" "$out" "Vantrim Installer"
osslsigncode verify -in "$out" -CAfile "$SIGN_CERT" >/dev/null
