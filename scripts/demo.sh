#!/usr/bin/env bash
# The demo: SETUP.EXE and the demo package side by side in build/demo/, and SETUP.EXE started
# under Wine on the user's display. Without a display it says so and prints the command that
# takes a screenshot instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/demo"
mkdir -p "$out"
"$root/build/native/tools/vtzpack/vtzpack" build "$root/demo/vantrim.manifest" -o "$out/SetupData.vtz"
"$root/build/native/tools/vtzpack/vtzpack" list "$out/SetupData.vtz"
cp "$root/build/windows/app/SETUP.EXE" "$out/SETUP.EXE"
echo "The installer and its package: $out/SETUP.EXE and $out/SetupData.vtz"

if [ -z "${DISPLAY:-}" ]; then
  echo "No display (DISPLAY is not set), so SETUP.EXE cannot be shown here."
  echo "To see it on a virtual display instead (needs Xvfb and ImageMagick), run:"
  echo "  scripts/demo-shot.sh build/demo/shot.png"
  exit 0
fi
# A Wine prefix of the demo's own: what the installer installs, and its desktop shortcut,
# stay inside build/demo/wineprefix.
. "$root/scripts/demo-prefix.sh"
demo_prefix "$out/wineprefix"
cd "$out"
exec wine SETUP.EXE
