#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what .clang-format makes
# of it; prints what to run to fix it.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench android -name '*.cpp' -o -name '*.h')
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
if ! clang-format --dry-run --Werror "${existing[@]}"; then
  echo "Some files are not formatted: run  clang-format -i <file>  (the style is in .clang-format)." >&2
  exit 1
fi
