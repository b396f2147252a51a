#!/usr/bin/env bash
# Creates the Wine prefix $WINEPREFIX once (about 10 s), without the Mono and
# Gecko installers that would otherwise wait on a dialog. WINELOADER and
# WINESERVER name another loader and server (the 32-bit runner's copies).
#   --unmanaged  for a display without a window manager (Xvfb): Wine then
#                draws the window frames itself and does not wait two seconds
#                for a window manager each time a window is hidden.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wine-test}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  loader=${WINELOADER:-/usr/lib/wine/wine64}
  "$loader" wineboot --init >/dev/null 2>&1 || true
  if [ "${1:-}" = "--unmanaged" ]; then
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  fi
  "${WINESERVER:-/usr/lib/wine/wineserver}" -w
fi
