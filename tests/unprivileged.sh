#!/bin/sh
# Runs the test functions of one test executable that skipped as root
# (QUILLORA_SKIP_AS_ROOT) once more as an unprivileged user, in a sandbox
# of that user's own: root removes and reads any file, so tests of what
# permissions forbid cannot run as root.
#
# usage: unprivileged.sh USER SANDBOX EXECUTABLE LIST
#
# LIST is what the suite's own run of EXECUTABLE wrote of the functions
# that skipped as root. Exits 77 (skipped) when not run as root: the
# suite's own run ran every function unprivileged already. Fails when a
# function skips again, so no such test passes without running.
set -eu
user=$1
sandbox=$2
executable=$3
list=$4

if [ "$(id -u)" -ne 0 ]; then
    echo "run unprivileged already by the suite itself"
    exit 77
fi
if [ ! -f "$list" ]; then
    echo "$list is missing: the suite's own run of $executable lists there what skipped as root" >&2
    exit 1
fi
if [ ! -s "$list" ]; then
    echo "no test of $executable skipped as root"
    exit 0
fi
if ! id -u "$user" >/dev/null 2>&1; then
    echo "there is no user $user to run these tests as: scripts/setup.sh makes it" >&2
    exit 1
fi

rm -rf "$sandbox"
mkdir -p "$sandbox/home" "$sandbox/tmp" "$sandbox/run"
chmod 700 "$sandbox/run"
cp "$list" "$sandbox/rerun.txt"
chown -R "$user:" "$sandbox"

echo "as $user:"
sed 's/^/    /' "$sandbox/rerun.txt"
results=$sandbox/results.txt
status=0
setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=-all \
    env -i PATH="$PATH" LANG="${LANG:-C.UTF-8}" QT_QPA_PLATFORM=offscreen \
    HOME="$sandbox/home" TMPDIR="$sandbox/tmp" XDG_RUNTIME_DIR="$sandbox/run" \
    XDG_CONFIG_HOME="$sandbox/home/.config" XDG_DATA_HOME="$sandbox/home/.local/share" \
    XDG_CACHE_HOME="$sandbox/home/.cache" \
    ${ASAN_OPTIONS+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    ${LSAN_OPTIONS+LSAN_OPTIONS="$LSAN_OPTIONS"} \
    "$executable" -rerun "$sandbox/rerun.txt" -o "$results,txt" || status=$?
[ -f "$results" ] && cat "$results"
if grep -q '^SKIP' "$results"; then
    echo "a test skipped although it ran as $user" >&2
    exit 1
fi
exit "$status"
