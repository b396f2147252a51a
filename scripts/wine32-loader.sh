#!/usr/bin/env bash
# Makes the folder through which 32-bit Windows programs run here: this
# machine's kernel runs no 32-bit Linux programs, so Wine's 32-bit loader runs
# under qemu-i386-static. Made once in build/wine32 (again when a source here
# changes); prints nothing. scripts/wine32-run.sh uses it.
#
# Wine 8 starts every 32-bit process by executing the file "wine" in the
# folder of the running loader (it ignores WINELOADER for this), so the folder
# holds a copy of the 64-bit loader, a copy of the 32-bit one and a "wine"
# script that runs that copy under qemu: then every 32-bit process goes
# through qemu, also those that other processes start. The loaders find their
# libraries relative to themselves, hence the links around the folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
top=$root/build/wine32
bin=$top/lib/wine

stamp=$bin/.made
if [ -f "$stamp" ] && [ "$stamp" -nt "$here/wine32/qemu_guest_fixes.c" ] &&
  [ "$stamp" -nt "$here/wine32/wineserver_qemu_memory.c" ] && [ "$stamp" -nt "$0" ]; then
  exit 0
fi

mkdir -p "$bin" "$top/lib/x86_64-linux-gnu" "$top/lib/i386-linux-gnu" "$top/share"
ln -sfn /usr/lib/x86_64-linux-gnu/wine "$top/lib/x86_64-linux-gnu/wine"
ln -sfn /usr/lib/i386-linux-gnu/wine "$top/lib/i386-linux-gnu/wine"
ln -sfn /usr/share/wine "$top/share/wine"

# Real copies, not links: a loader looks for its libraries beside where it lies.
cp -f /usr/lib/wine/wine64 "$bin/wine64"
cp -f /usr/lib/wine/wine "$bin/wine-i386.bin"

gcc -m32 -shared -fPIC -O2 -Wall -Wextra -Werror -o "$bin/qemu_guest_fixes.so" \
  "$here/wine32/qemu_guest_fixes.c" -ldl
gcc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$bin/wineserver_qemu_memory.so" \
  "$here/wine32/wineserver_qemu_memory.c" -ldl

# WINELOADERNOEXEC: the loader must not re-execute itself through Wine's
# preloader, which qemu cannot run.
cat >"$bin/wine" <<SCRIPT
#!/bin/sh
export WINELOADERNOEXEC=1
exec qemu-i386-static -0 "$bin/wine" -E LD_PRELOAD="$bin/qemu_guest_fixes.so" "$bin/wine-i386.bin" "\$@"
SCRIPT
cat >"$bin/wineserver" <<SCRIPT
#!/bin/sh
LD_PRELOAD="$bin/wineserver_qemu_memory.so" exec /usr/lib/wine/wineserver64 "\$@"
SCRIPT
chmod +x "$bin/wine" "$bin/wineserver"
touch "$stamp"
