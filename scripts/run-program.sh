#!/usr/bin/env bash
# Sets up the machine, builds the program (release) and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_BUILD_TESTS=OFF -DQP_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

program=$(find "$build" -type f -name "Quenbrel Piano" -perm -u+x | head -n 1)
exec "$program" "$@"
