#!/usr/bin/env bash
# The Windows part of the test command. Cross-builds the engine, the file and photo layers,
# the face landmarker (libmediapipe.dll) and face tracking, lumetra-cli and their tests for
# Windows x64 with mingw-w64, runs the tests under Wine, then checks that the Windows
# lumetra-cli grades the shared portrait and bakes every built-in style as the Linux one
# does, and that the face landmarker puts the portrait's points where the Linux one does. The Linux programs come from LUMETRA_LINUX_BUILD (build/dev,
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
cmake --build "$linux_build" --target lumetra-cli platform_agreement >/dev/null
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
echo "Windows build, tests and agreement: $(($(date +%s) - started)) s"
