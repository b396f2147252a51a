#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine, the 32-bit twin of
# scripts/wine-run.sh: the same way, through the loader folder of
# scripts/wine32-loader.sh (Wine's 32-bit loader under qemu-i386-static).
# Used by CTest as the i686 build's cross-compiling emulator and by
# scripts/run.sh --win32. The prefix (a 64-bit one: a pure 32-bit prefix does
# not start under qemu) defaults to the 32-bit tests' own, made on first use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bash "$here/wine32-loader.sh"
bin=$(cd "$here/../build/wine32/lib/wine" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wine32-test}
export WINESERVER=$bin/wineserver
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset WINELOADER
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINELOADER=$bin/wine64 bash "$here/wine-prefix.sh" --unmanaged
fi
exec "$bin/wine64" "$@"
