#!/usr/bin/env bash
# The demo: SETUP.EXE and the demo package side by side in build/demo/, and SETUP.EXE started
# under Wine on the user's display. Without a display the end-to-end driver runs the first
# install (and a second one, for the overwrite prompt) on a virtual display and saves
# screenshots of what it shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/demo"
mkdir -p "$out"
"$root/build/native/tools/vtzpack/vtzpack" build "$root/demo/vantrim.manifest" -o "$out/SetupData.vtz"
"$root/build/native/tools/vtzpack/vtzpack" list "$out/SetupData.vtz"
cp "$root/build/windows/app/SETUP.EXE" "$out/SETUP.EXE"
echo "The installer and its package: $out/SETUP.EXE and $out/SetupData.vtz"

if [ -z "${DISPLAY:-}" ]; then
  echo "No display (DISPLAY is not set): SETUP.EXE is shown on a virtual display instead."
  exec "$root/scripts/demo-screenshots.sh"
fi
# A Wine prefix of the demo's own: what the installer installs, and its desktop shortcut,
# stay inside build/demo/wineprefix.
. "$root/scripts/demo-prefix.sh"
demo_prefix "$out/wineprefix"
cd "$out"
exec wine SETUP.EXE
