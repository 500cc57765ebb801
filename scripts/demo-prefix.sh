# Sourced by the demo scripts: demo_prefix FOLDER makes (once) and selects a Wine prefix for
# showing SETUP.EXE, with the user's Desktop, Documents, ... as real folders inside the
# prefix (a new prefix links them to the home folder), no menu entries on the host for the
# shortcut the installer makes, and no attempt to download Mono or Gecko.
demo_prefix() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/.vantrim-demo" ]; then
    echo "Making the demo's Wine prefix (once, about half a minute) ..."
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.vantrim-demo"
  fi
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
}
