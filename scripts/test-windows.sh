#!/usr/bin/env bash
# The Windows part of the test command. Cross-builds the engine, the file and photo layers,
# the capture engine with its cameras (Media Foundation, demo, stream),
# the face landmarker (libmediapipe.dll) and face tracking, lumetra-cli and their tests for
# Windows x64 with mingw-w64, runs the tests under Wine, then checks that the Windows
# lumetra-cli grades the shared portrait and bakes every built-in style as the Linux one
# does, that its live engine writes the same frames (the demo camera, a piped stream), and
# that the face landmarker and the faces command put the portrait's points where the Linux
# ones do; then drives the desktop program lumetra.exe on a private Wine desktop and packs
# build/lumetra-windows-x64.zip. The Linux programs come from LUMETRA_LINUX_BUILD (build/dev,
# which the test command has just built and tested).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux_build=${LUMETRA_LINUX_BUILD:-build/dev}
started=$(date +%s)

scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
ctest --preset windows --parallel 2

echo "Linux and Windows lumetra-cli on tests/data/astronaut.png and every built-in style:"
out=build/windows/agreement
rm -rf "$out"
mkdir -p "$out"
# The face landmarker library is loaded at run time: nothing else would bring it up to date.
cmake --build "$linux_build" --target lumetra-cli platform_agreement mediapipe face_landmarker_bundle >/dev/null
linux_cli=$linux_build/bin/lumetra-cli
windows_cli=build/windows/bin/lumetra-cli.exe
compare=$linux_build/bin/platform_agreement
# As for the Linux tests: the sanitizer runtime of g++ 12 crashes at exit on the dynamic TLS
# of Qt's dlopen()ed image plugins unless __tls_get_addr is left alone.
export ASAN_OPTIONS=intercept_tls_get_addr=0
failed=0
# Wine sees the Linux root as drive Z:.
windows_path() { echo "Z:$root/$1"; }
for style in $(seq 200 211); do
  "$linux_cli" grade tests/data/astronaut.png --style "$style" -o "$out/linux-$style.png"
  scripts/wine-run.sh "$windows_cli" grade "$(windows_path tests/data/astronaut.png)" --style "$style" \
    -o "$(windows_path "$out/windows-$style.png")"
  "$linux_cli" bake "$style" -o "$out/linux-$style.cube"
  scripts/wine-run.sh "$windows_cli" bake "$style" -o "$(windows_path "$out/windows-$style.cube")"
  picture=$("$compare" picture "$out/linux-$style.png" "$out/windows-$style.png") || failed=1
  cube=$("$compare" cube "$out/linux-$style.cube" "$out/windows-$style.cube") || failed=1
  echo "  $style  grade: $picture;  bake: $cube"
done
if ((failed)); then
  echo "The Windows lumetra-cli does not agree with the Linux one." >&2
  exit 1
fi

echo "Linux and Windows face landmarker on tests/data/astronaut.png:"
cmake --build "$linux_build" --target netrun_probe >/dev/null
"$linux_build/bin/netrun_probe" points "$linux_build/bin/face_landmarker.task" tests/data/astronaut.png "$out/linux-points.txt"
scripts/wine-run.sh build/windows/bin/netrun_probe.exe points "$(windows_path build/windows/bin/face_landmarker.task)" \
  "$(windows_path tests/data/astronaut.png)" "$(windows_path "$out/windows-points.txt")"
/usr/bin/python3 - "$out/linux-points.txt" "$out/windows-points.txt" <<'PY'
import sys
linux = [list(map(float, line.split())) for line in open(sys.argv[1])]
windows = [list(map(float, line.split())) for line in open(sys.argv[2])]
if len(linux) != len(windows) or not linux:
    sys.exit("  %d points on Linux, %d on Windows" % (len(linux), len(windows)))
worst = max(abs(a - b) for p, q in zip(linux, windows) for a, b in zip(p, q))
print("  %d points, largest difference %.2e px" % (len(linux), worst))
sys.exit(0 if worst <= 1e-4 else "  the points differ by more than 1e-4 px")
PY
echo "Linux and Windows lumetra-cli live (style 208): the demo camera's every frame, and a stream on standard input:"
"$linux_cli" live --demo --every-frame --style 208 --frames 60 -o "$out/linux-demo.y4m" 2>/dev/null
scripts/wine-run.sh "$windows_cli" live --demo --every-frame --style 208 --frames 60 \
  -o "$(windows_path "$out/windows-demo.y4m")" 2>/dev/null
scripts/y4m_agreement.py "$out/linux-demo.y4m" "$out/windows-demo.y4m"
ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=30 -frames:v 45 -pix_fmt yuv420p -f yuv4mpegpipe "$out/stream.y4m"
cat "$out/stream.y4m" | "$linux_cli" live --input - --style 208 -o "$out/linux-stream.y4m" 2>/dev/null
cat "$out/stream.y4m" | scripts/wine-run.sh "$windows_cli" live --input - --style 208 \
  -o "$(windows_path "$out/windows-stream.y4m")" 2>/dev/null
scripts/y4m_agreement.py "$out/linux-stream.y4m" "$out/windows-stream.y4m"

echo "Linux and Windows lumetra-cli faces on tests/data/astronaut.png:"
"$linux_cli" faces tests/data/astronaut.png >"$out/linux-faces.json"
scripts/wine-run.sh "$windows_cli" faces "$(windows_path tests/data/astronaut.png)" >"$out/windows-faces.json"
/usr/bin/python3 - "$out/linux-faces.json" "$out/windows-faces.json" <<'PY'
import json, sys
linux, windows = (json.load(open(path)) for path in sys.argv[1:3])
a, b = linux.get("landmarks") or [], windows.get("landmarks") or []
if len(a) != len(b) or not a:
    sys.exit("  %d landmarks on Linux, %d on Windows" % (len(a), len(b)))
worst = max(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q))
print("  %d landmarks, largest difference %.2e px; box %s and %s" % (len(a), worst, linux["face"]["box"], windows["face"]["box"]))
sys.exit(0 if worst <= 1e-4 and linux["face"]["box"] == windows["face"]["box"] else "  the faces differ")
PY

echo "lumetra.exe on a private Wine desktop:"
tests/desktop_windows/desktop_test.py build/windows/bin build/windows/desktop

scripts/package-windows.sh --no-setup

echo "Windows build, tests, agreement, desktop and package: $(($(date +%s) - started)) s"
