#!/usr/bin/env bash
# The package tool's benchmark (not a test). On each generated tree it builds, in turn, a
# package with the release vtzpack (build/dist-native: default, then --smallest) and an
# installer with Debian's makensis and its zlib compressor, and measures each run's time and
# peak resident memory (GNU time), RUNS times for the default and makensis, once for
# --smallest (it takes minutes). Trees: mixed and text (about 2,000 files and 300 MiB, see
# scripts/make-bench-tree.py) and many (100,000 files of 1 KiB on average, mixed). With
# BASELINE=path/to/an/older/vtzpack it measures that one too, for the change in build time;
# SMALLEST=0 leaves --smallest out; WORK=folder keeps the trees elsewhere than build/vtzpack-bench.
# Every package is checked: the packages of one tree list the same entries.
# Goals: the default package <= 1.00 x the NSIS installer on every tree, within the older
# vtzpack's time x 1.5; peak memory <= 64 MiB.
#   scripts/vtzpack-bench.sh [TOTAL_MB] [FILES] [RUNS] [TREES]     (TREES: "mixed text many")
#   scripts/vtzpack-bench.sh --huge [GIB]      one build of a GIB GiB product (default 5): time
#                                              and peak memory; the product and package are deleted
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
vtzpack="$root/build/dist-native/tools/vtzpack/vtzpack"
work=${WORK:-$root/build/vtzpack-bench}
. "$root/scripts/bench-common.sh"

# What it needs, built or installed when missing.
"$root/scripts/install-deps.sh" nsis time
[ -f "$root/build/dist-native/CMakeCache.txt" ] || cmake --preset dist-native >/dev/null
cmake --build "$root/build/dist-native" -j "$jobs" --target vtzpack >/dev/null

if [ "${1:-}" = "--huge" ]; then
  gib=${2:-5}
  here="$work/huge"
  rm -rf "$here" && mkdir -p "$here/product"
  trap 'rm -rf "$here"' EXIT
  make_huge_product "$here/product" "$gib"
  bench_manifest "$here" 'part0.bin'
  echo "start: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
  result=$(measure_linux "$here/build.log" "$vtzpack" build "$here/bench.manifest" -o "$here/SetupData.vtz")
  echo "end: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
  size=$(stat -c %s "$here/SetupData.vtz")
  echo "product of $gib GiB in $gib files: $result package_mib=$((size >> 20))"
  # The package holds the product: each file's name and SHA-256 as `vtzpack list` reads them,
  # streaming, from the package.
  "$vtzpack" list "$here/SetupData.vtz" --json --quiet >"$here/list.json"
  python3 - "$here" "$gib" <<'PY' || { echo "the package does NOT hold the product"; exit 1; }
import hashlib, json, os, sys
here, gib = sys.argv[1], int(sys.argv[2])
def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            h.update(piece)
    return h.hexdigest()
expected = [(f"part{f}.bin", sha256(os.path.join(here, "product", f"part{f}.bin"))) for f in range(gib)]
entries = [(e["name"], e["sha256"]) for e in json.load(open(os.path.join(here, "list.json")))["entries"]]
assert entries == expected, f"{len(entries)} entries, not the product's {gib}, or one differs"
print("the package holds every file of the product")
PY
  exit 0
fi

total_mb=${1:-300} files=${2:-2000} runs=${3:-3} trees=${4:-mixed text many}
mkdir -p "$work"
results="$work/results.txt"
: >"$results"
echo "start: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"
for tree in $trees; do
  here="$work/$tree"
  case $tree in
    mixed) size="$total_mb $files mixed" program=$(bench_program mixed) ;;
    text) size="$total_mb $files text" program=$(bench_program text) ;;
    many) size="98 100000 mixed" program=$(bench_program mixed) ;;
    *) echo "unknown tree $tree"; exit 1 ;;
  esac
  # The tree and its NSIS script are kept from run to run while the size stays.
  if [ "$(cat "$here/made-with" 2>/dev/null)" != "$size" ]; then
    rm -rf "$here" && mkdir -p "$here"
    echo "making the $tree tree"
    # shellcheck disable=SC2086
    python3 "$root/scripts/make-bench-tree.py" "$here/product" $size
    bench_manifest "$here" "$program"
    python3 "$root/scripts/make-bench-nsi.py" "$here" "$program"
    echo "$size" >"$here/made-with"
  fi
  whos="default nsis"
  [ -n "${BASELINE:-}" ] && whos="before $whos"
  [ "${SMALLEST:-1}" = 0 ] || whos="$whos smallest"
  for r in $(seq "$runs"); do
    for who in $whos; do
      [ "$who" = smallest ] && [ "$r" != 1 ] && continue
      case $who in
        default) out=default.vtz cmd=("$vtzpack" build "$here/bench.manifest" -o "$here/default.vtz") ;;
        smallest) out=smallest.vtz cmd=("$vtzpack" build "$here/bench.manifest" -o "$here/smallest.vtz" --smallest) ;;
        before) out=before.vtz cmd=("$BASELINE" build "$here/bench.manifest" -o "$here/before.vtz") ;;
        nsis) out=BenchNsis.exe cmd=(makensis -V1 "$here/bench.nsi") ;;
      esac
      rm -f "$here/$out"
      line="$tree $who $(cd "$here" && measure_linux "$here/$who.log" "${cmd[@]}") bytes=$(stat -c %s "$here/$out")"
      echo "$line" | tee -a "$results"
    done
  done
  # The same entries in every package of the tree.
  "$vtzpack" list "$here/default.vtz" --json --quiet >"$here/default.json"
  if [ "${SMALLEST:-1}" != 0 ]; then
    "$vtzpack" list "$here/smallest.vtz" --json --quiet | cmp -s - "$here/default.json" ||
      { echo "$tree: the --smallest package DIFFERS from the default one"; exit 1; }
  fi
  if [ -n "${BASELINE:-}" ]; then
    "$vtzpack" list "$here/before.vtz" --json --quiet | cmp -s - "$here/default.json" ||
      { echo "$tree: the older vtzpack's package DIFFERS from the default one"; exit 1; }
  fi
done
echo "end: $(date -u +%FT%TZ), $(uptime | sed 's/^ *//')"

python3 - "$results" $trees <<'PY'
import re, statistics, sys
results, trees = sys.argv[1], sys.argv[2:]
lines = open(results).read().split("\n")
def values(tree, who, key):
    return [float(re.search(key + r"=([0-9.]+)", l).group(1)) for l in lines if l.startswith(f"{tree} {who} ")]
med = statistics.median
print(f"\n{'tree':6} {'tool':9} {'seconds (min med max)':>22} {'MiB':>8} {'peak MiB':>9} {'size/NSIS':>9} {'time/NSIS':>9}")
verdicts = []
for tree in trees:
    nsis_size, nsis_time = med(values(tree, "nsis", "bytes")), med(values(tree, "nsis", "seconds"))
    for who in ("before", "default", "smallest", "nsis"):
        seconds = values(tree, who, "seconds")
        if not seconds:
            continue
        size = med(values(tree, who, "bytes"))
        spread = f"{min(seconds):6.1f} {med(seconds):6.1f} {max(seconds):6.1f}"
        print(f"{tree:6} {who:9} {spread:>22} {size / 1048576:8.1f} {max(values(tree, who, 'peak_mib')):9.1f} "
              f"{size / nsis_size:9.3f} {med(seconds) / nsis_time:9.2f}")
    verdict = f"{tree}: default / NSIS size {med(values(tree, 'default', 'bytes')) / nsis_size:.3f} (goal <= 1.00)"
    if values(tree, "before", "seconds"):
        verdict += (f", default / before time {med(values(tree, 'default', 'seconds')) / med(values(tree, 'before', 'seconds')):.2f}"
                    " (goal <= 1.5)")
    verdict += f", peak {max(values(tree, 'default', 'peak_mib') + values(tree, 'smallest', 'peak_mib')):.1f} MiB (goal <= 64)"
    verdicts.append(verdict)
print("\n".join(["", "ratios of the medians:"] + verdicts))
PY
