#!/usr/bin/env bash
# The time until the list has the thumbnail of a 48-megapixel HEIC photo as
# a phone writes it (with a thumbnail of 320 pixels inside), and the time
# its whole picture takes to decode, in the same run; the same for a copy
# without a thumbnail. Median of three runs; the photo is a real one,
# enlarged to 8064 x 6048 pixels.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$(find /usr/share/backgrounds -iname '*.jpg' -size +300k | sort | head -1)
[ -n "$source" ] || { echo "no photo under /usr/share/backgrounds" >&2; exit 1; }
convert "$source" -resize '8064x6048!' "$work/photo.png"
heif-enc -q 80 -t 320 -o "$work/with-thumbnail.heic" "$work/photo.png" >/dev/null
heif-enc -q 80 -o "$work/without-thumbnail.heic" "$work/photo.png" >/dev/null
rm "$work/photo.png"
cmake --build "$BUILD_DIR" --target bench_heic >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/heic/bench_heic" "$work/with-thumbnail.heic" "$work/without-thumbnail.heic"
