#!/usr/bin/env bash
# CPU use of the desktop program with the demo camera (30 frames a second, its scene holds the
# portrait) and a style with makeup on, so that face tracking runs all the time: the
# program's user + system time over SECONDS, read from /proc/PID/stat after a warm-up, in
# per cent of one core. Runs on a private X server (Xvfb).
#
#   bench/desktop_face_load.sh [SECONDS] [LUMETRA] [STYLE]
#   (default 20 s, build/release/bin/lumetra, style 204 with makeup on)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
program="${2:-build/release/bin/lumetra}"
style="${3:-204}"
cli="build/release/bin/lumetra-cli"
work=$(mktemp -d)
display=":$((90 + RANDOM % 50))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

"$cli" style set "$style" makeup.enabled=true -o "$work/style.json"
DISPLAY="$display" "$program" --demo --style "$work/style.json" >/dev/null 2>&1 &
pid=$!
ticks() {
  local stat rest
  stat="$(cat "/proc/$pid/stat")"
  rest="${stat##*) }"
  read -r -a fields <<<"$rest"
  echo $((fields[11] + fields[12]))
}
sleep 5  # start-up, camera and first face
start=$(ticks)
sleep "$seconds"
end=$(ticks)
kill "$pid"
wait "$pid" 2>/dev/null || true
awk -v t="$((end - start))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v p="$program" -v st="$style" \
  'BEGIN { printf "%s, demo camera, style %s with makeup on: %.0f%% of a core over %d s\n", p, st, 100 * t / hz / s, s }'
