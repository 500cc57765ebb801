#!/usr/bin/env bash
# Runs one Windows program under Wine, in a prefix of the build tree's own with the null
# graphics driver, so that windows exist and take messages without a display.
# The prefix is created on first use; concurrent callers wait for each other meanwhile.
set -euo pipefail
prog=$1; shift
build_dir=${VANTRIM_BUILD_DIR:-}
if [ -z "$build_dir" ]; then
  # The program lives somewhere below the build tree; its top holds CMakeCache.txt.
  d=$(cd "$(dirname "$prog")" && pwd)
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  if [ ! -f "$d/CMakeCache.txt" ]; then
    echo "wine-run: $prog is not in a build tree; set VANTRIM_BUILD_DIR to the tree whose prefix to use" >&2
    exit 2
  fi
  build_dir=$d
fi
# VANTRIM_WINE_PREFIX names another prefix of the tree: the tests that drive windows with the
# system's mouse and keyboard use one of their own, since input goes to whichever window is in
# front, and in a shared prefix a test running beside them could bring its own window there.
prefix_name=${VANTRIM_WINE_PREFIX:-wineprefix}
export WINEPREFIX="$build_dir/$prefix_name"
export WINEDEBUG=-all
# No Mono or Gecko (they cannot be downloaded here), and no menu or desktop entries on the host
# for the shortcuts that programs make.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# A locale that every host has; Wine gives it the user formats (dates, times) and the ANSI
# code page (1252) of English (United States), whatever the host's own settings are.
unset LC_ALL
export LANG=C.UTF-8
# Wine's server and services outlive the program. They must not inherit the files this script
# was given open beyond the standard three: a lock its caller holds for the run (the machine's
# CPU lock, the prefix lock below) would stay held as long as they live.
without_inherited_files() (
  for fd in /proc/$BASHPID/fd/*; do
    fd=${fd##*/}
    if [ "$fd" -gt 2 ]; then eval "exec $fd>&-"; fi
  done
  "$@"
)
(
  flock 9
  if [ ! -f "$WINEPREFIX/.vantrim-ready" ]; then
    rm -rf "$WINEPREFIX"
    without_inherited_files wineboot -i >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    # Windows' own default: a dragged window follows the mouse, rather than a frame of it.
    wine reg add 'HKCU\Control Panel\Desktop' /v DragFullWindows /d 1 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.vantrim-ready"
  fi
  # Wine links the user's Desktop, Documents, ... to the host's home folder. Tests create and
  # delete files in those folders, so each becomes a real folder inside the prefix.
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
) 9>"$build_dir/.$prefix_name.lock"
# One wineserver, with Wine's services, serves all programs of a run and ends a while after
# the last one. They are started here with their output to /dev/null: started by the program
# itself they would inherit its output, and whoever reads that (ctest) would wait for them.
without_inherited_files wineserver -p 30 </dev/null >/dev/null 2>&1 || true
without_inherited_files wine wineboot </dev/null >/dev/null 2>&1 || true
# So is the desktop process (explorer.exe /desktop), which Wine otherwise starts from the first
# program that makes a window: that program's output would stay open as long as the desktop
# lives, and ctest would take the test for running until the server ends. The program waits
# for it, so that it finds it running.
desktop_runs() {
  local pid
  for pid in $(pgrep -f 'explorer.exe /desktop$' || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then return 0; fi
  done
  return 1
}
if ! desktop_runs; then
  without_inherited_files wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  for _ in $(seq 50); do desktop_runs && break; sleep 0.1; done
fi
exec wine "$prog" "$@"
