#!/usr/bin/env bash
# `make dist` as a vendor whose key is on a token runs it: a SoftHSM2 token holds the vendor's
# key, and the release's two Windows programs and its demo package are signed from it. Each
# program's signature is checked by osslsigncode against the token's certificate, the package
# against the signed SETUP.EXE (dist.sh runs `vtzpack verify`), and the PIN is in no output.
# A wrong PIN stops `make dist` before anything is built, with the line that names it.
#   scripts/tests/dist_token_test.sh WORK SETUP.EXE
# (SETUP.EXE, of the test tree, is what the wrong PIN would have signed.)
set -euo pipefail
work=$1 setup=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$work"
settings=$(python3 "$root/signing/tests/make_token.py" "$work/token")
while IFS= read -r line; do export "${line?}"; done <<<"$settings"
export SIGN_URL=https://vantrim.example/installer
pin=$(head -n 1 "$SIGN_PIN_FILE")
fail() { echo "dist_token_test: $*" >&2; exit 1; }

echo "not the PIN" > "$work/wrong-pin.txt"
if SIGN_PIN_FILE="$work/wrong-pin.txt" "$root/scripts/sign.sh" "$setup" "$work/never.exe" test \
    >"$work/wrong.out" 2>&1; then
  fail "a wrong PIN signed"
fi
grep -qx "sign: never.exe is not signed: the token refused the PIN in $work/wrong-pin.txt (SIGN_PIN_FILE): a wrong PIN; nothing was written to $work/never.exe" "$work/wrong.out" ||
  fail "a wrong PIN is not named: $(cat "$work/wrong.out")"
[ ! -e "$work/never.exe" ] || fail "a wrong PIN wrote a file"

JOBS=${JOBS:-2} "$root/scripts/dist.sh" >"$work/dist.out" 2>&1 || { cat "$work/dist.out"; fail "make dist failed"; }
dist=$root/build/dist
for program in SETUP.EXE vtzpack.exe; do
  osslsigncode verify -in "$dist/$program" -CAfile "$SIGN_CERT" >"$work/verify.out" 2>&1 ||
    { cat "$work/verify.out"; fail "$program's signature does not verify"; }
done
grep -q "SetupData.vtz: signed by \"Throwaway Vendor\", as $dist/SETUP.EXE is: accepted" "$work/dist.out" ||
  fail "the demo package was not accepted by the signed SETUP.EXE: $(cat "$work/dist.out")"
! grep -qF "$pin" "$work/dist.out" "$work/wrong.out" || fail "the PIN was printed"
echo "make dist signed both programs and the package on the token"
