#!/usr/bin/env bash
# The install benchmark (not a test). On generated trees (mixed and text: about 2,000 files and
# 300 MB, mixed is noise, plain text and half zeros, text is laid out and compressible like a
# program's folder; small: 20,000 files of 4 KiB on average, mixed; see
# scripts/make-bench-tree.py) it measures, in one run, under Wine:
#   ours    the install run of a package made by vtzpack, without a window (release build,
#           pacing 0, the desktop shortcut made);
#   window  what the user waits for: the real SETUP.EXE (release build) beside that package,
#           driven through the system's mouse and keyboard by setup_click_bench, timed from the
#           click on Install to the success question; it also times how soon the window answers
#           a message during the install (median and worst);
#   NSIS    an installer of the same tree made by Debian's makensis with its zlib compressor,
#           run silently (/S /D=...) into the same Wine prefix, making the same shortcut;
#   nsiswin the same installer showing its window (the install-files page with its details
#           list shown, closing itself when done), timed from its start to its end;
#   floor   install_floor: the same cabinet streamed through zlib with a 64 KB buffer and the
#           files written with their stamps, nothing else;
#   signed  (only when named in PROGRAMS) the window again, SETUP.EXE and the package both
#           signed with a throwaway certificate made here, so that SETUP.EXE checks the
#           package's signature before it installs: the check's cost is signed - window.
# Each but window is started by measure_run, which times it from its start to its end and reads
# the peak working set of its process (and of any process it starts); RUNS rounds, the order of
# the programs rotated from round to round; the figures are min / median / max. All install
# into absent folders on C:.
# Goals: ours <= 0.75 x NSIS and <= 1.3 x the floor; the window <= 1.15 x the engine's own time
# and <= 0.8 x NSIS; our peak working set <= the largest entry + 32 MiB.
#   scripts/install-bench.sh [TOTAL_MB] [FILES] [RUNS] [TREES]     (TREES: "mixed text small", or many)
# PROGRAMS="ours window nsis floor" leaves out NSIS with its window, which takes some 6 minutes
# on the small tree; PROGRAMS="window signed" measures the signature's check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total_mb=${1:-300} files=${2:-2000} runs=${3:-3} trees=${4:-mixed text small}
jobs=${JOBS:-2}
build="$root/build/windows"
work="$root/build/install-bench"
run="$root/cmake/wine-run.sh"
measure="$build/bench/windows/measure_run.exe"
vtzpack="$root/build/native/tools/vtzpack/vtzpack"
drive_c="$build/wineprefix/drive_c"
. "$root/scripts/bench-common.sh"

# What it needs, built or installed when missing.
"$root/scripts/install-deps.sh" nsis
[ -f "$build/CMakeCache.txt" ] || cmake --preset windows >/dev/null
[ -f "$root/build/native/CMakeCache.txt" ] || cmake --preset native >/dev/null
cmake --build "$build" -j "$jobs" --target measure_run setup_click_bench >/dev/null
# SETUP.EXE as it ships: the release build; the headless engine and the floor built the same
# way (the build tree's copies carry some 11 MiB of debug information, which Wine maps and
# counts in their working set).
dist="$root/build/dist-windows"
[ -f "$dist/CMakeCache.txt" ] || cmake --preset dist-windows >/dev/null
cmake --build "$dist" -j "$jobs" --target setup install_bench install_floor >/dev/null
cmake --build "$root/build/native" -j "$jobs" --target vtzpack >/dev/null

read -r -a programs <<<"${PROGRAMS:-ours window nsis nsiswin floor}"
signing="$work/signing"
if [[ " ${programs[*]} " == *" signed "* ]]; then
  "$root/scripts/install-deps.sh" osslsigncode
  make_bench_certificate "$signing"
fi

echo "start: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
mkdir -p "$work"
results="$work/results.txt"
: >"$results"
for tree in $trees; do
  here="$work/$tree"
  case $tree in
    small) kind=mixed tree_mb=78 tree_files=20000 ;;
    many) kind=mixed tree_mb=98 tree_files=100000 ;;
    *) kind=$tree tree_mb=$total_mb tree_files=$files ;;
  esac
  program=$(bench_program "$kind")
  # The tree and the package are kept from run to run while the size stays; the NSIS installers
  # are made when a run first needs them (makensis takes some 15 minutes on the many tree).
  if [ "$(cat "$here/made-with" 2>/dev/null)" != "$tree_mb $tree_files 3" ]; then
    rm -rf "$here" && mkdir -p "$here"
    echo "making the $tree tree and its package"
    python3 "$root/scripts/make-bench-tree.py" "$here/product" "$tree_mb" "$tree_files" "$kind"
    bench_manifest "$here" "$program"
    "$vtzpack" build "$here/bench.manifest" -o "$here/SetupData.vtz" >/dev/null
    mkdir -p "$here/shipped"
    echo "$tree_mb $tree_files 3" >"$here/made-with"
  fi
  if [[ " ${programs[*]} " == *" nsis"* ]] && [ ! -f "$here/BenchNsisWindow.exe" ]; then
    echo "making the $tree tree's NSIS installers"
    python3 "$root/scripts/make-bench-nsi.py" "$here" "$program" --window
    (cd "$here" && makensis -V1 bench.nsi >/dev/null && makensis -V1 bench-window.nsi >/dev/null)
  fi
  python3 - "$here" "$tree" <<'PY'
import os, sys, zlib, struct
here, tree = sys.argv[1], sys.argv[2]
data = open(os.path.join(here, "SetupData.vtz"), "rb").read()
at = 4 + struct.unpack_from("<I", data, 0)[0]
at += 4 + struct.unpack_from("<I", data, at)[0]
cabinet = zlib.decompressobj(-15).decompress(data[at:])
sizes = [os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(here, "product")) for f in fs]
nsis_path = os.path.join(here, "BenchNsis.exe")
nsis = os.path.getsize(nsis_path) if os.path.exists(nsis_path) else float("nan")
print(f"{tree} tree: {len(sizes)} files, {sum(sizes) / 1048576:.1f} MiB, largest {max(sizes) / 1048576:.1f} MiB; "
      f"package {len(data) / 1048576:.1f} MiB (cabinet {len(cabinet) / 1048576:.1f} MiB), "
      f"NSIS installer {nsis / 1048576:.1f} MiB")
open(os.path.join(here, "largest"), "w").write(f"{max(sizes)}\n")
PY
  # The prefix is made on its first use, over anything put in it before.
  VANTRIM_BUILD_DIR="$build" "$run" cmd /c exit >/dev/null 2>&1 || true
  mkdir -p "$drive_c/BenchDesktop"
  # SETUP.EXE beside the package, as a vendor ships them; its shortcut goes to the desktop.
  cp "$dist/app/SETUP.EXE" "$here/shipped/SETUP.EXE"
  ln -f "$here/SetupData.vtz" "$here/shipped/SetupData.vtz" 2>/dev/null || cp "$here/SetupData.vtz" "$here/shipped/"
  if [ -d "$signing" ]; then
    mkdir -p "$here/shipped-signed"
    osslsigncode sign -pkcs12 "$signing/bench.pfx" -readpass "$signing/password.txt" -h sha256 -n Bench \
      -in "$dist/app/SETUP.EXE" -out "$here/shipped-signed/SETUP.EXE.part" >/dev/null
    mv "$here/shipped-signed/SETUP.EXE.part" "$here/shipped-signed/SETUP.EXE"
    "$vtzpack" build "$here/bench.manifest" -o "$here/shipped-signed/SetupData.vtz" --quiet \
      --sign-cert "$signing/bench.pfx" --sign-password-file "$signing/password.txt" >/dev/null
  fi
  desktop=$(ls -d "$build"/wineprefix/drive_c/users/*/Desktop | grep -v /Public/ | head -1)
  for r in $(seq "$runs"); do
    # Each round starts with the next program, so that none always follows the same one.
    for i in "${!programs[@]}"; do
      who=${programs[$(( (i + r - 1) % ${#programs[@]} ))]}
      out="$drive_c/Bench-$who"
      rm -rf "$out"
      rm -f "$drive_c/BenchDesktop"/*.lnk "$desktop/Bench.lnk"
      # What the previous run wrote goes to the disk first, so that no run pays for another's.
      sync
      case $who in
        ours) cmd=("$dist/bench/windows/install_bench.exe" "$(winpath "$here/SetupData.vtz")" 'C:\Bench-ours' 'C:\BenchDesktop') ;;
        window | signed) cmd=() ;;
        nsis) cmd=("$(winpath "$here/BenchNsis.exe")" /S '/D=C:\Bench-nsis') ;;
        nsiswin) cmd=("$(winpath "$here/BenchNsisWindow.exe")" '/D=C:\Bench-nsiswin') ;;
        floor) cmd=("$dist/bench/windows/install_floor.exe" "$(winpath "$here/SetupData.vtz")" 'C:\Bench-floor') ;;
      esac
      if [ "$who" = window ]; then
        "$run" "$build/e2e/setup_click_bench.exe" "$(winpath "$here/shipped")" 'C:\Bench-window' >"$work/last.txt"
      elif [ "$who" = signed ]; then
        "$run" "$build/e2e/setup_click_bench.exe" "$(winpath "$here/shipped-signed")" 'C:\Bench-signed' >"$work/last.txt"
      else
        "$run" "$measure" "${cmd[@]}" >"$work/last.txt"
      fi
      line="$tree $who $(grep '^seconds=' "$work/last.txt" | tr -d '\r')"
      # The engine's own time, from before the package is opened to after the shortcut, without
      # the process's start and end: what the window's time from the click is compared with.
      [ "$who" = ours ] && line="$line engine_$(grep -a '^install seconds=' "$work/last.txt" | grep -o 'seconds=[0-9.]*')"
      echo "$line" | tee -a "$results"
      case $who in
        ours) [ -f "$drive_c/BenchDesktop/Bench.lnk" ] || { echo "our install made no shortcut"; exit 1; } ;;
        window | signed) [ -f "$desktop/Bench.lnk" ] || { echo "SETUP.EXE made no shortcut"; exit 1; } ;;
        nsis*) [ -f "$drive_c/BenchDesktop/BenchNsis.lnk" ] || { echo "the NSIS installer made no shortcut"; exit 1; } ;;
      esac
      # Every file as in the tree, on the first run; ours with the same stamps as the floor's.
      if [ "$r" = 1 ]; then
        diff -rq "$here/product" "$out" >/dev/null || { echo "$who: the installed files DIFFER from the tree"; exit 1; }
      fi
    done
    if [ "$r" = 1 ] && [ -d "$drive_c/Bench-ours" ] && [ -d "$drive_c/Bench-floor" ]; then
      stamps() { (cd "$1" && find . -type f -printf '%P %T@\n' | sort); }
      [ "$(stamps "$drive_c/Bench-ours")" = "$(stamps "$drive_c/Bench-floor")" ] ||
        { echo "our stamps DIFFER from the floor's"; exit 1; }
    fi
  done
  rm -rf "$drive_c"/Bench-* "$drive_c/BenchDesktop" "$desktop/Bench.lnk"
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
runs = max(len(values(trees[0], w, "seconds")) for w in ("ours", "window", "signed", "nsis", "nsiswin", "floor"))
print(f"\nseconds from start to end of each program (min median max of {runs} runs), peak working set (largest)")
print(f"{'tree':6} {'':7} {'min':>5} {'med':>5} {'max':>5}  {'peak MiB':>8}")
verdicts = []
for tree in trees:
    for who in ("ours", "window", "signed", "nsis", "nsiswin", "floor"):
        seconds = values(tree, who, "seconds")
        if not seconds:
            print(f"{tree:6} {who:7}   not run")
            continue
        if who in ("window", "signed"):
            answers = f"  (window answers in {med(values(tree, who, 'answer_median_ms')):.0f} ms median, " \
                      f"{max(values(tree, who, 'answer_worst_ms')):.0f} ms at worst)"
            print(f"{tree:6} {who:7} {spread(seconds)}  {'':>8}{answers}")
            continue
        procs = int(max(values(tree, who, "processes")))
        note = f"  ({procs} processes)" if procs > 1 else ""
        print(f"{tree:6} {who:7} {spread(seconds)}  {max(values(tree, who, 'peak_working_set_mib')):8.1f}{note}")
    ours, window, signed, nsis, nsiswin, floor = (med(values(tree, w, "seconds") or [float("nan")])
                                                  for w in ("ours", "window", "signed", "nsis", "nsiswin", "floor"))
    if values(tree, "signed", "seconds"):
        verdicts.append(f"{tree}: the signature's check (signed - window) {signed - window:.2f} s, "
                        f"signed / window {signed / window:.2f}")
    if values(tree, "ours", "seconds"):
        engine = med(values(tree, "ours", "engine_seconds"))
        verdicts.append(f"{tree}: window / the engine's own time {window / engine:.2f} (goal <= 1.15; the engine "
                        f"{engine:.2f} s, from its process's start {ours:.2f} s: window / ours {window / ours:.2f}), "
                        f"window / NSIS {window / nsis:.2f} (goal <= 0.8), window / NSIS with its window {window / nsiswin:.2f}")
    if not values(tree, "ours", "seconds"):
        continue
    peak = max(values(tree, "ours", "peak_working_set_mib"))
    limit = int(open(os.path.join(work, tree, "largest")).read()) / 1048576 + 32
    verdicts.append(f"{tree}: ours / NSIS {ours / nsis:.2f} (goal <= 0.75), ours / floor {ours / floor:.2f} "
                    f"(goal <= 1.3), our peak {peak:.1f} MiB (goal <= largest entry + 32 = {limit:.1f} MiB)")
print("\n".join(["", "ratios of the medians:"] + verdicts))
PY
