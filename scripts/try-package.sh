#!/usr/bin/env bash
# try-package.sh [QUILLORA_DEB]: tries the Debian package as a user gets it.
# Makes a clean Debian 12 root with mmdebstrap from the Debian package
# sources apt uses on this machine, installs the package there with
# `apt-get install ./quillora_*.deb` (everything else comes from Debian
# through its dependencies), and shows, as a user of that root:
#   - quillora-build --version;
#   - quillora-build turning a project of real photos (from a Debian
#     wallpaper package) into an APK that apksigner verifies;
#   - quillora starting on a virtual display, its window found by title;
# then `apt-get purge quillora`, after which no file of the package is
# left, and a second install and purge leaves the root's file list as the
# first purge did.
#
# Without an argument it takes build-package/quillora_*.deb (made by
# scripts/package.sh). Runs as root (it makes a root and enters it with
# chroot); takes some minutes and about 1.5 GB in a temporary folder,
# removed at the end. The programs run in a network namespace of their own,
# so that the debug bridge server the program starts is not the machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C # sort and comm compare file lists alike

deb=${1:-}
if [ -z "$deb" ]; then
  debs=(build-package/quillora_*.deb)
  [ -e "${debs[0]}" ] || { echo "no build-package/quillora_*.deb: run scripts/package.sh first" >&2; exit 1; }
  deb=${debs[-1]}
fi
deb=$(realpath "$deb")
[ "$(id -u)" -eq 0 ] || { echo "try-package.sh makes a root with chroot: run it as root" >&2; exit 1; }

need=(mmdebstrap apksigner aapt)
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$tool"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillora-try.XXXXXX")
root=$work/root
mounted=()
cleanup() {
  # Processes still running in the root (a debug bridge server) are ended
  # by their ids before the root goes.
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ]; then kill -9 "${p#/proc/}" 2>/dev/null || true; fi
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

step() { printf '\n=== %s\n' "$*"; }

# The Debian 12 entries of apt's sources on this machine: deb822 stanzas
# and one-line entries whose suites are all bookworm ones.
debian_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
      {
        keep = 0
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^Enabled:[ \t]*no/) { keep = 0; break }
          if (lines[i] ~ /^Suites:/) {
            m = split(substr(lines[i], 8), suites, /[ \t]+/)
            keep = 1
            for (j = 1; j <= m; j++)
              if (suites[j] != "" && suites[j] !~ /^bookworm(-[a-z]+)?$/) keep = 0
          }
        }
        if (keep) print
      }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    # deb [OPTIONS] URI SUITE COMPONENT...
    awk '$1 == "deb" {
        line = $0
        sub(/\[[^]]*\][ \t]*/, "", line)
        split(line, field, /[ \t]+/)
        if (field[3] ~ /^bookworm(-[a-z]+)?$/) print $0
      }' "$f"
  done
}

step "A clean Debian 12 root from this machine's Debian sources"
debian_sources >"$work/sources"
grep -qE '^(Suites:|deb )' "$work/sources" || { echo "apt has no Debian 12 source on this machine" >&2; exit 1; }
mmdebstrap --quiet --variant=apt bookworm "$root" - <"$work/sources"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for m in proc sys dev; do
  mount --rbind "/$m" "$root/$m"
  mounted+=("$root/$m")
done
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# A user of the root; the programs run as this user in a network namespace
# with its own loopback.
in_root useradd --create-home --shell /bin/bash user
as_user() {
  unshare --net sh -c 'ip link set lo up && exec "$@"' sh \
    chroot "$root" runuser -u user -- env -i PATH=/usr/bin:/bin HOME=/home/user LANG=C.UTF-8 "$@"
}
in_root apt-get update -qq

# What the checks themselves use (not the package): photos from a Debian
# wallpaper package, a virtual display, a tool that finds windows.
in_root apt-get install -y -qq --no-install-recommends lomiri-wallpapers-20.04 xvfb xauth xdotool >/dev/null

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root sh -c "cd /tmp && apt-get install -y ./$(basename "$deb")"
in_root dpkg-query -L quillora | sort >"$work/package-files"
echo "$(wc -l <"$work/package-files") paths of the package"

step "quillora-build --version"
as_user quillora-build --version

step "A wallpaper of real photos built with quillora-build"
mapfile -t photos < <(in_root find /usr/share/backgrounds /usr/share/wallpapers -iname '*.jpg' -size +300k 2>/dev/null | sort | head -n 4)
[ ${#photos[@]} -gt 0 ] || { echo "no photos in the root's wallpaper package" >&2; exit 1; }
{
  printf '<?xml version="1.0" encoding="utf-8"?><project><config>'
  printf '<ApplicationName><![CDATA[Tried]]></ApplicationName><VersionCode>1</VersionCode>'
  printf '<VersionName>1.0</VersionName><packageName>TRIED</packageName>'
  printf '<PackagePrefix>com.lumra.wallpaper</PackagePrefix></config><wallpapers>'
  for p in "${photos[@]}"; do printf '<imageInfo><![CDATA[%s]]></imageInfo>' "$p"; done
  printf '</wallpapers></project>\n'
} >"$root/home/user/tried.xml"
chroot "$root" chown user:user /home/user/tried.xml
printf '%s\n' "${photos[@]}"
as_user quillora-build /home/user/tried.xml -o /home/user/tried.apk
apk=$root/home/user/tried.apk
echo "APK: $(stat -c %s "$apk") bytes"
apksigner verify -v "$apk"
aapt dump badging "$apk" | grep -E "^(package|application-label):"

step "quillora starting on a virtual display"
# The window is looked for by its title until it shows (at most two
# minutes); then the program is asked to close.
as_user xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
  quillora >/home/user/quillora.log 2>&1 &
  pid=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --name "Quillora" | head -n 1)
  if [ -z "$window" ]; then
    echo "no Quillora window within two minutes" >&2
    cat /home/user/quillora.log >&2
    kill "$pid"
    exit 1
  fi
  echo "window $window: \"$(xdotool getwindowname "$window")\""
  xdotool getwindowgeometry "$window"
  kill -TERM "$pid"
  wait "$pid" || true'

# The root's files, leaving out what is not the system's (home folders,
# logs, caches, apt's and dpkg's own records, the mounted file systems).
list_files() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /home -o -path /root -o -path /var/log -o -path /var/cache -o -path /var/lib/apt \
    -o -path /var/lib/dpkg \) -prune -o -print | sort
}

step "apt-get purge quillora"
list_files >"$work/installed"
in_root apt-get purge -y quillora
list_files >"$work/purged"
left=$(comm -12 "$work/package-files" "$work/purged" | while read -r path; do
  # A folder another package also uses stays, rightly.
  if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  echo "$path"
done)
if [ -n "$left" ]; then
  echo "left behind by the purge:" >&2
  echo "$left" >&2
  exit 1
fi
if in_root dpkg-query -W -f='${Status}\n' quillora 2>/dev/null | grep -qv "not-installed"; then
  echo "dpkg still knows quillora:" >&2
  in_root dpkg-query -W -f='${Status}\n' quillora >&2
  exit 1
fi
echo "removed: $(comm -23 "$work/installed" "$work/purged" | wc -l) paths; left of the package's: none"

step "A second install and purge leaves the file list of the first purge"
in_root sh -c "cd /tmp && apt-get install -y -qq ./$(basename "$deb")" >/dev/null
list_files >"$work/reinstalled"
in_root apt-get purge -y -qq quillora >/dev/null
list_files >"$work/repurged"
outside=$(comm -13 "$work/purged" "$work/reinstalled" | comm -23 - "$work/package-files")
# The system's triggers make files from the package's (the MIME database
# from its MIME type); the purge must take them away again, as the
# comparison below shows.
if [ -n "$outside" ]; then
  echo "made by the system's triggers from the package's files:"
  echo "$outside"
fi
if ! diff "$work/purged" "$work/repurged"; then
  echo "install and purge changed the root's file list (above)" >&2
  exit 1
fi
echo "the same $(wc -l <"$work/repurged") paths"

step "The package installs, builds a verified APK, starts its window and purges cleanly"
