#!/usr/bin/env python3
"""Drives vtzpack extract and extract-backup (native, or the Windows build through its
emulator) and checks the files they write against the tree they came from, byte for byte and
stamp for stamp, and that every unsafe name is refused before anything is written.

usage: vtzpack_extract_test.py [--backup-run PROGRAM] [EMULATOR] VTZPACK
  --backup-run: a Windows program whose "backup FOLDER" runs the installer's backup run on
                FOLDER (the Windows tree's backup_bench); its archive is extracted as well.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

args = sys.argv[1:]
backup_run = None
if args[:1] == ["--backup-run"]:
    backup_run, args = args[1], args[2:]
# The programs run in the temporary folder, so their paths are made absolute.
command = [os.path.abspath(a) if os.path.exists(a) else a for a in args]
backup_run = backup_run and os.path.abspath(backup_run)
emulator = command[:-1]
windows = command[-1].lower().endswith(".exe")
sep = "\\" if windows else "/"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(*arguments, cwd):
    return subprocess.run(command + list(arguments), capture_output=True, timeout=300, cwd=cwd)


def lines_of(raw):
    """Paths as the system names them: UTF-8 on Linux, the ANSI code page (1252) on Windows."""
    return raw.decode("cp1252" if windows else "utf-8").splitlines()


def local_stamp_time(year, month, day, hour, minute, second):
    return time.mktime((year, month, day, hour, minute, second, 0, 0, -1))


def tree(folder):
    """{relative path with "/": (bytes, modification time in whole seconds)} of every file."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = (f.read(), int(os.stat(path).st_mtime))
    return found


def string_field(raw):
    return struct.pack("<I", len(raw)) + raw


def raw_deflate(data):
    encoder = zlib.compressobj(6, zlib.DEFLATED, -15)
    return encoder.compress(data) + encoder.flush()


def package_bytes(entries, removal=()):
    """A package of (folder, name, stamp, content) entries, written here."""
    cabinet = string_field(b"a.exe") + struct.pack("<i", 0) + string_field(b"A") + struct.pack("<I", len(entries))
    for folder, name, stamp, content in entries:
        cabinet += struct.pack("<I", 0) + string_field(folder) + string_field(name) + struct.pack("<II", stamp, len(content)) + content
    for text in removal:
        cabinet += string_field(text)
    return string_field(b"Ship") + string_field(b"{program files}\\V") + raw_deflate(cabinet)


def backup_bytes(folder, records):
    """A backup archive of (name, stamp, content) records, laid out as the backup run writes it."""
    data = string_field(folder)
    for name, stamp, content in records:
        packed = raw_deflate(content) if content else b""
        data += string_field(name) + struct.pack("<II", stamp, len(packed)) + packed
    return data


STAMP = (2024 - 1980) << 25 | 3 << 21 | 5 << 16 | 10 << 11 | 20 << 5 | 15   # 2024-03-05 10:20:30


def expect_refusal(name, cwd, arguments, names_in_message):
    """Exit status 1, one line on stderr that names the entry, nothing on stdout, nothing written."""
    result = run(*arguments, cwd=cwd)
    lines = result.stderr.decode("cp1252" if windows else "utf-8", "replace").splitlines()
    check(result.returncode == 1, f"{name}: exit status {result.returncode}, not 1 ({lines})")
    check(len(lines) == 1 and lines[0].startswith("vtzpack: "), f"{name}: stderr {lines!r}")
    for text in names_in_message:
        check(lines and text in lines[0], f"{name}: {text!r} not in {lines!r}")
    check(result.stdout == b"", f"{name}: printed {result.stdout!r}")
    return lines[0] if lines else ""


with tempfile.TemporaryDirectory() as tmp:
    def write(name, content):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    # A product tree with nested folders, a non-ASCII name, an empty file and a file larger than
    # one copy chunk, each with a stamp of its own (odd seconds read back one second earlier).
    product = os.path.join(tmp, "product")
    files = {"readme.txt": (b"Read me\r\n", (2021, 1, 2, 3, 4, 5)),
             "Setup.ini": (b"[vantrim]\r\n", (2022, 12, 31, 23, 59, 58)),
             "bin/Vantrim.exe": (b"MZ" + bytes(range(256)) * 300, (2023, 6, 7, 8, 9, 10)),
             "bin/data/F\u00f8r.db": (b"", (1999, 9, 9, 9, 9, 9)),
             "bin/data/ships.db": (os.urandom(70000), (2024, 2, 29, 12, 0, 0))}
    for name, (content, when) in files.items():
        path = os.path.join(product, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        moment = local_stamp_time(*when)
        os.utime(path, (moment, moment))
    manifest = write("demo.manifest", b"ship = MV Nordlys\nfolder = {program files}\\Vantrim\nprogram = bin\\Vantrim.exe\n"
                                      b"shortcut = Vantrim.exe\nsource = product\naction *.ini = 3\n")
    result = run("build", manifest, "-o", "SetupData.vtz", cwd=tmp)
    check(result.returncode == 0, f"build: {result.stderr!r}")

    # The whole package: the same tree, byte for byte and stamp for stamp, one line per file.
    result = run("extract", "SetupData.vtz", "-o", "whole", cwd=tmp)
    check(result.returncode == 0 and result.stderr == b"", f"extract: exit {result.returncode}: {result.stderr!r}")
    expected = {name: (content, int(local_stamp_time(*when[:5], when[5] - when[5] % 2)))
                for name, (content, when) in files.items()}
    got = tree(os.path.join(tmp, "whole"))
    check(got.keys() == expected.keys(), f"extracted names: {sorted(got)}")
    for name in expected:
        check(got.get(name, (None,))[0] == expected[name][0], f"{name}: content")
        check(got.get(name, (None, None))[1] == expected[name][1],
              f"{name}: modification time {got.get(name, (None, None))[1]}, not {expected[name][1]}")
    check(lines_of(result.stdout) == ["whole" + sep + p.replace("/", sep) for p in
                                      ["Setup.ini", "readme.txt", "bin/Vantrim.exe", "bin/data/F\u00f8r.db", "bin/data/ships.db"]],
          f"one line per file, in the package's order: {lines_of(result.stdout)}")

    # Patterns: folder\name, wildcards, letters in either case, "/" for "\"; the output folder
    # is made with its missing parents.
    picks = ((["BIN\\*.EXE"], ["bin/Vantrim.exe"]),
             (["bin/data/*", "readme.???"], ["readme.txt", "bin/data/F\u00f8r.db", "bin/data/ships.db"]),
             (["setup.ini"], ["Setup.ini"]))
    for index, (patterns, names) in enumerate(picks):
        target = os.path.join("picked", str(index), "deep")
        result = run("extract", "SetupData.vtz", "-o", target, *patterns, cwd=tmp)
        got = tree(os.path.join(tmp, target))
        check(result.returncode == 0 and sorted(got) == sorted(names), f"patterns {patterns}: {sorted(got)} {result.stderr!r}")
        check(all(got[n][0] == files[n][0] for n in names if n in got), f"patterns {patterns}: contents")
    expect_refusal("a pattern that matches nothing", tmp, ["extract", "SetupData.vtz", "-o", "none", "*.dll"],
                   ['no entry matches "*.dll"'])
    check(not os.path.exists(os.path.join(tmp, "none")), "no output folder made for a pattern that matches nothing")

    # An existing file: refused without --force (and nothing written), replaced with it.
    existing = os.path.join(tmp, "existing")
    os.makedirs(os.path.join(existing, "bin"))
    with open(os.path.join(existing, "bin", "Vantrim.exe"), "wb") as f:
        f.write(b"old")
    expect_refusal("an existing file", tmp, ["extract", "SetupData.vtz", "-o", "existing"],
                   ["entry 3 of 5", "Vantrim.exe", "exists; --force replaces it"])
    check(sorted(tree(existing)) == ["bin/Vantrim.exe"] and tree(existing)["bin/Vantrim.exe"][0] == b"old",
          "nothing written next to an existing file without --force")
    os.chmod(os.path.join(existing, "bin", "Vantrim.exe"), 0o444)   # read-only: replaced all the same
    result = run("extract", "--force", "SetupData.vtz", "-o", "existing", cwd=tmp)
    got = tree(existing)
    check(result.returncode == 0 and got.keys() == expected.keys()
          and got["bin/Vantrim.exe"] == expected["bin/Vantrim.exe"], f"--force replaces the file: {result.stderr!r}")
    check(not [n for n in os.listdir(os.path.join(existing, "bin")) if "vtzpack" in n], "no working file left behind")

    # Unsafe names in packages made here: each refused, with nothing written.
    unsafe = [("parent folder", b"..", b"evil.txt", ['".." folder']),
              ("parent inside", b"bin\\..\\..", b"evil.txt", ['".." folder']),
              ("slash parent", b"", b"../evil.txt", ['".." folder']),
              ("drive", b"c:\\Windows", b"evil.txt", ["colon"]),
              ("stream", b"", b"x.txt:hidden", ["colon"]),
              ("absolute folder", b"\\Windows", b"evil.txt", ["absolute"]),
              ("absolute slash", b"/etc", b"evil.txt", ["absolute"]),
              ("device", b"bin", b"CON.txt", ['device name "CON.txt"']),
              ("device folder", b"aux", b"x.txt", ['device name "aux"']),
              ("empty name", b"bin", b"", ["empty"]),
              ("trailing dot", b"bin", b"x.", ["dot or a blank"]),
              ("wildcard", b"bin", b"x?.txt", ["character ?"]),
              ("control character", b"bin", b"x\ny", ["control character 0x0A"]),
              ("nul character", b"bin", b"x\x00.txt", ["control character 0x00"])]
    for name, folder, file_name, reasons in unsafe:
        package = write("unsafe.vtz", package_bytes([(b"", b"fine.txt", STAMP, b"fine"), (folder, file_name, STAMP, b"evil")]))
        message = expect_refusal(f"package: {name}", tmp, ["extract", package, "-o", "unsafe"],
                                 ["entry 2 of 2", "is refused"] + reasons)
        check("\n" not in message and "nothing was written" in message, f"{name}: {message!r}")
        check(not os.path.exists(os.path.join(tmp, "unsafe")), f"package: {name}: the output folder was made")
        check(not os.path.exists(os.path.join(tmp, "evil.txt")), f"package: {name}: written outside")
    # A pattern that leaves the unsafe entry out extracts the rest.
    result = run("extract", package, "-o", "safe-part", "fine.txt", cwd=tmp)
    check(result.returncode == 0 and sorted(tree(os.path.join(tmp, "safe-part"))) == ["fine.txt"], "unsafe entry left out")
    # Two entries at one place: refused without --force, the later one wins with it.
    twice = write("twice.vtz", package_bytes([(b"bin", b"a.txt", STAMP, b"first"), (b"BaseFolder", b"x", STAMP, b""),
                                              (b"bin", b"a.txt" if not windows else b"A.TXT", STAMP, b"second")]))
    expect_refusal("two entries at one place", tmp, ["extract", twice, "-o", "twice"],
                   ["entry 3 of 3", "entry 1 of 3", "writes the same file"])
    result = run("extract", twice, "-o", "twice", "--force", cwd=tmp)
    got = tree(os.path.join(tmp, "twice"))
    check(result.returncode == 0 and got.get("x", (None,))[0] == b"" and
          [v[0] for k, v in got.items() if k.lower() == "bin/a.txt"] == [b"second"], f"the later entry wins: {got}")
    clash = write("clash.vtz", package_bytes([(b"", b"bin", STAMP, b"a file"), (b"bin", b"x.txt", STAMP, b"x")]))
    expect_refusal("a file where a folder is needed", tmp, ["extract", clash, "-o", "clash", "--force"],
                   ["entry 1 of 2", "needs a folder"])
    # A stamp that is no date: the file is written and keeps the time of writing.
    nodate = write("nodate.vtz", package_bytes([(b"", b"x.txt", 0xFFFFFFFF, b"x")]))
    before = time.time() - 5
    result = run("extract", nodate, "-o", "nodate", cwd=tmp)
    check(result.returncode == 0 and lines_of(result.stdout) ==
          ["nodate" + sep + "x.txt (the stamp 0xFFFFFFFF is no valid date; the file keeps the time of writing)"]
          and os.stat(os.path.join(tmp, "nodate", "x.txt")).st_mtime >= before, f"no valid stamp: {result.stdout!r}")
    # Lines that cannot be written (a full disk) fail the extraction: its lines are its result.
    if os.path.exists("/dev/full"):
        with open("/dev/full", "wb") as full:
            result = subprocess.run(command + ["extract", nodate, "-o", "full"], stdout=full, stderr=subprocess.PIPE,
                                    timeout=300, cwd=tmp)
        check(result.returncode == 1 and result.stderr.startswith(b"vtzpack: cannot write to standard output"),
              f"extract into a full disk: {result.returncode} {result.stderr!r}")

    # No symbolic link inside the output folder is followed: one where a folder is needed is
    # refused; one where a file goes is replaced by the file (with --force), its target untouched.
    outside = os.path.join(tmp, "outside")
    os.makedirs(outside)
    with open(os.path.join(outside, "Vantrim.exe"), "wb") as f:
        f.write(b"outside")
    linked = os.path.join(tmp, "linked")
    os.makedirs(linked)
    os.symlink(outside, os.path.join(linked, "bin"))
    expect_refusal("a link where a folder is needed", tmp, ["extract", "SetupData.vtz", "-o", "linked", "--force"],
                   ["entry 3 of 5", "linked" + sep + "bin\" is a symbolic link", "which is not followed"])
    check(os.listdir(outside) == ["Vantrim.exe"] and sorted(os.listdir(linked)) == ["bin"], "nothing written through the link")
    os.remove(os.path.join(linked, "bin"))
    os.symlink(os.path.join(outside, "Vantrim.exe"), os.path.join(linked, "readme.txt"))
    expect_refusal("a link where a file goes, without --force", tmp, ["extract", "SetupData.vtz", "-o", "linked"],
                   ["readme.txt", "exists; --force replaces it"])
    result = run("extract", "SetupData.vtz", "-o", "linked", "--force", "readme.txt", cwd=tmp)
    readme = os.path.join(linked, "readme.txt")
    with open(os.path.join(outside, "Vantrim.exe"), "rb") as f:
        check(f.read() == b"outside", "the link's target is untouched")
    check(result.returncode == 0 and not os.path.islink(readme) and open(readme, "rb").read() == files["readme.txt"][0],
          f"the link is replaced by the file: {result.stderr!r}")

    # A cut package: one line on stderr, nothing written.
    with open(os.path.join(tmp, "SetupData.vtz"), "rb") as f:
        data = f.read()
    for cut in (0, 3, 20, len(data) // 2, len(data) - 1):
        expect_refusal(f"package cut at {cut}", tmp, ["extract", write("cut.vtz", data[:cut]), "-o", "cut"], [])
        check(not os.path.exists(os.path.join(tmp, "cut")), f"package cut at {cut}: the output folder was made")

    # Backup archives laid out here: each record at its name below the folder field.
    records = [(b"C:\\Data\\a.txt", STAMP, b"hello " * 100), (b"C:\\Data\\e\\empty", STAMP, b""),
               (b"C:\\Data\\sub\\F\xf8r.db", STAMP, os.urandom(3000))]
    for folder in (b"C:\\Data", b"C:\\Data\\"):
        archive = write("backup.vtb", backup_bytes(folder, records))
        target = "restored" + str(len(folder))
        result = run("extract-backup", archive, "-o", target, cwd=tmp)
        got = tree(os.path.join(tmp, target))
        moment = int(local_stamp_time(2024, 3, 5, 10, 20, 30))
        check(result.returncode == 0 and got == {"a.txt": (b"hello " * 100, moment), "e/empty": (b"", moment),
                                                 "sub/F\u00f8r.db": (records[2][2], moment)},
              f"extract-backup of {folder!r}: {sorted(got)} {result.stderr!r}")
        check(lines_of(result.stdout) == [target + sep + p for p in ("a.txt", "e" + sep + "empty", "sub" + sep + "F\u00f8r.db")],
              f"extract-backup lines: {lines_of(result.stdout)}")
    result = run("extract-backup", archive, "-o", "one-record", "SUB\\*", cwd=tmp)
    check(result.returncode == 0 and sorted(tree(os.path.join(tmp, "one-record"))) == ["sub/F\u00f8r.db"], "extract-backup with a pattern")
    for name, record, reasons in (("outside the folder field", b"C:\\Other\\x.txt", ['not below the archive\'s folder "C:\\Data"']),
                                  ("the folder field alone", b"C:\\Data\\", ["not below"]),
                                  ("a prefix of another folder", b"C:\\DataX\\x.txt", ["not below"]),
                                  ("a parent folder", b"C:\\Data\\..\\x.txt", ['".." folder']),
                                  ("a device", b"C:\\Data\\NUL", ["device name"]),
                                  ("a second drive", b"C:\\Data\\d:\\x.txt", ["colon"])):
        archive = write("unsafe.vtb", backup_bytes(b"C:\\Data", records[:1] + [(record, STAMP, b"evil")]))
        expect_refusal(f"backup: {name}", tmp, ["extract-backup", archive, "-o", "unsafe"],
                       ["record 2", "is refused"] + reasons)
        check(not os.path.exists(os.path.join(tmp, "unsafe")), f"backup: {name}: the output folder was made")
    # A refused record before a broken one: the archive's fault is told, as the whole archive is
    # read before any record is planned or refused.
    broken = backup_bytes(b"C:\\Data", records[:1] + [(b"C:\\Data\\..\\x.txt", STAMP, b"evil")] + records[2:])
    told = expect_refusal("backup: a refused record, then a cut", tmp,
                          ["extract-backup", write("refused-then-cut.vtb", broken[:-10]), "-o", "refused-then-cut"],
                          ["record 3"])
    check("is refused" not in told, f"backup: a refused record, then a cut: told {told!r}")
    check(not os.path.exists(os.path.join(tmp, "refused-then-cut")), "backup: a refused record, then a cut: the output folder was made")
    whole = backup_bytes(b"C:\\Data", records)
    for cut in (0, 5, 12, 30, len(whole) - 1):   # at 11 the folder field alone is a whole archive
        expect_refusal(f"backup cut at {cut}", tmp, ["extract-backup", write("cut.vtb", whole[:cut]), "-o", "cut"], [])
        check(not os.path.exists(os.path.join(tmp, "cut")), f"backup cut at {cut}: the output folder was made")

    # An archive made by the installer's own backup run, extracted and compared with the tree.
    if backup_run:
        folder = "Z:" + product.replace("/", "\\")
        made = subprocess.run(emulator + [backup_run, "backup", folder], capture_output=True, timeout=300, cwd=tmp)
        check(made.returncode == 0, f"the backup run: {made.stderr!r}")
        archive = run("backup-path", folder, cwd=tmp).stdout.decode().strip()
        result = run("extract-backup", archive, "-o", "from-backup-run", cwd=tmp)
        got = tree(os.path.join(tmp, "from-backup-run"))
        check(result.returncode == 0 and got == expected, f"the backup run's archive: {sorted(got)} {result.stderr!r}")
        # The archive lies in the root of drive C of the build tree's Wine prefix.
        build = os.path.dirname(os.path.abspath(command[-1]))
        while not os.path.exists(os.path.join(build, "CMakeCache.txt")) and build != "/":
            build = os.path.dirname(build)
        os.remove(os.path.join(build, "wineprefix", "drive_c", archive[3:]))

print("vtzpack extract: " + (f"{len(failures)} checks failed" if failures else "all checks passed"))
sys.exit(1 if failures else 0)
