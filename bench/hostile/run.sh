#!/usr/bin/env bash
# The hostile-input replay: a few hundred hostile projects, photos, packages,
# settings files, outputs, folders and races against quillora-build and the
# core (hostile_probe), each in a private sandbox, with a 60 s limit each.
# Prints one line per failing case and a summary. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --parallel 2 --target quillora-build hostile_probe quillora_data glimset_template >/dev/null
exec python3 bench/hostile/run.py --build-dir "$BUILD_DIR" "$@"
