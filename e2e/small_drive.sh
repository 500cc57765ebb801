#!/usr/bin/env bash
# A drive T: of 1 MiB for the end-to-end scenario of an install onto a drive too small for it:
# a tmpfs mounted in the build tree and linked as drive T: of the input prefix.
#   e2e/small_drive.sh mount|unmount BUILD_DIR
# Mounting needs root; where it is refused, the drive is not made and the scenario skips.
set -uo pipefail
action=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
folder="$build/small-drive"
prefix="$build/wineprefix-input"
case $action in
  mount)
    mountpoint -q "$folder" && umount "$folder"
    mkdir -p "$folder"
    if ! mount -t tmpfs -o size=1m vantrim-small-drive "$folder" 2>/dev/null; then
      echo "small drive: a tmpfs cannot be mounted here (not root?); the scenario will skip"
      exit 0
    fi
    # The prefix is made on its first use, over anything put in it before.
    VANTRIM_BUILD_DIR="$build" VANTRIM_WINE_PREFIX=wineprefix-input "$here/../cmake/wine-run.sh" cmd /c exit \
      >/dev/null 2>&1 || true
    ln -sfn "$folder" "$prefix/dosdevices/t:"
    echo "small drive: T: is a tmpfs of 1 MiB at $folder"
    ;;
  unmount)
    rm -f "$prefix/dosdevices/t:"
    mountpoint -q "$folder" && umount "$folder"
    exit 0
    ;;
esac
