#!/usr/bin/env bash
# Installs what is missing, builds the demo and the simulated ZARNAPI.dll for
# 64-bit Windows, and starts "ZarnAPI Demo.exe" under Wine. Without an X
# display it runs on a private Xvfb display (nothing to see then; use
# scripts/screenshot.sh for a picture).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" >build/win64.configure.log 2>&1 ||
  { cat build/win64.configure.log; exit 1; }
cmake --build build/win64 --target ZarnDemo zarnapi_sim

cd build/win64/bin
if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX="$root/build/wine-run"
  bash "$root/scripts/wine-prefix.sh"
  exec "$root/scripts/wine-run.sh" "ZarnAPI Demo.exe"
else
  export WINEPREFIX="$root/build/wine-test"
  bash "$root/scripts/wine-prefix.sh" --unmanaged
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/wine-run.sh" "ZarnAPI Demo.exe"
fi
