#!/usr/bin/env bash
# Sets everything up, cross-builds the Windows desktop program lumetra.exe and shows what it
# does: runs it under Wine on a private desktop (scripts/wine-desktop.sh) with the demo
# camera and the OBS output window, saves screenshots of both windows into build/, then
# closes the program as a user would and stops the desktop.
#
#   scripts/run-windows.sh [--dpi N] [ARGS...]
#
# --dpi gives the desktop's dots per inch (96 unless given; 144 and 192 are 150 % and 200 %);
# ARGS go to the program after --demo --obs-output, for example --style "Amber Room".
set -euo pipefail
cd "$(dirname "$0")/.."

dpi=96
if [[ "${1:-}" == --dpi ]]; then
  dpi=${2:?--dpi needs a number}
  shift 2
fi

scripts/setup.sh
scripts/windows-deps.sh
cmake --preset windows >/dev/null
# The face landmarker beside the program, which its makeup and skin work load.
cmake --build --preset windows --target lumetra mediapipe face_landmarker_bundle

# Closing a window as its close button does, which xdotool cannot.
xclose=build/tools/xclose
if [[ ! -x $xclose || tests/support/x11/xclose.c -nt $xclose ]]; then
  mkdir -p build/tools
  gcc -O1 -o "$xclose" tests/support/x11/xclose.c -lX11
fi

eval "$(scripts/wine-desktop.sh start --dpi "$dpi")"
log=build/run-windows.log
scripts/wine-desktop.sh run build/windows/bin/lumetra.exe --demo --obs-output "$@" >"$log" 2>&1 &
program=$!
cleanup() {
  kill "$program" 2>/dev/null || true
  scripts/wine-desktop.sh stop
}
trap cleanup EXIT

# The window with exactly this title, once it is shown; empty when there is none.
window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

main="" output=""
for _ in $(seq 150); do
  main=$(window 'Lumetra')
  output=$(window 'Lumetra — OBS Output')
  [[ -n $main && -n $output ]] && break
  if ! kill -0 "$program" 2>/dev/null; then
    echo "lumetra.exe ended before its windows were shown; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.2
done
if [[ -z $main || -z $output ]]; then
  echo "lumetra.exe did not show both windows in 30 seconds (main: ${main:-none}, OBS output: ${output:-none})" >&2
  exit 1
fi

# The output window opens over the main window, as it should; for the pictures it moves to
# the screen's right edge, and each window is raised before it is taken, so that each is
# seen whole.
width=$(xwininfo -id "$output" | awk '/Width:/ {print $2}')
xdotool windowmove "$output" $((1920 - width - 8)) 0
sleep 3  # the demo camera's frames reach both windows
for shot in "$main:main-window" "$output:obs-output"; do
  id=${shot%%:*}
  file=build/screenshot-windows-${shot#*:}.png
  xdotool windowraise "$id"
  sleep 0.5
  import -window "$id" "$file"
  echo "written: $file"
done

# Closing the main window ends the program.
"$xclose" "$main"
for _ in $(seq 50); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$program" 2>/dev/null; then
  echo "lumetra.exe did not end within 10 seconds of its main window's closing" >&2
  exit 1
fi
status=0
wait "$program" || status=$?
if ((status)); then
  echo "lumetra.exe ended with exit code $status; its output is in $log" >&2
  exit 1
fi
