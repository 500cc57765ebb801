#!/usr/bin/env python3
"""Makes the throwaway certificates and programs that the signing tests use, in DIR:

  vendor.pfx, vendor.pem      the vendor's code-signing certificate (CN=Throwaway Vendor)
  renewed.pfx                 a new certificate for the vendor's same key (CN=Throwaway Vendor 2027)
  other.pfx                   another publisher's (CN=Other Publisher)
  password.txt                the password of all three, on its first line
  installer.exe               a small Windows program, unsigned
  installer-signed.exe        the same, signed by the vendor with osslsigncode
  installer-other.exe         the same, signed by the other publisher
  installer-damaged.exe       the vendor's, its signature's first bytes overwritten
  nordic.pfx                  a certificate named beyond ASCII (CN=Rederi Ærø)
  short-dp.pfx                a certificate whose key's CRT exponent dp is a byte shorter than
                              half the modulus (CN=Short Exponent), which the PKCS#12 import of
                              Wine's crypt32 cannot take whole
  content.bin, content.p7s    bytes and a detached signature of them made by the openssl
                              command, so that each system's library is checked against another
  ecdsa-p256.pfx, .pem        ECDSA certificates on the curves P-256 and P-384 (CN=Throwaway
  ecdsa-p384.pfx, .pem        Vendor P-256, CN=Throwaway Vendor P-384)
  installer-ecdsa-p256.exe    installer.exe signed with ecdsa-p256.pfx
  small.bin,                  a few bytes and detached signatures of them made by the openssl
  small-ecdsa-p256.p7s, ...   command with each ECDSA key (small, so that every byte of the
                              signature can be changed in turn)

The keys are fixed throwaway keys kept beside this script (keys/), never drawn anew: a key drawn
at random has a CRT component a byte short about once in 85 draws, and under Wine vtzpack.exe
cannot sign with such a key, so drawn keys made the tests fail now and then. Every key but
short-dp.key is checked to have each component at full length.

usage: make_signing_fixtures.py DIR
"""
import os
import re
import shutil
import subprocess
import sys

work = os.path.abspath(sys.argv[1])
keys = os.path.join(os.path.dirname(os.path.abspath(__file__)), "keys")
password = "Tr0ub4dor & 3 'quoted' $HOME"


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True, cwd=work)
    if result.returncode != 0:
        sys.exit("%s failed:\n%s%s" % (" ".join(command), result.stdout, result.stderr))


def component_sizes(key):
    """The byte length of each of the RSA key's numbers, as `openssl rsa -text` prints them."""
    text = subprocess.run(["openssl", "rsa", "-in", key, "-text", "-noout"], capture_output=True, text=True,
                          check=True).stdout
    sizes = {}
    for name, digits in re.findall(r"^(\w+):\s*\n((?:\s+[0-9a-f:]+\n)+)", text, re.M):
        number = bytes.fromhex(re.sub(r"[^0-9a-f]", "", digits))
        sizes[name] = len(number.lstrip(b"\0"))
    return sizes


def require_full_length(key):
    sizes = component_sizes(key)
    half = sizes["modulus"] // 2
    short = [name for name in ("prime1", "prime2", "exponent1", "exponent2", "coefficient") if sizes[name] < half]
    if sizes["privateExponent"] < sizes["modulus"]:
        short.append("privateExponent")
    if short:
        sys.exit("%s has components shorter than full length: %s" % (key, ", ".join(short)))


def certificate(name, subject, key):
    key = os.path.join(keys, key + ".key")
    run("openssl", "req", "-x509", "-key", key, "-days", "2", "-utf8", "-subj", "/CN=" + subject,
        "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning",
        "-out", name + ".pem")
    run("openssl", "pkcs12", "-export", "-inkey", key, "-in", name + ".pem", "-out", name + ".pfx",
        "-passout", "file:password.txt")


def sign_program(pfx, out):
    run("osslsigncode", "sign", "-pkcs12", pfx, "-readpass", "password.txt", "-h", "sha256",
        "-n", "Vantrim Installer", "-in", "installer.exe", "-out", out)


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
for key in ("vendor", "other", "nordic"):
    require_full_length(os.path.join(keys, key + ".key"))
if component_sizes(os.path.join(keys, "short-dp.key"))["exponent1"] != 127:
    sys.exit("short-dp.key's exponent1 is not a byte short of half its 2048-bit modulus")
with open(os.path.join(work, "password.txt"), "w") as f:
    f.write(password + "\n")
certificate("vendor", "Throwaway Vendor", "vendor")
certificate("renewed", "Throwaway Vendor 2027", "vendor")
certificate("other", "Other Publisher", "other")
certificate("short-dp", "Short Exponent", "short-dp")
with open(os.path.join(work, "installer.c"), "w") as f:
    f.write("int main(void) { return 0; }\n")
run("x86_64-w64-mingw32-gcc", "-O2", "-s", "-o", "installer.exe", "installer.c")
sign_program("vendor.pfx", "installer-signed.exe")
sign_program("other.pfx", "installer-other.exe")
certificate("nordic", "Rederi \u00c6r\u00f8", "nordic")
# The certificate table is where the optional header's security directory says (a file
# offset); its entry's header is 8 bytes, then the PKCS#7 SignedData, whose DER tag and length
# are overwritten here.
with open(os.path.join(work, "installer-signed.exe"), "rb") as f:
    program = bytearray(f.read())
pe = int.from_bytes(program[0x3C:0x40], "little")
optional = pe + 4 + 20
directories = optional + (96 if int.from_bytes(program[optional:optional + 2], "little") == 0x10B else 112)
table = int.from_bytes(program[directories + 4 * 8:directories + 4 * 8 + 4], "little")
program[table + 8:table + 12] = b"\xde\xad\xbe\xef"
with open(os.path.join(work, "installer-damaged.exe"), "wb") as f:
    f.write(program)
with open(os.path.join(work, "content.bin"), "wb") as f:
    f.write(bytes(range(256)) * 4099)
run("openssl", "cms", "-sign", "-binary", "-md", "sha256", "-outform", "DER", "-signer", "vendor.pem",
    "-inkey", os.path.join(keys, "vendor.key"), "-in", "content.bin", "-out", "content.p7s")
for curve in ("p256", "p384"):
    certificate("ecdsa-" + curve, "Throwaway Vendor " + curve.upper().replace("P", "P-"), "ecdsa-" + curve)
sign_program("ecdsa-p256.pfx", "installer-ecdsa-p256.exe")
with open(os.path.join(work, "small.bin"), "wb") as f:
    f.write(b"a package's bytes, signed with an ECDSA key\n" * 3)
for curve in ("p256", "p384"):
    run("openssl", "cms", "-sign", "-binary", "-md", "sha256", "-outform", "DER", "-signer", "ecdsa-%s.pem" % curve,
        "-inkey", os.path.join(keys, "ecdsa-%s.key" % curve), "-in", "small.bin", "-out", "small-ecdsa-%s.p7s" % curve)
