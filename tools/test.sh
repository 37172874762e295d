#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (KRV_SANITIZE=0 skips that part).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

tools/setup.sh
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

if [ "${KRV_SANITIZE:-1}" != "0" ]; then
  KRV_BUILD_DIR=build-asan KRV_CMAKE_ARGS="-DKRV_SANITIZE=ON -DKRV_BENCH=OFF" tools/setup.sh
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
fi
