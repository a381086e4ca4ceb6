#!/usr/bin/env bash
# Makes the material the key judgement's trees are fitted on, apart from the measuring set:
# chords and phrases of other seeds (micbench make-training-midi) rendered with the tuning
# soundfont only, in the measuring set's four conditions (render.sh), and the training voices
# (make-training-voices.sh) alone and under that soundfont's pieces.
#
#   tools/micbench/make-training-set.sh OUTDIR SETDIR [MICBENCH]
#
# SETDIR is a set made by make-set.sh (its FluidR3 pieces carry the voices); MICBENCH defaults
# to the Release build of this tree. Writes OUTDIR/midi, OUTDIR/fluidr3/{dry,reverb,quiet,noise}
# and OUTDIR/voices. Runs at most QP_JOBS (default 3) renders at once, under nice.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:?usage: make-training-set.sh OUTDIR SETDIR [MICBENCH]}"
set_dir="${2:?usage: make-training-set.sh OUTDIR SETDIR [MICBENCH]}"
micbench="${3:-}"
jobs="${QP_JOBS:-3}"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2

for tool in fluidsynth sox espeak-ng; do
    command -v "$tool" > /dev/null || { echo "needs $tool (see README.md)" >&2; exit 1; }
done

if [ -z "$micbench" ]; then
    "$here/build.sh"
    micbench="$root/build-mic/tools/micbench/micbench"
fi

"$micbench" make-training-midi "$out/midi" "$root/Resources/Bibliotheque/morceaux"
export here
for midi in "$out"/midi/*.mid; do
    echo "$soundfont $midi $out/fluidr3"
done | nice xargs -P "$jobs" -L 1 bash -c 'source "$here/render.sh"; render "$0" "$1" "$2"'

nice "$here/make-training-voices.sh" "$out/voices" "$set_dir" > /dev/null
echo "made $out"
