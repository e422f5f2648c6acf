#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes
# each parser for a bounded time, runs every test, builds for Windows and runs those tests
# under Wine (with the Linux and Windows programs compared), then runs the tests of the
# threaded capture and face-tracking code again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each part's time at its end, so that a slow run shows where its time went.
phase_start=$SECONDS
phase_done() {
  echo "== $1: $((SECONDS - phase_start)) s (total $SECONDS s)"
  phase_start=$SECONDS
}

scripts/setup.sh
phase_done "setup"
cmake --preset dev >/dev/null
cmake --build --preset dev
phase_done "sanitizer build"

# Twenty seconds a parser here keeps the whole command within its time (scripts/fuzz.sh alone
# gives each thirty).
FUZZ_SECONDS="${FUZZ_SECONDS:-20}" scripts/fuzz.sh
phase_done "fuzzing (build and runs)"

ctest --preset dev --parallel 2
phase_done "Linux tests"

scripts/test-windows.sh
phase_done "Windows part"

cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/bin/capture_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/bin/tracking_tests
phase_done "ThreadSanitizer build and tests"
