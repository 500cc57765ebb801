#!/usr/bin/env bash
# The install benchmark (not a test). On each of two generated trees of about 2,000 files and
# 300 MB (mixed: noise, plain text and half zeros; text: laid out and compressible like a
# program's folder, see scripts/make-bench-tree.py) it measures, in one run, under Wine:
#   ours    the install run of a package made by vtzpack (pacing 0, the desktop shortcut made);
#   NSIS    an installer of the same tree made by Debian's makensis with its zlib compressor,
#           run silently (/S /D=...) into the same Wine prefix, making the same shortcut;
#   floor   install_floor: the same cabinet streamed through zlib with a 64 KB buffer and the
#           files written with their stamps, nothing else.
# Each is started by measure_run, which times it from its start to its end and reads the peak
# working set of its process (and of any process it starts), RUNS times, interleaved; the
# figures are min / median / max. All three install into absent folders on C:.
# Goals: ours <= 0.75 x NSIS and <= 1.3 x the floor; our peak working set <= the largest
# entry + 32 MiB.
#   scripts/install-bench.sh [TOTAL_MB] [FILES] [RUNS] [TREES]     (TREES: "mixed text")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total_mb=${1:-300} files=${2:-2000} runs=${3:-3} trees=${4:-mixed text}
jobs=${JOBS:-2}
build="$root/build/windows"
work="$root/build/install-bench"
run="$root/cmake/wine-run.sh"
measure="$build/bench/windows/measure_run.exe"
vtzpack="$root/build/native/tools/vtzpack/vtzpack"
drive_c="$build/wineprefix/drive_c"
winpath() { echo "Z:${1//\//\\}"; }

# What it needs, built or installed when missing.
"$root/scripts/install-deps.sh" nsis
[ -f "$build/CMakeCache.txt" ] || cmake --preset windows >/dev/null
[ -f "$root/build/native/CMakeCache.txt" ] || cmake --preset native >/dev/null
cmake --build "$build" -j "$jobs" --target install_bench install_floor measure_run >/dev/null
cmake --build "$root/build/native" -j "$jobs" --target vtzpack >/dev/null

echo "start: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
mkdir -p "$work"
results="$work/results.txt"
: >"$results"
for tree in $trees; do
  here="$work/$tree"
  # The tree, the package and the NSIS installer are kept from run to run while the size stays.
  if [ "$(cat "$here/made-with" 2>/dev/null)" != "$total_mb $files" ]; then
    rm -rf "$here" && mkdir -p "$here"
    echo "making the $tree tree, its package and its NSIS installer"
    python3 "$root/scripts/make-bench-tree.py" "$here/product" "$total_mb" "$files" "$tree"
    if [ "$tree" = mixed ]; then program='dir00\sub0\file00000.bin'; else program='bin\Bench.exe'; fi
    printf 'ship = Bench\nfolder = C:\\Bench\nprogram = %s\nshortcut = Bench\npacing = 0\nsource = product\n' \
      "$program" >"$here/bench.manifest"
    "$vtzpack" build "$here/bench.manifest" -o "$here/SetupData.vtz" >/dev/null
    python3 - "$here" "$program" <<'PY'
import os, sys
here, program = sys.argv[1], sys.argv[2]
product = os.path.join(here, "product")
lines = ["Target amd64-unicode", 'Name "Bench"', 'OutFile "BenchNsis.exe"', "SetCompressor zlib", 'InstallDir "C:\\BenchNsis"',
         "RequestExecutionLevel user", "SilentInstall silent", "Section"]
for folder, subfolders, names in sorted(os.walk(product)):
    subfolders.sort()
    relative = os.path.relpath(folder, product)
    lines.append('  SetOutPath "$INSTDIR' + ("" if relative == "." else "\\" + relative.replace("/", "\\")) + '"')
    lines += [f'  File "{os.path.join(folder, name)}"' for name in sorted(names)]
lines += [f'  CreateShortCut "C:\\BenchDesktop\\BenchNsis.lnk" "$INSTDIR\\{program}"', "SectionEnd"]
open(os.path.join(here, "bench.nsi"), "w").write("\n".join(lines) + "\n")
PY
    (cd "$here" && makensis -V1 bench.nsi >/dev/null)
    echo "$total_mb $files" >"$here/made-with"
  fi
  python3 - "$here" "$tree" <<'PY'
import os, sys, zlib, struct
here, tree = sys.argv[1], sys.argv[2]
data = open(os.path.join(here, "SetupData.vtz"), "rb").read()
at = 4 + struct.unpack_from("<I", data, 0)[0]
at += 4 + struct.unpack_from("<I", data, at)[0]
cabinet = zlib.decompressobj(-15).decompress(data[at:])
sizes = [os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(here, "product")) for f in fs]
nsis = os.path.getsize(os.path.join(here, "BenchNsis.exe"))
print(f"{tree} tree: {len(sizes)} files, {sum(sizes) / 1048576:.1f} MiB, largest {max(sizes) / 1048576:.1f} MiB; "
      f"package {len(data) / 1048576:.1f} MiB (cabinet {len(cabinet) / 1048576:.1f} MiB), "
      f"NSIS installer {nsis / 1048576:.1f} MiB")
open(os.path.join(here, "largest"), "w").write(f"{max(sizes)}\n")
PY
  # The prefix is made on its first use, over anything put in it before.
  VANTRIM_BUILD_DIR="$build" "$run" cmd /c exit >/dev/null 2>&1 || true
  mkdir -p "$drive_c/BenchDesktop"
  for r in $(seq "$runs"); do
    for who in ours nsis floor; do
      out="$drive_c/Bench-$who"
      rm -rf "$out"
      rm -f "$drive_c/BenchDesktop"/*.lnk
      case $who in
        ours) cmd=("$build/bench/windows/install_bench.exe" "$(winpath "$here/SetupData.vtz")" 'C:\Bench-ours' 'C:\BenchDesktop') ;;
        nsis) cmd=("$(winpath "$here/BenchNsis.exe")" /S '/D=C:\Bench-nsis') ;;
        floor) cmd=("$build/bench/windows/install_floor.exe" "$(winpath "$here/SetupData.vtz")" 'C:\Bench-floor') ;;
      esac
      "$run" "$measure" "${cmd[@]}" >"$work/last.txt"
      echo "$tree $who $(grep '^seconds=' "$work/last.txt")" | tee -a "$results"
      case $who in
        ours) [ -f "$drive_c/BenchDesktop/Bench.lnk" ] || { echo "our install made no shortcut"; exit 1; } ;;
        nsis) [ -f "$drive_c/BenchDesktop/BenchNsis.lnk" ] || { echo "the NSIS installer made no shortcut"; exit 1; } ;;
      esac
      # Every file as in the tree, on the first run; ours with the same stamps as the floor's.
      if [ "$r" = 1 ]; then
        diff -rq "$here/product" "$out" >/dev/null || { echo "$who: the installed files DIFFER from the tree"; exit 1; }
      fi
    done
    if [ "$r" = 1 ]; then
      stamps() { (cd "$1" && find . -type f -printf '%P %T@\n' | sort); }
      [ "$(stamps "$drive_c/Bench-ours")" = "$(stamps "$drive_c/Bench-floor")" ] ||
        { echo "our stamps DIFFER from the floor's"; exit 1; }
    fi
  done
  rm -rf "$drive_c"/Bench-* "$drive_c/BenchDesktop"
  echo "$tree: every installer wrote the tree's files; ours and the floor gave them the same stamps"
done
echo "end: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"

python3 - "$results" "$work" $trees <<'PY'
import os, re, statistics, sys
results, work, trees = sys.argv[1], sys.argv[2], sys.argv[3:]
lines = open(results).read().split("\n")
def values(tree, who, key):
    return [float(re.search(key + r"=([0-9.]+)", l).group(1)) for l in lines if l.startswith(f"{tree} {who} ")]
def spread(v):
    return f"{min(v):5.2f} {statistics.median(v):5.2f} {max(v):5.2f}"
med = statistics.median
runs = len(values(trees[0], "ours", "seconds"))
print(f"\nseconds from start to end of each program (min median max of {runs} runs), peak working set (largest)")
print(f"{'tree':6} {'':6} {'min':>5} {'med':>5} {'max':>5}  {'peak MiB':>8}")
verdicts = []
for tree in trees:
    for who in ("ours", "nsis", "floor"):
        seconds = values(tree, who, "seconds")
        procs = int(max(values(tree, who, "processes")))
        note = f"  ({procs} processes)" if procs > 1 else ""
        print(f"{tree:6} {who:6} {spread(seconds)}  {max(values(tree, who, 'peak_working_set_mib')):8.1f}{note}")
    ours, nsis, floor = (med(values(tree, w, "seconds")) for w in ("ours", "nsis", "floor"))
    peak = max(values(tree, "ours", "peak_working_set_mib"))
    limit = int(open(os.path.join(work, tree, "largest")).read()) / 1048576 + 32
    verdicts.append(f"{tree}: ours / NSIS {ours / nsis:.2f} (goal <= 0.75), ours / floor {ours / floor:.2f} "
                    f"(goal <= 1.3), our peak {peak:.1f} MiB (goal <= largest entry + 32 = {limit:.1f} MiB)")
print("\n".join(["", "ratios of the medians:"] + verdicts))
PY
