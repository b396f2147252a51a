#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine. Used by CTest as the
# cross-compiling emulator and by scripts/run.sh. The prefix defaults to the
# tests' own, made on first use.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wine-test}
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
[ -f "$WINEPREFIX/system.reg" ] || bash "$here/wine-prefix.sh" --unmanaged
exec /usr/lib/wine/wine64 "$@"
