#!/usr/bin/env bash
# Builds a wallpaper of 20 photos of 48 MP HEIC (8064 x 6048 in tiles of
# 512 pixels, as a phone's main camera saves them, made from real photos
# with libvips, heif-enc and bench/common/heifgrid.py) with quillora-build, and times it against the floor of its photo
# work measured in the same run: libheif's own decoder (heif-convert, to
# raw frames) for every photo and cjpeg -quality 80 at the size the build
# writes, one photo per core on both cores (goal: ratio <= 1.3). Prints the
# build's peak memory (goal < 400 MB) and the floor's (its largest
# process). Each build starts with an empty conversion cache; median of
# three runs. QUILLORA_BENCH_COUNT, _DISTINCT and _RUNS make it smaller.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=$work/photos
sources=$work/sources
bench/common/photos.sh "$sources" 6 2
cmake --build "$BUILD_DIR" --target quillora-build quillora_data glimset_template >/dev/null
for tool in heif-convert heif-enc cjpeg vips vipsthumbnail; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

python3 - "$sources" "$photos" "$work" "$BUILD_DIR" "$PWD/bench/common" <<'PY'
import concurrent.futures, glob, math, os, shutil, statistics, struct, subprocess, sys, time
sources, photos, work, build, here = sys.argv[1:6]
sys.path.insert(0, here)
from apkbuild import build_environment, output_size, write_project
os.makedirs(photos)
W, H = 8064, 6048
# A quick look on a busy machine: fewer photos, distinct ones or runs.
COUNT = int(os.environ.get("QUILLORA_BENCH_COUNT", "20"))
DISTINCT = min(COUNT, int(os.environ.get("QUILLORA_BENCH_DISTINCT", "4")))
RUNS = int(os.environ.get("QUILLORA_BENCH_RUNS", "3"))


ow, oh = output_size(W, H)
# A few distinct photos, encoded two at a time; every file of the 20 is
# distinct (a free box of its own at the end), so the conversion cache
# takes none from another.
def encode(i):
    src = sorted(glob.glob(os.path.join(sources, "*.jpg")))[i]
    png = os.path.join(work, f"e{i}.png")
    subprocess.check_call(["vipsthumbnail", src, "--size", f"{W}x{H}!", "-o", png])
    subprocess.check_call(["vipsthumbnail", png, "--size", f"{ow}x{oh}!", "-o", os.path.join(work, f"s{i}.ppm")])
    tiles = os.path.join(work, f"t{i}")
    subprocess.check_call(["vips", "dzsave", png, tiles, "--layout", "google", "--tile-size", "512", "--overlap", "0",
                           "--depth", "one", "--suffix", ".png", "--skip-blanks", "-1"])
    columns, rows = (W + 511) // 512, (H + 511) // 512
    order = [os.path.join(tiles, "0", str(y), f"{x}.png") for y in range(rows) for x in range(columns)]
    coded = os.path.join(work, f"t{i}.heic")
    subprocess.check_call(["heif-enc", "-q", "80", "-o", coded] + order, stdout=subprocess.DEVNULL)
    heic = os.path.join(work, f"e{i}.heic")
    subprocess.check_call([sys.executable, os.path.join(here, "heifgrid.py"), coded, heic, str(columns), str(rows),
                           str(W), str(H)])
    for path in (png, coded):
        os.remove(path)
    shutil.rmtree(tiles)
    return heic
with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    encoded = list(pool.map(encode, range(DISTINCT)))
files, sized = [], []
for n in range(COUNT):
    k = n % DISTINCT
    path = os.path.join(photos, f"photo{n:02d}.heic")
    with open(encoded[k], "rb") as f:
        data = f.read()
    with open(path, "wb") as out:
        out.write(data + struct.pack(">I", 16) + b"free" + struct.pack(">Q", n))
    files.append(path)
    sized.append(os.path.join(work, f"s{k}.ppm"))
for f in files:  # warm the file cache for every run
    open(f, "rb").read()
# The decoder's frames go nowhere: only their making is timed.
os.symlink("/dev/null", os.path.join(work, "frame.y4m"))

def run_measured(arguments):
    child = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"{arguments[0]} failed")
    return usage.ru_maxrss / 1024

def photo_floor(i):
    return max(run_measured(["heif-convert", files[i], os.path.join(work, "frame.y4m")]),
               run_measured(["cjpeg", "-quality", "80", "-outfile", os.path.join(work, f"c{i}.jpg"), sized[i]]))

def floor():
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        peaks = list(pool.map(photo_floor, range(len(files))))
    return time.perf_counter() - start, max(peaks)

project = os.path.join(work, "bench.xml")
write_project(project, files)
env = build_environment(work)
conversions = os.path.join(work, "cache", "lumra", "Quillora", "conversions")

def build_once():
    shutil.rmtree(conversions, ignore_errors=True)
    start = time.perf_counter()
    child = subprocess.Popen([os.path.join(build, "Quillora", "quillora-build"), project, "-o",
                              os.path.join(work, "bench.apk")], env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("quillora-build failed")
    return time.perf_counter() - start, usage.ru_maxrss / 1024

build_once()  # the first build makes the user's key store; not timed
floors, floor_peaks, builds, build_peaks = [], [], [], []
for _ in range(RUNS):
    t, p = floor()
    floors.append(t)
    floor_peaks.append(p)
    t, p = build_once()
    builds.append(t)
    build_peaks.append(p)
f, b = statistics.median(floors), statistics.median(builds)
print(f"photos: {len(files)} of {W} x {H} HEIC, written at {ow} x {oh} (median of {RUNS} runs)")
print(f"floor (heif-convert + cjpeg -quality 80 at the output size, both cores): {f:.2f} s")
print(f"quillora-build, whole build:                                           {b:.2f} s")
print(f"ratio to the floor (goal <= 1.3): {b / f:.2f}")
print(f"peak memory of quillora-build (goal < 400 MB): {max(build_peaks):.0f} MB")
print(f"peak memory of the floor's largest process:    {max(floor_peaks):.0f} MB")
PY
