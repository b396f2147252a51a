#!/usr/bin/env bash
# Makes the Windows packages, one ZIP per build, with CPack:
#   build/win32/package/ZarnAPI-Demo-<version>-win32.zip
#   build/win64/package/ZarnAPI-Demo-<version>-win64.zip
# each holding "ZarnAPI Demo.exe", the simulated ZARNAPI.dll, an example
# ZARNAPI.ini, a sample candump log (drive.log) and README.txt. The version is
# the FILEVERSION of ui/ZarnDemo.rc.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
mkdir -p build

for bits in 32 64; do
  case $bits in
  32) toolchain=toolchain-mingw-i686.cmake ;;
  64) toolchain=toolchain-mingw-x86_64.cmake ;;
  esac
  dir=build/win$bits
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  # Only what the package holds; the tests are not needed for it.
  cmake --build "$dir" --target ZarnDemo zarnapi_sim
  (cd "$dir" && cpack --config CPackConfig.cmake >cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
done

echo
for zip in build/win32/package/*-win32.zip build/win64/package/*-win64.zip; do
  echo "$zip ($(stat -c %s "$zip") bytes)"
  cmake -E tar tvf "$zip"
done
