#!/usr/bin/env python3
"""Stands in for a signing service (a cloud key vault, a signing service, an HSM on another
machine): like their "sign" operation, it is given only the SHA-256 digest of the bytes that
`vtzpack sign --request` wrote, signs it with a key that vtzpack never sees (RSA PKCS #1 v1.5,
or ECDSA), and returns the signature value, for `vtzpack sign --signature`. ECDSA's value comes
in DER, or with --side-by-side as r and s side by side (IEEE P1363), as some services give it.

usage: stand_in_signing_service.py KEY REQUEST SIGNATURE [--side-by-side]
"""
import hashlib
import subprocess
import sys

key, request, out = sys.argv[1:4]
side_by_side = sys.argv[4:] == ["--side-by-side"]
with open(request, "rb") as f:
    digest = hashlib.sha256(f.read()).digest()
# What the service receives: the digest, nothing else.
value = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", key, "-pkeyopt", "digest:sha256"], input=digest,
                       capture_output=True, check=True).stdout
if side_by_side:
    # SEQUENCE { INTEGER r, INTEGER s } to r and s of the curve's size, side by side.
    size = {"prime256v1": 32, "secp384r1": 48}[subprocess.run(
        ["openssl", "pkey", "-in", key, "-noout", "-text"], capture_output=True, text=True,
        check=True).stdout.split("ASN1 OID: ")[1].split()[0]]
    at = 3 if value[1] & 0x80 else 2
    numbers = []
    for _ in range(2):
        length = value[at + 1]
        numbers.append(int.from_bytes(value[at + 2:at + 2 + length], "big").to_bytes(size, "big"))
        at += 2 + length
    value = b"".join(numbers)
with open(out, "wb") as f:
    f.write(value)
