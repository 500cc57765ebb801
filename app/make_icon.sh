#!/usr/bin/env bash
# Draws the program icon (MAINICON): a rounded square in the banner's blues with a white V
# over a wave, at 32 by 32 and 64 by 64 pixels, 32 bits per pixel. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Drawn at 256 pixels and scaled down, so the edges come out smooth.
/usr/bin/convert -size 256x256 xc:none \
  \( -size 240x240 gradient:'#9DB4D3-#2F5A8F' \) -geometry +8+8 -composite \
  \( -size 256x256 xc:black -fill white -draw 'roundrectangle 8,8 247,247 48,48' \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -fill white -draw 'polygon 58,56 98,56 128,150 158,56 198,56 148,196 108,196' \
  -fill none -stroke white -strokewidth 14 -draw 'path "M 40,214 Q 84,192 128,214 T 216,214"' \
  "$tmp/large.png"
/usr/bin/convert "$tmp/large.png" -resize 64x64 -define png:color-type=6 "$tmp/64.png"
/usr/bin/convert "$tmp/large.png" -resize 32x32 -define png:color-type=6 "$tmp/32.png"
/usr/bin/convert "$tmp/32.png" "$tmp/64.png" mainicon.ico
