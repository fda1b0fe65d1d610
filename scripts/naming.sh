#!/usr/bin/env bash
# Checks that the C++ keeps one naming convention, Qt's: clang-tidy's
# readability-identifier-naming with the options of .clang-tidy, and, since
# clang-tidy cannot tell a type prefix from a CamelCase word, a look for
# types declared with the old "T" prefix (TWallpaper, TfrmMain).
#
#   scripts/naming.sh        every header of src/ and tests/ as one
#                            translation unit (where the types, functions
#                            and fields are declared): half a minute; the
#                            suite runs this
#   scripts/naming.sh --all  every source file of src/, tests/ and bench/
#                            as well (their own functions and variables):
#                            several minutes, both cores
#
# It reads the compile commands of the build in BUILD_DIR (build/ unless
# set), which must have been built: some headers are generated.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
TIDY=${CLANG_TIDY:-clang-tidy-14}
checks='-*,readability-identifier-naming'

# A declared type whose name is "T" and a capital, then a small letter.
prefixed=$(git grep -nE '\b(class|struct|enum( class)?|union|using|typedef .*)\s+T[A-Z][a-z][A-Za-z0-9_]*\b' -- \
  'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.cpp' 'fuzz/*.cpp' 'android/*.cpp' || true)
if [ -n "$prefixed" ]; then
  echo "$prefixed"
  echo "Types are named without a prefix (Wallpaper, not TWallpaper)." >&2
  exit 1
fi

if [ "${1:-}" = --all ]; then
  # The layer test's fixture is a project of its own, built by that test.
  mapfile -t files < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'android/*.cpp' ':!tests/layers/fixture')
  TIDY_CHECKS=$checks exec scripts/tidy.sh "${files[@]}"
fi

if ! command -v "$TIDY" >/dev/null 2>&1; then
  echo "$TIDY is missing: run scripts/setup.sh" >&2
  exit 1
fi
# The headers go into one file compiled as a test of the shell is (its
# flags reach every room and QtTest). It lies below the source tree, so
# clang-tidy finds .clang-tidy above it.
unit_dir=$BUILD_DIR/naming
mkdir -p "$unit_dir"
python3 - "$BUILD_DIR" "$unit_dir" <<'PY'
import json, os, re, subprocess, sys
build, unit_dir = sys.argv[1], os.path.abspath(sys.argv[2])
commands = json.load(open(os.path.join(build, "compile_commands.json")))
entry = next(e for e in commands if e["file"].endswith("/tests/shell/tst_mainwindow.cpp"))
headers = subprocess.run(["git", "ls-files", "src/*.h", "tests/*.h", ":!tests/layers/fixture"],
                         capture_output=True, text=True, check=True).stdout.split()
unit = os.path.join(unit_dir, "allheaders.cpp")
with open(unit, "w") as f:
    f.writelines('#include "%s"\n' % os.path.abspath(h) for h in headers)
command = entry["command"].replace(entry["file"], unit)
command = re.sub(r"-o \S+", "-o " + os.path.join(unit_dir, "allheaders.o"), command)
with open(os.path.join(unit_dir, "compile_commands.json"), "w") as f:
    json.dump([{"directory": entry["directory"], "command": command, "file": unit}], f)
PY
if ! "$TIDY" -p "$unit_dir" --checks="$checks" --quiet "$unit_dir/allheaders.cpp"; then
  echo "Names above do not follow the convention (CONTRIBUTING.md, Static analysis)." >&2
  exit 1
fi
echo "naming: the headers of src/ and tests/ follow the convention."
