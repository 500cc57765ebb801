#!/usr/bin/env bash
# Starts the demo's SETUP.EXE on a virtual display and saves a screenshot after a while.
#   scripts/demo-shot.sh [OUT.png] [SECONDS] [DPI]     (after make demo; defaults shot.png, 3, 96)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shot=${1:-shot.png} delay=${2:-3} dpi=${3:-96}
out="$root/build/demo"
for tool in Xvfb import wine; do
  command -v $tool >/dev/null || { echo "demo-shot: $tool is missing (apt-get install xvfb imagemagick wine wine64)" >&2; exit 1; }
done
[ -f "$out/SETUP.EXE" ] || { echo "demo-shot: run make demo first" >&2; exit 1; }
display=""
for n in $(seq 140 180); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "demo-shot: no free display number" >&2; exit 1; }
# A screen as large for the dpi as 1280 x 900 is at 96 dpi (1920 x 1350 at 144), as screens with
# more dots per inch have more pixels: the log viewer alone is 1108 x 901 pixels at 144 dpi.
Xvfb "$display" -screen 0 "$((1280 * dpi / 96))x$((900 * dpi / 96))x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
. "$root/scripts/demo-prefix.sh"
demo_prefix "$out/wineprefix"
stop() { [ -n "${setup:-}" ] && kill "$setup" 2>/dev/null; wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; }
trap stop EXIT
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || true
(cd "$out" && exec wine SETUP.EXE) >/dev/null 2>&1 &
setup=$!
sleep "$delay"
import -window root "$shot"
echo "$shot"
