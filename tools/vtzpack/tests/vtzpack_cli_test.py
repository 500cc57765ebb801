#!/usr/bin/env python3
"""Drives the vtzpack command line (native, or the Windows build through its emulator) and
checks what it prints against an independent reading of the package bytes.

usage: vtzpack_cli_test.py [EMULATOR] VTZPACK
"""
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

command = sys.argv[1:]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(*args):
    # Unsigned packages: the vendor's signing settings of whoever runs the test play no part.
    env = {k: v for k, v in os.environ.items() if not k.startswith("SIGN_")}
    return subprocess.run(command + list(args), capture_output=True, timeout=120, env=env)


def text(raw):
    """Windows-1252 bytes as text; the five unassigned bytes stand for themselves."""
    return "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252") for b in raw)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def u32(self):
        if self.at + 4 > len(self.data):
            raise ValueError("cut")
        (value,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return value

    def raw(self, n):
        if self.at + n > len(self.data):
            raise ValueError("cut")
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def string(self):
        return self.raw(self.u32())


def parse_package(data):
    head = Reader(data)
    ship, folder = head.string(), head.string()
    decoder = zlib.decompressobj(-15)
    cabinet = Reader(decoder.decompress(data[head.at:]))
    assert decoder.eof
    program, pacing, shortcut, count = cabinet.string(), cabinet.u32(), cabinet.string(), cabinet.u32()
    entries = []
    for _ in range(count):
        action, efolder, name, stamp = cabinet.u32(), cabinet.string(), cabinet.string(), cabinet.u32()
        content = cabinet.raw(cabinet.u32())
        entries.append({"action": action, "folder": text(efolder), "name": text(name), "stamp": stamp,
                        "size": len(content), "sha256": hashlib.sha256(content).hexdigest()})
    removal = []
    while cabinet.at < len(cabinet.data):
        removal.append(text(cabinet.string()))
    return {"ship": text(ship), "folder": text(folder), "program": text(program),
            "pacing": struct.unpack("<i", struct.pack("<I", pacing))[0], "shortcut": text(shortcut),
            "signature": None, "entries": entries, "removal": removal}


def string_field(raw):
    return struct.pack("<I", len(raw)) + raw


def make_package(ship, folder, cabinet):
    return string_field(ship) + string_field(folder) + raw_deflate(cabinet)


def raw_deflate(data):
    encoder = zlib.compressobj(6, zlib.DEFLATED, -15)
    return encoder.compress(data) + encoder.flush()


def entry(action, folder, name, stamp, content):
    return struct.pack("<I", action) + string_field(folder) + string_field(name) + struct.pack("<II", stamp, len(content)) + content


def expect_failure(name, path):
    result = run("list", path, "--json")
    lines = result.stderr.decode("utf-8", "replace").splitlines()
    check(result.returncode == 1, f"{name}: exit status {result.returncode}, not 1")
    check(len(lines) == 1 and lines[0].startswith("vtzpack: "), f"{name}: stderr {lines!r}")
    check(result.stdout == b"", f"{name}: printed {result.stdout[:80]!r}")
    return lines[0] if lines else ""


with tempfile.TemporaryDirectory() as tmp:
    # A manifest and a small product folder with nested folders, a non-ASCII name and an empty file.
    product = os.path.join(tmp, "product")
    os.makedirs(os.path.join(product, "bin", "data"))
    files = {"readme.txt": b"Read me\r\n", "Setup.ini": b"[vantrim]\r\n", os.path.join("bin", "Vantrim.exe"): b"MZ" + bytes(range(256)) * 300,
             os.path.join("bin", "data", "F\u00f8r.db"): b"", os.path.join("bin", "data", "ships.db"): os.urandom(5000)}
    for name, content in files.items():
        with open(os.path.join(product, name), "wb") as f:
            f.write(content)
    manifest = os.path.join(tmp, "demo.manifest")
    with open(manifest, "w", encoding="utf-8") as f:
        f.write("ship = MV N\u00f8rdlys \u20ac\nfolder = {program files}\\Vantrim\nprogram = bin\\Vantrim.exe\n"
                "shortcut = Vantrim 2.0\npacing = 3\nsource = product\naction *.ini = 3\naction bin\\data\\* = 2\n"
                "remove = bin\\*.tmp\nremove = \\old?.log\n")
    package = os.path.join(tmp, "SetupData.vtz")
    result = run("build", manifest, "-o", package)
    check(result.returncode == 0, f"build: exit {result.returncode}: {result.stderr!r}")
    # The summary that scripts read first, and last the count of files packed.
    summary = result.stdout.decode().splitlines()
    check(summary[:1] and summary[0].startswith(f"{package}: 5 entries, 2 removal strings, ")
          and summary[0].endswith(" bytes") and summary[-1:] == [f"{package}: 5 files packed"],
          f"build's summary: {summary!r}")

    with open(package, "rb") as f:
        data = f.read()

    # A build over an existing package replaces it whole; a build whose writing fails keeps it.
    elsewhere = os.path.join(tmp, "Other.vtz")
    with open(elsewhere, "wb") as f:
        f.write(b"an older package")
    result = run("build", manifest, "-o", elsewhere)
    with open(elsewhere, "rb") as f:
        check(result.returncode == 0 and f.read() == data, f"build over a package: {result.stderr!r}")
    if len(command) == 1:   # natively, where a limit on the file size makes the writing fail
        import resource
        import signal

        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))

        with open(elsewhere, "wb") as f:
            f.write(b"an older package")
        failed = subprocess.run(command + ["build", manifest, "-o", elsewhere], capture_output=True, timeout=120,
                                preexec_fn=small_files)
        kept = open(elsewhere, "rb").read() if os.path.exists(elsewhere) else None
        check(failed.returncode == 1 and kept == b"an older package",
              f"a failed build keeps the package it was to replace: {failed.returncode} {kept!r} {failed.stderr!r}")
    check(sorted(n for n in os.listdir(tmp) if n.endswith(".part")) == [], "nothing left beside the packages")

    # Options in any order; into a pipe no progress is shown, so stderr stays empty.
    check(result.stderr == b"", f"build into a pipe prints nothing on stderr: {result.stderr!r}")
    reordered = os.path.join(tmp, "Reordered.vtz")
    result = run("build", "--quiet", "-o", reordered, manifest)
    check(result.returncode == 0 and open(reordered, "rb").read() == data and result.stderr == b"",
          f"build --quiet -o PACKAGE MANIFEST: {result.returncode} {result.stderr!r}")
    # A command line that is not understood: exit status 2, one line that names what is wrong or
    # missing, then the usage; nothing on stdout.
    for bad, line in ((["build", manifest], "vtzpack build: -o PACKAGE is missing"),
                      (["build", manifest, "-o", reordered, "--fastest"], 'vtzpack build: unknown option "--fastest"'),
                      (["build", "-o", reordered], "vtzpack build: MANIFEST is missing"),
                      (["build", manifest, "-o"], "vtzpack build: -o needs a value"),
                      (["build", manifest, "-o", reordered, "-o", reordered], "vtzpack build: -o is given twice"),
                      (["list"], "vtzpack list: PACKAGE is missing"),
                      (["list", package, "--json", "extra"], 'vtzpack list: "extra" is one argument too many'),
                      (["list-backup", "--json"], "vtzpack list-backup: ARCHIVE is missing"),
                      (["verify", package], "vtzpack verify: --installer SETUP.EXE is missing"),
                      (["verify", "--installer", package], "vtzpack verify: PACKAGE is missing"),
                      (["backup-path"], "vtzpack backup-path: TEXT is missing"),
                      (["extract", package], "vtzpack extract: -o DIR is missing"),
                      (["extract-backup", "-o", tmp], "vtzpack extract-backup: ARCHIVE is missing"),
                      (["extract", package, "-o", tmp, "--fast"], 'vtzpack extract: unknown option "--fast"'),
                      ([], "vtzpack: no command given"),
                      (["lst", package], 'vtzpack: unknown command "lst"'),
                      (["help", "lst"], 'vtzpack help: there is no command "lst"')):
        result = run(*bad)
        lines = result.stderr.decode().splitlines()
        check(result.returncode == 2 and result.stdout == b"" and lines[:1] == [line] and len(lines) > 1
              and lines[1].startswith("usage: vtzpack build MANIFEST -o PACKAGE [--smallest] [--quiet]"),
              f"{bad}: {line!r} and the usage, not {result.returncode} {result.stderr!r}")

    # Help and version on stdout, exit status 0, nothing on stderr.
    commands = ["build", "list", "verify", "list-backup", "backup-path", "extract", "extract-backup"]
    for args in (["--help"], ["-h"], ["help"]):
        result = run(*args)
        out = result.stdout.decode()
        check(result.returncode == 0 and result.stderr == b"" and all(f"\nvtzpack {c} " in out for c in commands)
              and "vtzpack help COMMAND" in out, f"{args}: {result.returncode} {result.stderr!r} {out!r}")
    for c in commands:
        for args in (["help", c], [c, "--help"]):
            result = run(*args)
            out = result.stdout.decode()
            check(result.returncode == 0 and result.stderr == b"" and out.startswith(f"usage: vtzpack {c} "),
                  f"{args}: {result.returncode} {result.stderr!r} {out!r}")
    check("--sign-password-file FILE" in run("help", "build").stdout.decode(), "help build names the signing options")
    result = run("--version")
    check(result.returncode == 0 and result.stderr == b"" and result.stdout.decode().strip() == "vtzpack 1.0.0",
          f"--version: {result.returncode} {result.stdout!r} {result.stderr!r}")
    # After "--" a --help is a pattern of extract, which selects nothing here.
    result = run("extract", package, "-o", os.path.join(tmp, "nothing"), "--", "--help")
    check(result.returncode == 1 and result.stderr.decode().strip() == 'vtzpack: no entry matches "--help"; nothing was written',
          f"extract -- --help: {result.returncode} {result.stderr!r}")

    # --smallest: the same package, as small or smaller, where the tool has Zopfli.
    smallest = os.path.join(tmp, "Smallest.vtz")
    result = run("build", manifest, "-o", smallest, "--smallest")
    if len(command) == 1:
        small = open(smallest, "rb").read() if os.path.exists(smallest) else b""
        check(result.returncode == 0 and parse_package(small) == parse_package(data) and len(small) <= len(data),
              f"build --smallest: {result.returncode} {result.stderr!r}, {len(small)} bytes against {len(data)}")
    else:
        check(result.returncode == 1 and result.stderr.decode().strip() ==
              "vtzpack: --smallest needs Zopfli, which this vtzpack was built without; build the package with the "
              "Linux vtzpack, or without --smallest" and not os.path.exists(smallest),
              f"build --smallest without Zopfli: {result.returncode} {result.stderr!r}")

    # A listing that cannot be written (a full disk) fails: its lines are its result.
    if os.path.exists("/dev/full"):
        for args in (["list", package], ["list", package, "--json"], ["backup-path", "C:\\Data"]):
            with open("/dev/full", "wb") as full:
                result = subprocess.run(command + args, stdout=full, stderr=subprocess.PIPE, timeout=120)
            check(result.returncode == 1 and result.stderr.startswith(b"vtzpack: cannot write to standard output"),
                  f"{args} into a full disk: {result.returncode} {result.stderr!r}")

    listed = run("list", package, "--json", "--quiet")
    check(listed.returncode == 0 and listed.stderr == b"", f"list --json --quiet: exit {listed.returncode}: {listed.stderr!r}")
    got = json.loads(listed.stdout.decode("utf-8"))
    check(got == parse_package(data), "list --json matches the package bytes")
    check(got["ship"] == "MV N\u00f8rdlys \u20ac" and got["pacing"] == 3, "ship and pacing as written")
    check([(e["folder"], e["name"], e["action"]) for e in got["entries"]] ==
          [("", "Setup.ini", 3), ("", "readme.txt", 0), ("bin", "Vantrim.exe", 0),
           ("bin\\data", "F\u00f8r.db", 2), ("bin\\data", "ships.db", 2)],
          f"entries in order with their actions: {got['entries']}")
    check(got["removal"] == ["bin\\*.tmp", "\\old?.log"], "removal list")

    table = run("list", package)
    out = table.stdout.decode("utf-8")
    check(table.returncode == 0 and "Ship:      MV N\u00f8rdlys \u20ac" in out and "5 entries" in out
          and "bin\\data\\F\u00f8r.db" in out and "desktop link Vantrim 2.lnk" in out, f"the table: {out}")

    # Numbers at the edges of their ranges and the unassigned bytes, from a package written here.
    cabinet = (string_field(b"a.exe") + struct.pack("<i", -7) + string_field(b"A") + struct.pack("<I", 1)
               + entry(0xFFFFFF05, b"x\x81\x8d", b"\x8f\x90\x9d\x80", 0xFFFFFFFF, b"data") + string_field(b""))
    edge = os.path.join(tmp, "edge.vtz")
    with open(edge, "wb") as f:
        f.write(make_package(b"S\x9f", b"", cabinet))
    got = json.loads(run("list", edge, "--json").stdout.decode("utf-8"))
    check(got["pacing"] == -7 and got["entries"][0]["action"] == 0xFFFFFF05 and got["entries"][0]["stamp"] == 0xFFFFFFFF,
          "numbers read whole: pacing signed, action and stamp unsigned")
    check(got["ship"] == "S\u0178" and got["entries"][0]["folder"] == "x\u0081\u008d"
          and got["entries"][0]["name"] == "\u008f\u0090\u009d\u20ac" and got["removal"] == [""], "Windows-1252 texts")

    # Bad input: one line on stderr, exit status 1, nothing on stdout.
    def write(name, content):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    expect_failure("missing file", os.path.join(tmp, "missing.vtz"))
    for cut in list(range(0, 60)) + list(range(60, len(data), max(1, len(data) // 40))):
        expect_failure(f"package cut at {cut}", write("cut.vtz", data[:cut]))
    many = string_field(b"a") + struct.pack("<i", 0) + string_field(b"A") + struct.pack("<I", 1000000) + entry(0, b"", b"f", 0, b"x")
    message = expect_failure("count larger than the entries", write("many.vtz", make_package(b"s", b"f", many)))
    check("entry 2 of 1000000" in message, f"the count error names the entry: {message!r}")
    message = expect_failure("not Deflate", write("bad.vtz", string_field(b"s") + string_field(b"f") + b"\xff\xff\xff"))
    check("Compressed stream is possibly corrupted (invalid block type)" in message, f"decoder reason: {message!r}")
    big = string_field(b"a") + struct.pack("<i", 0) + string_field(b"A") + struct.pack("<I", 1) + entry(0, b"", b"f", 0, b"x")[:-1]
    message = expect_failure("data larger than what remains", write("big.vtz", make_package(b"s", b"f", big)))
    check("data of 1 bytes, but the cabinet has 0 left" in message, f"size error: {message!r}")

    # Backup archives: the listing against an archive written here, and the archive path.
    def deflated(data):
        encoder = zlib.compressobj(5, zlib.DEFLATED, -15)
        return encoder.compress(data) + encoder.flush()

    contents = [(b"C:\\Data\\a.txt", 0x52A76841, b"hello " * 100), (b"C:\\Data\\e\\empty", 0xFFFFFFFF, b""),
                (b"C:\\Data\\F\xf8r.db", 7, os.urandom(3000))]
    backup = string_field(b"C:\\Data")
    for name, stamp, content in contents:
        packed = deflated(content) if content else b""
        backup += string_field(name) + struct.pack("<II", stamp, len(packed)) + packed
    archive = write("backup.vtb", backup)
    listed = run("list-backup", archive, "--json")
    check(listed.returncode == 0, f"list-backup --json: exit {listed.returncode}: {listed.stderr!r}")
    got = json.loads(listed.stdout.decode("utf-8"))
    expected = {"folder": "C:\\Data", "records": [
        {"name": text(name), "stamp": stamp, "compressed": len(deflated(content)) if content else 0,
         "size": len(content), "sha256": hashlib.sha256(content).hexdigest()} for name, stamp, content in contents]}
    check(got == expected, f"list-backup --json matches the archive: {got}")
    table = run("list-backup", archive)
    out = table.stdout.decode("utf-8")
    check(table.returncode == 0 and "Folder:    C:\\Data" in out and "3 records" in out and "C:\\Data\\F\u00f8r.db" in out
          and hashlib.sha256(b"hello " * 100).hexdigest() in out, f"the backup table: {out}")
    for cut in list(range(1, 40)) + list(range(40, len(backup), len(backup) // 20)):
        if cut == 11:   # the folder field alone is a whole archive
            continue
        result = run("list-backup", write("cut.vtb", backup[:cut]), "--json")
        if result.returncode != 1 or result.stdout != b"" or not result.stderr.startswith(b"vtzpack: "):
            check(False, f"backup cut at {cut}: {result.returncode} {result.stderr!r}")
            break
    for folder_text, path in (("abc", "c:\\VantrimBackup01247B68.vtb"), ("ABC", "c:\\VantrimBackup01247B68.vtb"),
                              ("", "c:\\VantrimBackup00000000.vtb")):
        result = run("backup-path", folder_text)
        check(result.returncode == 0 and result.stdout.decode().strip() == path,
              f"backup-path {folder_text!r}: {result.stdout!r}")

    result = run("build", os.path.join(tmp, "missing.manifest"), "-o", os.path.join(tmp, "x.vtz"))
    check(result.returncode == 1 and result.stderr.decode().startswith("vtzpack: cannot read the manifest"), "missing manifest")
    check(not os.path.exists(os.path.join(tmp, "x.vtz")), "no package left behind by a failed build")

print("vtzpack command line: " + (f"{len(failures)} checks failed" if failures else "all checks passed"))
sys.exit(1 if failures else 0)
