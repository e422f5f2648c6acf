#!/usr/bin/env bash
# The render benchmarks of the Linux release build and of the Windows build under Wine, one
# after the other in one run, for comparing. Arguments go to both benchmark programs, e.g.
# scripts/bench-windows.sh --benchmark_filter=640x480
# With --capture first, the live path's benchmark instead (lumetra_capture_bench), e.g.
# scripts/bench-windows.sh --capture --benchmark_filter=width:1280.*pace:0
# Debian has no Windows build of Google Benchmark: its source package is fetched once with
# apt-get source into build/sources (this enables Debian's source index if it is off) and
# compiled with the Windows toolchain in build/windows-bench, beside the test build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh
sources=build/sources
if ! ls "$sources"/benchmark-*/CMakeLists.txt >/dev/null 2>&1; then
  if ! apt-get source --print-uris benchmark >/dev/null 2>&1; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
      $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    $sudo apt-get update -qq
  fi
  mkdir -p "$sources"
  (cd "$sources" && apt-get source --download-only benchmark && tar xzf benchmark_*.orig.tar.gz)
fi
benchmark_source=$(dirname "$(ls -d "$root/$sources"/benchmark-*/CMakeLists.txt | head -1)")
program=lumetra_bench
if [[ "${1:-}" == "--capture" ]]; then
  program=lumetra_capture_bench
  shift
fi
scripts/windows-deps.sh

cmake --preset windows -B build/windows-bench -DLUMETRA_TESTS=OFF -DLUMETRA_BENCH=ON \
  -DLUMETRA_BENCHMARK_SOURCE="$benchmark_source" >/dev/null
cmake --build build/windows-bench --target "$program"
cmake --preset release >/dev/null
cmake --build --preset release --target "$program"

echo "cores: $(nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "== Linux: build/release/bin/$program"
"build/release/bin/$program" "$@"
echo "== Windows under Wine: build/windows-bench/bin/$program.exe"
scripts/wine-run.sh "build/windows-bench/bin/$program.exe" "$@"
