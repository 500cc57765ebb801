#!/usr/bin/env python3
"""Signing with the keys that vendors have, through the vtzpack command line (native, or the
Windows build through its emulator): a signing service in two steps (both), a key on a token
through PKCS#11 (the Linux vtzpack, with a SoftHSM2 token made here) and a certificate of the
Windows certificate store chosen by its thumbprint (vtzpack.exe, in the emulator's prefix).
Each result is checked with `vtzpack verify` against installers signed by the same and by
other keys; each refusal is one line naming the setting, with nothing written, and the PIN is
in no output and on no command line or environment that `ps` shows.

usage: vtzpack_keys_test.py FIXTURES [EMULATOR] VTZPACK [--import-to-store IMPORT_TO_STORE.EXE]
  FIXTURES  the folder that make_signing_fixtures.py filled
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

args = sys.argv[1:]
import_to_store = None
if "--import-to-store" in args:
    at = args.index("--import-to-store")
    import_to_store = args[at + 1]
    del args[at:at + 2]
fixtures, command = os.path.abspath(args[0]), args[1:]
windows = command[-1].endswith(".exe")
here = os.path.dirname(os.path.abspath(__file__))
signing_tests = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(here))), "signing", "tests")
keys = os.path.join(signing_tests, "keys")
failures = []
outputs = []   # everything vtzpack printed, to look for the PIN in
seen = []      # the command lines and environments of the running vtzpack, as ps shows them


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def fixture(name):
    return os.path.join(fixtures, name)


def run(*arguments, **settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("SIGN_")}
    env.update(settings)
    process = subprocess.Popen(command + list(arguments), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=env)
    # What any user of the machine can read of the running program while it works.
    while process.poll() is None:
        for name in os.listdir("/proc"):
            if name.isdigit():
                for part in ("cmdline", "environ"):
                    try:
                        with open("/proc/%s/%s" % (name, part), "rb") as f:
                            seen.append(f.read())
                    except OSError:
                        pass
        time.sleep(0.05)
    stdout, stderr = process.communicate()
    result = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    outputs.append(stdout + stderr)
    return result


def last_line(result):
    lines = result.stderr.splitlines()
    return lines[-1] if lines else ""


with tempfile.TemporaryDirectory() as tmp:
    def path(name):
        return os.path.join(tmp, name)

    os.makedirs(path(os.path.join("product", "bin")))
    for name, content in {"readme.txt": b"Read me\r\n", os.path.join("bin", "Vantrim.exe"): os.urandom(100000)}.items():
        with open(os.path.join(tmp, "product", name), "wb") as f:
            f.write(content)
    with open(path("vantrim.manifest"), "w") as f:
        f.write("ship = MV Nordlys\nfolder = {program files}\\Vantrim\nprogram = bin\\Vantrim.exe\n"
                "shortcut = Vantrim.exe\nsource = product\n")
    result = run("build", path("vantrim.manifest"), "-o", path("unsigned.vtz"), "--quiet")
    check(result.returncode == 0, "build unsigned: %s" % result.stderr)
    with open(path("unsigned.vtz"), "rb") as f:
        plain = f.read()

    def fresh(name):
        shutil.copyfile(path("unsigned.vtz"), path(name))
        return path(name)

    def verify(package, installer):
        return run("verify", package, "--installer", fixture(installer))

    def unchanged(package):
        with open(package, "rb") as f:
            return f.read() == plain and not os.path.exists(package + ".part")

    # A signing service in two steps: the request out, the value in. The stand-in service signs
    # the request's digest with a key file that vtzpack never reads.
    service = [sys.executable, os.path.join(signing_tests, "stand_in_signing_service.py")]
    for key, certificate, form, signer, installer, other_installer in [
        ("vendor.key", "vendor.pem", [], "Throwaway Vendor", "installer-signed.exe", "installer-ecdsa-p256.exe"),
        ("ecdsa-p256.key", "ecdsa-p256.pem", [], "Throwaway Vendor P-256", "installer-ecdsa-p256.exe",
         "installer-signed.exe"),
        ("ecdsa-p256.key", "ecdsa-p256.pem", ["--side-by-side"], "Throwaway Vendor P-256", "installer-ecdsa-p256.exe",
         "installer-signed.exe"),
        ("ecdsa-p384.key", "ecdsa-p384.pem", ["--side-by-side"], "Throwaway Vendor P-384", None,
         "installer-ecdsa-p256.exe"),
    ]:
        name = "service with %s%s" % (key, " " + form[0] if form else "")
        package = fresh("service.vtz")
        result = run("sign", package, "--request", path("service.req"))
        check(result.returncode == 0 and result.stdout == "%s: the bytes to be signed for %s (77 bytes; the service "
              "signs their SHA-256)\n" % (path("service.req"), package), "%s, request: %r %r"
              % (name, result.stdout, result.stderr))
        check(unchanged(package), "%s: the request leaves the package as it was" % name)
        subprocess.run(service + [os.path.join(keys, key), path("service.req"), path("service.sig")] + form, check=True)
        result = run("sign", package, "--sign-cert", fixture(certificate), "--signature", path("service.sig"))
        check(result.returncode == 0 and result.stdout == '%s: signed by "%s" (SHA-256)\n' % (package, signer),
              "%s, signature: %r %r" % (name, result.stdout, result.stderr))
        if installer:
            check(verify(package, installer).returncode == 0, "%s: accepted by an installer of the same key" % name)
        check(verify(package, other_installer).returncode == 1, "%s: refused by an installer of another key" % name)

    # The service's value checked before it is attached: made by another key, or over another
    # package's request, it is refused and the package is left as it was.
    subprocess.run(service + [os.path.join(keys, "other.key"), path("service.req"), path("other.sig")], check=True)
    package = fresh("refused.vtz")
    with open(path("release-2.manifest"), "w") as f:
        f.write("ship = MV Solbris\nfolder = {program files}\\Vantrim\nprogram = bin\\Vantrim.exe\n"
                "shortcut = Vantrim.exe\nsource = product\n")
    run("build", path("release-2.manifest"), "-o", path("release-2.vtz"), "--quiet")
    run("sign", path("release-2.vtz"), "--request", path("release-2.req"))
    subprocess.run(service + [os.path.join(keys, "vendor.key"), path("release-2.req"), path("stale.sig")], check=True)
    with open(path("truncated.sig"), "wb") as f:
        f.write(b"\x01" * 95)
    for name, cert, value, line in [
        ("another key's value", "vendor.pem", path("other.sig"),
         "vtzpack: the signature value in %s does not verify over this package with the key of %s: it must be made "
         "by that certificate's key over the bytes that `vtzpack sign --request` wrote for this package"
         % (path("other.sig"), fixture("vendor.pem"))),
        ("another package's value", "vendor.pem", path("stale.sig"),
         "vtzpack: the signature value in %s does not verify over this package with the key of %s: it must be made "
         "by that certificate's key over the bytes that `vtzpack sign --request` wrote for this package"
         % (path("stale.sig"), fixture("vendor.pem"))),
        ("an ECDSA value of neither form", "ecdsa-p384.pem", path("truncated.sig"),
         "vtzpack: the signature value is no ECDSA signature for the key of the certificate %s: neither two numbers "
         "in DER nor 96 bytes side by side" % fixture("ecdsa-p384.pem")),
        ("a certificate file that holds none", "password.txt", path("stale.sig"),
         "vtzpack: the certificate %s (SIGN_CERT) cannot sign a package: it is no X.509 certificate of an RSA, ECDSA "
         "P-256 or P-384 key: unexpected at its start" % fixture("password.txt")),
    ]:
        result = run("sign", package, "--sign-cert", fixture(cert), "--signature", value)
        check(result.returncode == 1 and last_line(result) == line, "%s: %r" % (name, result.stderr))
        check(unchanged(package), "%s: the package is left as it was" % name)
    signed = fresh("twice.vtz")
    run("sign", signed, "--sign-cert", fixture("vendor.pfx"), "--sign-password-file", fixture("password.txt"))
    result = run("sign", signed, "--request", path("twice.req"))
    check(result.returncode == 1 and last_line(result) == "vtzpack: %s is signed already: sign the package that "
          "`vtzpack build` made without a signature" % signed, "a signed package is not signed again: %r"
          % result.stderr)
    result = run("sign", package, "--request", path("a.req"), "--signature", path("stale.sig"))
    check(result.returncode == 2 and result.stderr.startswith(
        "vtzpack sign: --request and --signature are two steps: give one\n"), "both steps at once: %r" % result.stderr)

    if not windows:
        # A key on a token: the signing tests' vendor and other keys on a SoftHSM2 token.
        token = path("token")
        settings = dict(line.split("=", 1) for line in subprocess.run(
            [sys.executable, os.path.join(signing_tests, "make_token.py"), token], capture_output=True, text=True,
            check=True).stdout.splitlines())
        with open(settings["SIGN_PIN_FILE"]) as f:
            pin = f.readline().rstrip("\n")
        os.environ["SOFTHSM2_CONF"] = settings.pop("SOFTHSM2_CONF")
        result = run("build", path("vantrim.manifest"), "-o", path("token.vtz"), "--quiet", **settings)
        check(result.returncode == 0 and 'signed by "Throwaway Vendor" (SHA-256)\n' in result.stdout,
              "build signed on the token: %r %r" % (result.stdout, result.stderr))
        check(verify(path("token.vtz"), "installer-signed.exe").returncode == 0,
              "the token's package is accepted by the vendor's installer")
        other = dict(settings, SIGN_PKCS11_URI="pkcs11:token=Vantrim%20Test;object=other-signing;type=private",
                     SIGN_CERT=os.path.join(token, "other.pem"))
        result = run("sign", fresh("other.vtz"), **other)
        check(result.returncode == 0, "sign with the token's other key: %r" % result.stderr)
        result = verify(path("other.vtz"), "installer-signed.exe")
        check(result.returncode == 1 and 'was signed by "Other Publisher", not by "Throwaway Vendor"' in result.stderr,
              "the other token key's package is refused by the vendor's installer: %r" % result.stderr)

        with open(path("wrong-pin.txt"), "w") as f:
            f.write("not the PIN\n")
        uri, module = settings["SIGN_PKCS11_URI"], settings["SIGN_PKCS11_MODULE"]
        for name, change, line in [
            ("a wrong PIN", dict(SIGN_PIN_FILE=path("wrong-pin.txt")),
             "the token refused the PIN in %s (SIGN_PIN_FILE): a wrong PIN" % path("wrong-pin.txt")),
            ("a module that is not there", dict(SIGN_PKCS11_MODULE=path("missing.so")),
             "there is no PKCS#11 module %s (SIGN_PKCS11_MODULE)" % path("missing.so")),
            ("a module that is no module", dict(SIGN_PKCS11_MODULE=fixture("password.txt")),
             "the PKCS#11 module %s (SIGN_PKCS11_MODULE) could not be loaded" % fixture("password.txt")),
            ("a token that is not there", dict(SIGN_PKCS11_URI="pkcs11:token=Unplugged;object=vendor-signing"),
             "SIGN_PKCS11_URI names no private key on a token that %s reaches (is the token plugged in, and are its "
             "token and object names right?): pkcs11:token=Unplugged;object=vendor-signing" % module),
            ("a URI that names no key", dict(SIGN_PKCS11_URI="pkcs11:token=Vantrim%20Test;object=nothing"),
             "SIGN_PKCS11_URI names no private key on a token that %s reaches (is the token plugged in, and are its "
             "token and object names right?): pkcs11:token=Vantrim%%20Test;object=nothing" % module),
            ("a certificate of another key", dict(SIGN_CERT=os.path.join(token, "other.pem")),
             "the certificate %s (SIGN_CERT) is not the certificate of the key that SIGN_PKCS11_URI names"
             % os.path.join(token, "other.pem")),
            ("a PIN in the URI", dict(SIGN_PKCS11_URI=uri + "?pin-value=1234"),
             "SIGN_PKCS11_URI holds a PIN: keep the PIN only in the file that SIGN_PIN_FILE names"),
            ("no URI", dict(SIGN_PKCS11_URI="vendor-signing"),
             "SIGN_PKCS11_URI is no PKCS#11 URI: it begins with \"pkcs11:\" (RFC 7512), as "
             "\"pkcs11:token=NAME;object=LABEL;type=private\""),
            ("no PIN file", dict(SIGN_PIN_FILE=""), "SIGN_PIN_FILE is not set: name the file that holds the token's PIN"),
            ("no module", dict(SIGN_PKCS11_MODULE=""),
             "SIGN_PKCS11_MODULE is not set: name the PKCS#11 module (.so) that reaches the token"),
            ("a password file with a token", dict(SIGN_PASSWORD_FILE=settings["SIGN_PIN_FILE"]),
             "SIGN_PASSWORD_FILE is set with SIGN_PKCS11_URI: a token's PIN goes in the file that SIGN_PIN_FILE names"),
        ]:
            result = run("build", path("vantrim.manifest"), "-o", path("token-refused.vtz"), "--quiet",
                         **dict(settings, **change))
            check(result.returncode == 1 and result.stderr == "vtzpack: %s\n" % line,
                  "token, %s: exit %d, %r" % (name, result.returncode, result.stderr))
            check(not os.path.exists(path("token-refused.vtz")) and not os.path.exists(path("token-refused.vtz.part")),
                  "token, %s: nothing is written" % name)
        check(not any(pin in output for output in outputs), "the PIN is never printed")
        check(not any(pin.encode() in line for line in seen), "the PIN is on no command line or environment")
        check(len(seen) > 0, "the running vtzpack was seen")
        result = run("sign", fresh("store-on-linux.vtz"), "--sign-thumbprint", "00" * 20)
        check(result.returncode == 1 and result.stderr ==
              "vtzpack: SIGN_THUMBPRINT names a certificate of the Windows certificate store, which only vtzpack.exe "
              "reaches: on Linux, sign with a token (SIGN_PKCS11_URI) or a PKCS#12 file (SIGN_CERT)\n",
              "the store on Linux: %r" % result.stderr)

    if windows and import_to_store:
        # A certificate of the user's store, its key not exportable, chosen by its thumbprint.
        imported = subprocess.run(command[:-1] + [import_to_store, fixture("vendor.pfx"), fixture("password.txt")],
                                  capture_output=True, text=True)
        thumbprint = imported.stdout.strip()
        check(imported.returncode == 0 and len(thumbprint) == 40, "the import into the store: %r" % imported.stderr)
        spaced = " ".join(thumbprint[i:i + 2].lower() for i in range(0, 40, 2))
        for name, value in [("as one run", thumbprint), ("in pairs, small letters", spaced)]:
            package = fresh("store.vtz")
            result = run("sign", package, "--sign-thumbprint", value)
            check(result.returncode == 0 and result.stdout == '%s: signed by "Throwaway Vendor" (SHA-256)\n' % package,
                  "sign from the store, thumbprint %s: %r %r" % (name, result.stdout, result.stderr))
            check(verify(package, "installer-signed.exe").returncode == 0,
                  "the store's package is accepted by the vendor's installer (%s)" % name)
        result = run("build", path("vantrim.manifest"), "-o", path("store-built.vtz"), "--quiet",
                     SIGN_THUMBPRINT=thumbprint)
        check(result.returncode == 0 and verify(path("store-built.vtz"), "installer-signed.exe").returncode == 0,
              "build signed from the store: %r" % result.stderr)
        missing = "AB" * 20
        for name, settings, line in [
            ("a thumbprint of no certificate", dict(SIGN_THUMBPRINT=missing),
             "SIGN_THUMBPRINT %s names no certificate of the user's Personal certificate store (one of the "
             "machine's is named with SIGN_STORE=machine)" % missing),
            ("the machine's store", dict(SIGN_THUMBPRINT=thumbprint, SIGN_STORE="machine"),
             "SIGN_THUMBPRINT %s names no certificate of the machine's Personal certificate store" % thumbprint),
            ("a thumbprint too short", dict(SIGN_THUMBPRINT=thumbprint[:38]),
             "SIGN_THUMBPRINT is no SHA-1 thumbprint: give the certificate's 40 hexadecimal digits, as its Details "
             "tab shows them"),
            ("another store", dict(SIGN_THUMBPRINT=thumbprint, SIGN_STORE="root"),
             "SIGN_STORE is \"root\": it is user (the default) or machine"),
            ("two keys", dict(SIGN_THUMBPRINT=thumbprint, SIGN_CERT=fixture("vendor.pfx")),
             "SIGN_CERT and SIGN_THUMBPRINT are both set: sign with one key"),
            ("a token's key", dict(SIGN_PKCS11_URI="pkcs11:token=Vantrim%20Test;object=vendor-signing",
                                   SIGN_PKCS11_MODULE="softhsm2.dll", SIGN_CERT=fixture("vendor.pem"),
                                   SIGN_PIN_FILE=fixture("password.txt")),
             "SIGN_PKCS11_URI names a key on a token, which the Linux vtzpack reaches: on Windows, the token's "
             "certificate is in the certificate store, so name it by SIGN_THUMBPRINT"),
        ]:
            result = run("build", path("vantrim.manifest"), "-o", path("store-refused.vtz"), "--quiet", **settings)
            check(result.returncode == 1 and last_line(result) == "vtzpack: " + line,
                  "store, %s: exit %d, %r" % (name, result.returncode, result.stderr))
            check(not os.path.exists(path("store-refused.vtz")), "store, %s: nothing is written" % name)

if failures:
    sys.exit("%d failed" % len(failures))
print("all passed")
