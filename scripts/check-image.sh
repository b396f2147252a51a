#!/usr/bin/env bash
# Checks Windows programs and DLLs as the Windows loader will see them, with
# the cross toolchain's objdump, so that it also runs for the i686 build, whose
# files cannot be started here:
#   - the PE header is for MACHINE (i386: PE32 "pei-i386"; x86-64: PE32+
#     "pei-x86-64"),
#   - every imported DLL is a library of Windows itself, so the file needs
#     nothing beside it that the package does not hold.
# usage: check-image.sh OBJDUMP MACHINE FILE...
set -euo pipefail

# Libraries every Windows installation has in its system folder.
system_libraries="kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll advapi32.dll
shell32.dll ole32.dll oleaut32.dll msvcrt.dll version.dll shlwapi.dll ws2_32.dll winmm.dll"

objdump=$1 machine=$2
shift 2
case $machine in
i386) format=pei-i386 magic='(PE32)' ;;
x86-64) format=pei-x86-64 magic='(PE32+)' ;;
*) echo "unknown machine $machine" >&2; exit 2 ;;
esac

failed=0
for file in "$@"; do
  bad=0
  headers=$("$objdump" -p "$file") || { echo "FAIL $file: objdump cannot read it"; failed=1; continue; }
  if ! grep -q "file format $format\$" <<<"$headers"; then
    echo "FAIL $file: not $format: $(grep -o 'file format .*' <<<"$headers")"
    bad=1
  fi
  if ! grep '^Magic' <<<"$headers" | grep -qF -- "$magic"; then
    echo "FAIL $file: optional header is not $magic: $(grep '^Magic' <<<"$headers")"
    bad=1
  fi
  imports=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$headers")
  for dll in $imports; do
    lower=${dll,,}
    if ! grep -qw -- "$lower" <<<"$system_libraries"; then
      echo "FAIL $file: imports $dll, which is not a Windows system library"
      bad=1
    fi
  done
  if [ "$bad" = 1 ]; then
    failed=1
  else
    echo "ok $file: $format $magic, imports: $(echo $imports)"
  fi
done
exit $failed
