#!/usr/bin/env bash
# Measures the CPU the desktop program uses with the demo camera at 30 frames per second,
# a style and the OBS output window open: the whole process (capture, conversion, render,
# preview and output painting) on a private X server, as the share of one core averaged over
# SECONDS seconds (20 by default) after a 3-second warm-up.
#
#   scripts/measure-desktop-cpu.sh [--style STYLE] [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/.."

style=200
seconds=20
while (($#)); do
  case "$1" in
    --style) style=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: $0 [--style STYLE] [--seconds N]" >&2; exit 1 ;;
  esac
done

program=build/release/bin/lumetra
if [[ ! -x $program ]]; then
  scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target lumetra
fi

exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
trap 'kill $program_pid $xvfb 2>/dev/null || true' EXIT
DISPLAY=":$display" "$program" --demo --obs-output --style "$style" >/dev/null 2>&1 &
program_pid=$!
sleep 3

ticks() { awk '{print $14 + $15}' "/proc/$program_pid/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
awk -v used=$((end - start)) -v hz="$hz" -v s="$seconds" -v style="$style" \
  'BEGIN { printf "lumetra --demo --obs-output --style %s: %.1f %% of one core over %d s\n", style, 100 * used / hz / s, s }'
