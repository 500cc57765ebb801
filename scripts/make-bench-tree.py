#!/usr/bin/env python3
"""Writes the benchmarks' generated tree: FILES files adding up to TOTAL_MB MiB, most of them
small and a few large, in one of two kinds.

  mixed  (the default) in 280 folders, a third each of noise, text and half zeros, all named
         fileNNNNN.bin; the program is dir00\\sub0\\file00000.bin
  text   laid out like a program's folder and about as compressible: source-like text, .xml,
         .ini and .txt files, and some binaries (.dll, .exe, .dat) of machine-code-like bytes,
         noise and padding; the program is bin\\Bench.exe

usage: make-bench-tree.py FOLDER TOTAL_MB FILES [mixed|text]
"""
import os
import random
import sys

root, total, count = sys.argv[1], int(sys.argv[2]) << 20, int(sys.argv[3])
kind_of_tree = sys.argv[4] if len(sys.argv) > 4 else "mixed"
if kind_of_tree not in ("mixed", "text"):
    sys.exit("make-bench-tree.py: the tree is mixed or text")
r = random.Random(1)
weights = [r.paretovariate(1.2) for _ in range(count)]
scale = total / sum(weights)
sizes = [max(1, int(w * scale)) for w in weights]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def mixed_tree():
    words = b"stowage ballast draught trim heel deadweight container bulk tanker ferry hatch "
    for i, size in enumerate(sizes):
        folder = os.path.join(root, f"dir{i % 40:02d}", f"sub{i % 7}")
        kind = i % 3
        if kind == 0:
            data = r.randbytes(size)
        elif kind == 1:
            data = (words * (size // len(words) + 1))[:size]
        else:
            data = bytes(size // 2) + r.randbytes(size - size // 2)
        write(folder, f"file{i:05d}.bin", data)


# The text tree's vocabulary: made-up identifiers from syllables beside a few real words, so
# that the text repeats the way a program's sources and settings do, and no more.
SYLLABLES = ["sto", "wa", "ge", "bal", "last", "draught", "trim", "heel", "dead", "weight", "con",
             "tai", "ner", "bulk", "tan", "ker", "fer", "ry", "hatch", "deck", "hull", "keel", "port",
             "star", "board", "bow", "stern", "bay", "row", "tier", "lash", "cargo", "plan", "load"]
WORDS = ["the", "a", "of", "to", "and", "is", "in", "for", "on", "with", "each", "when", "ship",
         "vessel", "plan", "stowage", "bay", "hold", "weight", "stability", "draught", "limit",
         "port", "voyage", "container", "reefer", "hazard", "class", "lashing", "check", "user"]
TYPES = ["int", "double", "bool", "auto", "std::string", "std::vector<Slot>", "const Bay&", "Tier*"]


def ident(cap=False):
    name = "".join(r.choice(SYLLABLES) for _ in range(r.randint(1, 3)))
    return name.capitalize() if cap else name


def sentence(n):
    return " ".join(r.choice(WORDS) if r.random() < 0.7 else ident() for _ in range(n))


def source_line():
    pick = r.random()
    indent = "    " * r.randint(0, 3)
    if pick < 0.25:
        return f"{indent}{r.choice(TYPES)} {ident()} = {ident()}({ident()}, {r.randint(0, 999)});\n"
    if pick < 0.4:
        return f"{indent}if ({ident()}.{ident()}() > {r.randint(0, 99)}) {{\n"
    if pick < 0.55:
        return f"{indent}// {sentence(r.randint(3, 10))}\n"
    if pick < 0.7:
        return f"{indent}return {ident()}->{ident(True)}({ident()});\n"
    if pick < 0.8:
        return f"{indent}}}\n"
    if pick < 0.9:
        return f"{r.choice(TYPES)} {ident(True)}::{ident(True)}({r.choice(TYPES)} {ident()}) {{\n"
    return "\n"


def xml_line():
    indent = "  " * r.randint(1, 4)
    if r.random() < 0.8:
        return (f'{indent}<{ident(True)} name="{ident()}" value="{r.randint(0, 99999)}" '
                f'unit="{r.choice(["t", "m", "kN", "TEU", "deg"])}"/>\n')
    return f"{indent}<{r.choice(['Bay', 'Row', 'Tier', 'Hold', 'Tank'])} id=\"{r.randint(1, 99)}\">\n"


def ini_line():
    if r.random() < 0.1:
        return f"\n[{ident(True)}]\n"
    return f"{ident(True)}{ident(True)}={r.choice([str(r.randint(0, 9999)), ident(), 'yes', 'no'])}\n"


def text_line():
    return sentence(r.randint(4, 16)).capitalize() + ".\n"


def text_of(kind, size):
    pool = POOLS[kind]
    average = sum(len(line) for line in pool) // len(pool)
    head = b'<?xml version="1.0" encoding="utf-8"?>\n' if kind == "xml" else b""
    return (head + b"".join(r.choices(pool, k=size // average + 2)))[:size]


def binary_of(size):
    data = bytearray(r.randbytes(size))
    for at in range(0, size, 4096):
        pick = r.random()
        if pick < 0.5:
            data[at:at + 4096] = data[at:at + 4096].translate(CODE)
        elif pick < 0.65:
            data[at:at + 4096] = bytes(len(data[at:at + 4096]))
    return bytes(data)


def text_tree():
    # Made here, after the sizes, so that the mixed tree stays what it has always been.
    global POOLS, CODE
    POOLS = {k: [f().encode() for _ in range(4000)] for k, f in
             (("source", source_line), ("xml", xml_line), ("ini", ini_line), ("text", text_line))}
    # Machine code has a skewed byte distribution; resources are packed already; sections pad with zeros.
    CODE = bytes(r.choice(b"\x00\x00\x00\x48\x89\x8b\xe8\xff\x01\x0f\x85\x24\xc3\x90\x41\x4c")
                 for _ in range(256))
    folders = ["bin", "bin/plugins", "lib", "data/ships", "data/ports", "data/hazards", "config",
               "config/locale", "docs", "docs/help", "templates", "src/core", "src/plan", "src/ui"]
    kinds = [("binary", ".dll")] * 2 + [("binary", ".dat")] + [("source", ".cpp"), ("source", ".h")] * 2 + \
            [("xml", ".xml")] * 3 + [("ini", ".ini")] * 2 + [("text", ".txt")] * 2
    for i, size in enumerate(sizes):
        if i == 0:
            write(os.path.join(root, "bin"), "Bench.exe", binary_of(size))
            continue
        kind, extension = kinds[i % len(kinds)]
        folder = os.path.join(root, folders[(i * 7 + i // len(kinds)) % len(folders)], f"part{i % 9}")
        data = binary_of(size) if kind == "binary" else text_of(kind, size)
        write(folder, f"{ident()}{i:05d}{extension}", data)


mixed_tree() if kind_of_tree == "mixed" else text_tree()
