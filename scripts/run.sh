#!/usr/bin/env bash
# Installs what is missing, builds the demo and the simulated ZARNAPI.dll for
# 64-bit Windows, and shows the demo at work:
#   scripts/run.sh          with an X display (DISPLAY): starts "ZarnAPI Demo.exe"
#                           under Wine on it, for you to use;
#                           without one: the tour below
#   scripts/run.sh --tour   the tour, with or without a display
# The tour walks the demo through a typical run on a private Xvfb display
# (tools/demo_tour) and leaves in build/tour/ one picture (NN-stage.png) and
# one text (NN-stage.txt, what the lists show) per stage, and tour.gif.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tour=no
case "${1:-}" in
  --tour) tour=yes ;;
  "") [ -n "${DISPLAY:-}" ] || tour=yes ;;
  *) echo "usage: scripts/run.sh [--tour]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
mkdir -p build
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" >build/win64.configure.log 2>&1 ||
  { cat build/win64.configure.log; exit 1; }
cmake --build build/win64 --target ZarnDemo zarnapi_sim demo_tour

if [ $tour = no ]; then
  cd build/win64/bin
  export WINEPREFIX="$root/build/wine-run"
  bash "$root/scripts/wine-prefix.sh"
  exec "$root/scripts/wine-run.sh" "ZarnAPI Demo.exe"
fi

# A prefix of its own, so that ending its Wine processes ends no one else's.
export WINEPREFIX="$root/build/wine-tour"
bash scripts/wine-prefix.sh --unmanaged
out=$root/build/tour
rm -rf "$out"
mkdir -p "$out"
winpath() { echo "Z:${1//\//\\}"; }

started=$(date +%s.%N)
# The tour's CAN tool: a python-can script that joins the bus over socketcand
# once the demo's last walk opens the library (it gives up after 2 minutes).
/usr/bin/python3 tools/demo_tour/socketcand_tour.py 29536 "$out/socketcand-client.txt" &
client=$!
# The tour bounds each of its waits; the time-out only guards against a hang
# of Wine itself.
# Wine's own helper processes are ended before the private display goes.
(cd build/win64/bin &&
  timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1/scripts/wine-run.sh" demo_tour.exe "$2" "$3" "$4" "$5" "$6" "$7"; rc=$?
    /usr/lib/wine/wineserver -k; exit $rc' tour "$root" "$(winpath "$out")" \
    "$(winpath "$root/tools/demo_tour/open-failure.ini")" \
    "$(winpath "$root/tools/demo_tour/socketcand.ini")" \
    "$(winpath "$out/socketcand-client.txt")" \
    "$(winpath "$root/tools/demo_tour/two-demos-serving.ini")" \
    "$(winpath "$root/tools/demo_tour/two-demos-joined.ini")") ||
  { kill "$client" 2>/dev/null; echo "run: the tour failed"; exit 1; }
wait "$client" || true

for bmp in "$out"/*.bmp; do
  convert "$bmp" "${bmp%.bmp}.png"
  rm "$bmp"
done
# Every stage for 1.5 s, the last one longer; stages of different sizes are
# centred on one canvas.
pngs=("$out"/[0-9]*.png)
size=$(identify -format '%w %h\n' "${pngs[@]}" | sort -n -k1,1 -k2,2 | awk '
  { if ($1 > w) w = $1; if ($2 > h) h = $2 } END { print w "x" h }')
convert -delay 150 "${pngs[@]}" -gravity center -background '#808080' -extent "$size" \
  -loop 0 -layers Optimize "$out/tour.gif"
elapsed=$(echo "$(date +%s.%N) - $started" | bc)

echo
echo "run: tour of ${#pngs[@]} stages in ${elapsed%.*} s, in ${out#"$root"/}/:"
for png in "${pngs[@]}"; do
  echo "  $(basename "$png")  $(basename "${png%.png}.txt")"
done
echo "  tour.gif"
