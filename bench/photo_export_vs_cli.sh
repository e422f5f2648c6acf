#!/usr/bin/env bash
# Exporting a photo from a photo window, while the live picture runs, against lumetra-cli
# grade of the same photo with the same style. Makes a 7000 x 7000 (49 megapixel) PNG from
# the test portrait unless a photo is given. Release build.
#
#   bench/photo_export_vs_cli.sh [PHOTO] [STYLE]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset release --target lumetra-cli lumetra_photo_export_live >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${1:-}
style=${2:-200}
if [[ -z "$photo" ]]; then
  photo=$work/big.png
  ffmpeg -v error -y -i tests/data/astronaut.png -vf scale=7000:7000:flags=bicubic "$photo"
fi
start=$(date +%s.%N)
build/release/bin/lumetra-cli grade "$photo" --style "$style" -o "$work/cli.png" 2>/dev/null
cli=$(echo "$(date +%s.%N) - $start" | bc)
printf 'lumetra-cli grade (decode, grade, save): %.2f s\n' "$cli"
window=$(build/release/bin/lumetra_photo_export_live "$photo" "$style" "$work/window.png")
echo "$window"
exported=$(echo "$window" | sed -n 's/^export: \([0-9.]*\) s$/\1/p')
printf 'export / lumetra-cli: %.2f\n' "$(echo "$exported / $cli" | bc -l)"
