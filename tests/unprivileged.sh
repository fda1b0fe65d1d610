#!/bin/sh
# Runs test functions of one test executable as an unprivileged user, in a
# sandbox of that user's own, when the suite runs as root: root removes and
# reads any file, so tests of what permissions forbid skip themselves then.
#
# usage: unprivileged.sh USER SANDBOX EXECUTABLE -class CLASS FUNCTION...
#
# Exits 77 (skipped) when not run as root: the suite's own run of the
# executable ran the functions unprivileged already. Fails when a function
# skips anyway, so the entry never passes without running them.
set -eu
user=$1
sandbox=$2
shift 2

if [ "$(id -u)" -ne 0 ]; then
    echo "run unprivileged already by the suite itself"
    exit 77
fi
if ! id -u "$user" >/dev/null 2>&1; then
    echo "there is no user $user to run these tests as: scripts/setup.sh makes it" >&2
    exit 1
fi

rm -rf "$sandbox"
mkdir -p "$sandbox/home" "$sandbox/tmp" "$sandbox/run"
chmod 700 "$sandbox/run"
chown -R "$user:" "$sandbox"

results=$sandbox/results.txt
status=0
setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=-all \
    env -i PATH="$PATH" LANG="${LANG:-C.UTF-8}" QT_QPA_PLATFORM=offscreen \
    HOME="$sandbox/home" TMPDIR="$sandbox/tmp" XDG_RUNTIME_DIR="$sandbox/run" \
    XDG_CONFIG_HOME="$sandbox/home/.config" XDG_DATA_HOME="$sandbox/home/.local/share" \
    XDG_CACHE_HOME="$sandbox/home/.cache" \
    ${ASAN_OPTIONS+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    ${LSAN_OPTIONS+LSAN_OPTIONS="$LSAN_OPTIONS"} \
    "$@" -o "$results,txt" || status=$?
cat "$results"
if grep -q '^SKIP' "$results"; then
    echo "a test skipped although it ran as $user" >&2
    exit 1
fi
exit "$status"
