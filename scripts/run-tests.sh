#!/usr/bin/env bash
# Sets up the machine, builds the tests (QP_JOBS parallel jobs, default: all cores) with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

# Every folder of Source/ leans only on the folders below it; checked before anything is built.
python3 ./scripts/check-layers.py

jobs=${QP_JOBS:-$(nproc)}
build=build-tests
# The benchmarks are built in Release by their own command (README, "bench/"): a sanitised
# build of them measures nothing and would add a fifth to a cold build. Line tables (-g1) are all
# the sanitizers' reports need (file and line of every frame); full debug information would make
# every object and link a third heavier. -O0: optimising would double the compile time.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQP_SANITIZE=ON -DQP_UNITY=ON -DQP_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0" -DCMAKE_C_FLAGS_DEBUG="-g1 -O0" >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Four slots a core: a test that computes takes four, one that mostly waits on its private X
# server takes one (tests/CMakeLists.txt), so waiting tests run side by side.
ctest --test-dir "$build" --output-on-failure -j "$(( jobs * 4 ))" --timeout 300
