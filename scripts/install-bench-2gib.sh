#!/usr/bin/env bash
# Shows once (too heavy for the tests) that a package whose cabinet decodes to more than 2 GiB
# installs, with a small peak working set. The package is made of stored Deflate blocks, so
# building it takes seconds and never holds more than a megabyte; four entries: a small one,
# then three of 768 MiB, and a removal list after the 2 GiB mark. The files are checked
# (size and MD5) and everything generated is deleted at the end.
#   scripts/install-bench-2gib.sh [ENTRY_MIB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
entry_mib=${1:-768}
work="$root/build/install-bench-2gib"
run="$root/cmake/wine-run.sh"
bench="$root/build/windows/bench/windows/install_large_bench.exe"
. "$root/scripts/bench-common.sh"

rm -rf "$work" && mkdir -p "$work/out"
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$entry_mib" <<'PY'
import hashlib, os, struct, sys, zlib
work, entry_mib = sys.argv[1], int(sys.argv[2])
mib = 1 << 20
def string(text):
    data = text.encode("ascii")
    return struct.pack("<I", len(data)) + data
entries = [("small.txt", 1000)] + [(f"big{i}.bin", entry_mib * mib) for i in range(3)]
base = bytearray(os.urandom(mib))
sums, total = {}, 0
with open(os.path.join(work, "SetupData.vtz"), "wb") as out:
    out.write(string("Bench") + string("C:\\Bench"))
    z = zlib.compressobj(0, zlib.DEFLATED, -15)
    def put(data):
        global total
        total += len(data)
        out.write(z.compress(data))
    put(string("big0.bin") + struct.pack("<i", 0) + string("Big") + struct.pack("<I", len(entries)))
    for name, size in entries:
        put(struct.pack("<I", 0) + string("") + string(name) + struct.pack("<II", 0x5A6B1234, size))
        md5, left, block = hashlib.md5(), size, 0
        while left:
            base[:8] = struct.pack("<Q", block)
            chunk = bytes(base[:min(left, mib)])
            md5.update(chunk)
            put(chunk)
            left -= len(chunk)
            block += 1
        sums[name] = (size, md5.hexdigest())
    put(string("\\nothing-*.tmp"))
    out.write(z.flush())
with open(os.path.join(work, "expected"), "w") as f:
    for name, (size, digest) in sums.items():
        f.write(f"{name} {size} {digest}\n")
print(f"package={os.path.getsize(os.path.join(work, 'SetupData.vtz')) / mib:.0f} MiB "
      f"cabinet={total / mib:.0f} MiB ({total} bytes; 2 GiB = {2 << 30}) largest_entry={entry_mib} MiB")
PY
uptime
"$run" "$bench" "$(winpath "$work/SetupData.vtz")" "$(winpath "$work/out")"
while read -r name size digest; do
  got_size=$(stat -c %s "$work/out/$name")
  got_digest=$(md5sum "$work/out/$name" | cut -d' ' -f1)
  [ "$got_size" = "$size" ] && [ "$got_digest" = "$digest" ] || { echo "$name differs"; exit 1; }
done < "$work/expected"
echo "installed files equal the package's entries"
