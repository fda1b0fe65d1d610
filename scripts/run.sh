#!/usr/bin/env bash
# Installs what is missing, builds and starts Quillora. Without a display the
# program runs on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The program only: the tests are built by scripts/test.sh, in the same
# build/ and with the same settings, so each reuses what the other built.
if [ ! -x "${BUILD_DIR:-build}/Quillora/quillora" ]; then
  echo "Building Quillora (the first build takes about 5 minutes on two cores; later ones only what changed)..."
fi
BUILD_TARGETS=quillora_program scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "${BUILD_DIR:-build}/Quillora/quillora"
fi
exec "${BUILD_DIR:-build}/Quillora/quillora"
