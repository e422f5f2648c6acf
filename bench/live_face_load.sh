#!/usr/bin/env bash
# Frame rate and CPU use of the whole live path, face work included: `lumetra-cli live` on
# the demo camera (30 frames a second, its scene holds the portrait) for a few looks, each
# for SECONDS. Frames per second are frames written over the run's length (the camera's
# start-up counts against it); CPU is the process's user + system time over the same span,
# read from /proc/PID/stat, in per cent of one core.
#
#   bench/live_face_load.sh [SECONDS] [LUMETRA_CLI]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
cli="${2:-build/release/bin/lumetra-cli}"
ticks_per_second="$(getconf CLK_TCK)"

# One run: prints "name  fps  cpu%".
measure() {
  local name="$1"
  shift
  local log
  log="$(mktemp)"
  # Standard output, not -o /dev/null: the output file is replaced at the end of a run.
  "$cli" live --demo "$@" --seconds "$seconds" -o - >/dev/null 2>"$log" &
  local pid=$! ticks=0 stat rest
  while kill -0 "$pid" 2>/dev/null; do
    if stat="$(cat "/proc/$pid/stat" 2>/dev/null)"; then
      rest="${stat##*) }"  # the fields after the command name, from the state on
      read -r -a fields <<<"$rest"
      ticks=$((fields[11] + fields[12]))  # utime and stime
    fi
    sleep 0.2
  done
  wait "$pid"
  local frames
  frames="$(sed -n 's/^lumetra-cli: \([0-9]*\) frames\{0,1\} written$/\1/p' "$log")"
  rm -f "$log"
  awk -v n="$name" -v f="$frames" -v s="$seconds" -v t="$ticks" -v hz="$ticks_per_second" \
    'BEGIN { printf "%-40s %6.1f fps %6.0f%% CPU\n", n, f / s, 100 * t / hz / s }'
}

echo "cores: $(nproc), $seconds s a run"
measure "style 200" --style 200
measure "style 200, makeup on" --style 200 --set makeup.enabled=true
measure "style 204, makeup on" --style 204 --set makeup.enabled=true
measure "style 204, makeup on, every layer" --style 204 --set makeup.enabled=true \
  --set makeup.blush.strength=60 --set makeup.liner=60 --set makeup.brows=50 --set makeup.contour=50
