#!/bin/sh
# A stand-in for the Android debug bridge, for tests only: it answers the
# commands the program gives ("devices", "-s SERIAL shell getprop",
# "-s SERIAL shell wm size", "-s SERIAL shell wm density",
# "-s SERIAL install -r APK", "kill-server") the way the real tool does,
# for phones that are not there.
#
# Tests copy it as Tools/adb into a scratch program folder. What it plays is
# read on every call from adb-standin.conf beside it (or from the file named
# by QUILLORA_ADB_STANDIN_CONF), a shell fragment setting:
#   DEVICES          none | one | three | twins | unauthorized (a ready phone
#                    and one that has not allowed debugging) | locked (only
#                    the one that has not) | offline | nopermission | states
#                    (one ready phone and one of each other state) |
#                    stuck (one that has not allowed debugging and one
#                    without permission) |
#                    ampersand (a phone whose name holds "&", and another)
#                    | broken
#   LINE_END         lf | crlf
#   DAEMON           yes: print the server's start-up lines before the listing
#   INSTALL          success | failure (signed by another key) | storage |
#                    downgrade | abis | dropped (the phone goes away)
#   INSTALL_SECONDS  how long an install takes
#   HANG             the commands that hang instead of answering, any of
#                    devices getprop install kill-server
#   HANG_SECONDS     how long they hang (60)
#   HOLD             the commands that wait before they answer until the
#                    test releases them (adb-standin.release appears beside
#                    the tool), any of devices getprop install; so a test
#                    knows the command is still running for as long as it
#                    needs, on a machine of any speed
#   HOLD_SECONDS     the longest they wait unreleased (60)
#   PREVIEW          missing: "shell am start" of the wallpaper preview says
#                    the phone has no such wallpaper
#   SCREEN           missing: "shell wm" fails as on a phone without it
# The Pixel 7 has a 1080x2400 screen at 420 dpi; the samsung one a 1080x2400
# screen that its user set to 720x1600 at 280 dpi (an "Override" line); the
# Redmi 1080x2340 at 440 dpi.
# Every call is appended to adb-standin.calls beside it, one line per call,
# its arguments separated by tabs; an installed package is copied to
# adb-standin.installed.

here=$(cd "$(dirname "$0")" && pwd)
DEVICES=none
LINE_END=lf
DAEMON=no
INSTALL=success
INSTALL_SECONDS=0
HANG=
HANG_SECONDS=60
HOLD=
HOLD_SECONDS=60
PREVIEW=
SCREEN=
conf=${QUILLORA_ADB_STANDIN_CONF:-$here/adb-standin.conf}
[ -f "$conf" ] && . "$conf"

# The line is written in one go: calls made at once (an install that is
# being cancelled and the server's end) must not interleave their words.
tab=$(printf '\t')
line=
first=1
for arg in "$@"; do
    if [ $first = 1 ]; then first=0; else line="$line$tab"; fi
    line="$line$arg"
done
printf '%s\n' "$line" >> "$here/adb-standin.calls"

# A hang is the tool itself sleeping (exec), so killing it ends the hang.
hang_at() {
    case " $HANG " in
    *" $1 "*) exec sleep "$HANG_SECONDS" ;;
    esac
}

# A held command waits in the shell; killing the tool ends the wait too.
hold_at() {
    case " $HOLD " in
    *" $1 "*)
        waited=0
        while [ ! -e "$here/adb-standin.release" ] && [ "$waited" -lt $((HOLD_SECONDS * 50)) ]; do
            sleep 0.02
            waited=$((waited + 1))
        done
        ;;
    esac
}

# Debian's tool ends its lines with LF; CR LF is played to show that both
# parse alike.
out() {
    if [ "$LINE_END" = crlf ]; then sed 's/$/\r/'; else cat; fi
}

serials() {
    case "$DEVICES" in
    one) printf '%s\tdevice\n' 0123456789ABCDEF ;;
    three) printf '%s\tdevice\n' R58M12ABCDE 0123456789ABCDEF a1b2c3d4 ;;
    twins) printf '%s\tdevice\n' PX7A0001 PX7B0002 ;;
    unauthorized) printf '0123456789ABCDEF\tdevice\nUNAUTH01\tunauthorized\n' ;;
    locked) printf 'UNAUTH01\tunauthorized\n' ;;
    offline) printf 'OFFLINE1\toffline\n' ;;
    stuck)
        printf 'UNAUTH01\tunauthorized\n'
        printf 'NOPERM01\tno permissions (missing udev rules? user is in the plugdev group); see [http://developer.android.com/tools/device.html]\n'
        ;;
    nopermission) printf 'NOPERM01\tno permissions (missing udev rules? user is in the plugdev group); see [http://developer.android.com/tools/device.html]\n' ;;
    states)
        printf '0123456789ABCDEF\tdevice\nUNAUTH01\tunauthorized\nOFFLINE1\toffline\n'
        printf 'NOPERM01\tno permissions (missing udev rules? user is in the plugdev group); see [http://developer.android.com/tools/device.html]\n'
        printf 'BOOT0001\tbootloader\n'
        ;;
    ampersand) printf '%s\tdevice\n' ATT00001 a1b2c3d4 ;;
    esac
}

properties() {
    case "$1" in
    0123456789ABCDEF | PX7A0001 | PX7B0002) brand=google model="Pixel 7" release=14 ;;
    R58M12ABCDE) brand=samsung model=SM-G991B release=13 ;;
    a1b2c3d4) brand=Xiaomi model="Redmi Note 8" release=10 ;;
    ATT00001) brand="AT&T" model="Radiant & Max" release=12 ;;
    *) return 1 ;;
    esac
    printf '[dalvik.vm.heapsize]: [512m]\n'
    printf '[ro.build.description]: [%s-user 14 UQ1A: release-keys]\n' "$model"
    printf '[ro.build.version.release]: [%s]\n' "$release"
    printf '[ro.product.brand]: [%s]\n' "$brand"
    printf '[ro.product.model]: [%s]\n' "$model"
    printf '[ro.serialno]: [%s]\n' "$1"
    printf '[ro.product.brand.note]: []\n'
}

# "wm size" or "wm density" of a phone, as Android's window manager says them.
screen() {
    case "$1" in
    R58M12ABCDE) size=1080x2400 override=720x1600 density=420 overdensity=280 ;;
    a1b2c3d4) size=1080x2340 override= density=440 overdensity= ;;
    *) size=1080x2400 override= density=420 overdensity= ;;
    esac
    case "$2" in
    size)
        printf 'Physical size: %s\n' "$size"
        [ -n "$override" ] && printf 'Override size: %s\n' "$override"
        ;;
    density)
        printf 'Physical density: %s\n' "$density"
        [ -n "$overdensity" ] && printf 'Override density: %s\n' "$overdensity"
        ;;
    esac
    return 0
}

has_serial() {
    serials | cut -f1 | grep -qx -- "$1"
}

state_of() {
    serials | grep "^$1	" | cut -f2
}

case "$1" in
devices)
    hang_at devices
    hold_at devices
    if [ "$DAEMON" = yes ]; then
        printf '* daemon not running; starting now at tcp:5037\n* daemon started successfully\n' | out >&2
    fi
    if [ "$DEVICES" = broken ]; then
        echo "adb: error: failed to check server version: protocol fault (couldn't read status): Connection reset by peer" | out >&2
        exit 1
    fi
    { echo "List of devices attached"; serials; echo; } | out
    exit 0
    ;;
kill-server)
    hang_at kill-server
    exit 0
    ;;
-s)
    serial=$2
    shift 2
    if ! has_serial "$serial"; then
        if [ "$1" = install ]; then echo "Performing Push Install"; fi
        echo "adb: error: failed to get feature set: device '$serial' not found" | out >&2
        exit 255
    fi
    if [ "$(state_of "$serial")" = unauthorized ]; then
        {
            echo "adb: error: device unauthorized."
            echo "This adb server's \$ADB_VENDOR_KEYS is not set"
            echo "Try 'adb kill-server' if that seems wrong."
            echo "Otherwise check for a confirmation dialog on your device."
        } | out >&2
        exit 1
    fi
    case "$(state_of "$serial")" in
    offline)
        echo "adb: device offline" | out >&2
        exit 1
        ;;
    "no permissions"*)
        echo "adb: insufficient permissions for device: missing udev rules? user is in the plugdev group" | out >&2
        exit 1
        ;;
    esac
    case "$1 $2" in
    "shell getprop")
        hang_at getprop
        hold_at getprop
        properties "$serial" | out
        exit 0
        ;;
    "shell wm")
        if [ "$SCREEN" = missing ]; then
            echo "/system/bin/sh: wm: not found" | out
            exit 127
        fi
        screen "$serial" "$3" | out
        exit 0
        ;;
    "shell am")
        # The live-wallpaper preview; PREVIEW=missing plays a phone without
        # the wallpaper.
        if [ "$PREVIEW" = missing ]; then
            echo "Starting: Intent { act=android.service.wallpaper.CHANGE_LIVE_WALLPAPER (has extras) }" | out
            echo "Error: Activity not started, unable to resolve Intent { act=android.service.wallpaper.CHANGE_LIVE_WALLPAPER flg=0x10000000 (has extras) }" | out
            exit 0
        fi
        echo "Starting: Intent { act=android.service.wallpaper.CHANGE_LIVE_WALLPAPER (has extras) }" | out
        exit 0
        ;;
    "install -r")
        apk=$3
        hang_at install
        hold_at install
        sleep "$INSTALL_SECONDS"
        if [ ! -f "$apk" ]; then
            echo "adb: failed to stat $apk: No such file or directory" | out >&2
            exit 1
        fi
        cp "$apk" "$here/adb-standin.installed"
        echo "Performing Streamed Install" | out
        if [ "$INSTALL" = success ]; then
            echo "Success" | out
            exit 0
        fi
        case "$INSTALL" in
        storage) failure="INSTALL_FAILED_INSUFFICIENT_STORAGE" ;;
        downgrade) failure="INSTALL_FAILED_VERSION_DOWNGRADE: Package Verification Result" ;;
        abis) failure="INSTALL_FAILED_NO_MATCHING_ABIS: Failed to extract native libraries, res=-113" ;;
        dropped)
            echo "adb: failed to install $apk: adb: error: failed to read copy response: device offline" | out >&2
            exit 1
            ;;
        *) failure="INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package com.lumra.wallpaper.test signatures do not match previously installed version; ignoring!" ;;
        esac
        echo "adb: failed to install $apk: Failure [$failure]" | out >&2
        exit 1
        ;;
    esac
    ;;
esac
echo "adb: unknown command $*" >&2
exit 1
