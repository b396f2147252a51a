#!/usr/bin/env bash
# Formats the project's C++ sources with clang-format and the committed
# .clang-format. Only *.cpp and *.h are touched: clang-format would mangle the
# CMake files, the resource script and the shell scripts.
#   scripts/format.sh           format every tracked C++ file
#   scripts/format.sh --check   list the files that need formatting, exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  bad=0
  for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "$f"; bad=1; }
  done
  exit $bad
fi
clang-format -i "${files[@]}"
