#!/usr/bin/env bash
# Builds the optimised benchmarks and runs them. Arguments go to the benchmark program,
# e.g. scripts/bench.sh --benchmark_filter=640x480 --benchmark_repetitions=3
# LUMETRA_BUILD_DIR builds and runs in another release folder than the preset's build/release,
# so that developers working side by side do not share one build tree.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
if [ -n "${LUMETRA_BUILD_DIR:-}" ]; then
  build=$LUMETRA_BUILD_DIR
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BENCH=ON >/dev/null
  cmake --build "$build" --target lumetra_bench -j2
else
  build=build/release
  cmake --preset release >/dev/null
  cmake --build --preset release --target lumetra_bench
fi

echo "cores: $(nproc)"
"$build/bin/lumetra_bench" "$@"
