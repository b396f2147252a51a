#!/usr/bin/env bash
# Reads the log that LogFileTest wrote (candump_peer.log) with two programs
# that know the candump log format, can-utils' log2asc and python-can's
# CanutilsLogReader, and checks that each reads every line with the
# identifier and data of candump_peer.expected ("ID#DATA" per line).
#   CheckCandumpPeers.sh FOLDER
set -euo pipefail
folder=$1
log="$folder/candump_peer.log"
expected="$folder/candump_peer.expected"
[ -s "$log" ] && [ -s "$expected" ] || { echo "no log from LogFileTest in $folder"; exit 1; }
status=0

# log2asc writes Vector ASC: "<time> <channel> <id>[x] Rx d <dlc> <bytes...>",
# identifiers without leading zeros and 'x' after extended ones.
from_asc=$(log2asc -I "$log" zarn0 | awk '
  $3 ~ /^[0-9A-Fa-f]+x?$/ && $4 ~ /^(Rx|Tx)$/ && $5 == "d" {
    id = toupper($3); ext = sub(/X$/, "", id)
    while (length(id) < (ext ? 8 : 3)) id = "0" id
    line = id "#"
    for (i = 7; i < 7 + $6; i++) line = line toupper($i)
    print line
  }')
if [ "$from_asc" != "$(cat "$expected")" ]; then
  echo "log2asc read:"; echo "$from_asc"; echo "expected:"; cat "$expected"; status=1
else
  echo "log2asc: $(wc -l <"$expected") lines as expected"
fi

from_python=$(/usr/bin/python3 - "$log" <<'PY'
import sys
import can
for message in can.CanutilsLogReader(sys.argv[1]):
    width = 8 if message.is_extended_id else 3
    print(f"{message.arbitration_id:0{width}X}#{bytes(message.data).hex().upper()}")
PY
)
if [ "$from_python" != "$(cat "$expected")" ]; then
  echo "python-can read:"; echo "$from_python"; echo "expected:"; cat "$expected"; status=1
else
  echo "python-can: $(wc -l <"$expected") lines as expected"
fi
exit $status
