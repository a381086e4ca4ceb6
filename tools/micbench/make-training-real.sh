#!/usr/bin/env bash
# Plays the key judgement's training MIDI (make-training-set.sh) on the real grand's recordings
# (real-piano.py, the ones make-real-set.sh fetched into SETDIR/salamander-source/keys), dry
# only, at the measuring set's two levels: its peak at -3 dBFS (salamander3/) and at -18 dBFS
# (salamander18/), 24-bit over digital silence as make-real-set.sh makes its dry room. The other
# rooms of the real grand stay out of the training material: they are measured, never fitted on.
#
#   tools/micbench/make-training-real.sh TRAINDIR SETDIR
#
# Writes TRAINDIR/salamander{3,18}/dry/NAME.wav for every TRAINDIR/midi/NAME.mid. Runs at most
# QP_JOBS (default 3) renders at once, under nice. Needs sox, python3-numpy and python3-mido
# (PYTHON names another interpreter that has them).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: make-training-real.sh TRAINDIR SETDIR}"
set_dir="${2:?usage: make-training-real.sh TRAINDIR SETDIR}"
jobs="${QP_JOBS:-3}"
python="${PYTHON:-/usr/bin/python3}"
keys="$set_dir/salamander-source/keys"

[ -d "$keys" ] || { echo "no recordings in $keys (run make-real-set.sh first)" >&2; exit 1; }
mkdir -p "$out/salamander3/dry" "$out/salamander18/dry"

export here python keys out
render_dry() {
    local midi="$1" name dry
    name="$(basename "$midi" .mid)"
    # Made already (an interrupted run goes on): the -18 dBFS file is written last.
    [ -s "$out/salamander18/dry/$name.wav" ] && return 0
    dry="$(mktemp --suffix .wav)"
    "$python" "$here/real-piano.py" play "$keys" "$midi" "$dry"
    sox -q "$dry" -D -b 24 "$out/salamander3/dry/$name.wav" gain -n -3
    sox -q "$dry" -D -b 24 -t wav "$out/salamander18/dry/$name.wav.part" gain -n -18
    mv "$out/salamander18/dry/$name.wav.part" "$out/salamander18/dry/$name.wav"
    rm -f "$dry"
}
export -f render_dry

ls "$out"/midi/*.mid | nice xargs -P "$jobs" -I{} bash -c 'render_dry "{}"'
echo "made $out/salamander3/dry and $out/salamander18/dry"
