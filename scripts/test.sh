#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes
# each parser for a bounded time, runs every test, builds for Windows and runs those tests
# under Wine (with the Linux and Windows programs compared), then runs the tests of the
# threaded capture and face-tracking code again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

# Twenty seconds a parser here keeps the whole command within its time (scripts/fuzz.sh alone
# gives each thirty).
FUZZ_SECONDS="${FUZZ_SECONDS:-20}" scripts/fuzz.sh

ctest --preset dev --parallel 2

scripts/test-windows.sh

cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/bin/capture_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/bin/tracking_tests
