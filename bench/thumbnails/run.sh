#!/usr/bin/env bash
# Builds and runs the thumbnail benchmark on 50 real photos of 8 to 24 MP.
set -euo pipefail
cd "$(dirname "$0")/../.."
photos=${PHOTO_DIR:-/tmp/quillora-bench-photos-8mp}
bench/common/photos.sh "$photos" 50 8
cmake --build "${BUILD_DIR:-build}" --target bench_thumbnails >/dev/null
QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/bench/thumbnails/bench_thumbnails" "$photos"
