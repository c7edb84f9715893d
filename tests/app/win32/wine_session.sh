# Sourced by the Windows window's tests: a wine prefix of their own inside
# the build folder, on the virtual screen the caller runs under (xvfb-run).
#   on_virtual_screen "$0" "$@" starts the calling script again under xvfb-run, once
#   wine_session_start FOLDER   makes or reuses FOLDER/wine-prefix and starts its wineserver
#   run_wine PROGRAM ARGS...    runs a Windows program there, waiting for it
#   drive ARGS...               runs the window driver, $DRIVER
#   wine_session_stop           ends that prefix's wineserver and everything it still runs
# Debian 12 puts wine64 outside PATH.
WINE="${WINE:-/usr/lib/wine/wine64}"
# The main window's caption, as the program sets it.
window_caption="Vardeck Zelmora -Delete intersections"

on_virtual_screen() {
  if [ -z "${VARDECK_UNDER_XVFB:-}" ]; then
    VARDECK_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
  fi
}

wine_session_start() {
  export WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all
  # No Mono or Gecko download prompts, and no desktop entries written into the host's menus.
  export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/.made" ]; then
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1
    # Debian's wine does not find its own fonts (fonts-wine) by itself:
    # MS Sans Serif and Tahoma are put where the prefix looks for them.
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    # Every program on one Windows desktop of 1024 x 768, which wine frames
    # as Windows does (the virtual screen has no window manager).
    "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    touch "$WINEPREFIX/.made"
  fi
  # One server for all the programs the test runs: each starts in a fraction of a second.
  "${WINE%/*}/wineserver" -p 2>/dev/null || true  # or the one running already
}

run_wine() { "$WINE" "$@"; }

drive() { "$WINE" "$DRIVER" "$@"; }

wine_session_stop() {
  "${WINE%/*}/wineserver" -k 2>/dev/null || true
  "${WINE%/*}/wineserver" -w 2>/dev/null || true
}
