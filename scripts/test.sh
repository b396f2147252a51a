#!/usr/bin/env bash
# Installs what is missing, builds the three targets and runs every test:
#   build/host   native build (clang, AddressSanitizer + UBSan): portable code,
#                its tests and a short run of each fuzz target
#   build/win64  mingw-w64 x86_64: the demo, ZARNAPI.dll and the Windows tests,
#                run under Wine on a private Xvfb display
#   build/win32  mingw-w64 i686: built only (no 32-bit programs run here)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh

configure() { # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
}
mkdir -p build

echo "== native build"
configure build/host -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/host
echo "== x86_64 Windows build"
configure build/win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"
cmake --build build/win64
echo "== i686 Windows build (not run)"
configure build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
cmake --build build/win32

summary=()
run_ctest() { # name, folder, ctest arguments...
  local name=$1 dir=$2; shift 2
  local log="$dir/ctest.log" rc=0
  ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$log" || rc=$?
  summary+=("$name: $(grep -E 'tests passed' "$log" | tail -n 1)")
  return $rc
}

echo "== native tests"
run_ctest native build/host -j 2

echo "== Windows tests under Wine"
export WINEPREFIX="$root/build/wineprefix"
bash scripts/wine-prefix.sh
rc=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
  $(declare -f run_ctest); summary=()
  run_ctest windows build/win64 -j 1
" || rc=$?
/usr/lib/wine/wineserver -k 2>/dev/null || true
summary+=("windows: $(grep -E 'tests passed' build/win64/ctest.log | tail -n 1)")

echo
printf '%s\n' "${summary[@]}"
passed=0 failed=0
for line in "${summary[@]}"; do
  total=$(sed -nE 's/.*out of ([0-9]+).*/\1/p' <<<"$line")
  bad=$(sed -nE 's/.*tests passed, ([0-9]+) tests failed.*/\1/p' <<<"$line")
  passed=$((passed + ${total:-0} - ${bad:-0})); failed=$((failed + ${bad:-0}))
done
echo "$passed passed, $failed failed"
exit $rc
