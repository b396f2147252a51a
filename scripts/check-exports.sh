#!/usr/bin/env bash
# Checks that a ZARNAPI.dll exports, without names, exactly the ordinals of the
# function list (zarnapi/ZarnApiFunctions.inc), less the functions named after
# the file. Exports by name (a test library's controls) are let be. Runs with
# the cross toolchain's objdump, so the i686 build's libraries are checked too.
# usage: check-exports.sh OBJDUMP LIST FILE [FUNCTION-LEFT-OUT...]
set -euo pipefail

objdump=$1 list=$2 file=$3
shift 3
left_out=" $* "

expected=$(sed -nE 's/^ZARN_FUNCTION\(([0-9]+), ([A-Za-z]+),.*/\1 \2/p' "$list" |
  while read -r ordinal name; do
    case $left_out in *" $name "*) ;; *) echo "$ordinal" ;; esac
  done | sort -n | tr '\n' ' ')
if [ -z "$expected" ]; then
  echo "FAIL $list: no function listed"
  exit 1
fi

headers=$("$objdump" -p "$file") || { echo "FAIL $file: objdump cannot read it"; exit 1; }
base=$(sed -nE 's/^Export Address Table -- Ordinal Base ([0-9]+).*/\1/p' <<<"$headers")
# Every exported ordinal, and those of the exports that have a name.
all=$(sed -nE 's/^[[:space:]]*\[[[:space:]]*[0-9]+\] \+base\[[[:space:]]*([0-9]+)\].*/\1/p' <<<"$headers" | sort -n)
named=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
  sed -nE 's/^[[:space:]]*\[[[:space:]]*([0-9]+)\] .*/\1/p' |
  while read -r index; do echo $((index + ${base:-1})); done | sort -n)
actual=$(grep -vxF -f <(echo "$named") <<<"$all" | sort -n | tr '\n' ' ' || true)

if [ "$actual" != "$expected" ]; then
  echo "FAIL $file: exports by ordinal only: $actual; the list says: $expected"
  exit 1
fi
echo "ok $file: exports by ordinal only: $actual"
