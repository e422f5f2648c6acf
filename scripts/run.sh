#!/usr/bin/env bash
# Sets everything up, builds the optimised programs and starts Lumetra's desktop program on
# the first camera, or on the built-in demo camera when the machine has none. Arguments go to
# the program (see build/release/bin/lumetra --help).
#
# On a machine without a display it says so, runs the program for a few seconds on a private
# X server with the demo camera, a built-in style and the OBS output window, and saves
# screenshots of both windows into build/, so that what it does can still be seen.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release

program=build/release/bin/lumetra

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  # Without a camera the built-in demo camera stands in (it is also in the camera menu).
  exec "$program" "$@"
fi

echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set)."
echo "Running Lumetra for 8 seconds on a private X server with the demo camera and Amber Room,"
echo "and saving screenshots of its windows into build/."
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
export DISPLAY=":$display"
"$program" --demo --obs-output --style "Amber Room" "$@" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid $xvfb 2>/dev/null || true' EXIT
sleep 8
main=$(xdotool search --onlyvisible --name '^Lumetra$' | tail -n 1)
output=$(xdotool search --onlyvisible --name '^Lumetra — OBS Output$' | tail -n 1)
# The output window opens over the main window, as it should; for the pictures it moves
# beside it, so that each is seen whole.
xdotool windowmove "$output" 1100 0
sleep 0.5
import -window "$main" build/screenshot-main-window.png
import -window "$output" build/screenshot-obs-output.png
echo "written: build/screenshot-main-window.png"
echo "written: build/screenshot-obs-output.png"
