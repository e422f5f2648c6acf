#!/usr/bin/env bash
# Measures the CPU the desktop program uses with the demo camera at 30 frames per second,
# a style and the OBS output window open: the whole process (capture, conversion, render,
# preview and output painting) on a private X server, as the share of one core averaged over
# SECONDS seconds (20 by default) after a 3-second warm-up. With --windows, lumetra.exe under
# Wine on the private Wine desktop (scripts/wine-desktop.sh); Wine's server, which does part of
# every window and file call for it, is reported beside it.
#
#   scripts/measure-desktop-cpu.sh [--style STYLE] [--seconds N] [--windows]
set -euo pipefail
cd "$(dirname "$0")/.."

style=200
seconds=20
windows=0
while (($#)); do
  case "$1" in
    --style) style=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --windows) windows=1; shift ;;
    *) echo "usage: $0 [--style STYLE] [--seconds N] [--windows]" >&2; exit 1 ;;
  esac
done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
share() { awk -v used="$1" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f %%", 100 * used / hz / s }'; }

if ((windows)); then
  program=build/windows/bin/lumetra.exe
  if [[ ! -f $program ]]; then
    scripts/windows-deps.sh
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target lumetra
  fi
  eval "$(scripts/wine-desktop.sh start)"
  "$WINE" "$program" --demo --obs-output --style "$style" >/dev/null 2>&1 &
  program_pid=$!
  trap 'kill $program_pid 2>/dev/null || true; scripts/wine-desktop.sh stop' EXIT
  sleep 5
  # The prefix's own server works in server-DEVICE-INODE (of the prefix) under /tmp.
  server_dir="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
  server_pid=""
  for pid in $(pgrep -u "$(id -u)" "^wineserver"); do
    [[ "$(readlink "/proc/$pid/cwd")" == */"$server_dir" ]] && server_pid=$pid
  done
  start=$(ticks "$program_pid")
  server_start=$(ticks "$server_pid")
  sleep "$seconds"
  used=$(($(ticks "$program_pid") - start))
  server_used=$(($(ticks "$server_pid") - server_start))
  echo "lumetra.exe --demo --obs-output --style $style under Wine: $(share "$used") of one core over $seconds s" \
    "(Wine's server beside it: $(share "$server_used"))"
  exit 0
fi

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

start=$(ticks "$program_pid")
sleep "$seconds"
echo "lumetra --demo --obs-output --style $style: $(share $(($(ticks "$program_pid") - start))) of one core over $seconds s"
