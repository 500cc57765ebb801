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
  content.bin, content.p7s    bytes and a detached signature of them made by the openssl
                              command, so that each system's library is checked against another

usage: make_signing_fixtures.py DIR
"""
import os
import shutil
import subprocess
import sys

work = os.path.abspath(sys.argv[1])
password = "Tr0ub4dor & 3 'quoted' $HOME"


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True, cwd=work)
    if result.returncode != 0:
        sys.exit("%s failed:\n%s%s" % (" ".join(command), result.stdout, result.stderr))


def certificate(name, subject, key=None):
    key_options = ["-key", key] if key else ["-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key"]
    run("openssl", "req", "-x509", *key_options, "-days", "2", "-utf8", "-subj", "/CN=" + subject,
        "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning",
        "-out", name + ".pem")
    run("openssl", "pkcs12", "-export", "-inkey", key or name + ".key", "-in", name + ".pem", "-out", name + ".pfx",
        "-passout", "file:password.txt")


def sign_program(pfx, out):
    run("osslsigncode", "sign", "-pkcs12", pfx, "-readpass", "password.txt", "-h", "sha256",
        "-n", "Vantrim Installer", "-in", "installer.exe", "-out", out)


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
with open(os.path.join(work, "password.txt"), "w") as f:
    f.write(password + "\n")
certificate("vendor", "Throwaway Vendor")
certificate("renewed", "Throwaway Vendor 2027", key="vendor.key")
certificate("other", "Other Publisher")
with open(os.path.join(work, "installer.c"), "w") as f:
    f.write("int main(void) { return 0; }\n")
run("x86_64-w64-mingw32-gcc", "-O2", "-s", "-o", "installer.exe", "installer.c")
sign_program("vendor.pfx", "installer-signed.exe")
sign_program("other.pfx", "installer-other.exe")
certificate("nordic", "Rederi \u00c6r\u00f8")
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
    "-inkey", "vendor.key", "-in", "content.bin", "-out", "content.p7s")
for key in ("vendor.key", "other.key"):
    os.remove(os.path.join(work, key))
