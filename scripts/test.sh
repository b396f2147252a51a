#!/usr/bin/env bash
# Installs what is missing, builds the three targets and runs every test:
#   build/host   native build (clang, AddressSanitizer + UBSan): portable code,
#                its tests and a short run of each fuzz target
#   build/win64  mingw-w64 x86_64: the demo, ZARNAPI.dll and the Windows tests,
#                run under Wine on a private Xvfb display; the win64 package,
#                unpacked and run from an empty folder
#   build/win32  mingw-w64 i686, the field build: the same programs and tests,
#                portable tests included, run under 32-bit Wine through
#                qemu-i386-static (scripts/wine32-run.sh); the win32 package
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
mkdir -p build

configure() { # folder, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
}

echo "== native build"
configure build/host -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/host
echo "== x86_64 Windows build"
configure build/win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"
cmake --build build/win64
echo "== i686 Windows build"
configure build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
cmake --build build/win32

rc=0
echo "== native tests"
ctest --test-dir build/host --output-on-failure -j 2 2>&1 | tee build/host/ctest.log || rc=1

echo "== Windows tests under Wine"
export WINEPREFIX="$root/build/wine-test"
bash scripts/wine-prefix.sh --unmanaged
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/win64 --output-on-failure 2>&1 |
  tee build/win64/ctest.log || rc=1
/usr/lib/wine/wineserver -k 2>/dev/null || true

echo "== i686 Windows tests under 32-bit Wine (qemu)"
export WINEPREFIX="$root/build/wine32-test"
bash scripts/wine32-loader.sh
server32="$root/build/wine32/lib/wine/wineserver"
[ -f "$WINEPREFIX/system.reg" ] ||
  WINELOADER="$root/build/wine32/lib/wine/wine64" WINESERVER="$server32" bash scripts/wine-prefix.sh --unmanaged
# One server for the whole run, with Wine's services started on the display
# before the first test: each 32-bit start is slow enough without starting
# them too, and services started by a test would hold on to its output and
# keep CTest waiting.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" -p
  WINESERVER="$1" "$2" wineboot >/dev/null 2>&1 </dev/null
  ctest --test-dir build/win32 --output-on-failure; rc=$?
  "$1" -k 2>/dev/null
  exit $rc' win32-tests "$server32" "$root/build/wine32/lib/wine/wine64" 2>&1 |
  tee build/win32/ctest.log || rc=1

# One closing line over all runs: "N passed, N failed".
passed=0 failed=0
for log in build/host/ctest.log build/win64/ctest.log build/win32/ctest.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1)
  total=$(sed -nE 's/.*out of ([0-9]+).*/\1/p' <<<"$line")
  bad=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$line")
  [ -n "$total" ] || { echo "no test summary in $log"; rc=1; continue; }
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
echo
echo "$passed passed, $failed failed"
exit $rc
