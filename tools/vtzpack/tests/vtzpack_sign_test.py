#!/usr/bin/env python3
"""Signed packages through the vtzpack command line (native, or the Windows build through its
emulator): build signs with the vendor's settings from the environment or from options, list
shows the signer, and verify --installer agrees with what the installer decides in every case;
a failure to sign writes nothing and never shows the password.

usage: vtzpack_sign_test.py FIXTURES [EMULATOR] VTZPACK
  FIXTURES  the folder that make_signing_fixtures.py filled
"""
import os
import subprocess
import sys
import tempfile

fixtures, command = os.path.abspath(sys.argv[1]), sys.argv[2:]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
failures = []
outputs = []   # everything vtzpack printed, to look for the password in


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def fixture(name):
    return os.path.join(fixtures, name)


def run(*args, **settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("SIGN_")}
    env.update(settings)
    result = subprocess.run(command + list(args), capture_output=True, text=True, timeout=300, env=env)
    outputs.append(result.stdout + result.stderr)
    return result


with open(fixture("password.txt")) as f:
    password = f.readline().rstrip("\n")
vendor = dict(SIGN_CERT=fixture("vendor.pfx"), SIGN_PASSWORD_FILE=fixture("password.txt"))

with tempfile.TemporaryDirectory() as tmp:
    os.makedirs(os.path.join(tmp, "product", "bin"))
    for name, content in {"readme.txt": b"Read me\r\n", os.path.join("bin", "Vantrim.exe"): os.urandom(200000)}.items():
        with open(os.path.join(tmp, "product", name), "wb") as f:
            f.write(content)
    manifest = os.path.join(tmp, "vantrim.manifest")
    with open(manifest, "w") as f:
        f.write("ship = MV Nordlys\nfolder = {program files}\\Vantrim\nprogram = bin\\Vantrim.exe\n"
                "shortcut = Vantrim.exe\nsource = product\n")

    def path(name):
        return os.path.join(tmp, name)

    # Signed through the environment, through options, and not at all.
    result = run("build", manifest, "-o", path("vendor.vtz"), **vendor)
    check(result.returncode == 0, "build signed through the environment: %s" % result.stderr)
    # The signing line follows the first summary line; the count of files packed ends the output.
    check(result.stdout.splitlines()[1:2] == ['%s: signed by "Throwaway Vendor" (SHA-256)' % path("vendor.vtz")],
          "build says who signed: %r" % result.stdout)
    result = run("build", manifest, "-o", path("other.vtz"), "--sign-cert", fixture("other.pfx"),
                 "--sign-password-file", fixture("password.txt"))
    check(result.returncode == 0 and result.stdout.splitlines()[1:2] ==
          ['%s: signed by "Other Publisher" (SHA-256)' % path("other.vtz")],
          "build signed through options: %r %r" % (result.stdout, result.stderr))
    result = run("build", manifest, "-o", path("unsigned.vtz"))
    check(result.returncode == 0 and result.stdout.splitlines()[1:2] ==
          ["%s: not signed (SIGN_CERT is not set)" % path("unsigned.vtz")], "build unsigned says so: %r" % result.stdout)

    with open(path("vendor.vtz"), "rb") as f:
        signed = f.read()
    with open(path("unsigned.vtz"), "rb") as f:
        plain = f.read()
    check(signed[-12:-4] == b"VtzSign1", "the signed package ends in the trailer")
    check(len(plain) < len(signed), "the signature follows the package")

    listed = run("list", path("vendor.vtz"))
    check('\nSignature: signed by "Throwaway Vendor" (SHA-256, verified)\n' in listed.stdout,
          "list shows the signer: %s" % listed.stdout)
    listed = run("list", path("unsigned.vtz"))
    check("\nSignature: none (unsigned)\n" in listed.stdout, "list shows an unsigned package: %s" % listed.stdout)
    extracted = run("extract", path("vendor.vtz"), "-o", path("extracted"))
    check(extracted.returncode == 0 and os.path.exists(os.path.join(tmp, "extracted", "readme.txt")),
          "extract reads a signed package: %s" % extracted.stderr)

    def changed(name, offset):
        data = bytearray(signed)
        data[offset] ^= 1
        with open(path(name), "wb") as f:
            f.write(data)
        return path(name)

    # Some places of the signature and its trailer where a changed byte must be refused, each
    # outside the signature value as much as in it (the signing library's test changes a byte at
    # some 30 places; each verify here starts a process, which under Wine takes seconds).
    certificate = subprocess.run(["openssl", "x509", "-in", fixture("vendor.pem"), "-outform", "DER"],
                                 capture_output=True, check=True).stdout
    cert, start, end = signed.find(certificate), len(plain), len(signed) - 12
    check(cert > start, "the signature carries the vendor's certificate")
    places = {"the signed data's version": start + 25, "its digest algorithm": start + 36,
              "the certificate's subject": cert + 135, "the certificate's own signature": cert + len(certificate) - 40,
              "the signer's version": cert + len(certificate) + 10, "the signature algorithm": end - 264,
              "the signature value": end - 128, "the trailer's length": len(signed) - 3}

    # package, accepted by the signed installer; an unsigned installer takes every one.
    cases = [
        ("signed by the installer's publisher", path("vendor.vtz"), True),
        ("unsigned", path("unsigned.vtz"), False),
        ("signed by another publisher", path("other.vtz"), False),
        ("a byte of the head changed", changed("head.vtz", 6), False),
        ("a byte of the cabinet changed", changed("cabinet.vtz", len(plain) // 2), False),
    ]
    changed_places = [("a byte changed: " + name, changed("changed-%d.vtz" % i, offset), False)
                      for i, (name, offset) in enumerate(places.items())]
    for name, package, accepted in cases + changed_places:
        result = run("verify", package, "--installer", fixture("installer-signed.exe"))
        check((result.returncode == 0) == accepted,
              "verify, %s, signed installer: exit %d, %s%s" % (name, result.returncode, result.stdout, result.stderr))
        if not accepted:
            check(result.stderr.startswith("vtzpack: %s would be refused by %s: SetupData.vtz "
                                           % (package, fixture("installer-signed.exe"))) and
                  result.stderr.endswith("Download both SETUP.EXE and SetupData.vtz again from the vendor.\n"),
                  "verify, %s: says why: %r" % (name, result.stderr))
        if (name, package, accepted) in changed_places:
            continue
        result = run("verify", package, "--installer", fixture("installer.exe"))
        check(result.returncode == 0 and result.stdout == "%s is not signed: it installs any package\n"
              % fixture("installer.exe"), "verify, %s, unsigned installer: %r" % (name, result.stdout))

    # A trailer that names a signed size inside the cabinet: the cabinet's last entry holds the
    # package's own signature (the package fuzz target's seed, signed with the vendor's key).
    holding = os.path.join(root, "fuzz", "corpus", "package_fuzz", "holds-its-signature.vtz")
    with open(holding, "rb") as f:
        holding_size = len(f.read())
    result = run("verify", holding, "--installer", fixture("installer-signed.exe"))
    check(result.returncode == 1 and result.stderr.splitlines()[-1:] == [
        "vtzpack: %s would be refused by %s: SetupData.vtz was changed or damaged after it was signed (its signature "
        "covers 124 bytes, but its compressed data ends after %d), and nothing was installed. Download both SETUP.EXE "
        "and SetupData.vtz again from the vendor." % (holding, fixture("installer-signed.exe"), holding_size - 12)],
        "verify, signed size inside the cabinet: %r" % result.stderr)

    # A key whose CRT exponent dp is a byte short: the Linux vtzpack signs with it; under Wine,
    # vtzpack.exe says it cannot, and writes nothing.
    result = run("build", manifest, "-o", path("short-dp.vtz"), "--sign-cert", fixture("short-dp.pfx"),
                 "--sign-password-file", fixture("password.txt"))
    if command[-1].endswith(".exe"):
        check(result.returncode == 1 and result.stderr.splitlines()[-1:] == [
            "vtzpack: the certificate %s cannot sign here: its private key, as the system imported it, makes "
            "signatures that its public key does not verify (under Wine, a key with a CRT number a byte shorter than "
            "half its modulus is imported so: sign with the Linux vtzpack)" % fixture("short-dp.pfx")],
            "vtzpack.exe with a short CRT exponent: %r" % result.stderr)
        check(not os.path.exists(path("short-dp.vtz")) and not os.path.exists(path("short-dp.vtz.part")),
              "vtzpack.exe with a short CRT exponent writes nothing")
    else:
        check(result.returncode == 0 and result.stdout.splitlines()[1:2] ==
              ['%s: signed by "Short Exponent" (SHA-256)' % path("short-dp.vtz")],
              "vtzpack with a short CRT exponent: %r %r" % (result.stdout, result.stderr))

    # An installer that is not there is an error, not an unsigned installer.
    result = run("verify", path("vendor.vtz"), "--installer", path("missing.exe"))
    check(result.returncode == 1 and result.stderr.splitlines()[-1:] and
          result.stderr.splitlines()[-1].startswith("vtzpack: Cannot open file"),
          "verify with a missing installer: exit %d, %r" % (result.returncode, result.stderr))

    # A failure to sign writes nothing, neither the package nor a part of it, and keeps the
    # package that was there.
    with open(path("wrong.txt"), "w") as f:
        f.write("not the password\n")
    for name, settings, error in [
        ("wrong password", dict(vendor, SIGN_PASSWORD_FILE=path("wrong.txt")),
         "vtzpack: the certificate %s could not be opened with the password in %s (wrong password, or not a PKCS#12 "
         "file with a private key)\n" % (fixture("vendor.pfx"), path("wrong.txt"))),
        ("password file not named", dict(SIGN_CERT=fixture("vendor.pfx")),
         "vtzpack: SIGN_PASSWORD_FILE is not set: name the file that holds the certificate's password\n"),
    ]:
        result = run("build", manifest, "-o", path("unsigned.vtz"), **settings)
        # The last line is vtzpack's (under Wine, the system's own library may print before it).
        check(result.returncode == 1 and result.stderr.splitlines()[-1:] == [error.rstrip("\n")],
              "%s: %r" % (name, result.stderr))
        with open(path("unsigned.vtz"), "rb") as f:
            check(f.read() == plain, "%s: the earlier package is kept" % name)
        check(not os.path.exists(path("unsigned.vtz.part")), "%s: no part of a package is left" % name)

check(not any(password in output for output in outputs), "the password is never printed")
if failures:
    sys.exit("%d failed" % len(failures))
print("all passed")
