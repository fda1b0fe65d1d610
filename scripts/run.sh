#!/usr/bin/env bash
# Installs what is missing, builds and starts Quillora. Without a display the
# program runs on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/Quillora/quillora
fi
exec build/Quillora/quillora
