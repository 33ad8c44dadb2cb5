#!/bin/sh
# Makes the application's icon in the hicolor sizes from the content pack's card pictures: a card
# face lying over the card back, both a little turned, as two cards of a pair on the table.
# Usage: make-icons.sh CONVERT CONTENT_DIR OUT_DIR ICON_NAME SIZE...
# Writes OUT_DIR/SIZExSIZE/apps/ICON_NAME.png for each size.
set -eu
convert="$1" content="$2" out="$3" name="$4"
shift 4
cards="$content/sprites/cards"
back="$cards/back.png"
[ -f "$back" ] || { echo "make-icons: $back is missing (the content pack is not made)" >&2; exit 1; }
# A face a small child names at once; the first face of the pack when the set has changed.
face=""
for subject in lion panda bear cat dog; do
  [ -f "$cards/$subject.png" ] && { face="$cards/$subject.png"; break; }
done
if [ -z "$face" ]; then
  face="$(find "$cards" -name '*.png' ! -name back.png | LC_ALL=C sort | head -n 1)"
fi
[ -n "$face" ] || { echo "make-icons: no card face in $cards" >&2; exit 1; }

work="$out.work"
mkdir -p "$work"
# Composed large once, then each size scaled down from it; no dates in the files, so the same
# pictures make the same bytes.
"$convert" -size 512x512 xc:none \
  \( "$back" -resize 300x300 -background none -rotate -14 \) -geometry +40+70 -composite \
  \( "$face" -resize 300x300 -background none -rotate 10 \) -geometry +170+110 -composite \
  -trim +repage -gravity center -background none -extent 512x512 \
  -define png:exclude-chunks=date,time "$work/icon.png"
for size in "$@"; do
  mkdir -p "$out/${size}x${size}/apps"
  "$convert" "$work/icon.png" -filter Lanczos -resize "${size}x${size}" -strip -depth 8 \
    -define png:exclude-chunks=date,time "$out/${size}x${size}/apps/$name.png"
done
