#!/usr/bin/env bash
# Refits the key judgement's trees from scratch on this tree: builds a traced micbench
# (build-trace/), makes the training set if it is missing (make-training-set.sh), dumps what the
# detector measures of every key it asks about on the tuning soundfont's files of the measuring
# set and on the training set, and fits (fit-key-judge.py), which writes
# Source/practice/microphone/fitted/KeyModel.cpp. Rebuild and measure after it. With
# REAL_GRAND=1 the dumps also hold the real grand's dry room (the set's salamander3/dry and
# salamander18/dry, and the training MIDI played dry on its recordings, make-training-real.sh);
# see README.md, "The key judgement fitted with the real grand's dry room".
#
#   tools/micbench/refit-key-judge.sh SETDIR [TRAINDIR]     (TRAINDIR default /tmp/mictrain)
#
# Runs at most QP_JOBS (default 5) jobs at once, under nice. Needs what make-set.sh needs and
# python3-numpy and python3-sklearn (Debian's; PYTHON names another interpreter that has them).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
set_dir="${1:?usage: refit-key-judge.sh SETDIR [TRAINDIR]}"
train="${2:-/tmp/mictrain}"
jobs="${QP_JOBS:-5}"
python="${PYTHON:-/usr/bin/python3}"
build="$root/build-trace"

if [ ! -f "$build/build.ninja" ]; then
    nice cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_BUILD_TESTS=OFF \
        -DQP_BUILD_APP=OFF -DQP_BUILD_BENCH=OFF -DQP_UNITY=ON -DCMAKE_CXX_FLAGS=-DQP_MIC_TRACE > /dev/null
fi
nice cmake --build "$build" -j "$jobs" --target micbench > /dev/null
# A copy, so that a rebuild does not change the program under a running dump.
micbench="$train/micbench-trace"
mkdir -p "$train"
cp "$build/tools/micbench/micbench" "$micbench"

[ -d "$train/fluidr3/noise" ] && [ -d "$train/voices/talk20" ] \
    || QP_JOBS="$jobs" "$here/make-training-set.sh" "$train" "$set_dir" "$micbench"
real_grand="${REAL_GRAND:-0}"
if [ "$real_grand" = 1 ]; then
    [ -d "$set_dir/salamander18/dry" ] || { echo "no real grand in $set_dir (make-real-set.sh)" >&2; exit 1; }
    QP_JOBS="$jobs" "$here/make-training-real.sh" "$train" "$set_dir" > /dev/null
fi

dumps="$train/dumps"
rm -rf "$dumps"
mkdir -p "$dumps"
learn="--learn $set_dir/fluidr3/dry/singles.wav $set_dir/midi/singles.mid"
learn_keys=21,33,45,57,69,81,93,105,108,40,52,64,76
{
    # Named SOURCE-CONDITION-MODE (fit-key-judge.py reads the mode from the name).
    for source in "fluidr3 $set_dir/midi $set_dir/fluidr3" "train $train/midi $train/fluidr3"; do
        read -r name midi sounds <<< "$source"
        for condition in dry reverb quiet noise; do
            # Swapped: the trees see keys struck in the place of expected ones, which no other
            # mode strikes while the lesson expects keys.
            for mode in lesson wrong swapped free; do
                echo "$name-$condition-$mode --midi $midi --mode $mode" "$sounds/$condition"/*.wav
            done
            echo "$name-$condition-learned --midi $midi --mode wrong $learn --learn-keys $learn_keys" "$sounds/$condition"/*.wav
        done
    done
    # The real grand, its dry room only (its other rooms are held out), at both levels: its
    # partials do not fall off as FluidR3's do, and a learned template of it takes more of the
    # keys above it. Learned from its own dry singles: the 13 keys, and every key as the
    # calibration window keeps them.
    if [ "$real_grand" = 1 ]; then
        for level in 18 3; do
            singles="$set_dir/salamander$level/dry/singles.wav $set_dir/midi/singles.mid"
            for source in "salamander$level $set_dir/midi $set_dir/salamander$level" \
                "trainsalamander$level $train/midi $train/salamander$level"; do
                read -r name midi sounds <<< "$source"
                for mode in lesson wrong swapped free; do
                    echo "$name-dry-$mode --midi $midi --mode $mode" "$sounds/dry"/*.wav
                done
                echo "$name-dry-learned --midi $midi --mode wrong --learn $singles --learn-keys $learn_keys" "$sounds/dry"/*.wav
                echo "${name}every-dry-learned --midi $midi --mode wrong --learn-panel $singles" "$sounds/dry"/*.wav
            done
        done
    fi
    # Voices with nothing played: every key asked about there is a false one.
    echo "voices-alone-voicefree --midi $set_dir/midi --mode free" "$train/voices"/*.wav
    echo "voices-alone-voicefew --midi $set_dir/midi --mode lesson --expect-few" "$train/voices"/*.wav
    # Voices over the tuning soundfont's pieces (the lesson expecting them).
    for below in 6 20; do
        echo "voices-talk$below-talk --midi $set_dir/midi --mode lesson" "$train/voices/talk$below"/*.wav
    done
} | nice xargs -P "$jobs" -L 1 bash -c 'name="$0"; "'"$micbench"'" evaluate --verbose "$@" > "'"$dumps"'/$name.txt"'

# More threads than cores free makes the fit crawl on a shared machine.
# LESSON_THRESHOLDS="EXPECTED UNEXPECTED" takes those lesson thresholds instead of the chosen ones.
# REAL_GRAND_WEIGHT is what a row of the real grand weighs in the trees' fit against one of
# FluidR3 (with REAL_GRAND=1 its rows are about half as many as FluidR3's, at two levels of the
# same sound); the thresholds are chosen on every row alike.
weights=()
if [ "$real_grand" = 1 ] && [ -n "${REAL_GRAND_WEIGHT:-}" ]; then
    weights=(--weight "salamander=$REAL_GRAND_WEIGHT" --weight "trainsalamander=$REAL_GRAND_WEIGHT")
fi
OMP_NUM_THREADS="$jobs" "$python" "$here/fit-key-judge.py" "$set_dir/midi:$train/midi" "$dumps"/*.txt \
    "${weights[@]}" ${LESSON_THRESHOLDS:+--lesson-thresholds $LESSON_THRESHOLDS}
# The file is kept in the project's format, so a refit's diff shows only what changed.
if command -v clang-format > /dev/null; then
    clang-format -i "$root/Source/practice/microphone/fitted/KeyModel.cpp"
fi
