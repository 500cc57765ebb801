#!/usr/bin/env python3
"""Writes the seed corpora of the backup archive and manifest targets, and the package target's
signed seeds (run once; the files are committed). Each seed is small and shows the reader one
shape it must handle."""
import os
import struct
import subprocess
import tempfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def u32(n):
    return struct.pack("<I", n)


def string(text):
    data = text.encode("cp1252") if isinstance(text, str) else text
    return u32(len(data)) + data


def deflated(data, level=5):
    z = zlib.compressobj(level, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()


def stored(data):
    # One final stored block: BFINAL=1, BTYPE=00, then LEN and NLEN.
    return b"\x01" + struct.pack("<HH", len(data), len(data) ^ 0xFFFF) + data


def record(name, stamp, compressed):
    return string(name) + u32(stamp) + u32(len(compressed)) + compressed


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def backup_seeds():
    folder = "C:\\Program Files\\Vantrim"
    stamp = 0x5A8C6E21   # 2025-04-12 13:49:02 as a DOS date and time
    ini = b"[Ship]\r\nName=MV Nordlys\r\n"
    seeds = {
        "folder-only.vtb": string(folder),
        "two-records.vtb": string(folder)
        + record(folder + "\\bin\\Vantrim.exe", stamp, deflated(b"MZ" + bytes(200)))
        + record(folder + "\\Vantrim.ini", stamp, deflated(ini)),
        "empty-file.vtb": string(folder) + record(folder + "\\Data\\empty.db", stamp, b""),
        "stored-block.vtb": string(folder) + record(folder + "\\notes.txt", stamp, stored(b"stored as it is")),
        "trailing-bytes.vtb": string(folder) + record(folder + "\\a.txt", stamp, deflated(b"abc") + b"\x00\x00"),
        "folder-with-backslash.vtb": string("D:\\") + record("D:\\ship.db", stamp, deflated(ini)),
        "outside-folder.vtb": string(folder) + record(folder + "\\..\\..\\Windows\\win.ini", stamp, deflated(ini)),
        "device-name.vtb": string(folder) + record(folder + "\\bin\\aux.h", stamp, deflated(ini)),
        "cut-short.vtb": (string(folder) + record(folder + "\\bin\\Vantrim.exe", stamp, deflated(bytes(300))))[:-7],
        "count-past-end.vtb": string(folder) + string(folder + "\\big.bin") + u32(stamp) + u32(0x7FFFFFF0) + b"\x03\x00",
    }
    # Many records of long names of many short folders: a check that kept every folder of every
    # name held 85 times the archive for it.
    deep = string("C:\\V")
    for i in range(100):
        deep += record("C:\\V\\%06d" % i + "\\a" * 115, stamp, b"")
    seeds["deep-names.vtb"] = deep
    # One name of 2,000 folders: a plan that kept every folder of it held 1,000 times the name.
    seeds["one-deep-name.vtb"] = string("C:\\V") + record("C:\\V\\" + "a\\" * 2000 + "x", stamp, b"")
    for name, data in seeds.items():
        write("backup_fuzz", name, data)


def manifest_seeds():
    demo = open(os.path.join(here, "..", "demo", "vantrim.manifest"), "rb").read()
    seeds = {
        "demo.manifest": demo,
        "crlf.manifest": demo.replace(b"\n", b"\r\n"),
        "smallest.manifest": b"ship=A\nfolder=C:\\A\nprogram=a.exe\nshortcut=a.exe\nsource=/abs/src\n",
        "windows-1252.manifest": "ship = M/S Ærøskøbing €\nfolder = {program files}\\Værft\n"
        "program = bin\\Værft.exe\nshortcut = Værft – plan.exe\nsource = produkt\n"
        "action Data\\*.d? = 4294967295\npacing = -2147483648\n".encode("utf-8"),
        "not-windows-1252.manifest": "ship = 船\nfolder = C:\\A\nprogram = a\nshortcut = a\nsource = s\n".encode("utf-8"),
        "set-twice.manifest": b"ship = A\nship = B\n",
        "bad-action.manifest": b"action = 2\naction *.ini = two\n",
        "tabs-and-comments.manifest": b"\t# comment\n\tship\t=\tA # not a comment\n",
    }
    for name, data in seeds.items():
        write("manifest_fuzz", name, data)


def signed_package_seeds():
    """A package whose cabinet's last entry holds the package's own signature: its signed bytes
    end inside the cabinet, whose stored last block runs on through the signature to the trailer.
    Signed with the signing tests' throwaway vendor key, by the openssl command."""
    key = os.path.join(here, "..", "signing", "tests", "keys", "vendor.key")
    head = string("MV Nordlys") + string("{program files}\\Vantrim")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["openssl", "req", "-x509", "-key", key, "-days", "3650", "-subj", "/CN=Throwaway Vendor",
                        "-out", os.path.join(tmp, "vendor.pem")], check=True, capture_output=True)
        size = 0
        while True:
            fields = string("signature.bin") + u32(0) + string("Vantrim.exe") + u32(1) + \
                u32(0) + string("") + string("signature.bin") + u32(0x52A76841) + u32(size)
            signed = head + b"\x00" + struct.pack("<HH", len(fields), len(fields) ^ 0xFFFF) + fields + \
                b"\x01" + struct.pack("<HH", size, size ^ 0xFFFF)
            with open(os.path.join(tmp, "content"), "wb") as f:
                f.write(signed)
            subprocess.run(["openssl", "cms", "-sign", "-binary", "-nosmimecap", "-md", "sha256", "-outform", "DER",
                            "-signer", os.path.join(tmp, "vendor.pem"), "-inkey", key,
                            "-in", os.path.join(tmp, "content"), "-out", os.path.join(tmp, "content.p7s")],
                           check=True, capture_output=True)
            signature = open(os.path.join(tmp, "content.p7s"), "rb").read()
            if len(signature) == size:
                break
            size = len(signature)
    write("package_fuzz", "holds-its-signature.vtz", signed + signature + b"VtzSign1" + u32(size))


backup_seeds()
manifest_seeds()
signed_package_seeds()
