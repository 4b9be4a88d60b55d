#!/bin/sh
# make-sample.sh - makes the sample module "Everyday" that ships with Lexorin.
#
# Usage:  tools/sample/make-sample.sh [path/to/lx-makemodule]
#
# Draws the three pictures (tools/sample/*.png) with ImageMagick, then runs
# lx-makemodule on tools/sample/everyday.txt and writes
#   assets/Data/Everyday.txt .mp3 .pos .txr .ims
# The build copies assets/Data beside the program. Without an argument the
# tool is built first in build-sample/ (cmake). Needs flite, sox, lame and
# imagemagick. Running it again gives the same files.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

tool=${1:-}
if [ -z "$tool" ]; then
  cmake -S "$root" -B "$root/build-sample" -DLX_TESTS=OFF -DLX_BENCH=OFF >/dev/null
  cmake --build "$root/build-sample" --target lx-makemodule -j2 >/dev/null
  tool="$root/build-sample/tools/lx-makemodule"
fi

# Pictures: drawn from primitives (no fonts needed) on 320 x 240 and shown at
# 280 x 210, so that a picture fits the pictures window at its default width
# (300 pixels with its frame; pictures narrower than 250 are widened to 250).
# A clock at half past seven.
convert -size 320x240 xc:'#ECEFF1' \
  -fill white -stroke '#37474F' -strokewidth 6 -draw 'circle 160,120 160,30' \
  -stroke '#37474F' -strokewidth 4 \
  -draw 'line 160,38 160,52' -draw 'line 242,120 228,120' -draw 'line 160,202 160,188' -draw 'line 78,120 92,120' \
  -strokewidth 3 \
  -draw 'line 201,49 196,57' -draw 'line 231,79 223,84' -draw 'line 231,161 223,156' -draw 'line 201,191 196,183' \
  -draw 'line 119,191 124,183' -draw 'line 89,161 97,156' -draw 'line 89,79 97,84' -draw 'line 119,49 124,57' \
  -stroke '#1565C0' -strokewidth 10 -draw 'line 160,120 125,155' \
  -stroke '#E53935' -strokewidth 6 -draw 'line 160,120 160,192' \
  -stroke none -fill '#37474F' -draw 'circle 160,120 160,128' \
  -resize 280x210 -depth 8 -strip -define png:exclude-chunks=date,time "$here/clock.png"

# A cup of tea on a saucer.
convert -size 320x240 xc:'#FFF8E1' \
  -fill none -stroke '#C79100' -strokewidth 10 -draw 'ellipse 212,140 24,26 0,360' \
  -fill '#ECEFF1' -stroke '#546E7A' -strokewidth 4 -draw 'ellipse 160,200 100,16 0,360' \
  -fill white -stroke '#C79100' -strokewidth 5 -draw 'roundrectangle 100,95 220,195 18,18' \
  -fill '#8D5524' -stroke '#C79100' -strokewidth 3 -draw 'ellipse 160,100 57,9 0,360' \
  -fill none -stroke '#B0BEC5' -strokewidth 4 \
  -draw "path 'M 135,80 C 120,65 150,50 135,30'" -draw "path 'M 160,80 C 145,65 175,50 160,30'" \
  -draw "path 'M 185,80 C 170,65 200,50 185,30'" \
  -resize 280x210 -depth 8 -strip -define png:exclude-chunks=date,time "$here/tea.png"

# The sun over a green hill.
convert -size 320x240 gradient:'#64B5F6-#E3F2FD' \
  -stroke '#FFC107' -strokewidth 5 \
  -draw 'line 240,10 240,25' -draw 'line 240,115 240,130' -draw 'line 180,70 195,70' -draw 'line 285,70 300,70' \
  -draw 'line 198,28 208,38' -draw 'line 272,102 282,112' -draw 'line 198,112 208,102' -draw 'line 272,38 282,28' \
  -fill '#FFC107' -stroke '#C79100' -strokewidth 3 -draw 'circle 240,70 240,35' \
  -fill '#2EB84B' -stroke '#1E8C36' -strokewidth 3 -draw 'ellipse 110,280 230,110 0,360' \
  -fill '#1E8C36' -stroke none -draw 'ellipse 290,290 120,90 0,360' \
  -resize 280x210 -depth 8 -strip -define png:exclude-chunks=date,time "$here/sun.png"

mkdir -p "$root/assets/Data"
"$tool" "$here/everyday.txt" "$root/assets/Data/Everyday"
