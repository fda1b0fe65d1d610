#!/usr/bin/env bash
# Installs every Debian package Quillora needs to build, run and test.
# Run as root (or with sudo available); safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format clang-tidy-14 python3
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6svg6
  libgl-dev libxkbcommon-dev
  libzip-dev zipcmp zipmerge ziptool zlib1g-dev
  libexiv2-dev
  libjpeg62-turbo-dev libheif-dev libheif-examples webp libwebp-dev imagemagick libavif-bin lomiri-wallpapers-20.04 appstream libxcb1-dev libstartup-notification0-dev
  libqrencode-dev
  libopencv-dev libopencv-contrib-dev opencv-data
  default-jdk-headless
  aapt android-framework-res libsmali-java libapksig-java apksigner zipalign dexdump adb enjarify
  xvfb xauth x11-utils fonts-dejavu-core breeze-icon-theme
  zbar-tools curl
  unzip zip
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Run as root, the tests run what file permissions forbid as this user
# (tests/CMakeLists.txt): root itself may do anything.
if [ "$(id -u)" -eq 0 ] && ! id -u quillora-test >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin quillora-test
fi
