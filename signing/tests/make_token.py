#!/usr/bin/env python3
"""Makes a SoftHSM2 token in DIR that holds the signing tests' vendor key and the other
publisher's key, each beside its certificate, as a vendor's USB token or HSM holds its
code-signing key:

  DIR/softhsm2.conf   the token's configuration: SOFTHSM2_CONF names it
  DIR/pin.txt         the user PIN, on its first line
  DIR/vendor.pem      the certificate of the key labelled "vendor-signing" (CN=Throwaway Vendor)
  DIR/other.pem       the certificate of the key labelled "other-signing" (CN=Other Publisher)

The token is labelled "Vantrim Test"; the keys are the fixed throwaway keys of keys/, so the
certificates are those of make_signing_fixtures.py's PKCS#12 files. Prints the settings that
sign with the vendor's key.

usage: make_token.py DIR
"""
import glob
import os
import shutil
import subprocess
import sys

folder = os.path.abspath(sys.argv[1])
keys = os.path.join(os.path.dirname(os.path.abspath(__file__)), "keys")
pin, so_pin = "Pin 4711 of the test token", "so-pin-0815"
MODULES = ["/usr/lib/softhsm/libsofthsm2.so"] + glob.glob("/usr/lib/*/softhsm/libsofthsm2.so")


def run(*command, env=None):
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    if result.returncode != 0:
        sys.exit("%s failed:\n%s%s" % (" ".join(command), result.stdout, result.stderr))
    return result.stdout


module = next((m for m in MODULES if os.path.exists(m)), None)
if not module:
    sys.exit("make_token: SoftHSM2's module is not installed (Debian's softhsm2)")
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(os.path.join(folder, "tokens"))
conf = os.path.join(folder, "softhsm2.conf")
with open(conf, "w") as f:
    f.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n" % os.path.join(folder, "tokens"))
env = dict(os.environ, SOFTHSM2_CONF=conf)
with open(os.path.join(folder, "pin.txt"), "w") as f:
    f.write(pin + "\n")
run("softhsm2-util", "--init-token", "--free", "--label", "Vantrim Test", "--pin", pin, "--so-pin", so_pin, env=env)
for name, subject, key_id in [("vendor", "Throwaway Vendor", "01"), ("other", "Other Publisher", "02")]:
    key = os.path.join(keys, name + ".key")
    pkcs8 = os.path.join(folder, name + ".p8")
    run("openssl", "pkcs8", "-topk8", "-nocrypt", "-in", key, "-out", pkcs8)
    run("softhsm2-util", "--import", pkcs8, "--token", "Vantrim Test", "--label", name + "-signing", "--id", key_id,
        "--pin", pin, env=env)
    os.remove(pkcs8)
    run("openssl", "req", "-x509", "-key", key, "-days", "2", "-utf8", "-subj", "/CN=" + subject,
        "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning",
        "-out", os.path.join(folder, name + ".pem"))
print("SOFTHSM2_CONF=%s" % conf)
print("SIGN_PKCS11_MODULE=%s" % module)
print("SIGN_PKCS11_URI=pkcs11:token=Vantrim%20Test;object=vendor-signing;type=private")
print("SIGN_CERT=%s" % os.path.join(folder, "vendor.pem"))
print("SIGN_PIN_FILE=%s" % os.path.join(folder, "pin.txt"))
