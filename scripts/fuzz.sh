#!/usr/bin/env bash
# Builds one fuzz target as a libFuzzer program (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs it for SECONDS (default 60).
#
#   scripts/fuzz.sh TARGET [SECONDS] [extra libFuzzer options...]
#   scripts/fuzz.sh --list
#
# TARGET is the name of fuzz/<TARGET>Fuzz.cpp. The run starts from the seeds in
# fuzz/corpus/<TARGET>/ (never written to) and keeps what it finds in build-fuzz/corpus/<TARGET>/;
# crashes, leaks and slow inputs go to build-fuzz/artifacts/<TARGET>/. Once a finding is fixed,
# copy its file into fuzz/corpus/<TARGET>/: the test suite replays it from then on.
# QP_JOBS sets the build's parallel jobs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--list" ]; then
  for f in fuzz/*Fuzz.cpp; do basename "$f" Fuzz.cpp; done
  exit 0
fi

if [ $# -lt 1 ]; then
  echo "usage: $0 TARGET [SECONDS] [libFuzzer options...]   ($0 --list shows the targets)" >&2
  exit 2
fi

target=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))

if [ ! -f "fuzz/${target}Fuzz.cpp" ]; then
  echo "no fuzz target fuzz/${target}Fuzz.cpp" >&2
  exit 2
fi

./scripts/setup.sh

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQP_FUZZ=ON -DQP_BUILD_TESTS=OFF -DQP_BUILD_BENCH=OFF -DQP_BUILD_APP=OFF >/dev/null
fi
cmake --build "$build" -j "${QP_JOBS:-3}" --target "fuzz_${target}"

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"

options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" -timeout=60 -rss_limit_mb=4096)
if [ -f "fuzz/dict/$target.dict" ]; then
  options+=(-dict="fuzz/dict/$target.dict")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LANGUAGE= LC_ALL= LC_MESSAGES= LANG=C.UTF-8
exec "$build/fuzz/fuzz_${target}" "${options[@]}" "$@" "$corpus" "fuzz/corpus/$target"
