#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, ASan and UBSan, in build-fuzz/) and runs each for
# SECONDS (default 60), KRV_FUZZ_PARALLEL (default 4) at a time, from its committed seeds in
# tools/fuzz/corpus/NAME. Inputs that reach new code are kept in build-fuzz/corpus/NAME (not
# committed); a crash, hang, leak or sanitizer report leaves its input in
# build-fuzz/findings/NAME/, prints the report and fails the run. See docs/FUZZING.md.
# Usage: tools/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
EACH="${1:-60}"
shift || true
BUILD="${KRV_FUZZ_BUILD_DIR:-build-fuzz}"
PARALLEL="${KRV_FUZZ_PARALLEL:-4}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKRV_FUZZ=ON -DKRV_BENCH=OFF -DKRV_WINDOW=OFF >/dev/null
mkdir -p "$BUILD"
if ! cmake --build "$BUILD" --target krv_fuzzers -j "${KRV_JOBS:-4}" >"$BUILD/fuzz-build.log" 2>&1; then
  grep -E -A5 'error|FAILED' "$BUILD/fuzz-build.log" | head -n 40
  echo "fuzz: the fuzzers do not build (all of it in $BUILD/fuzz-build.log)"
  exit 1
fi

if [ $# -gt 0 ]; then
  NAMES=("$@")
else
  NAMES=()
  for dir in tools/fuzz/corpus/*/; do NAMES+=("$(basename "$dir")"); done
fi

mkdir -p "$BUILD/fuzz-logs"
run_one() {
  local name="$1" log="$BUILD/fuzz-logs/$1.log" dict=()
  mkdir -p "$BUILD/corpus/$name" "$BUILD/findings/$name"
  case "$name" in
    scene | template | settings_* | catalogue) dict=(-dict=tools/fuzz/dicts/json.dict) ;;
    sim_script) dict=(-dict=tools/fuzz/dicts/sim.dict) ;;
  esac
  # New inputs go to the first folder; the committed seeds are read, never written.
  set +e
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$BUILD/tools/fuzz/krv-fuzz-$name" -max_total_time="$EACH" -timeout=20 -report_slow_units=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$BUILD/findings/$name/" "${dict[@]}" "$BUILD/corpus/$name" "tools/fuzz/corpus/$name" >"$log" 2>&1
  local status=$?
  set -e
  # A fuzzer that dies at once leaves none of these lines: the reads must not end the run quietly.
  local runs cov ft corp
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  corp=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  local found
  found=$(ls "$BUILD/findings/$name" 2>/dev/null | tr '\n' ' ')
  if [ "$status" -eq 0 ] && [ -z "$found" ]; then
    echo "fuzz $name: ${runs:-0} runs in ${EACH} s, coverage ${cov:-?} edges, ${ft:-?} features, corpus ${corp:-?}, findings: none"
  else
    echo "fuzz $name: FAILED (status $status) after ${runs:-?} runs, coverage ${cov:-?} edges; findings in $BUILD/findings/$name/: ${found:-none saved}"
    grep -m 1 -A 30 -E '^==[0-9]+==ERROR|runtime error|deadly signal|ALARM|out-of-memory|LeakSanitizer|uncaught exception' "$log" | head -n 40 || true
    return 1
  fi
}

failed=0
running=0
for name in "${NAMES[@]}"; do
  [ -d "tools/fuzz/corpus/$name" ] || { echo "fuzz: no fuzzer called $name (see tools/fuzz/corpus/)"; exit 2; }
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
