#!/usr/bin/env bash
# Opens a wallpaper of 1,000 photos of 8 to 24 MP (50 real photos, each
# under 20 names, so that no thumbnail is found under another's name) and
# compares the time until every thumbnail is shown with a floor measured in
# the same run: djpeg -scale 1/8 decoding the same 1,000 files, as many at
# once as the program reads thumbnails at once (one per core). Prints the
# first opening (empty thumbnail cache, nothing else done meanwhile); a
# second opening with the cache emptied, during which photos are clicked
# and looked at: the longest a click on the list waited for its answer and
# how soon the photo clicked was on the preview; the reopening (the cache
# as that opening left it), clicked likewise, in the same run and in a new
# run of the program, as a user who comes back to it; and the peak memory. Median
# of three runs. The first opening's processor time (all threads, user and
# system) is also set against the floor's, which others sharing the machine
# disturb less than the time on the clock; and the time the hypervisor took
# from the machine's cores during each floor and first opening is printed,
# time on the clock in which neither ran.
# QUILLORA_BENCH_ROUNDS (20) and QUILLORA_BENCH_RUNS (3) make a quicker
# measurement on a busy machine: 50 photos a round. QUILLORA_BENCH_PROPOSE=1
# opens a wallpaper that proposes framings: each photo's faces are looked
# for on the thumbnail threads too.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
# The photos, their names and the thumbnail cache are a private folder of
# this run, removed with it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=$work/photos
bench/common/photos.sh "$photos" 50 8
mkdir -p "$work/many"
n=0
for round in $(seq 1 "${QUILLORA_BENCH_ROUNDS:-20}"); do
  for f in "$photos"/*.jpg; do
    ln "$f" "$work/many/$(printf '%04d' $n)_$(basename "$f")"
    n=$((n + 1))
  done
done
find "$work/many" -name '*.jpg' | sort > "$work/list.txt"
cmake --build "$BUILD_DIR" --target bench_thumbnails >/dev/null
threads=$(nproc)

python3 - "$work" "$BUILD_DIR" "$threads" "${QUILLORA_BENCH_RUNS:-3}" <<'PY'
import os, resource, shutil, statistics, subprocess, sys, time
work, build, threads, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
files = open(os.path.join(work, "list.txt")).read().split()
for f in files:  # warm the file cache for every run
    open(f, "rb").read()

def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def steal():
    # The time the hypervisor took from all of this machine's cores so far.
    with open("/proc/stat") as stat:
        return int(stat.readline().split()[8]) / os.sysconf("SC_CLK_TCK")

def floor():
    start, cpu, stolen = time.perf_counter(), children_cpu(), steal()
    subprocess.run(["xargs", "-P", str(threads), "-n", "1", "djpeg", "-scale", "1/8", "-outfile", "/dev/null"],
                   input="\n".join(files).encode(), check=True)
    return time.perf_counter() - start, children_cpu() - cpu, steal() - stolen

def program(reopen_only=False):
    # A run of its own that only reopens finds the caches the last run left.
    cache = os.path.join(work, "cache")
    if not reopen_only:
        shutil.rmtree(cache, ignore_errors=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CACHE_HOME=cache, HOME=work,
               QUILLORA_BENCH_REOPEN_ONLY="1" if reopen_only else "0")
    out = subprocess.check_output([os.path.join(build, "bench", "thumbnails", "bench_thumbnails"),
                                   os.path.join(work, "list.txt")], env=env, stderr=subprocess.DEVNULL).decode()
    line = [l for l in out.splitlines() if l.startswith("photos=")][-1]
    figures = dict(part.split("=") for part in line.split())
    if figures["complete"] != "1":
        sys.exit("not every thumbnail was shown")
    return figures

floors, floor_cpus, floor_steals, runs = [], [], [], []
for _ in range(rounds):
    seconds, cpu, stolen = floor()
    floors.append(seconds)
    floor_cpus.append(cpu)
    floor_steals.append(stolen)
    runs.append(program())
    runs[-1]["reopen_new_run"] = program(reopen_only=True)["reopen"]
med = lambda key: statistics.median(float(r[key]) for r in runs)
fl = statistics.median(floors)
first = med("first")
print(f"photos: {len(files)} (median of {rounds} runs; {threads} threads)")
print(f"floor, djpeg -scale 1/8 on {threads} cores:       {fl:.2f} s")
print(f"first opening, empty thumbnail cache:    {first:.2f} s")
print(f"ratio to the floor (goal <= 1.1): {first / fl:.2f}")
# Processor time, every thread's and process's, user and system: steadier
# than the time on the clock when others share the machine.
print(f"processor time, first opening {med('first_cpu'):.1f} s against the floor's "
      f"{statistics.median(floor_cpus):.1f} s: {med('first_cpu') / statistics.median(floor_cpus):.2f}")
# A shared machine's hypervisor takes time from its cores now and then:
# time on the clock in which neither the floor nor the program ran.
print(f"taken by the hypervisor from the machine's cores (steal), each run: floor "
      f"{', '.join(f'{s:.1f}' for s in floor_steals)} s; first opening "
      f"{', '.join('%.1f' % float(r['first_steal']) for r in runs)} s")
print(f"reopening, warm thumbnail cache (goal < 3 s): {med('reopen'):.2f} s in the same run, "
      f"{med('reopen_new_run'):.2f} s in a new run of the program")
print(f"first opening while photos are clicked and looked at: {med('used'):.2f} s")
print(f"opening the project returned after {med('first_open_call'):.2f} s; the list filled from then on")
print(f"longest a click waited for the list while loading (goal < 100 ms): first opening {max(int(r['first_click_ms']) for r in runs)} ms, "
      f"reopening {max(int(r['reopen_click_ms']) for r in runs)} ms "
      f"({min(int(r['first_clicks']) for r in runs)} clicks or more a run)")
print(f"  and for the window's whole answer to it: "
      f"first {max(int(r['first_answer_ms']) for r in runs)} ms, reopening {max(int(r['reopen_answer_ms']) for r in runs)} ms")
print(f"  the preview showed the photo clicked (read on its own thread) after at most "
      f"{max(int(r['first_preview_ms']) for r in runs)} ms while the list filled")
print(f"peak memory (goal < 350 MB): {max(float(r['peak_mb']) for r in runs):.0f} MB")
PY
