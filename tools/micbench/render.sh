# Sourced by make-set.sh and make-training-set.sh: renders one MIDI file with one soundfont and
# makes its four conditions, so the measuring set and the training set sound alike.
#
#   render SOUNDFONT MIDI OUTDIR    writes OUTDIR/{dry,reverb,quiet,noise}/NAME.wav (48 kHz mono)
render() {
    local soundfont="$1" midi="$2" dir="$3" name rate=48000
    name="$(basename "$midi" .mid)"
    local dry="$dir/dry/$name.wav"
    # Made already (an interrupted set goes on): the noisy room is written last.
    [ -s "$dir/noise/$name.wav" ] && return 0
    mkdir -p "$dir"/{dry,reverb,quiet,noise}
    local stereo
    stereo="$(mktemp --suffix .wav)"
    fluidsynth -n -i -q -R 0 -C 0 -g 0.5 -r "$rate" -T wav -F "$stereo" "$soundfont" "$midi" > /dev/null
    sox -q "$stereo" -b 16 -c 1 "$dry" remix 1,2 gain -3
    rm -f "$stereo"
    sox -q "$dry" "$dir/reverb/$name.wav" gain -3 reverb 50 50 80 100 10 0
    sox -q "$dry" "$dir/quiet/$name.wav" vol -20dB
    # Pink noise 20 dB below the sound's RMS (over the whole file, gaps included).
    local rms seconds noise noiseRms
    rms="$(sox "$dry" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')"
    seconds="$(soxi -D "$dry")"
    noise="$(mktemp --suffix .wav)"
    sox -q -n -r "$rate" -c 1 -b 16 "$noise" synth "$seconds" pinknoise vol 0.5
    noiseRms="$(sox "$noise" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')"
    sox -q -m -v 1 "$dry" -v "$(awk -v s="$rms" -v n="$noiseRms" 'BEGIN { print s / 10 / n }')" "$noise" \
        "$dir/noise/$name.wav"
    rm -f "$noise"
}
