#!/usr/bin/env bash
# Makes the demo package from demo/ with vtzpack (both builds) and lists it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/demo"
mkdir -p "$out"
"$root/build/native/tools/vtzpack/vtzpack" build "$root/demo/vantrim.manifest" -o "$out/SetupData.vtz"
"$root/build/native/tools/vtzpack/vtzpack" list "$out/SetupData.vtz"
# The Windows build of the tool reads the same package under Wine.
"$root/cmake/wine-run.sh" "$root/build/windows/tools/vtzpack/vtzpack.exe" list "$out/SetupData.vtz" --json >"$out/SetupData.json"
echo "JSON listing (vtzpack.exe under Wine): $out/SetupData.json"
