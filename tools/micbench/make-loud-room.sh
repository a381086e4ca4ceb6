#!/usr/bin/env bash
# Adds a louder noisy room for the tuning soundfont: FluidR3's dry renders mixed with pink noise as
# render.sh mixes its noisy room, but 8 dB below the sound's RMS (over the whole file, gaps
# included) instead of 20. Over it FluidR3's keys rise 10 dB out of the room in about as few bins
# as the real grand's do in its own noisy room, so an onset measure meant for narrow keys in noise
# can be chosen on the tuning soundfont.
#
#   tools/micbench/make-loud-room.sh SETDIR [DB]   writes SETDIR/fluidr3/loudnoise/NAME.wav
#
# DB (default 8) is how far the noise lies under the sound's RMS. Existing files are left alone
# (a set others measure on is never written over). sox runs in its repeatable mode, so the same
# noise is made every time. Runs at most QP_JOBS (default 3) mixes at once, under nice.
set -euo pipefail

set_dir="${1:?usage: make-loud-room.sh SETDIR [DB]}"
db="${2:-8}"
jobs="${QP_JOBS:-3}"
out="$set_dir/fluidr3/loudnoise"
mkdir -p "$out"

mix() {
    local dry="$1" wav="$2" db="$3" rate=48000 rms seconds noise noiseRms
    [ -e "$wav" ] && return 0
    rms="$(sox "$dry" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')"
    seconds="$(soxi -D "$dry")"
    noise="$(mktemp --suffix .wav)"
    sox -R -q -n -r "$rate" -c 1 -b 16 "$noise" synth "$seconds" pinknoise vol 0.5
    noiseRms="$(sox "$noise" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')"
    sox -R -q -m -v 1 "$dry" \
        -v "$(awk -v s="$rms" -v n="$noiseRms" -v d="$db" 'BEGIN { print s / 10 ^ (d / 20) / n }')" \
        "$noise" "$wav.part.wav"
    mv "$wav.part.wav" "$wav"
    rm -f "$noise"
}
export -f mix

for dry in "$set_dir"/fluidr3/dry/*.wav; do
    printf '%s\0%s\0%s\0' "$dry" "$out/$(basename "$dry")" "$db"
done | xargs -0 -n 3 -P "$jobs" nice bash -c 'mix "$@"' _
