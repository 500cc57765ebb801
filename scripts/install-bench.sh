#!/usr/bin/env bash
# The install benchmark (not a test): installs a generated package of about 2,000 files and
# 300 MB of mixed data under Wine with pacing 0, and beside it, in the same run, inflates the
# same cabinet alone and writes the same files alone with plain Win32 calls.
# Goal: install <= 1.25 x (inflate + write); peak memory <= cabinet + largest entry + 32 MiB.
#   scripts/install-bench.sh [TOTAL_MB] [FILES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total_mb=${1:-300} files=${2:-2000}
work="$root/build/install-bench"
run="$root/cmake/wine-run.sh"
bench="$root/build/windows/bench/windows/install_bench.exe"
vtzpack="$root/build/native/tools/vtzpack/vtzpack"
winpath() { echo "Z:${1//\//\\}"; }

rm -rf "$work/out-write" "$work/out-install"
if [ ! -f "$work/SetupData.vtz" ] || [ "$(cat "$work/made-with" 2>/dev/null)" != "$total_mb $files" ]; then
rm -rf "$work" && mkdir -p "$work/product"
python3 "$root/scripts/make-bench-tree.py" "$work/product" "$total_mb" "$files"
printf 'ship = Bench\nfolder = C:\\Bench\nprogram = dir00\\sub0\\file00000.bin\nshortcut = Bench\npacing = 0\nsource = product\n' \
  > "$work/bench.manifest"
"$vtzpack" build "$work/bench.manifest" -o "$work/SetupData.vtz"
echo "$total_mb $files" > "$work/made-with"
fi
python3 - "$work" <<'PY'
import os, sys, zlib, struct
work = sys.argv[1]
data = open(os.path.join(work, "SetupData.vtz"), "rb").read()
at = 4 + struct.unpack_from("<I", data, 0)[0]
at += 4 + struct.unpack_from("<I", data, at)[0]
cabinet = zlib.decompressobj(-15).decompress(data[at:])
largest = max(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(work, "product")) for f in fs)
print(f"package={len(data) >> 20} MiB cabinet={len(cabinet) / 1048576:.1f} MiB largest_entry={largest / 1048576:.1f} MiB")
open(os.path.join(work, "sizes"), "w").write(f"{len(cabinet)} {largest}\n")
PY
pkg=$(winpath "$work/SetupData.vtz")
"$run" "$bench" inflate "$pkg" | tee "$work/inflate.txt"
"$run" "$bench" write "$pkg" "$(winpath "$work/out-write")" | tee "$work/write.txt"
"$run" "$bench" install "$pkg" "$(winpath "$work/out-install")" | tee "$work/install.txt"
diff -r "$work/out-write" "$work/out-install" >/dev/null && echo "installed files equal the plainly written ones"
python3 - "$work" <<'PY'
import os, re, sys
work = sys.argv[1]
def field(name, key):
    return float(re.search(key + r"=([0-9.]+)", open(os.path.join(work, name + ".txt")).read()).group(1))
inflate, write, install = (field(n, "seconds") for n in ("inflate", "write", "install"))
cabinet, largest = (int(x) for x in open(os.path.join(work, "sizes")).read().split())
limit = (cabinet + largest) / 1048576 + 32
peak = field("install", "peak_working_set_mib")
print(f"install {install:.2f} s; inflate {inflate:.2f} s + write {write:.2f} s = {inflate + write:.2f} s; "
      f"ratio {install / (inflate + write):.2f} (goal <= 1.25)")
print(f"install peak working set {peak:.1f} MiB (the whole process); goal <= cabinet + largest entry + 32 MiB = {limit:.1f} MiB")
PY
