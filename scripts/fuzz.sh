#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for SECONDS seconds (default 15)
# on a copy of its seed corpus, which grows in build-fuzz/corpus/. Prints
# each target's executions and the total; a finding stops the script with
# the input that caused it in build-fuzz/findings/ and its report.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(projectfile package settings languagefile jpegscans thumbnailpng wifirequest handover)
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset fuzz "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target fuzz_all --parallel 2 >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
export QT_QPA_PLATFORM=offscreen
mkdir -p build-fuzz/findings
total=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"$target"/* "$corpus"/
  log=build-fuzz/fuzz-$target.log
  if ! build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/"$target"- "$corpus" >"$log" 2>&1; then
    echo "fuzz_$target: a finding, see $log and build-fuzz/findings/"
    grep -A30 -m1 "ERROR\|runtime error\|deadly signal\|timeout" "$log" || tail -30 "$log"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$target: ${runs:-0} executions, no finding"
  total=$((total + ${runs:-0}))
done
echo "fuzz: $total executions in all, no finding"
