#!/usr/bin/env bash
# The backup benchmark (not a test): backs up and restores a generated tree of about 2,000
# files and 300 MB of mixed data under Wine, and beside it, in the same run, deflates and
# inflates the same files with zlib itself at the same level and writes them with plain
# Win32 calls. The backup runs with one worker and with one per core, the restore likewise;
# and as the user waits for them, through the real SETUP.EXE (release build) driven with the
# system's mouse and keyboard by setup_click_bench: the backup from the click on Install (the
# backup box ticked, the tree the install folder) to the question that ends it, its check of
# a one-file package included; the restore from the Yes that confirms it to the question that
# ends it. Every measure is taken RUNS times and shown as min / median / max.
# Goals: backup with every core <= 0.65 x zlib deflate on one thread; restore with every core
# (its check included) <= 1.5 x (zlib inflate + write); the backup's peak memory <= the
# largest file + 96 MiB; the window's backup and restore <= 1.15 x the same without a window.
#   scripts/backup-bench.sh [TOTAL_MB] [FILES] [RUNS] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total_mb=${1:-300} files=${2:-2000} runs=${3:-3} build=${4:-$root/build/windows}
work="$build/backup-bench"
run="$root/cmake/wine-run.sh"
bench="$build/bench/windows/backup_bench.exe"
. "$root/scripts/bench-common.sh"

jobs=${JOBS:-2}
[ -f "$build/CMakeCache.txt" ] || cmake --preset windows >/dev/null
cmake --build "$build" -j "$jobs" --target backup_bench setup_click_bench >/dev/null
dist="$root/build/dist-windows"
[ -f "$dist/CMakeCache.txt" ] || cmake --preset dist-windows >/dev/null
cmake --build "$dist" -j "$jobs" --target setup >/dev/null
[ -f "$root/build/native/CMakeCache.txt" ] || cmake --preset native >/dev/null
cmake --build "$root/build/native" -j "$jobs" --target vtzpack >/dev/null

rm -rf "$work" && mkdir -p "$work"
python3 "$root/scripts/make-bench-tree.py" "$work/tree" "$total_mb" "$files"
# SETUP.EXE beside a package of one small file, which the window's install adds to the tree
# after its backup.
mkdir -p "$work/shipped" "$work/product"
echo "written after the backup" >"$work/product/bench-note.txt"
bench_manifest "$work" bench-note.txt
"$root/build/native/tools/vtzpack/vtzpack" build "$work/bench.manifest" -o "$work/shipped/SetupData.vtz" >/dev/null
cp "$dist/app/SETUP.EXE" "$work/shipped/"
shipped=$(winpath "$work/shipped")
digest() { (cd "$work/tree" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum); }
before=$(digest)
largest=$(find "$work/tree" -type f -printf '%s\n' | sort -n | tail -1)
tree=$(winpath "$work/tree")
: >"$work/results.txt"
for r in $(seq "$runs"); do
  "$run" "$bench" zlib "$tree" "$(winpath "$work/out-write")" | tee -a "$work/results.txt"
  rm -rf "$work/out-write"
  "$run" "$bench" backup "$tree" 1 | sed 's/^backup/backup1/' | tee -a "$work/results.txt"
  one=$(sha256sum "$build"/wineprefix/drive_c/VantrimBackup*.vtb | cut -d' ' -f1)
  "$run" "$bench" backup "$tree" | sed 's/^backup/backupN/' | tee -a "$work/results.txt"
  all=$(sha256sum "$build"/wineprefix/drive_c/VantrimBackup*.vtb | cut -d' ' -f1)
  [ "$one" = "$all" ] || { echo "the archives of one worker and of every core DIFFER"; exit 1; }
  "$run" "$build/e2e/setup_click_bench.exe" backup "$shipped" "$tree" | sed 's/^/backupW /' | tee -a "$work/results.txt"
  window=$(sha256sum "$build"/wineprefix/drive_c/VantrimBackup*.vtb | cut -d' ' -f1)
  [ "$one" = "$window" ] || { echo "the archive made through the window DIFFERS"; exit 1; }
  [ -f "$work/tree/bench-note.txt" ] || { echo "the install after the window's backup wrote nothing"; exit 1; }
  # The restore goes into an absent folder: erasing the old folder is the shell's work, not
  # the restore's, and is left out of the comparison.
  for threads in 1 0 window; do
    mv "$work/tree" "$work/tree.old"
    if [ "$threads" = 1 ]; then
      "$run" "$bench" restore "$tree" 1 | sed 's/^restore/restore1/' | tee -a "$work/results.txt"
    elif [ "$threads" = window ]; then
      "$run" "$build/e2e/setup_click_bench.exe" restore "$shipped" "$tree" | sed 's/^/restoreW /' |
        tee -a "$work/results.txt"
    else
      "$run" "$bench" restore "$tree" | sed 's/^restore/restoreN/' | tee -a "$work/results.txt"
    fi
    rm -rf "$work/tree.old"
    [ "$(digest)" = "$before" ] || { echo "restored tree DIFFERS"; exit 1; }
  done
done
echo "the archives are identical and the restored trees equal the generated one"
rm -f "$build"/wineprefix/drive_c/VantrimBackup*.vtb "$build"/wineprefix/drive_c/users/*/Desktop/Bench.lnk
python3 - "$work/results.txt" "$largest" <<'PY'
import re, statistics, sys
lines = open(sys.argv[1]).read().splitlines()
largest_mib = int(sys.argv[2]) / 1048576
def values(name, key):
    return [float(re.search(key + r"=([0-9.]+)", l).group(1)) for l in lines if l.startswith(name + " ")]
def spread(v):
    return f"{min(v):.2f} / {statistics.median(v):.2f} / {max(v):.2f}"
mib = values("zlib", "mib")[0]
deflate, inflate, write = (values("zlib", k + "_seconds") for k in ("deflate", "inflate", "write"))
inflate_write = [i + w for i, w in zip(inflate, write)]
b1, bn, r1, rn = (values(n, "seconds") for n in ("backup1", "backupN", "restore1", "restoreN"))
threads = int(values("backupN", "threads")[0])
med = statistics.median
print(f"data {mib:.1f} MiB, largest file {largest_mib:.1f} MiB, {threads} cores; seconds as min / median / max of {len(b1)} runs")
print(f"zlib deflate level 5, one thread   {spread(deflate)} s ({mib / med(deflate):.1f} MB/s)")
print(f"zlib inflate {spread(inflate)} s + plain writes {spread(write)} s = {spread(inflate_write)} s")
print(f"backup, 1 worker                   {spread(b1)} s ({mib / med(b1):.1f} MB/s); ratio to deflate {med(b1) / med(deflate):.2f}")
print(f"backup, {threads} workers                  {spread(bn)} s ({mib / med(bn):.1f} MB/s); ratio to deflate "
      f"{med(bn) / med(deflate):.2f} (goal <= 0.65)")
print(f"restore, 1 worker                  {spread(r1)} s; ratio to inflate + write {med(r1) / med(inflate_write):.2f}")
print(f"restore, {threads} workers                 {spread(rn)} s; ratio to inflate + write {med(rn) / med(inflate_write):.2f} "
      f"(goal <= 1.5)")
bw, rw = values("backupW", "seconds"), values("restoreW", "seconds")
def answers(name):
    return (f"window answers in {statistics.median(values(name, 'answer_median_ms')):.0f} ms median, "
            f"{max(values(name, 'answer_worst_ms')):.0f} ms at worst")
print(f"backup, the window                 {spread(bw)} s; ratio to {threads} workers {med(bw) / med(bn):.2f} "
      f"(goal <= 1.15); {answers('backupW')}")
print(f"restore, the window                {spread(rw)} s; ratio to {threads} workers {med(rw) / med(rn):.2f} "
      f"(goal <= 1.15); {answers('restoreW')}")
for name in ("backup1", "backupN", "restore1", "restoreN"):
    peak = values(name, "peak_working_set_mib")
    goal = f"; goal <= largest + 96 = {largest_mib + 96:.1f} MiB" if name.startswith("backup") else ""
    print(f"{name} peak working set {max(peak):.1f} MiB (the whole process){goal}")
PY
