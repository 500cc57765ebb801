#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing, and
# those named on the command line (a benchmark's own: scripts/install-deps.sh nsis).
# Needs root (or sudo) only when something is missing.
set -euo pipefail
packages=(
  make cmake g++ clang libclang-rt-14-dev   # native tree: compilers, sanitizers, libFuzzer
  googletest libbenchmark-dev zlib1g-dev    # tests, benchmarks, zlib for the native tree
  libzopfli-dev                              # vtzpack --smallest (the native vtzpack only)
  libssl-dev                                 # libcrypto: the Linux vtzpack signs and checks packages
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev   # the Windows tree
  wine wine64                                # runs the Windows programs and their tests
  python3                                    # the command-line tests of vtzpack
  osslsigncode openssl                       # signing the release files, and the tests' certificates
  libengine-pkcs11-openssl                   # signing with a key on a token or HSM (PKCS#11)
  softhsm2                                   # the tests' token
  xvfb                                       # make demo's screenshots where there is no display
  fonts-dejavu-core                          # the demo's stand-in for Verdana (see demo-prefix.sh)
)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
