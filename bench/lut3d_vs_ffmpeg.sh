#!/usr/bin/env bash
# Lumetra's LUT path against ffmpeg's lut3d filter on the same 640x480 camera frames: a 33^3
# look baked from built-in style 208, applied by our renderer (a default grade holding the
# LUT at amount 100) and by ffmpeg with trilinear interpolation. Prints ms/frame for both
# and their ratio. ffmpeg's start-up is taken out by timing two frame counts and dividing
# the difference.
#
# usage: bench/lut3d_vs_ffmpeg.sh [FRAMES]      (default 200; the short run is FRAMES/4)
# LUMETRA_BUILD_DIR picks the release build folder (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${1:-200}
short=$((frames / 4))
build=${LUMETRA_BUILD_DIR:-build/release}

if ! command -v ffmpeg >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq ffmpeg >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BENCH=ON >/dev/null
cmake --build "$build" --target lumetra-cli lumetra_lut3d_frames -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
helper="$build/bin/lumetra_lut3d_frames"

"$build/bin/lumetra-cli" bake 208 -o "$work/look.cube" >/dev/null
"$helper" write "$frames" "$work/frames.rgb"
head -c $((short * 640 * 480 * 3)) "$work/frames.rgb" >"$work/short.rgb"

ffmpeg_ms() {  # wall time in ms of ffmpeg applying the look to one frames file
  local input=$1 output=$2 start end
  start=$(date +%s%N)
  ffmpeg -nostdin -loglevel error -f rawvideo -pix_fmt rgb24 -s 640x480 -i "$input" \
    -vf "lut3d=file=$work/look.cube:interp=trilinear" -f rawvideo -pix_fmt rgb24 -y "$output"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# One untimed run first, so that both sides start with warm caches.
ffmpeg_ms "$work/short.rgb" /dev/null >/dev/null
long_us=$(ffmpeg_ms "$work/frames.rgb" "$work/ffmpeg.rgb")
short_us=$(ffmpeg_ms "$work/short.rgb" /dev/null)
read -r _ ours_ms _ < <("$helper" time "$work/look.cube" "$work/frames.rgb" "$work/ours.rgb")

python3 - "$frames" "$short" "$long_us" "$short_us" "$ours_ms" <<'PY'
import sys
frames, short, long_us, short_us, ours = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
ffmpeg = (long_us - short_us) / 1000.0 / (frames - short)
print(f"frames: {frames} (ffmpeg also {short}, for the start-up)")
print(f"lumetra renderer, LUT only: {ours:.3f} ms/frame")
print(f"ffmpeg lut3d trilinear:     {ffmpeg:.3f} ms/frame (whole run {long_us / 1000 / frames:.3f} ms/frame with start-up)")
print(f"ratio lumetra / ffmpeg:     {ours / ffmpeg:.2f}")
PY
echo -n "outputs: "
"$helper" compare "$work/ours.rgb" "$work/ffmpeg.rgb"
