#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes
# each parser for a bounded time, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

FUZZ_SECONDS="${FUZZ_SECONDS:-30}" scripts/fuzz.sh

ctest --preset dev --parallel 2
