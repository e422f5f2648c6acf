#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang) and runs every fuzz/<name>_fuzzer.cpp for
# FUZZ_SECONDS seconds (default 30) each, one per core at a time.
#
# Each fuzzer works on a scratch copy of its seeds, fuzz/corpus/<name>/, in build/fuzz-work/<name>/,
# so nothing in the repository is written; inputs that once crashed, fuzz/regressions/<name>/,
# are replayed on every run, and fuzz/dict/<name>.dict, when present, gives libFuzzer the format's
# keywords. A crash, hang or leak makes the script exit non-zero and print the
# path of the input that caused it; to keep one as a regression, copy it into
# fuzz/regressions/<name>/. Without clang++ the run is skipped and counts as passed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${FUZZ_SECONDS:-30}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: FUZZ_SECONDS must be a whole number of seconds above 0, not '$seconds'" >&2
  exit 2
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ not found, fuzzing skipped"
  exit 0
fi

# The build machines are shared; callers may raise this.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
cmake --preset fuzz
cmake --build --preset fuzz

# Undefined behaviour aborts (it is also compiled that way) and reports where it happened.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

bin_dir="$root/build/fuzz/bin"
work_root="$root/build/fuzz-work"
shopt -s nullglob
sources=(fuzz/*_fuzzer.cpp)
if ((${#sources[@]} == 0)); then
  echo "fuzz.sh: no fuzz/*_fuzzer.cpp found" >&2
  exit 2
fi

# Runs one fuzzer; what it has to say goes to its report, its exit status to its status file.
run_fuzzer() {
  local source=$1
  local fuzzer name binary work
  fuzzer="$(basename "$source" .cpp)"  # cube_fuzzer
  name="${fuzzer%_fuzzer}"              # cube
  binary="$bin_dir/$fuzzer"
  work="$work_root/$name"
  mkdir -p "$work"
  exec >"$work/report.txt" 2>&1
  if [[ ! -x "$binary" ]]; then
    echo "fuzz.sh: $binary was not built"
    echo 1 >"$work/status"
    return
  fi

  # The scratch corpus keeps what earlier runs found; the seeds are copied in afresh each time.
  rm -rf "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [[ -d "fuzz/corpus/$name" ]]; then
    cp -R "fuzz/corpus/$name/." "$work/corpus/"
  fi
  # The model fuzzer starts from the fetched face detector (a download, so not kept here).
  if [[ "$name" == tflite_model && -f build/models/face_detection_short_range.tflite ]]; then
    cp build/models/face_detection_short_range.tflite "$work/corpus/"
  fi
  # libFuzzer adds new inputs to the first folder only; the others are read.
  local inputs=("$work/corpus")
  if [[ -d "fuzz/regressions/$name" ]]; then
    inputs+=("$root/fuzz/regressions/$name")
  fi
  local options=(-max_total_time="$seconds" -timeout=25 -artifact_prefix="$work/artifacts/")
  if [[ -f "fuzz/dict/$name.dict" ]]; then
    options+=(-dict="$root/fuzz/dict/$name.dict")
  fi
  # Where size matters, inputs beyond libFuzzer's default 4,096 bytes: styles with many keys
  # or long values, streams with whole frames and long frame lines.
  case "$name" in
    style | grade) options+=(-max_len=65536) ;;
    y4m) options+=(-max_len=262144) ;;
  esac

  local log="$work/log.txt" status=0
  echo "fuzz.sh: ran $fuzzer for $seconds s (log: $log)"
  "$binary" "${options[@]}" "${inputs[@]}" >"$log" 2>&1 || status=$?
  echo "$status" >"$work/status"
  if ((status == 0)); then
    grep -E '^Done [0-9]+ runs' "$log" | sed "s/^/fuzz.sh: $fuzzer: /" || true
    return
  fi
  tail -n 40 "$log"
  echo "fuzz.sh: $fuzzer FAILED (exit status $status)"
  local crashes=("$work"/artifacts/*)
  if ((${#crashes[@]} > 0)); then
    local crash
    for crash in "${crashes[@]}"; do
      echo "fuzz.sh: crashing input: $crash"
    done
    echo "fuzz.sh: after fixing, keep it: cp <input> fuzz/regressions/$name/"
  else
    echo "fuzz.sh: no input was saved; see $log"
  fi
}

# A fuzzer keeps one core busy: as many run at once as there are cores (FUZZ_JOBS to change it),
# so the whole run takes the time of one fuzzer per core rather than of all of them.
jobs_at_once="${FUZZ_JOBS:-$(nproc)}"
echo "fuzz.sh: ${#sources[@]} fuzzers, $seconds s each, $jobs_at_once at a time"
for source in "${sources[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs_at_once)); do
    wait -n || true
  done
  run_fuzzer "$source" &
done
wait

failed=()
for source in "${sources[@]}"; do
  name="$(basename "$source" _fuzzer.cpp)"
  cat "$work_root/$name/report.txt"
  [[ "$(cat "$work_root/$name/status" 2>/dev/null)" == 0 ]] || failed+=("${name}_fuzzer")
done

if ((${#failed[@]} > 0)); then
  echo "fuzz.sh: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: all fuzzers ran ${seconds} s without a crash"
