#!/usr/bin/env bash
# Runs the wallpaper template's code on the JVM: enjarify turns classes.dex
# into class files, which run against the platform stand-ins in platform/
# with every class verified (WallpaperRun drives the phone's lifecycle).
# Also checks that the compiled resources offer the settings screen.
#
# Usage: run.sh CLASSES_DEX BASE_APK WORK_DIR FRAMED_PHOTOS
# (FRAMED_PHOTOS: the table of framed photos shared with the desktop's test)
set -euo pipefail

dex=$1
apk=$2
work=$3
framed=$4
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/classes"

# Every class passes dexdump's checks (checksum, structure, code).
dexdump -d "$dex" >"$work/dexdump.txt" 2>&1 || fail "dexdump rejects $dex: $(tail -5 "$work/dexdump.txt")"

# enjarify's launcher takes the first python3 on the path, which need not be
# the one that has its modules: prefer the system's.
if [ -z "${PYTHON:-}" ] && [ -x /usr/bin/python3 ]; then
  export PYTHON=/usr/bin/python3
fi
enjarify -f -o "$work/wallpaper.jar" "$dex" >"$work/enjarify.txt" 2>&1 || fail "enjarify: $(cat "$work/enjarify.txt")"
grep -q ", 0 classes had errors" "$work/enjarify.txt" || fail "enjarify: $(cat "$work/enjarify.txt")"

# The stand-ins and the driver, compiled for the test only.
find "$here/platform" "$here/lumra" -name '*.java' >"$work/sources.txt"
javac -nowarn -encoding UTF-8 -d "$work/classes" -cp "$work/wallpaper.jar" @"$work/sources.txt"

# The wallpaper's description names the settings screen, which the manifest declares.
aapt dump xmltree "$apk" res/xml/wallpaper.xml >"$work/wallpaper-xml.txt"
grep -q 'android:settingsActivity([^)]*)="com.lumra.glimset.GlimsetSettings"' "$work/wallpaper-xml.txt" \
  || fail "res/xml/wallpaper.xml names no settings activity: $(cat "$work/wallpaper-xml.txt")"
aapt dump xmltree "$apk" AndroidManifest.xml >"$work/manifest.txt"
grep -A3 'E: activity' "$work/manifest.txt" | grep -q 'android:name([^)]*)="com.lumra.glimset.GlimsetSettings"' \
  || fail "the manifest declares no activity com.lumra.glimset.GlimsetSettings"
grep -A6 'E: activity' "$work/manifest.txt" | grep -q 'android:exported([^)]*)=(type 0x12)0xffffffff' \
  || fail "the settings activity is not exported, so the wallpaper picker cannot open it"

aapt dump --values resources "$apk" >"$work/resources.txt"

# Full bytecode verification of every class, the wallpaper's above all; the
# canvas paints with Java 2D, which needs no display.
exec java -Xverify:all -Djava.awt.headless=true \
  -cp "$work/classes:$work/wallpaper.jar" lumra.quillora.tests.wallpaper.WallpaperRun \
  "$work/resources.txt" "$work/wallpaper.jar" "$framed"
