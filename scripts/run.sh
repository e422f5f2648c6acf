#!/usr/bin/env bash
# Sets everything up, builds the optimised program and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release

cli=build/release/bin/lumetra-cli
echo "== Built-in styles =="
"$cli" style list
echo
echo "== Style 208 =="
"$cli" style show 208

echo
echo "== A photo graded with Amber Room =="
"$cli" grade tests/data/astronaut.png --style "Amber Room" -o build/astronaut-amber-room.png
echo "written: build/astronaut-amber-room.png"
