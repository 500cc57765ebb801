#!/usr/bin/env bash
# The demo where there is no display: the first-install scenario, and the second install for
# its overwrite prompt, and the drag of the window by its folder box, run by the end-to-end driver on a virtual display (Xvfb), which saves
# screenshots of the main window before, during and after the install, of the log viewer and
# of the overwrite prompt into build/demo/, and one of the main window in high contrast (shown
# by dialogs_demo, which sets Windows' High Contrast Black colours in its own process, as Wine
# cannot turn high contrast on). make demo runs it when there is no display.
#   scripts/demo-screenshots.sh [DPI]    (default 96; at another dpi the names end in -DPIdpi)
set -euo pipefail
dpi=${1:-96}
case $dpi in ''|*[!0-9]*) echo "demo: the dpi must be a number" >&2; exit 2;; esac
suffix=""
[ "$dpi" = 96 ] || suffix="-${dpi}dpi"
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/demo"
scenarios="$root/build/windows/e2e/e2e_scenarios.exe"
# What only the screenshots need, besides what the build installs: a window's id on the
# virtual display (x11-utils) and its picture (imagemagick).
"$root/scripts/install-deps.sh" x11-utils imagemagick
for tool in Xvfb wine winepath xwininfo import; do
  command -v $tool >/dev/null || { echo "demo: $tool is missing (apt-get install xvfb wine wine64 x11-utils imagemagick)" >&2; exit 1; }
done
[ -f "$scenarios" ] || { echo "demo: $scenarios is missing; run make build first" >&2; exit 1; }
mkdir -p "$out"

display=""
for n in $(seq 181 220); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "demo: no free display number" >&2; exit 1; }
# A screen as large for the dpi as 1280 x 900 is at 96 dpi (1920 x 1350 at 144), as screens with
# more dots per inch have more pixels: the log viewer alone is 1108 x 901 pixels at 144 dpi.
Xvfb "$display" -screen 0 "$((1280 * dpi / 96))x$((900 * dpi / 96))x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display

# The demo's own Wine prefix, with the normal display driver: what the scenarios install and
# their desktop shortcuts stay inside it.
stop() { wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; }
trap stop EXIT
. "$root/scripts/demo-prefix.sh"
demo_prefix "$out/wineprefix"

# The screens' dpi, for the programs started from now on in this prefix.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
shots="$out/shots$suffix"
rm -rf "$shots" && mkdir -p "$shots"
VANTRIM_E2E_SHOTS=$(winepath -w "$shots") wine "$scenarios" --gtest_filter='FirstInstall.*:SecondInstall.*:Drag.*' \
  </dev/null >"$out/demo-scenarios$suffix.log" 2>&1 || { cat "$out/demo-scenarios$suffix.log" >&2; exit 1; }
echo "Screenshots of SETUP.EXE on a virtual display at $dpi dpi:"
for shot in main-window-before main-window-during main-window-after log-viewer overwrite-prompt \
            main-window-folder-box main-window-dragged; do
  mv "$shots/$shot.png" "$out/$shot$suffix.png"
  echo "  $out/$shot$suffix.png"
done
rmdir "$shots"

# The main window in high contrast, the keyboard's focus on Change, beside the demo package.
cp "$root/build/windows/ui/tests/dialogs_demo.exe" "$out/dialogs_demo.exe"
(cd "$out" && exec wine dialogs_demo.exe main-high-contrast) >/dev/null 2>&1 &
window=""
for _ in $(seq 1 60); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Installer \| Vantrim/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 1
done
[ -n "$window" ] || { echo "demo: the high-contrast window did not appear" >&2; exit 1; }
sleep 3   # the slide-in ends
import -window "$window" "$out/main-window-high-contrast$suffix.png"
echo "  $out/main-window-high-contrast$suffix.png"
