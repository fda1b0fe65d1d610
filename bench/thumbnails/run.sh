#!/usr/bin/env bash
# Builds and runs the thumbnail benchmark on 50 real photos of 8 to 24 MP.
set -euo pipefail
cd "$(dirname "$0")/../.."
# The photos are copies made in a private folder of this run, removed with it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=$work/photos
bench/common/photos.sh "$photos" 50 8
cmake --build "${BUILD_DIR:-build}" --target bench_thumbnails >/dev/null
QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/bench/thumbnails/bench_thumbnails" "$photos"
