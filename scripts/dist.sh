#!/usr/bin/env bash
# The release files that a vendor ships and uses, in build/dist/:
#   SETUP.EXE     the installer: optimised, no debug information, statically linked
#   vtzpack.exe   the package tool for Windows, built the same way
#   vtzpack       the package tool for Linux: optimised, no sanitizers, no debug information
#   SetupData.vtz the demo package (demo/vantrim.manifest), made by that vtzpack
# Built in trees of their own (presets dist-windows and dist-native), so that the test trees
# keep their debug information and sanitizers. With a signing key set (SIGN_PKCS11_URI for a
# token, or SIGN_CERT for a PKCS#12 file), the two Windows programs are signed through
# scripts/sign.sh (its settings are described there); without one they are left unsigned and
# one line says so; the demo package is signed with the same key (vtzpack reads the SIGN_*
# settings itself), and then checked against the signed SETUP.EXE with `vtzpack verify`, as a
# vendor's release script would check the two files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
dist="$root/build/dist"
cd "$root"

# A signing setting that is wrong stops the run before the build, not after it.
signing=${SIGN_PKCS11_URI:-${SIGN_CERT:-}}
[ -z "$signing" ] || scripts/sign.sh --check

cmake --preset dist-windows >/dev/null
cmake --preset dist-native >/dev/null
cmake --build build/dist-windows -j "$jobs" --target setup vtzpack
cmake --build build/dist-native -j "$jobs" --target vtzpack

# Nothing of an earlier run stays: a file in build/dist/ is one that this run made.
rm -rf "$dist"
mkdir -p "$dist"
cp build/dist-native/tools/vtzpack/vtzpack "$dist/vtzpack"

# Each Windows program with the name that its signature shows.
windows_files=(
  "build/dist-windows/app/SETUP.EXE|Vantrim Installer"
  "build/dist-windows/tools/vtzpack/vtzpack.exe|vtzpack, the Vantrim package tool"
)
for file in "${windows_files[@]}"; do
  path=${file%%|*} description=${file#*|}
  scripts/check-imports.sh "$path"
  if [ -n "$signing" ]; then
    scripts/sign.sh "$path" "$dist/$(basename "$path")" "$description"
  else
    cp "$path" "$dist/"
  fi
done
"$dist/vtzpack" build demo/vantrim.manifest -o "$dist/SetupData.vtz"
if [ -n "$signing" ]; then
  "$dist/vtzpack" verify "$dist/SetupData.vtz" --installer "$dist/SETUP.EXE"
else
  echo "make dist: no signing key is set (SIGN_PKCS11_URI or SIGN_CERT), so the Windows programs are not signed"
fi
echo "Release files in $dist:"
ls -l "$dist" | tail -n +2
