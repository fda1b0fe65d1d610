#!/usr/bin/env bash
# photos.sh FOLDER COUNT MIN_MP: fills FOLDER with COUNT real photos of at
# least MIN_MP megapixels, taken from Debian's wallpaper packages (installed
# when missing), cycling through them, plus two enlarged to 24 megapixels.
set -euo pipefail
folder=$1; count=$2; min_mp=$3
. "$(dirname "$0")/packages.sh"
install_missing mate-backgrounds lomiri-wallpapers-20.04 lomiri-wallpapers-16.04 plasma-workspace-wallpapers \
  imagemagick libjpeg-turbo-progs libvips-tools libheif-examples
mkdir -p "$folder"
mapfile -t sources < <(find /usr/share/backgrounds /usr/share/wallpapers -iname '*.jpg' -size +300k 2>/dev/null |
  while read -r f; do
    px=$(identify -format '%[fx:w*h]' "$f" 2>/dev/null || echo 0)
    awk -v px="$px" -v min="$min_mp" -v f="$f" 'BEGIN { if (px >= min * 1000000) print f }'
  done | sort)
if [ ${#sources[@]} -eq 0 ]; then
  echo "no photos of $min_mp MP found" >&2; exit 1
fi
# Two 24-megapixel photos, the top of the range.
big=()
for i in 0 1; do
  src=${sources[$(( i * ${#sources[@]} / 2 ))]}
  out="$folder/large24mp_$i.jpg"
  [ -f "$out" ] || convert "$src" -resize '6000x4000!' -quality 90 "$out"
  big+=("$out")
done
n=0
for (( i = 0; n < count - 2; i++ )); do
  src=${sources[$(( i % ${#sources[@]} ))]}
  out=$(printf '%s/photo%02d_%s' "$folder" "$n" "$(basename "$src")")
  [ -f "$out" ] || cp "$src" "$out"
  n=$((n + 1))
done
