#!/usr/bin/env bash
# The benchmark of vtzpack's reading commands (not a test): list, list --json, extract, verify,
# list-backup and extract-backup of each generated tree's package and backup archive, with the
# release vtzpack for Linux (build/dist-native, measured by GNU time) and the release
# vtzpack.exe under Wine (build/dist-windows, measured by measure_run: the peak working set of
# the Windows process). It prints each run's time and peak memory, and min / median / max.
# Trees as in vtzpack-bench.sh: mixed and text (2,000 files, 300 MiB, scripts/make-bench-tree.py)
# and many (100,000 files of 1 KiB on average). The package is built by the release vtzpack and
# signed with a throwaway certificate, as is a copy of vtzpack.exe that plays the installer of
# verify; the backup archive is written here as the installer's backup writes one (zlib level 5,
# every file a record below the folder C:\Bench). Every extraction is compared with the tree.
# Goal: every command at most 64 MiB on every tree, on Linux and under Wine. The times are rough
# when other work shares the machine; the memory peaks are not.
#   scripts/vtzpack-read-bench.sh [RUNS] [TREES] [SYSTEMS]   (defaults: 3, "mixed text many", "linux wine")
#   scripts/vtzpack-read-bench.sh --huge [GIB]   list and extract of a GIB GiB product (default 5),
#                                                on Linux and under Wine, once each; all deleted after
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
work=${WORK:-$root/build/vtzpack-read-bench}
linux="$root/build/dist-native/tools/vtzpack/vtzpack"
# WINDOWS_VTZPACK=path/to/vtzpack.exe measures that one instead of the release build (which is then not built).
windows=${WINDOWS_VTZPACK:-$root/build/dist-windows/tools/vtzpack/vtzpack.exe}
measure="$root/build/windows/bench/windows/measure_run.exe"
run="$root/cmake/wine-run.sh"
. "$root/scripts/bench-common.sh"

"$root/scripts/install-deps.sh" time osslsigncode
for tree in windows dist-native dist-windows; do
  [ -f "$root/build/$tree/CMakeCache.txt" ] || cmake --preset "$tree" >/dev/null
done
cmake --build "$root/build/dist-native" -j "$jobs" --target vtzpack >/dev/null
[ -n "${WINDOWS_VTZPACK:-}" ] || cmake --build "$root/build/dist-windows" -j "$jobs" --target vtzpack >/dev/null
[[ " ${3:-linux wine} " != *" wine "* ]] || cmake --build "$root/build/windows" -j "$jobs" --target measure_run >/dev/null

# One run of a command: "seconds=S peak_mib=M"; its output goes to LOG. Fails when it does.
measure() {   # SYSTEM LOG COMMAND...
  local system=$1 log=$2
  shift 2
  if [ "$system" = linux ]; then
    measure_linux "$log" "$@" || { echo "FAILED: $* (see $log)" >&2; return 1; }
  else
    # measure_run prints its line last; the program's own output comes before it.
    VANTRIM_BUILD_DIR="$root/build/windows" "$run" "$measure" "$windows" "$@" >"$log" 2>&1 || true
    local line
    line=$(grep -a 'seconds=.*peak_working_set_mib=' "$log" | tail -1 | tr -d '\r')
    [[ "$line" == *" exit=0"* ]] || { echo "FAILED: $* ($line, see $log)" >&2; return 1; }
    echo "$line" | sed -E 's/.*seconds=([0-9.]+) peak_working_set_mib=([0-9.]+).*/seconds=\1 peak_mib=\2/'
  fi
}

path_for() { [ "$1" = linux ] && echo "$2" || winpath "$2"; }

signing="$work/signing"
make_signing() {
  [ -f "$signing/installer.exe" ] && return
  make_bench_certificate "$signing"
  osslsigncode sign -pkcs12 "$signing/bench.pfx" -readpass "$signing/password.txt" -h sha256 -n Bench \
    -in "$windows" -out "$signing/installer.exe" >/dev/null
}

# The backup archive of a folder, as the installer's backup writes it.
make_archive() {   # FOLDER ARCHIVE
  python3 - "$1" "$2" <<'PY'
import os, struct, sys, time, zlib
folder, archive = sys.argv[1], sys.argv[2]
def field(b): return struct.pack("<I", len(b)) + b
def stamp(t):
    t = time.localtime(t)
    return ((t.tm_year - 1980) << 25 | t.tm_mon << 21 | t.tm_mday << 16 | t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2)
with open(archive + ".part", "wb") as out:
    out.write(field(b"C:\\Bench"))
    for d, dirs, files in os.walk(folder):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(d, f)
            name = b"C:\\Bench\\" + os.path.relpath(path, folder).replace("/", "\\").encode("cp1252")
            data = open(path, "rb").read()
            packed = b""
            if data:
                encoder = zlib.compressobj(5, zlib.DEFLATED, -15)
                packed = encoder.compress(data) + encoder.flush()
            out.write(field(name) + struct.pack("<II", stamp(os.path.getmtime(path)), len(packed)) + packed)
os.replace(archive + ".part", archive)
PY
}

# Runs every reading command on a package and an archive of the product, on each system.
measure_all() {   # TREE HERE RUNS SYSTEMS
  local tree=$1 here=$2 runs=$3 systems=$4 r system cmd out vtz
  for r in $(seq "$runs"); do
    for system in $systems; do
      for cmd in list list-json verify extract list-backup extract-backup; do
        [ "$system" = linux ] && vtz=$linux || vtz=$windows
        out="$here/out-$system"
        rm -rf "$out"
        local pkg arch inst folder
        pkg=$(path_for "$system" "$here/SetupData.vtz")
        arch=$(path_for "$system" "$here/backup.vtb")
        inst=$(path_for "$system" "$signing/installer.exe")
        folder=$(path_for "$system" "$out")
        local args=()
        case $cmd in
          list) args=(list "$pkg" --quiet) ;;
          list-json) args=(list "$pkg" --json) ;;
          verify) args=(verify "$pkg" --installer "$inst") ;;
          extract) args=(extract "$pkg" -o "$folder" --quiet) ;;
          list-backup) args=(list-backup "$arch" --quiet) ;;
          extract-backup) args=(extract-backup "$arch" -o "$folder" --quiet) ;;
        esac
        [ "$system" = linux ] && args=("$vtz" "${args[@]}")
        local result
        result=$(measure "$system" "$here/$system-$cmd.log" "${args[@]}")
        echo "$tree $system $cmd $result" | tee -a "$results"
        # The first round's extractions are compared with the tree.
        if [ "$r" = 1 ] && [[ $cmd == extract* ]]; then
          diff -rq "$here/product" "$out" >/dev/null ||
            { echo "$tree $system $cmd: the extracted files DIFFER from the tree"; exit 1; }
        fi
      done
      rm -rf "$here/out-$system"
    done
  done
}

if [ "${1:-}" = "--huge" ]; then
  gib=${2:-5}
  here="$work/huge"
  rm -rf "$here" && mkdir -p "$here/product"
  trap 'rm -rf "$here"' EXIT
  make_huge_product "$here/product" "$gib"
  bench_manifest "$here" part0.bin
  "$linux" build "$here/bench.manifest" -o "$here/SetupData.vtz" --quiet >/dev/null
  echo "start: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
  for system in linux wine; do
    [ "$system" = linux ] && vtz=("$linux") || vtz=()
    pkg=$(path_for "$system" "$here/SetupData.vtz")
    echo "huge $system list $(measure "$system" "$here/list.log" "${vtz[@]}" list "$pkg" --quiet)"
    rm -rf "$here/out"
    echo "huge $system extract $(measure "$system" "$here/extract.log" "${vtz[@]}" extract "$pkg" -o "$(path_for "$system" "$here/out")" --quiet)"
    cmp -s "$here/product/part$((gib - 1)).bin" "$here/out/part$((gib - 1)).bin" ||
      { echo "huge $system extract: the last file DIFFERS"; exit 1; }
    rm -rf "$here/out"
  done
  echo "end: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
  exit 0
fi

runs=${1:-3} trees=${2:-mixed text many} systems=${3:-linux wine}
mkdir -p "$work"
results="$work/results.txt"
: >"$results"
make_signing
echo "start: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
for tree in $trees; do
  here="$work/$tree"
  case $tree in
    mixed) size="300 2000 mixed" program=$(bench_program mixed) ;;
    text) size="300 2000 text" program=$(bench_program text) ;;
    many) size="98 100000 mixed" program=$(bench_program mixed) ;;
    *) echo "unknown tree $tree"; exit 1 ;;
  esac
  # The tree, its package and its archive are kept from run to run while the size stays.
  if [ "$(cat "$here/made-with" 2>/dev/null)" != "$size" ]; then
    if [ "$(cat "$here/product-made-with" 2>/dev/null)" != "$size" ]; then
      rm -rf "$here" && mkdir -p "$here"
      echo "making the $tree tree"
      # shellcheck disable=SC2086
      python3 "$root/scripts/make-bench-tree.py" "$here/product" $size
      echo "$size" >"$here/product-made-with"
    fi
    echo "making the $tree tree's signed package and backup archive"
    bench_manifest "$here" "$program"
    "$linux" build "$here/bench.manifest" -o "$here/SetupData.vtz" --quiet \
      --sign-cert "$signing/bench.pfx" --sign-password-file "$signing/password.txt" >/dev/null
    make_archive "$here/product" "$here/backup.vtb"
    echo "$size" >"$here/made-with"
  fi
  echo "$tree: package $(( $(stat -c %s "$here/SetupData.vtz") >> 20 )) MiB, archive $(( $(stat -c %s "$here/backup.vtb") >> 20 )) MiB"
  measure_all "$tree" "$here" "$runs" "$systems"
done
echo "end: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"

python3 - "$results" <<'PY'
import re, statistics, sys
lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
rows = {}
for tree, system, cmd, *values in lines:
    v = dict(x.split("=") for x in values)
    rows.setdefault((tree, system, cmd), []).append((float(v["seconds"]), float(v["peak_mib"])))
print(f"\n{'tree':6} {'system':6} {'command':15} {'seconds (min med max)':>22} {'peak MiB':>9}")
worst = 0.0
for (tree, system, cmd), runs in rows.items():
    seconds = [s for s, _ in runs]
    peak = max(p for _, p in runs)
    worst = max(worst, peak)
    print(f"{tree:6} {system:6} {cmd:15} {min(seconds):6.2f} {statistics.median(seconds):6.2f} {max(seconds):6.2f} {peak:9.1f}")
print(f"\nthe highest peak: {worst:.1f} MiB (goal <= 64)")
PY
