#!/usr/bin/env python3
"""Signs a copy of a Windows program through scripts/sign.sh, the script that `make dist`
uses, with a throwaway self-signed code-signing certificate and a time stamp server of the
test's own on the loopback address; checks the signature with `osslsigncode verify`, runs the
signed program under Wine, and checks that each failure says why and writes nothing.

usage: sign_test.py WORK_DIR PROGRAM.exe [RUNNER...]
  WORK_DIR  a folder inside the Windows build tree (Wine's prefix is found from it)
  RUNNER    how to run the signed copy (its path, relative to WORK_DIR, is appended); its
            exit status must be 0
"""
import hashlib
import http.server
import os
import shutil
import socket
import subprocess
import sys
import threading

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sign = os.path.join(root, "scripts", "sign.sh")
work, program, runner = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3:]
password = "Tr0ub4dor & 3 'quoted' $HOME"
product_url = "https://vantrim.example/installer"
failures = []
sign_runs = []  # every run of sign.sh, to look for the password in what it printed


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(command, env=None, timeout=120):
    return subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)


def openssl(*args):
    result = run(["openssl", *args])
    if result.returncode != 0:
        sys.exit("openssl %s failed:\n%s" % (args[0], result.stderr))


def make_certificates():
    """The vendor's code-signing certificate in a password-protected PKCS#12 file, and the
    time stamp authority's certificate and key."""
    with open("password.txt", "w") as f:
        f.write(password + "\n")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Throwaway Vendor",
            "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning",
            "-keyout", "vendor.key", "-out", "vendor.pem")
    openssl("pkcs12", "-export", "-inkey", "vendor.key", "-in", "vendor.pem", "-out", "vendor.pfx",
            "-passout", "file:password.txt")
    os.remove("vendor.key")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Throwaway Time Stamps",
            "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=critical,timeStamping",
            "-keyout", "tsa.key", "-out", "tsa.pem")
    with open("tsa.cnf", "w") as f:
        f.write("[tsa]\ndefault_tsa = tsa_config\n[tsa_config]\nserial = tsa-serial\nsigner_digest = sha256\n"
                "default_policy = 1.2.3.4.1\ndigests = sha256, sha384, sha512\naccuracy = secs:1\n"
                "ess_cert_id_alg = sha256\n")


class TimeStampServer(http.server.BaseHTTPRequestHandler):
    """An RFC 3161 time stamp server: answers each query with `openssl ts -reply`."""
    requests = 0
    lock = threading.Lock()

    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        with TimeStampServer.lock:
            TimeStampServer.requests += 1
            with open("query.tsq", "wb") as f:
                f.write(query)
            reply = run(["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", "query.tsq",
                         "-signer", "tsa.pem", "-inkey", "tsa.key", "-out", "reply.tsr"])
            body = open("reply.tsr", "rb").read() if reply.returncode == 0 else b""
        self.send_response(200 if body else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def closed_port():
    """A loopback port that nobody listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def signing_env(**settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("SIGN_")}
    # osslsigncode is reached through a wrapper that records every command line it is given.
    env["PATH"] = os.path.join(work, "bin") + os.pathsep + env["PATH"]
    env.update({k: v for k, v in settings.items() if v is not None})
    return env


def record_command_lines():
    real = shutil.which("osslsigncode")
    os.makedirs("bin", exist_ok=True)
    with open("bin/osslsigncode", "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\nexec "%s" "$@"\n' % (os.path.join(work, "command-lines"), real))
    os.chmod("bin/osslsigncode", 0o755)


def sign_with(settings, *args):
    result = run([sign, *args], signing_env(**{k: v for k, v in settings.items() if v is not None}))
    sign_runs.append(result)
    return result


def leftovers(folder, expected):
    return sorted(set(os.listdir(folder)) - set(expected))


def test_signed_program(good):
    """A signature with SHA-256, the product's name and URL and a verified time stamp; the
    input untouched; the signed program still runs."""
    os.makedirs("out", exist_ok=True)
    before = sha256("program.exe")
    out = os.path.join(work, "out", "SETUP.EXE")
    result = sign_with(good, "program.exe", out, "Vantrim Installer")
    check(result.returncode == 0, "signing with a time stamp exits 0: %s" % result.stderr)
    check(result.stdout.splitlines()[-1:] == ["signed %s (Vantrim Installer, SHA-256, time-stamped)" % out],
          "signing says what it did: %r" % result.stdout)
    check(TimeStampServer.requests == 1, "the time stamp server was asked once, not %d times" % TimeStampServer.requests)
    check(sha256("program.exe") == before, "the input program is left as it was")
    check(os.stat(out).st_mode & 0o777 == os.stat("program.exe").st_mode & 0o777,
          "the signed program keeps the permissions of the input, %o" % os.stat(out).st_mode)
    check(leftovers("out", ["SETUP.EXE"]) == [], "nothing but the signed file in its folder: %s" % leftovers("out", ["SETUP.EXE"]))

    verify = run(["osslsigncode", "verify", "-CAfile", "vendor.pem", "-TSA-CAfile", "tsa.pem", "-in", out])
    check(verify.returncode == 0, "osslsigncode verify accepts the signature:\n%s%s" % (verify.stdout, verify.stderr))
    for line in ["Message digest algorithm  : SHA256", "Text description: Vantrim Installer",
                 "URL description: https://vantrim.example/installer", "Subject: /CN=Throwaway Vendor",
                 "Timestamp Server Signature verification: ok", "Signature verification: ok"]:
        check(line in verify.stdout, "the verification shows %r:\n%s" % (line, verify.stdout))
    # The signature is the vendor's: a certificate that is not trusted fails the check.
    untrusted = run(["osslsigncode", "verify", "-CAfile", "tsa.pem", "-TSA-CAfile", "tsa.pem", "-in", out])
    check(untrusted.returncode != 0, "osslsigncode verify refuses a signature from a certificate it does not trust")

    if runner:
        started = run(runner + [os.path.relpath(out)], timeout=600)
        check(started.returncode == 0, "the signed program runs under Wine (exit %d):\n%s%s"
              % (started.returncode, started.stdout[-3000:], started.stderr[-3000:]))
        print(started.stdout.strip())

    # Without a time stamp server the signature has no time stamp and the line says so.
    plain = os.path.join(work, "out", "vtzpack.exe")
    result = sign_with(dict(good, SIGN_TIMESTAMP_URL=None), "program.exe", plain, "vtzpack")
    check(result.stdout.splitlines()[-1:] == ["signed %s (vtzpack, SHA-256)" % plain],
          "signing without a time stamp says so: %r %r" % (result.stdout, result.stderr))
    verify = run(["osslsigncode", "verify", "-CAfile", "vendor.pem", "-in", plain])
    check(verify.returncode == 0 and "Text description: vtzpack" in verify.stdout
          and "Timestamp is not available" in verify.stdout,
          "a signature without a time stamp verifies and shows none:\n%s" % verify.stdout)


def test_failures(good):
    """Each failure: exit status 1, a first line that says what to fix, no output file and
    no temporary file left beside it."""
    with open("wrong-password.txt", "w") as f:
        f.write("not the password\n")
    with open("not-a-certificate.pfx", "w") as f:
        f.write("-----BEGIN NOTHING-----\n")
    out = os.path.join(work, "failed", "SETUP.EXE")
    stopped = "http://127.0.0.1:%d/" % closed_port()
    cases = [
        ("wrong password", dict(SIGN_PASSWORD_FILE="wrong-password.txt"),
         "sign: SETUP.EXE is not signed: the certificate vendor.pfx could not be opened with the password in "
         "wrong-password.txt (wrong password, or not a PKCS#12 file); nothing was written to " + out),
        ("not a certificate", dict(SIGN_CERT="not-a-certificate.pfx"),
         "sign: SETUP.EXE is not signed: the certificate not-a-certificate.pfx could not be opened with the password "
         "in password.txt (wrong password, or not a PKCS#12 file); nothing was written to " + out),
        ("time stamp server not answering", dict(SIGN_TIMESTAMP_URL=stopped),
         "sign: SETUP.EXE is not signed: the time stamp server " + stopped + " (SIGN_TIMESTAMP_URL) gave no time "
         "stamp; nothing was written to " + out),
        ("certificate missing", dict(SIGN_CERT="missing.pfx"),
         "sign: cannot read the certificate missing.pfx (SIGN_CERT)"),
        ("password file missing", dict(SIGN_PASSWORD_FILE="missing.txt"),
         "sign: cannot read the password file missing.txt (SIGN_PASSWORD_FILE)"),
        ("password file not named", dict(SIGN_PASSWORD_FILE=None),
         "sign: SIGN_PASSWORD_FILE is not set: name the file that holds the certificate's password"),
        ("no product URL", dict(SIGN_URL=None),
         "sign: SIGN_URL is not set: give the product's web address for the signature"),
        ("no certificate", dict(SIGN_CERT=None),
         "sign: SIGN_CERT is not set: name the certificate file (.pfx) to sign with, or the token's key with "
         "SIGN_PKCS11_URI"),
    ]
    for name, change, message in cases:
        os.makedirs("failed", exist_ok=True)
        settings = dict(good, **change)
        result = sign_with(settings, "program.exe", out, "Vantrim Installer")
        check(result.returncode == 1, "%s: exit status 1, not %d" % (name, result.returncode))
        check(result.stderr.splitlines()[:1] == [message], "%s: says %r" % (name, result.stderr))
        check(os.listdir("failed") == [], "%s: nothing left in the output folder: %s" % (name, os.listdir("failed")))
        # The checks of the settings alone, as `make dist` runs them before it builds.
        if "not signed" not in message:
            alone = sign_with(settings, "--check")
            check(alone.returncode == 1 and alone.stderr.splitlines()[:1] == [message],
                  "%s: the settings check says %r" % (name, alone.stderr))


def main():
    os.makedirs(work, exist_ok=True)
    os.chdir(work)
    for name in os.listdir(work):
        path = os.path.join(work, name)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    make_certificates()
    record_command_lines()
    shutil.copyfile(program, "program.exe")

    server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampServer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    good = dict(SIGN_CERT="vendor.pfx", SIGN_PASSWORD_FILE="password.txt", SIGN_URL=product_url,
                SIGN_TIMESTAMP_URL="http://127.0.0.1:%d/" % server.server_address[1])
    try:
        test_signed_program(good)
        test_failures(good)
    finally:
        server.shutdown()

    # The password is given to osslsigncode as a file name only, and never printed.
    with open("command-lines") as f:
        command_lines = f.read()
    check("-readpass " in command_lines, "osslsigncode reads the password from its file")
    check(password not in command_lines and "Tr0ub4dor" not in command_lines,
          "the password is on no command line")
    check(all("Tr0ub4dor" not in r.stdout + r.stderr for r in sign_runs), "the password is never printed")

    print("sign_test: %s signed copy of %s" % ("ran the" if runner else "did not run the", os.path.basename(program)))
    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("all signing checks passed")


main()
