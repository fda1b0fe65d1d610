#!/usr/bin/env bash
# Prints, for each of the photo editor's edits on a photo of about 12 MP, the
# ratio of (edit + writing its step file as JPEG at quality 100, as the editor
# does) to libjpeg-turbo's cjpeg -quality 100 encoding the same pixels, both
# measured in this run, median of several runs.
# Goal: at most 1.5 for every edit, 3 for free rotation.
#
# Usage: bench/edits/run.sh [PHOTO] [--runs N] [--megapixels MP] [--only TEXT]
# Without PHOTO, the largest camera photo among the installed wallpapers is
# used (mate-backgrounds is installed when none is there and we are root).
# BUILD_DIR chooses the build folder (default: build-bench at the top).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-bench}

photo=""
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  photo=$1
  shift
fi

find_photo() {
  local known=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
  if [ -f "$known" ]; then
    echo "$known"
    return
  fi
  find /usr/share/backgrounds /usr/share/wallpapers -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) \
    -printf '%s %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2-
}

if [ -z "$photo" ]; then
  photo=$(find_photo)
  if [ -z "$photo" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      echo "No photo installed; installing mate-backgrounds." >&2
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq
      apt-get install -y -qq --no-install-recommends mate-backgrounds >/dev/null
      photo=$(find_photo)
    fi
    if [ -z "$photo" ]; then
      echo "No photo found. Install mate-backgrounds (or lomiri-wallpapers-20.04) with apt-get," >&2
      echo "or pass a JPEG photo of 12 MP or more: $0 PHOTO" >&2
      exit 2
    fi
  fi
fi

if ! command -v cjpeg >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libjpeg-turbo-progs >/dev/null
  else
    echo "cjpeg is needed for the floor: install libjpeg-turbo-progs" >&2
    exit 2
  fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target bench_edits -j2 >/dev/null

exec "$build/bench/edits/bench_edits" "$photo" "$@"
