#!/bin/sh
# Draws the PNG of the icon from its SVG with a headless Chromium, for menus that show no SVG:
#   dist/icons/png.sh dist/icons/zendrak.svg dist/icons/zendrak-256.png 256
set -eu
svg=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
png=$2
size=$3
browser=$(command -v chromium || command -v chromium-browser || command -v google-chrome || true)
if [ -z "$browser" ]; then
    echo "png.sh: no chromium to draw $png with (apt-get install chromium)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '<html><body style="margin:0"><img src="file://%s" width="%s" height="%s" style="display:block"></body></html>\n' \
    "$svg" "$size" "$size" > "$work/icon.html"
"$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
    --window-size="$size,$size" --screenshot="$work/icon.png" "file://$work/icon.html" \
    >/dev/null 2>&1
mv "$work/icon.png" "$png"
