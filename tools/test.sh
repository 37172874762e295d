#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (KRV_SANITIZE=0 skips that part); then 50 crash trials of the
# saved progress and a short run of every fuzzer (KRV_FUZZ=0 skips those).
# KRV_JOBS (default: every core) bounds the build and the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${KRV_JOBS:-$(nproc)}"

tools/setup.sh -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
trials=build

if [ "${KRV_SANITIZE:-1}" != "0" ]; then
  KRV_BUILD_DIR=build-asan KRV_CMAKE_ARGS="-DKRV_SANITIZE=ON -DKRV_BENCH=OFF" tools/setup.sh -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
  trials=build-asan
fi

# The writer killed at 50 random instants, then a full disk, a read-only data folder and two
# games on one folder (docs/CRASHTRIALS.md).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$trials/tools/crashtrials/krv-crashtrials" --trials 50

if [ "${KRV_FUZZ:-1}" != "0" ]; then
  KRV_JOBS="$jobs" tools/fuzz.sh 20
fi
