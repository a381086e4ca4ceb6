#!/usr/bin/env bash
# Times what .ci/run costs on a fresh machine with 2 cores: a clean clone of a commit, no
# compiler cache, two jobs pinned to two cores, the build and then the whole suite. Prints the
# time of the build, of the suite and of the whole, then the longest build steps and the time
# spent compiling and linking. Run it on a quiet machine: other work on the same cores makes
# every figure longer.
#
#   scripts/ci-timing.sh [COMMIT] [CORES]     (default HEAD, cores 0,1)
#
# The clone shares the ONNX Runtime folder (.cache, outside git) with this checkout, as a CI
# machine keeps it between runs; without it the model tests would be skipped. The clone is
# deleted at the end unless QP_KEEP_TIMING_CLONE is set.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse "${1:-HEAD}")
cores=${2:-0,1}
work=$(mktemp -d "${TMPDIR:-/tmp}/qp-ci-timing.XXXXXX")
if [ -z "${QP_KEEP_TIMING_CLONE:-}" ]; then
  trap 'rm -rf "$work"' EXIT
fi

git clone -q --no-hardlinks "$(git rev-parse --show-toplevel)" "$work/repo"
git -C "$work/repo" checkout -q --detach "$commit"
if [ -e .cache ]; then
  ln -s "$(readlink -f .cache)" "$work/repo/.cache"
fi

cd "$work/repo"
log="$work/run.log"
start=$(date +%s.%N)
set +e
CCACHE_DISABLE=1 QP_JOBS=2 taskset -c "$cores" ./.ci/run 2>&1 \
  | while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done > "$log"
status=${PIPESTATUS[0]}
set -e
end=$(date +%s.%N)

# The suite starts with CTest's "Test project" line; everything before it is set-up and build.
suite_start=$(awk '/ Test project /{print $1; exit}' "$log")
suite_start=${suite_start:-$end}
minutes() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f min", (b - a) / 60 }'; }
echo "commit $commit, cores $cores, .ci/run exit status $status"
echo "build (set-up, configure, compile, link): $(minutes "$start" "$suite_start")"
echo "suite:                                    $(minutes "$suite_start" "$end")"
echo "total:                                    $(minutes "$start" "$end")"
grep -E "tests passed|tests failed|Total Test time" "$log" | cut -d' ' -f2- || true

# Cost structure from ninja's log: wall seconds per step (two jobs at a time).
ninja_log=build-tests/.ninja_log
if [ -f "$ninja_log" ]; then
  echo
  echo "longest steps (seconds):"
  awk 'NR > 1 { printf "%8.1f %s\n", ($2 - $1) / 1000, $4 }' "$ninja_log" | sort -rn | head -25
  awk 'NR > 1 { d = ($2 - $1) / 1000; if ($4 ~ /\.o$/) c += d; else l += d }
       END { printf "\ncompiling: %.1f min of job time; linking and other steps: %.1f min\n", c / 60, l / 60 }' "$ninja_log"
fi
exit "$status"
