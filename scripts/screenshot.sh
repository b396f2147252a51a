#!/usr/bin/env bash
# Takes docs/screenshot.png: the demo, online with the simulated library, on a
# private Xvfb display, walked there by tools/demo_driver.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
cmake --build build/win64 --target ZarnDemo zarnapi_sim demo_driver
export WINEPREFIX="$root/build/wine-test"
bash scripts/wine-prefix.sh --unmanaged

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

cd build/win64/bin
DISPLAY=$display "$root/scripts/wine-run.sh" demo_driver.exe "Z:${work//\//\\}\\ready" \
  "Z:${work//\//\\}\\done" &
driver=$!
for _ in $(seq 1 600); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || { echo "screenshot: the demo did not get ready"; exit 1; }
read -r x y w h <"$work/ready"
DISPLAY=$display import -window root -crop "${w}x${h}+${x}+${y}" +repage "$root/docs/screenshot.png"
touch "$work/done"
wait $driver
echo "screenshot: docs/screenshot.png (${w}x${h})"
