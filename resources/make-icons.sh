#!/usr/bin/env bash
# Renders the SVG drawings in icons/ into the committed pictures:
#   png/<name>-<size>.png   the copies built into the program (posterak.qrc) and the themed install icons
#   ico/<name>.ico          16, 32 and 48 px in one file, for the data folder and share/posterak
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert. Run it after changing a drawing and commit
# the results; the build itself never runs it.
set -euo pipefail
cd "$(dirname "$0")"

for tool in rsvg-convert convert; do
    command -v "$tool" >/dev/null || { echo "make-icons.sh: $tool is missing" >&2; exit 1; }
done

pictures=(program newmail check error download summary settings busy-delete busy-header)
ico_pictures=(program newmail check error download)
built_in_sizes=(16 22 24 32 48 64)
theme_sizes=(16 22 24 32 48 64 128 256)

mkdir -p png ico

render() { # NAME SIZE
    rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio "icons/$1.svg" --output "png/$1-$2.png"
}

for name in "${pictures[@]}"; do
    for size in "${built_in_sizes[@]}"; do
        render "$name" "$size"
    done
done
for size in "${theme_sizes[@]}"; do
    render program "$size"
done
for name in "${ico_pictures[@]}"; do
    convert "png/$name-16.png" "png/$name-32.png" "png/$name-48.png" "ico/$name.ico"
done
