# Sourced by the demo scripts: demo_prefix FOLDER makes (once) and selects a Wine prefix for
# showing SETUP.EXE, with the user's Desktop, Documents, ... as real folders inside the
# prefix (a new prefix links them to the home folder), no menu entries on the host for the
# shortcut the installer makes, and no attempt to download Mono or Gecko.
# Windows has Verdana, the windows' font; Wine does not, and its own stand-in is narrower, which
# leaves gaps in the lines laid out for Verdana. The prefix stands DejaVu Sans, a wide sans
# serif close to Verdana's proportions, in for it, by the system's own font substitution; and
# it gives the title bar's gradient colour, which the folder box shows, Windows' default light
# blue instead of Wine's strong one.
demo_prefix() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/.vantrim-demo" ]; then
    echo "Making the demo's Wine prefix (once, about half a minute) ..."
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.vantrim-demo"
  fi
  if [ ! -f "$WINEPREFIX/.vantrim-demo-look" ]; then
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v Verdana /d 'DejaVu Sans' /f \
      >/dev/null 2>&1 || true
    wine reg add 'HKCU\Control Panel\Colors' /v GradientActiveTitle /d '185 209 234' /f >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.vantrim-demo-look"
  fi
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
}
