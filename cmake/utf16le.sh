#!/bin/sh
# utf16le.sh SOURCE TARGET: writes a UTF-8 text file as UTF-16 little-endian
# with a byte-order mark and CR LF line ends, the form of the language files.
set -e
tmp="$2.tmp"
{ printf '\377\376'; sed 's/\r*$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE; } > "$tmp"
mv "$tmp" "$2"
