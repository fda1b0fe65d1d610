#!/usr/bin/env bash
# Builds a wallpaper of 20 real photos (8 to 24 megapixels) with quillora-build
# and compares the whole build with the floor of the photo work:
# libjpeg-turbo's djpeg decoding every photo and cjpeg -quality 80 encoding it
# at the size the build writes, one core, in the same run. Prints the ratio
# (goal < 1.0) and the build's peak memory (goal < 600 MB).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
photos=${PHOTO_DIR:-/tmp/quillora-bench-photos-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$photos"
bench/common/photos.sh "$photos" 20 8
cmake --build "$BUILD_DIR" --target quillora-build quillora_data glimset_template >/dev/null

python3 - "$photos" "$work" "$BUILD_DIR" <<'PY'
import glob, os, resource, subprocess, sys, time
photos, work, build = sys.argv[1], sys.argv[2], sys.argv[3]
files = sorted(glob.glob(os.path.join(photos, "*.jpg")))

def output_size(w, h):
    # The build's rule: above 8,000,000 pixels each side is multiplied by
    # 8,000,000 / (w * h), rounded half to even.
    if w * h <= 8_000_000:
        return w, h
    f = 8_000_000 / (w * h)
    return round(w * f), round(h * f)

# Output-size inputs for cjpeg, made before timing starts.
sized = []
for i, f in enumerate(files):
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", f]).split())
    ow, oh = output_size(w, h)
    ppm = os.path.join(work, f"s{i}.ppm")
    subprocess.check_call(["convert", f, "-resize", f"{ow}x{oh}!", ppm])
    sized.append(ppm)
for f in files:  # warm the file cache for both runs
    open(f, "rb").read()

start = time.perf_counter()
for i, f in enumerate(files):
    subprocess.check_call(["djpeg", "-outfile", os.path.join(work, "d.ppm"), f])
for i, ppm in enumerate(sized):
    subprocess.check_call(["cjpeg", "-quality", "80", "-outfile", os.path.join(work, "c.jpg"), ppm])
floor = time.perf_counter() - start

project = os.path.join(work, "bench.xml")
with open(project, "w") as out:
    out.write('<?xml version="1.0" encoding="utf-8"?><project><config>'
              '<ApplicationName><![CDATA[Bench]]></ApplicationName><VersionCode>1</VersionCode>'
              '<VersionName>1.0</VersionName><packageName>BENCH</packageName>'
              '<PackagePrefix>com.lumra.wallpaper</PackagePrefix></config><wallpapers>')
    for f in files:
        out.write(f"<imageInfo><![CDATA[{f}]]></imageInfo>")
    out.write("</wallpapers></project>")
env = dict(os.environ, TMPDIR=work, QT_QPA_PLATFORM="offscreen")
start = time.perf_counter()
child = subprocess.Popen([os.path.join(build, "Quillora", "quillora-build"), project, "-o",
                          os.path.join(work, "bench.apk")], env=env, stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
whole = time.perf_counter() - start
if status != 0:
    sys.exit("quillora-build failed")
peak = usage.ru_maxrss / 1024
print(f"photos: {len(files)}")
print(f"floor (djpeg + cjpeg -quality 80, one core): {floor:.2f} s")
print(f"quillora-build, whole build:                 {whole:.2f} s")
print(f"ratio (goal < 1.0): {whole / floor:.2f}")
print(f"peak memory of quillora-build (goal < 600 MB): {peak:.0f} MB")
PY
