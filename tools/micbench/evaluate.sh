#!/usr/bin/env bash
# Measures the microphone note detector on the set that make-set.sh made, and prints the
# tables of README.md ("Figures"): per soundfont and condition, lesson, wrong-note and free
# playing F1, whole chords, pedalled recall, latency and CPU; the keys played in the place of
# expected ones (swapped); then the false notes per minute on sounds without played notes, and
# the wrong-note F1 with the learner's own key spectra: 13 keys measured knowing the key, and
# every key as the calibration window keeps them (it names each key itself) when the learner
# plays them all, one after another, in the room of the row.
#
#   tools/micbench/evaluate.sh [SETDIR [OUTDIR [MICBENCH]]]
#
# SETDIR defaults to /tmp/micset, OUTDIR to SETDIR/results; MICBENCH to the Release build of
# this tree (another build, such as one of an older tree, can be measured the same way).
# At most QP_JOBS (default 3) evaluations run at once, under nice.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
set_dir="${1:-/tmp/micset}"
out="${2:-$set_dir/results}"
micbench="${3:-}"
jobs="${QP_JOBS:-3}"

if [ -z "$micbench" ]; then
    "$here/build.sh"
    micbench="$(cd "$here/../.." && pwd)/build-mic/tools/micbench/micbench"
fi

mkdir -p "$out"
# The soundfonts the thresholds were not chosen on come first.
fonts="$(cd "$set_dir" && ls -d */dry | cut -d/ -f1 | sort -r)"
# The keys a calibration hears (the end keys and every A) and a few more played after it.
learn_keys=21,33,45,57,69,81,93,105,108,40,52,64,76

{
    for font in $fonts; do
        for condition in dry reverb quiet noise; do
            for mode in lesson wrong swapped free; do
                echo "$font-$condition-$mode evaluate --midi $set_dir/midi --mode $mode" "$set_dir/$font/$condition"/*.wav
            done
            echo "$font-$condition-everykey evaluate --midi $set_dir/midi --mode wrong --learn-panel $set_dir/$font/$condition/singles.wav $set_dir/midi/singles.mid" "$set_dir/$font/$condition"/*.wav
            echo "$font-$condition-learned evaluate --midi $set_dir/midi --mode wrong --learn $set_dir/$font/dry/singles.wav $set_dir/midi/singles.mid --learn-keys $learn_keys" "$set_dir/$font/$condition"/*.wav
        done
    done
    for mode in free lesson; do
        echo "quiet-$mode evaluate --midi $set_dir/midi --mode $mode" "$set_dir/quiet-sounds"/*.wav
    done
    echo "quiet-few evaluate --midi $set_dir/midi --mode lesson --expect-few" "$set_dir/quiet-sounds"/*.wav
    echo "own-sounding evaluate --midi $set_dir/midi --mode sounding" "$set_dir/own-piano"/*.wav
} | while read -r name rest; do
    # A run already measured (its totals written) is kept: an interrupted evaluation goes on.
    grep -q '^TOTAL' "$out/$name.txt" 2> /dev/null || echo "$name $rest"
done | nice xargs -P "$jobs" -L 1 bash -c 'name="$0"; "'"$micbench"'" "$@" > "'"$out"'/$name.txt.part" && mv "'"$out"'/$name.txt.part" "'"$out"'/$name.txt"'

python3 "$here/summary.py" "$out"
