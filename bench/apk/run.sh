#!/usr/bin/env bash
# Builds a wallpaper of 20 real photos (8 to 24 megapixels) with quillora-build
# and compares the whole build with the floor of its photo work, measured in
# the same run with libjpeg-turbo's own tools:
#  - the tight floor: djpeg decoding each photo at the DCT scale the build
#    uses for it (-scale 1/k) and cjpeg -quality 80 encoding it at the size
#    the build writes (-progressive where the build writes progressive), one
#    photo per core on both cores, largest first (goal: ratio <= 1.2);
#  - the earlier one-core floor: djpeg at full size and cjpeg, one core.
# Also prints the build's peak memory beside that of a pipeline of standard
# tools doing the same job in the same run on the same photos (libvips'
# vipsthumbnail to the same size at quality 80, one photo per core on both
# cores, then zipalign and apksigner with v1-v3 signatures): the largest of
# its processes (goal: the build's at most 1.5 times it, and under 250 MB).
# And the rebuild after
# one photo of the 20 changed (the usual "change one photo, build, look at
# the phone") against its floor: the build with nothing to convert (every
# photo as the conversion cache kept it) plus that one photo's floor as
# above (goal: ratio <= 1.3). Each full build starts with an empty
# conversion cache. Median of three runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
# The photos are copies made in a private folder of this run, removed with it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=$work/photos
bench/common/photos.sh "$photos" 20 8
cmake --build "$BUILD_DIR" --target quillora-build quillora_data glimset_template >/dev/null
for tool in vipsthumbnail zipalign apksigner keytool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

python3 - "$photos" "$work" "$BUILD_DIR" "$PWD/bench/common" <<'PY'
import concurrent.futures, glob, math, os, resource, shutil, statistics, subprocess, sys, time
photos, work, build = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, sys.argv[4])
from apkbuild import build_environment, output_size, write_project
files = sorted(glob.glob(os.path.join(photos, "*.jpg")))



def reduction(w, h, ow, oh):
    # The build's rule: the largest of 1, 2, 4, 8 that keeps both sides at
    # or above the written size.
    k = 1
    while k < 8 and ow * k * 2 <= w and oh * k * 2 <= h:
        k *= 2
    return k

def progressive(f):
    return subprocess.check_output(["identify", "-format", "%[interlace]", f]).strip() not in (b"None", b"")

# Output-size inputs for cjpeg, made before timing starts.
sized, scales, pixels, interlaced = [], [], [], []
for i, f in enumerate(files):
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", f]).split())
    ow, oh = output_size(w, h)
    ppm = os.path.join(work, f"s{i}.ppm")
    subprocess.check_call(["convert", f, "-resize", f"{ow}x{oh}!", ppm])
    sized.append(ppm)
    scales.append(reduction(w, h, ow, oh))
    pixels.append(w * h)
    interlaced.append(progressive(f))
for f in files:  # warm the file cache for every run
    open(f, "rb").read()

def one_core_floor():
    start = time.perf_counter()
    for f in files:
        subprocess.check_call(["djpeg", "-outfile", os.path.join(work, "d.ppm"), f])
    for ppm in sized:
        subprocess.check_call(["cjpeg", "-quality", "80", "-outfile", os.path.join(work, "c.jpg"), ppm])
    return time.perf_counter() - start

def photo_floor(i):
    subprocess.check_call(["djpeg", "-scale", f"1/{scales[i]}", "-outfile", os.path.join(work, f"d{i}.ppm"), files[i]])
    subprocess.check_call(["cjpeg", "-quality", "80"] + (["-progressive"] if interlaced[i] else []) +
                          ["-outfile", os.path.join(work, f"c{i}.jpg"), sized[i]])

def tight_floor():
    order = sorted(range(len(files)), key=lambda i: -pixels[i])
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        list(pool.map(photo_floor, order))
    return time.perf_counter() - start

project = os.path.join(work, "bench.xml")
write_project(project, files)
env = build_environment(work)

conversions = os.path.join(work, "cache", "lumra", "Quillora", "conversions")

def build_once(cold=True):
    if cold:
        shutil.rmtree(conversions, ignore_errors=True)
    start = time.perf_counter()
    child = subprocess.Popen([os.path.join(build, "Quillora", "quillora-build"), project, "-o",
                              os.path.join(work, "bench.apk")], env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    whole = time.perf_counter() - start
    if status != 0:
        sys.exit("quillora-build failed")
    return whole, usage.ru_maxrss / 1024

# The standard-tool pipeline: each photo made at the build's size by
# vipsthumbnail, two at a time; the photos stored in a package, aligned and
# signed v1-v3 with a key of its own made before timing. The peak is that
# of its largest process (each is measured by the kernel on its own).
key = os.path.join(work, "tools.ks")
subprocess.check_call(["keytool", "-genkeypair", "-keystore", key, "-storepass", "benchpass", "-keypass", "benchpass",
                       "-alias", "bench", "-keyalg", "RSA", "-keysize", "2048", "-validity", "1000",
                       "-dname", "CN=bench"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
outputs = [output_size(*map(int, subprocess.check_output(["identify", "-format", "%w %h", f]).split())) for f in files]

def run_measured(arguments):
    child = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"{arguments[0]} failed")
    return usage.ru_maxrss / 1024

def tool_pipeline():
    folder = os.path.join(work, "tools")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "assets"))
    def thumbnail(i):
        ow, oh = outputs[i]
        return run_measured(["vipsthumbnail", files[i], "--size", f"{ow}x{oh}!",
                             "-o", os.path.join(folder, "assets", f"image{i + 1}.jpg[Q=80]")])
    order = sorted(range(len(files)), key=lambda i: -pixels[i])
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        peaks = list(pool.map(thumbnail, order))
    unsigned = os.path.join(folder, "unsigned.apk")
    peaks.append(run_measured(["sh", "-c", f"cd '{folder}' && zip -q -0 -r '{unsigned}' assets"]))
    aligned = os.path.join(folder, "aligned.apk")
    peaks.append(run_measured(["zipalign", "-f", "4", unsigned, aligned]))
    peaks.append(run_measured(["apksigner", "sign", "--ks", key, "--ks-pass", "pass:benchpass", "--min-sdk-version", "21",
                               "--v1-signing-enabled", "true", "--v2-signing-enabled", "true",
                               "--v3-signing-enabled", "true", "--out", os.path.join(folder, "signed.apk"), aligned]))
    return time.perf_counter() - start, max(peaks)

build_once()  # the first build makes the user's key store; not timed
tights, ones, wholes, peaks, tool_peaks = [], [], [], [], []
for _ in range(3):
    tool_peaks.append(tool_pipeline()[1])
    tights.append(tight_floor())
    whole, peak = build_once()
    wholes.append(whole)
    peaks.append(peak)
    ones.append(one_core_floor())
# The rebuild: one photo (the middle one) changes between two contents of
# its own, made before timing starts.
changed = len(files) // 2
variants = []
for k in range(2):
    v = os.path.join(work, f"variant{k}.jpg")
    subprocess.check_call(["convert", files[changed], "-modulate", f"{100 + k + 1}", "-quality", "90"] +
                          (["-interlace", "JPEG"] if interlaced[changed] else []) + [v])
    variants.append(open(v, "rb").read())
build_once()  # fills the conversion cache
fixeds, rebuilds, one_photo = [], [], []
for r in range(3):
    fixeds.append(build_once(cold=False)[0])
    with open(files[changed], "wb") as out:
        out.write(variants[r % 2])
    rebuilds.append(build_once(cold=False)[0])
    start = time.perf_counter()
    photo_floor(changed)
    one_photo.append(time.perf_counter() - start)
fixed, rebuild, photo = statistics.median(fixeds), statistics.median(rebuilds), statistics.median(one_photo)

tight, one, whole = statistics.median(tights), statistics.median(ones), statistics.median(wholes)
print(f"photos: {len(files)} (median of three runs)")
print(f"tight floor (djpeg -scale 1/k + cjpeg -quality 80, both cores): {tight:.2f} s")
print(f"quillora-build, whole build:                                    {whole:.2f} s")
print(f"ratio to the tight floor (goal <= 1.2): {whole / tight:.2f}")
print(f"ratio to the one-core floor (djpeg + cjpeg, one core, {one:.2f} s; earlier goal < 1.0): {whole / one:.2f}")
print(f"peak memory of quillora-build (goal < 250 MB):                  {max(peaks):.0f} MB")
print(f"standard-tool pipeline's largest process (vipsthumbnail, zipalign, apksigner v1-v3): {max(tool_peaks):.0f} MB")
print(f"ratio of the peaks (goal <= 1.5): {max(peaks) / max(tool_peaks):.2f}")
print(f"rebuild after changing one photo of {len(files)}:                 {rebuild:.2f} s")
print(f"its floor: build with nothing to convert {fixed:.2f} s + that photo's floor {photo:.2f} s = {fixed + photo:.2f} s")
print(f"ratio to its floor (goal <= 1.3): {rebuild / (fixed + photo):.2f}")
PY
