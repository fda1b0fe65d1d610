#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test without a display.
#
#   scripts/test.sh             the program as it ships, built in build/
#                               (BUILD_DIR), after the formatting check
#   scripts/test.sh --sanitize  the same suite built with the address and
#                               undefined-behaviour sanitizers in
#                               build-sanitize/ (the "sanitize" presets of
#                               CMakePresets.json); any finding fails it
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
case "${1:-}" in
"") ;;
--sanitize) sanitize=1 ;;
*)
  echo "usage: scripts/test.sh [--sanitize]" >&2
  exit 2
  ;;
esac

scripts/setup.sh
jobs=$(nproc)

if [ "$sanitize" = 1 ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake --preset sanitize "${launcher[@]}" >/dev/null
  cmake --build --preset sanitize --parallel "$jobs"
  exec ctest --preset sanitize --parallel "$jobs"
fi

scripts/check-format.sh
scripts/build.sh
scripts/naming.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$jobs" --timeout 600
