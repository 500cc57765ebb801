#!/usr/bin/env python3
"""Drives `vtzpack build` (native, or the Windows build through its emulator) over small source
trees made here, each a fault that Windows or the installer would make silent: names that differ
only in case, links, remove lines that remove nothing, a program that no entry installs. Each
row gives the one line of its refusal, or the entries, warnings and count of a package built.

usage: vtzpack_tree_test.py [EMULATOR] VTZPACK
"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import zlib

command = sys.argv[1:]
native = len(command) == 1
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(*args):
    env = {k: v for k, v in os.environ.items() if not k.startswith("SIGN_")}
    return subprocess.run(command + list(args), capture_output=True, timeout=120, env=env)


def entries_of(data):
    """(folder\\name, SHA-256 of the data) of each entry, read from the package bytes."""
    at = 0

    def string(buffer, at):
        (n,) = struct.unpack_from("<I", buffer, at)
        return buffer[at + 4:at + 4 + n], at + 4 + n

    _, at = string(data, at)
    _, at = string(data, at)
    cabinet = zlib.decompressobj(-15).decompress(data[at:])
    _, at = string(cabinet, 0)
    _, at = string(cabinet, at + 4)
    (count,) = struct.unpack_from("<I", cabinet, at)
    at += 4
    out = []
    for _ in range(count):
        folder, at = string(cabinet, at + 4)
        name, at = string(cabinet, at)
        content, at = string(cabinet, at + 4)
        path = (folder + b"\\" + name if folder else name).decode("cp1252")
        out.append((path, hashlib.sha256(content).hexdigest()))
    return out


def digest(content):
    return hashlib.sha256(content).hexdigest()


PROGRAM = b"MZ vantrim"

# What the tree holds besides the main program bin/Vantrim.exe: ("file", path, content),
# ("link", path, target) or ("pipe", path). "{outside}" stands for a folder beside the source
# folder, holding secret.txt and ssl/cert.pem.
# Expected: ("refused", line) or ("built", [(entry, content)], [warning lines], count line's end).
# A refusal may give a second line, for vtzpack.exe: where it cannot read what a link says (Wine
# does not give a Windows program the text of a Linux link) it names the folder the link leads
# to, "{source}" for the source folder, as the system's final path shows it.
ROWS = [
    ("files that differ only in case",
     [("file", "html/Index.html", b"I"), ("file", "html/index.html", b"i")], [], [],
     ("refused", 'vtzpack: the source files "html/Index.html" and "html/index.html" differ only in letter case, '
                 "so on Windows they are one file")),
    ("files with \u0161 and \u0160",
     [("file", "\u0161lo.txt", b"s"), ("file", "\u0160LO.txt", b"S")], [], [],
     ("refused", 'vtzpack: the source files "\u0160LO.txt" and "\u0161lo.txt" differ only in letter case, '
                 "so on Windows they are one file")),
    ("files with \u00f8 and \u00d8",
     [("file", "F\u00f8r.txt", b"f"), ("file", "F\u00d8R.TXT", b"F")], [], [],
     ("refused", 'vtzpack: the source files "F\u00d8R.TXT" and "F\u00f8r.txt" differ only in letter case, '
                 "so on Windows they are one file")),
    ("folders with \u00ff and \u0178, other files in each",
     [("file", "\u00ffr/a.txt", b"a"), ("file", "\u0178R/b.txt", b"b")], [], [],
     ("refused", 'vtzpack: the source folders "\u0178R" and "\u00ffr" differ only in letter case, '
                 "so on Windows they are one folder")),
    ("folders that differ only in case, the same file in each",
     [("file", "Dir/x.txt", b"1"), ("file", "dir/x.txt", b"2")], [], [],
     ("refused", 'vtzpack: the source folders "Dir" and "dir" differ only in letter case, '
                 "so on Windows they are one folder")),
    ("folders deeper down",
     [("file", "a/Docs/one.txt", b"1"), ("file", "a/docs/two.txt", b"2")], [], [],
     ("refused", 'vtzpack: the source folders "a/Docs" and "a/docs" differ only in letter case, '
                 "so on Windows they are one folder")),
    ("a file and a folder of one name",
     [("file", "Readme", b"r"), ("file", "README/x.txt", b"x")], [], [],
     ("refused", 'vtzpack: the source file "Readme" and the source folder "README" differ only in letter case, '
                 "so on Windows they are one name")),
    ("characters that Windows does not fold",
     [("file", "\u00d7.txt", b"1"), ("file", "\u00f7.txt", b"2"), ("file", "\u00b5.txt", b"3"),
      ("file", "\u00df.txt", b"4"), ("file", "SS.txt", b"5")], [], [],
     ("built", [("SS.txt", b"5"), ("\u00b5.txt", b"3"), ("\u00d7.txt", b"1"), ("\u00df.txt", b"4"),
                ("\u00f7.txt", b"2"), ("bin\\Vantrim.exe", PROGRAM)], [], "6 files packed")),
    ("a file link inside",
     [("file", "data/real.txt", b"real"), ("link", "alias.txt", "data/real.txt")], [], [],
     ("built", [("alias.txt", b"real"), ("bin\\Vantrim.exe", PROGRAM), ("data\\real.txt", b"real")], [],
      "3 files packed (1 of them through links)")),
    ("a folder link inside",
     [("file", "shared/a.txt", b"a"), ("link", "docs/shared", "../shared")], [], [],
     ("built", [("bin\\Vantrim.exe", PROGRAM), ("docs\\shared\\a.txt", b"a"), ("shared\\a.txt", b"a")], [],
      "3 files packed (1 of them through links)")),
    ("a file link outside",
     [("link", "leak.txt", "{outside}/secret.txt")], [], [],
     ("refused", 'vtzpack: the link "leak.txt" leads outside the source folder, to "{outside}/secret.txt"; '
                 "--follow-outside-links packs what it leads to")),
    ("a folder link outside",
     [("file", "sub/own.txt", b"o"), ("link", "sub/ssl", "{outside}/ssl")], [], [],
     ("refused", 'vtzpack: the link "sub/ssl" leads outside the source folder, to "{outside}/ssl"; '
                 "--follow-outside-links packs what it leads to")),
    ("links outside, followed",
     [("link", "leak.txt", "{outside}/secret.txt"), ("link", "sub/ssl", "{outside}/ssl")], [],
     ["--follow-outside-links"],
     ("built", [("leak.txt", b"secret"), ("bin\\Vantrim.exe", PROGRAM), ("sub\\ssl\\cert.pem", b"cert")], [],
      "3 files packed (2 of them through links)")),
    ("a loop",
     [("file", "sub/a.txt", b"a"), ("link", "sub/loop", "..")], [], [],
     ("refused", 'vtzpack: the link "sub/loop" leads to "..", a folder that holds the link, so its files would never end',
      'vtzpack: the link "sub/loop" leads to "{source}", a folder that holds the link, so its files would never end')),
    ("a loop, outside links followed",
     [("link", "sub/loop", "..")], [], ["--follow-outside-links"],
     ("refused", 'vtzpack: the link "sub/loop" leads to "..", a folder that holds the link, so its files would never end',
      'vtzpack: the link "sub/loop" leads to "{source}", a folder that holds the link, so its files would never end')),
    ("a loop through two links",
     [("file", "a/x.txt", b"x"), ("file", "b/y.txt", b"y"), ("link", "a/toB", "../b"), ("link", "b/toA", "../a")], [], [],
     ("refused", 'vtzpack: the link "a/toB/toA" leads to "../a", a folder that holds the link, so its files would never end',
      'vtzpack: the link "a/toB/toA" leads to "{source}/a", a folder that holds the link, so its files would never end')),
    ("a chain of links",
     [("link", "l1", "l2"), ("link", "l2", "l1")], [], [],
     ("refused", 'vtzpack: the link "l1" leads to "l2", a chain of links that comes back to itself')),
    ("a link to nothing",
     [("file", "here.txt", b"h"), ("link", "gone.txt", "missing.txt")], [], [],
     ("refused", 'vtzpack: the link "gone.txt" leads to "missing.txt", which does not exist')),
    ("a pipe",
     [("pipe", "queue")], [], [],
     ("refused", 'vtzpack: "queue" in the source folder is neither a file nor a folder (a pipe, a socket or a device), '
                 "which a package cannot hold")),
    ("a program that no entry installs",
     [], ["program = bin\\missing.exe"], [],
     ("built", [("bin\\Vantrim.exe", PROGRAM)],
      ['vtzpack: warning: the program "bin\\missing.exe" is no file of the package; its desktop shortcut relies on '
       "an earlier release's file"], "1 file packed")),
    ("a program that no entry installs, required",
     [], ["program = bin\\missing.exe"], ["--require-program"],
     ("refused", 'vtzpack: the program "bin\\missing.exe" is no file of the package; its desktop shortcut would rely on '
                 "an earlier release's file (--require-program)")),
    ("the program in other letters, with a slash",
     [], ["program = BIN/vantrim.EXE"], ["--require-program"],
     ("built", [("bin\\Vantrim.exe", PROGRAM)], [], "1 file packed")),
    ("a remove line without a backslash",
     [], ["remove = resolv.h"], [],
     ("refused", 'vtzpack: {manifest}:6: the setting "remove" = "resolv.h" has no backslash, so it names no file and '
                 'removes nothing; "\\resolv.h" removes it from the install folder itself')),
    ("a remove line ending with a backslash",
     [], ["remove = include\\"], [],
     ("refused", 'vtzpack: {manifest}:6: the setting "remove" = "include\\" ends with a folder separator, so its file '
                 'pattern is empty and removes nothing; name the files after it, as in "include\\name"')),
    ("remove lines of the install folder and below",
     [], ["remove = \\resolv.h", "remove = include\\*.h"], [],
     ("built", [("bin\\Vantrim.exe", PROGRAM)], [], "1 file packed")),
]

# Wine lists no link that leads nowhere, or round in a chain, to a Windows program: vtzpack.exe
# cannot be shown one there.
UNLISTED_BY_WINE = ("a chain of links", "a link to nothing")


def make_tree(source, items, outside):
    os.makedirs(os.path.join(source, "bin"))
    with open(os.path.join(source, "bin", "Vantrim.exe"), "wb") as f:
        f.write(PROGRAM)
    for item in items:
        path = os.path.join(source, item[1])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if item[0] == "file":
            with open(path, "wb") as f:
                f.write(item[2])
        elif item[0] == "link":
            os.symlink(item[2].replace("{outside}", outside), path)
        else:
            os.mkfifo(path)


with tempfile.TemporaryDirectory() as tmp:
    outside = os.path.realpath(os.path.join(tmp, "outside"))
    os.makedirs(os.path.join(outside, "ssl"))
    for name, content in (("secret.txt", b"secret"), (os.path.join("ssl", "cert.pem"), b"cert")):
        with open(os.path.join(outside, name), "wb") as f:
            f.write(content)

    for number, (name, items, settings, options, expected) in enumerate(ROWS):
        if not native and name in UNLISTED_BY_WINE:
            continue
        row = os.path.join(tmp, f"row{number}")
        make_tree(os.path.join(row, "product"), items, outside)
        manifest = os.path.join(row, "vantrim.manifest")
        lines = ["ship = MV Nordlys", "folder = C:\\Vantrim", "program = bin\\Vantrim.exe", "shortcut = Vantrim",
                 "source = product"]
        for setting in settings:
            key = setting.split(" = ")[0]
            lines = [line for line in lines if not line.startswith(key + " = ") or key == "remove"] + [setting]
        with open(manifest, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        package = os.path.join(row, "SetupData.vtz")
        with open(package, "wb") as f:
            f.write(b"an older package")
        result = run("build", manifest, "-o", package, *options)
        out = result.stdout.decode("utf-8", "replace").splitlines()
        err = result.stderr.decode("utf-8", "replace").splitlines()
        kept = open(package, "rb").read()
        if expected[0] == "refused":
            line = expected[1] if native else expected[-1]
            # vtzpack.exe shows a path outside as Windows names it: Wine's drive Z: is the Linux root.
            line = line.replace("{outside}", outside if native else "Z:" + outside)
            line = line.replace("{source}", "Z:" + os.path.realpath(os.path.join(row, "product")))
            line = line.replace("{manifest}", manifest)
            # One line, exit status 1, and nothing written: the package it was to replace stays.
            check(result.returncode == 1 and err == [line] and out == [] and kept == b"an older package"
                  and not os.path.exists(package + ".part"),
                  f"{name}: refused with {line!r}, not {result.returncode} {err!r} {out!r} {kept[:20]!r}")
        else:
            _, built, warnings, count = expected
            check(result.returncode == 0 and err == warnings and out[-1:] == [f"{package}: {count}"],
                  f"{name}: built with {warnings!r} and {count!r}, not {result.returncode} {err!r} {out!r}")
            if result.returncode == 0:
                got = entries_of(kept)
                want = [(path, digest(content)) for path, content in built]
                check(got == want, f"{name}: entries {got!r}, not {want!r}")

    help_text = run("help", "build").stdout.decode()
    check(all(option in help_text for option in ("--follow-outside-links", "--require-program")),
          f"help build names the options: {help_text!r}")

print("vtzpack build on source trees: " + (f"{len(failures)} checks failed" if failures else "all checks passed"))
sys.exit(1 if failures else 0)
