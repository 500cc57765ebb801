#!/usr/bin/env bash
# The start-up benchmark (not a test): from starting the process to the first paint of its
# window, under a warm Wine, for SETUP.EXE beside the demo package, SETUP.EXE beside a package
# of 300 MB, and a bare Win32 program that only opens a window, all in the same run. For
# SETUP.EXE it also reports when the slide-in ended (27 ticks of 20 ms: about 540 ms after
# the first paint).
# Both programs are measured stripped, as `make dist` ships them.
# Goal: SETUP.EXE <= 1.5 x the bare window; the 300 MB package as fast as the small one (the
# window reads only the package's head).
#   scripts/startup-bench.sh [RUNS]      (after make build)
# BASELINE=path/to/an/older/SETUP.EXE measures that one too, beside the demo package, in turn with
# the others: the change in start-up between two builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
work="$root/build/startup-bench"
windows="$root/build/windows"
vtzpack="$root/build/native/tools/vtzpack/vtzpack"
. "$root/scripts/bench-common.sh"

mkdir -p "$work/small" "$work/large"
# The programs as they ship: without the build tree's debug information (16 MB in SETUP.EXE),
# which Wine reads in whole at every start and which `make dist` leaves out too.
strip=${STRIP:-x86_64-w64-mingw32-strip}
"$strip" -o "$work/small/SETUP.EXE" "$windows/app/SETUP.EXE"
cp "$work/small/SETUP.EXE" "$work/large/"
"$strip" -o "$work/bare_window.exe" "$windows/bench/windows/bare_window.exe"
"$vtzpack" build "$root/demo/vantrim.manifest" -o "$work/small/SetupData.vtz" >/dev/null
if [ ! -f "$work/large/SetupData.vtz" ] || [ "$(stat -c %s "$work/large/SetupData.vtz")" -lt $((300 << 20)) ]; then
  rm -rf "$work/large-product" && mkdir -p "$work/large-product/Data"
  # Noise does not compress: 30 files of 10 MiB make a package of just over 300 MiB.
  python3 - "$work/large-product/Data" <<'PY'
import os, random, sys
r = random.Random(1)
for i in range(30):
    open(os.path.join(sys.argv[1], f"chart{i:02d}.bin"), "wb").write(r.randbytes(10 << 20))
PY
  printf 'ship = MV Nordlys\nfolder = C:\\Vantrim\nprogram = Data\\chart00.bin\nshortcut = Vantrim\nsource = large-product\n' \
    > "$work/large.manifest"
  "$vtzpack" build "$work/large.manifest" -o "$work/large/SetupData.vtz" >/dev/null
  rm -rf "$work/large-product"
fi
before=()
if [ -n "${BASELINE:-}" ]; then
  mkdir -p "$work/before"
  "$strip" -o "$work/before/SETUP.EXE" "$BASELINE"
  cp "$work/small/SetupData.vtz" "$work/before/"
  before=(before "$(winpath "$work/before/SETUP.EXE")" TSetupForm Install)
fi
echo "packages: small $(stat -c %s "$work/small/SetupData.vtz") bytes, large $(( $(stat -c %s "$work/large/SetupData.vtz") >> 20 )) MiB"

# The build tree's Wine prefix (null display driver), kept warm; the three programs take turns
# run by run, so that each meets the same load on a shared machine.
export VANTRIM_BUILD_DIR="$windows"
echo "load before: $(uptime)"
"$root/cmake/wine-run.sh" "$windows/bench/windows/startup_bench.exe" "$runs" \
  bare "$(winpath "$work/bare_window.exe")" BareWindow - \
  small "$(winpath "$work/small/SETUP.EXE")" TSetupForm Install \
  large "$(winpath "$work/large/SETUP.EXE")" TSetupForm Install "${before[@]}" | tee "$work/runs.txt"
echo "load after: $(uptime)"
python3 - "$work/runs.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def field(name, key):
    return float(re.search(rf"^{name}: .*?{key}=([0-9.]+)", text, re.M).group(1))
def spread(name):
    return "/".join(f"{field(name, k + '_painted_ms'):.0f}" for k in ("min", "median", "max"))
bare, small, large = (field(n, "median_painted_ms") for n in ("bare", "small", "large"))
print(f"first paint, min/median/max ms: bare window {spread('bare')}, SETUP.EXE {spread('small')}, "
      f"SETUP.EXE beside 300 MB {spread('large')}")
print(f"SETUP.EXE {small:.1f} ms against the bare window's {bare:.1f} ms: ratio {small / bare:.2f} (goal <= 1.5)")
print(f"300 MB package {large:.1f} ms against {small:.1f} ms with the demo package (ratio {large / small:.2f})")
if re.search(r"^before: ", text, re.M):
    earlier = field("before", "median_painted_ms")
    print(f"the older SETUP.EXE {spread('before')} ms: this one / the older {small / earlier:.2f}, "
          f"the older / the bare window {earlier / bare:.2f}")
print(f"slide-in ended {field('small', 'median_slide_ms'):.0f} ms after the first paint (27 ticks of 20 ms: 540 ms)")
PY
