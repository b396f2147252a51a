#!/usr/bin/env bash
# A long run of the real demo with the simulated ZARNAPI.dll at full load:
# tools/soak drives it online with polling on, the periodic request on and a
# frame sent every second, and prints the demo's working set, private bytes
# and handle counts at the start, every REPORT seconds and at the end.
#
#   scripts/soak.sh [SECONDS [REPORT [DEMO-ARGUMENTS...]]]
#       SECONDS  how long the demo stays online (default 3600, one hour)
#       REPORT   seconds between reports (default 300)
#   e.g. scripts/soak.sh 3600 300 /log 'Z:\tmp\soak.log'
#
# The bus: a replayed log of back-to-back 8-byte standard frames on the
# observed identifiers and others, played in a loop on a 500 kbit/s bus (the
# demo's default bit rate), so that the bus is fully loaded; three control
# units answer the periodic request with eight fault codes each. The run's
# own folder is build/soak/<time>/ (configuration, replay log, output).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-3600}
report=${2:-300}
shift $(($# < 2 ? $# : 2))

bash scripts/setup.sh
mkdir -p build
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" >build/win64.configure.log 2>&1 ||
  { cat build/win64.configure.log; exit 1; }
cmake --build build/win64 -j2 --target ZarnDemo zarnapi_sim soak_driver

run="$root/build/soak/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$run"
# One second of a full bus: an 8-byte standard frame takes at most 135 bits,
# 270 us at 500 kbit/s, so 3703 of them fill a second.
awk 'BEGIN {
  split("10A 200 300 0C1 3E8 123 456 7DF 541 6A0", ids, " ")
  for (i = 0; i < 3703; i++) {
    t = i * 270
    printf "(%d.%06d) can0 %s#%02X%02X%02X%02X%02X%02X%02X%02X\n", 1000 + int(t / 1000000), t % 1000000,
      ids[i % 10 + 1], i % 256, int(i / 256), 0x55, 0xAA, i % 7, i % 11, i % 13, i % 17
  }
}' >"$run/fullbus.log"
cat >"$run/ZARNAPI.ini" <<'INI'
# Full load: the replayed log fills the 500 kbit/s bus, in a loop.
bus_bitrate = 500000
replay = fullbus.log
replay_loop = yes
units = 3
unit1_id = 541
unit1_faults = 0301 0420 0501 0602 0703 0804 0905 0A06
unit2_id = 542
unit2_faults = C073 C074 C075 C076 C077 C078 C079 C07A
unit3_id = 543
unit3_faults = B001 B002 B003 B004 B005 B006 B007 B008
INI

# Its own Wine prefix, so that test runs that stop their wineserver leave
# the soak alone.
export WINEPREFIX="$root/build/wine-soak"
bash scripts/wine-prefix.sh --unmanaged
export ZARNAPI_SIM_CONFIG="Z:${run//\//\\}\\ZARNAPI.ini"

# Wine reports no handle counts and no private bytes of another process, so
# the demo's Unix process is watched too: resident memory, its peak, open
# file descriptors and threads, from /proc, found by this run's prefix.
demo_pid() {
  local p
  for p in $(pgrep -f 'ZarnAPI Demo.exe' || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "$p"; return; }
  done
}
watch_unix() {
  local pid="" elapsed=0 rss
  for _ in $(seq 1 60); do pid=$(demo_pid); [ -n "$pid" ] && break; sleep 1; done
  [ -n "$pid" ] || { echo "unix: the demo's process was not found"; return; }
  printf 'unix: %10s %10s %10s %6s %8s  (pid %s)\n' elapsed_s VmRSS_kB VmHWM_kB fds threads "$pid"
  while [ -d "/proc/$pid" ]; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    [ -n "$rss" ] || break # ended
    if [ $((elapsed % report)) -eq 0 ] || [ "$elapsed" -ge "$seconds" ]; then
      printf 'unix: %10s %10s %10s %6s %8s\n' "$elapsed" \
        "$rss" \
        "$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null)" \
        "$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)" \
        "$(awk '/^Threads/ {print $2}' "/proc/$pid/status" 2>/dev/null)"
    fi
    sleep 1
    elapsed=$((elapsed + 1))
  done
}

# A copy of the programs, so that builds during the run leave them alone.
mkdir -p "$run/bin"
cp "build/win64/bin/ZarnAPI Demo.exe" build/win64/bin/ZARNAPI.dll build/win64/bin/soak_driver.exe "$run/bin/"
cd "$run/bin"
echo "soak: ${seconds} s, report every ${report} s, output in $run/soak.out"
watch_unix >"$run/unix.out" &
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/wine-run.sh" soak_driver.exe \
  "$seconds" "$report" "$@" 2>&1 | tee "$run/soak.out"
wait
cat "$run/unix.out" | tee -a "$run/soak.out"
