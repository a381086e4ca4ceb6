#!/usr/bin/env bash
# Builds micbench in Release, in build-mic/ (a build of its own beside the test build).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ ! -f "$root/build-mic/build.ninja" ]; then
    nice cmake -S "$root" -B "$root/build-mic" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQP_BUILD_TESTS=OFF -DQP_BUILD_APP=OFF -DQP_BUILD_BENCH=OFF -DQP_UNITY=ON > /dev/null
fi
nice cmake --build "$root/build-mic" -j "${QP_JOBS:-3}" --target micbench > /dev/null
