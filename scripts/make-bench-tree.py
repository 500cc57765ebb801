#!/usr/bin/env python3
"""Writes the benchmarks' generated tree: FILES files adding up to TOTAL_MB MiB in 280 folders,
most of them small and a few large, a third each of noise, text and half zeros.

usage: make-bench-tree.py FOLDER TOTAL_MB FILES
"""
import os
import random
import sys

root, total, count = sys.argv[1], int(sys.argv[2]) << 20, int(sys.argv[3])
r = random.Random(1)
weights = [r.paretovariate(1.2) for _ in range(count)]
scale = total / sum(weights)
words = b"stowage ballast draught trim heel deadweight container bulk tanker ferry hatch "
for i, w in enumerate(weights):
    size = max(1, int(w * scale))
    folder = os.path.join(root, f"dir{i % 40:02d}", f"sub{i % 7}")
    os.makedirs(folder, exist_ok=True)
    kind = i % 3
    if kind == 0:
        data = r.randbytes(size)
    elif kind == 1:
        data = (words * (size // len(words) + 1))[:size]
    else:
        data = bytes(size // 2) + r.randbytes(size - size // 2)
    with open(os.path.join(folder, f"file{i:05d}.bin"), "wb") as f:
        f.write(data)
