#!/usr/bin/env bash
# Checks that the C++ of src/, tests/, bench/ and fuzz/ keeps one naming
# convention, Qt's: clang-tidy's readability-identifier-naming with the
# options of .clang-tidy, over the files of the build's compile commands,
# and, since clang-tidy cannot tell a type prefix from a CamelCase word, a
# look for types named with the old "T" prefix (TWallpaper, TfrmMain).
#
# Usage: scripts/naming.sh   (BUILD_DIR as for scripts/tidy.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# A declared type whose name is "T" and a capital, then a small letter.
prefixed=$(git grep -nE '\b(class|struct|enum( class)?|union|using|typedef .*)\s+T[A-Z][a-z][A-Za-z0-9_]*\b' -- \
  'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.cpp' 'fuzz/*.cpp' 'android/*.cpp' || true)
if [ -n "$prefixed" ]; then
  echo "$prefixed"
  echo "Types are named without a prefix (Wallpaper, not TWallpaper)." >&2
  exit 1
fi

# The layer test's fixture is a project of its own, built by that test.
mapfile -t files < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'android/*.cpp' ':!tests/layers/fixture')
TIDY_CHECKS='-*,readability-identifier-naming' exec scripts/tidy.sh "${files[@]}"
