#!/usr/bin/env bash
# The backup benchmark (not a test): backs up and restores a generated tree of about 2,000
# files and 300 MB of mixed data under Wine, and beside it, in the same run, deflates and
# inflates the same files with zlib itself at the same level and writes them with plain
# Win32 calls.
# Goals: backup <= 1.2 x zlib deflate; restore <= 1.2 x (zlib inflate + write).
#   scripts/backup-bench.sh [TOTAL_MB] [FILES] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total_mb=${1:-300} files=${2:-2000} build=${3:-$root/build/windows}
work="$build/backup-bench"
run="$root/cmake/wine-run.sh"
bench="$build/bench/windows/backup_bench.exe"
winpath() { echo "Z:${1//\//\\}"; }

rm -rf "$work" && mkdir -p "$work"
python3 "$root/scripts/make-bench-tree.py" "$work/tree" "$total_mb" "$files"
digest() { (cd "$work/tree" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum); }
before=$(digest)
tree=$(winpath "$work/tree")
"$run" "$bench" zlib "$tree" "$(winpath "$work/out-write")" | tee "$work/zlib.txt"
rm -rf "$work/out-write"
"$run" "$bench" backup "$tree" | tee "$work/backup.txt"
# The restore goes into an absent folder: erasing the old folder is the shell's work, not the
# restore's, and is left out of the comparison.
mv "$work/tree" "$work/tree.old"
"$run" "$bench" restore "$tree" | tee "$work/restore.txt"
rm -rf "$work/tree.old"
[ "$(digest)" = "$before" ] && echo "restored tree equals the generated one" || { echo "restored tree DIFFERS"; exit 1; }
rm -f "$build"/wineprefix/drive_c/VantrimBackup*.vtb
python3 - "$work" <<'PY'
import os, re, sys
work = sys.argv[1]
def field(name, key):
    return float(re.search(key + r"=([0-9.]+)", open(os.path.join(work, name + ".txt")).read()).group(1))
mib = field("zlib", "mib")
deflate, inflate, write = (field("zlib", k + "_seconds") for k in ("deflate", "inflate", "write"))
backup, restore = field("backup", "seconds"), field("restore", "seconds")
rate = lambda s: f"{mib / s:.1f} MB/s"
print(f"data {mib:.1f} MiB")
print(f"backup  {backup:.2f} s ({rate(backup)}); zlib deflate level 5 {deflate:.2f} s ({rate(deflate)}); "
      f"ratio {backup / deflate:.2f} (goal <= 1.2)")
print(f"restore {restore:.2f} s ({rate(restore)}); zlib inflate {inflate:.2f} s ({rate(inflate)}) + write {write:.2f} s "
      f"= {inflate + write:.2f} s; ratio {restore / (inflate + write):.2f} (goal <= 1.2)")
PY
