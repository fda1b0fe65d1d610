#!/usr/bin/env bash
# Builds the Debian package of Quillora (debian/) into build-package/ and
# checks it with lintian, which must report no error and no warning that
# debian/quillora.lintian-overrides does not explain. Installs what the
# package build needs when it is missing (as root, or with sudo). Prints the
# path of the built quillora_<version>_<arch>.deb on its last line.
#
# The build runs on a copy of the tree (the files git knows, changes
# included) in build-package/src/, so the working tree gets none of the
# package build's files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/${PACKAGE_DIR:-build-package}

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
install_packages() {
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

missing=()
for p in dpkg-dev debhelper lintian; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || install_packages "${missing[@]}"
# The build dependencies are those debian/control names.
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get build-dep -y -qq --no-install-recommends "$root"
fi

rm -rf "$out/src"
mkdir -p "$out/src/quillora"
rm -f "$out"/quillora_* "$out"/quillora-dbgsym_*
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files, not the ignored ones (build folders); a file
  # deleted in the working tree stays out.
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
    done |
    tar --null -T - -cf - | tar -xf - -C "$out/src/quillora"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$out/src/quillora"
fi

# A compiler cache, where there is one, makes the next package build cheap.
if [ -d /usr/lib/ccache ]; then
  export PATH=/usr/lib/ccache:$PATH
fi
(cd "$out/src/quillora" && dpkg-buildpackage -b -us -uc -j"$(nproc)")

# The package, its debugging symbols' package, .buildinfo and .changes.
shopt -s nullglob
built=("$out"/src/quillora_* "$out"/src/quillora-dbgsym_*)
mv "${built[@]}" "$out"/
changes=("$out"/quillora_*.changes)
debs=("$out"/quillora_*.deb)
deb=${debs[0]}

# Lintian reads the overrides from the package itself.
echo "lintian:"
lintian --fail-on error,warning --display-level '>=info' "${changes[0]}"
echo "lintian: no error, no warning."
echo "$deb"
