#!/usr/bin/env bash
# Writes win32/pellmora.ico from the PNG renderings in packaging/icons: 16, 24, 32, 48, 64, 128
# and 256 pixels; the 256-pixel image is stored as PNG inside the .ico, as Windows expects.
# The .ico is committed; run this after changing the icon:   win32/make-icon.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v convert >/dev/null || { echo "make-icon.sh: ImageMagick's convert is needed" >&2; exit 1; }
images=()
for size in 16 24 32 48 64 128 256; do
    images+=("$root/packaging/icons/pellmora-$size.png")
done
convert "${images[@]}" "$root/win32/pellmora.ico"
