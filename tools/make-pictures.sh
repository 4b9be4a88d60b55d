#!/bin/sh
# make-pictures.sh - render the program's pictures from their SVG sources.
#
# Sources:  assets/Bmps/src/NAME.svg   (hand-written SVG, one per picture)
# Results:  assets/Bmps/NAME.png       (committed; the build only copies them,
#                                       so building never needs rsvg-convert)
# Desktop icons: assets/icons/NAME.svg -> assets/icons/RESULT.png (the sizes
# the desktop's icon theme takes; the install puts them under
# share/icons/hicolor, with lexorin.svg as the scalable one).
#
# Needs rsvg-convert (Debian package librsvg2-bin) and, for the splash text,
# the DejaVu fonts (fonts-dejavu-core).
#
# Usage:    tools/make-pictures.sh           render every picture
#           tools/make-pictures.sh --check   only report PNGs that differ from
#                                            a fresh render (exit 1 if any)
#
# A PNG is rewritten only when the fresh render differs, so running the script
# again changes nothing.
#
# To add a picture:
#   1. Write assets/Bmps/src/NAME.svg. Give it width/height and a viewBox equal
#      to the size it is shown at (e.g. viewBox="0 0 40 40"), so that whole
#      coordinates fall on pixel edges; keep the background transparent.
#   2. Add a line "NAME WIDTHxHEIGHT" to PICTURES below.
#   3. Run this script, look at the PNG at real size, and commit the SVG and PNG.
#
# Palette (keep new pictures in it):
#   green  #2EB84B / dark #1E8C36     red    #E53935 / dark #B3261E
#   blue   #1E88E5 / dark #1565C0     amber  #FFC107 / dark #C79100
#   slate  #78909C, #546E7A, #455A64, #37474F     light  #ECEFF1, #B0BEC5
#   tile   #FFF8E1 / edge #C9A74A     disabled #C9CED1 / edge #A0A7AB
set -eu

# name  size (pixels)
PICTURES='
next_onn        40x40
next_off        40x40
Teacher         40x40
microphone_off  40x40
microphone_onn  40x40
Pupil           40x40
Record2         40x40
StopRecord      40x40
sound-off       40x40
sound-on        40x40
Ims             40x40
translate       40x40
faq01           40x40
add-icon2       32x32
selall          32x32
unselall        32x32
saveit          32x32
quit-icon       32x32
splash          300x180
lexorin         64x64
lexorin-32      32x32
'

# source  size  result (assets/icons)
ICONS='
lexorin-32  32x32    lexorin-32
lexorin     48x48    lexorin-48
lexorin     128x128  lexorin-128
'

check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

command -v rsvg-convert >/dev/null 2>&1 || {
    echo "make-pictures: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
}

bmps="$(cd "$(dirname "$0")/../assets/Bmps" && pwd)"
src="$bmps/src"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Every source must be listed, or it would silently never be rendered.
for f in "$src"/*.svg; do
    name="$(basename "$f" .svg)"
    if ! printf '%s\n' "$PICTURES" | awk -v n="$name" '$1 == n { found = 1 } END { exit !found }'; then
        echo "make-pictures: $name.svg is not listed in PICTURES" >&2
        exit 1
    fi
done

# render SOURCE.svg SIZE RESULT.png NAME: renders, then replaces RESULT.png
# only when it differs (or, with --check, notes it as stale).
render() {
    w="${2%x*}"
    h="${2#*x}"
    if [ ! -f "$1" ]; then
        echo "make-pictures: missing source $1" >&2
        exit 1
    fi
    rsvg-convert --width="$w" --height="$h" --format=png --output="$tmp/$4.png" "$1"
    if cmp -s "$tmp/$4.png" "$3"; then
        return 0
    fi
    if [ "$check" = 1 ]; then
        echo "out of date: $3"
        echo "$4" >>"$tmp/stale"
    else
        mv "$tmp/$4.png" "$3"
        echo "rendered: $3 (${w}x${h})"
    fi
}

printf '%s\n' "$PICTURES" | while read -r name size; do
    [ -n "$name" ] || continue
    render "$src/$name.svg" "$size" "$bmps/$name.png" "$name"
done

icons="$(cd "$(dirname "$0")/../assets/icons" && pwd)"
printf '%s\n' "$ICONS" | while read -r name size result; do
    [ -n "$name" ] || continue
    render "$icons/$name.svg" "$size" "$icons/$result.png" "icon-$result"
done

# The loops above run in subshells, so stale names are passed through a file.
if [ -s "$tmp/stale" ]; then
    exit 1
fi
exit 0
