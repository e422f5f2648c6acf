#!/usr/bin/env bash
# Builds the optimised benchmarks and runs them. Arguments go to the benchmark program,
# e.g. scripts/bench.sh --benchmark_filter=640x480 --benchmark_repetitions=3
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target lumetra_bench

echo "cores: $(nproc)"
build/release/bin/lumetra_bench "$@"
