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
  # A crash prints its backtrace and ends the program: the crash dialog would
  # wait for a click that no test gives.
  "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
  if [ "${1:-}" = "--unmanaged" ]; then
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  fi
  "${WINESERVER:-/usr/lib/wine/wineserver}" -w
fi
# Debian's Wine neither installs fonts-wine's fonts into a new prefix nor
# looks for them where the package puts them, so without this copy every face
# (MS Sans Serif, Marlett, Tahoma) falls back to DejaVu Sans: dialogs come out
# wider with cut texts, and the title bar's buttons show Marlett's letters.
# Wine reads C:\windows\Fonts at each start; this also mends older prefixes.
fonts=$WINEPREFIX/drive_c/windows/Fonts
if [ ! -f "$fonts/marlett.ttf" ]; then
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/* "$fonts/"
fi
