#!/usr/bin/env bash
# Makes the microphone test set: MIDI files (micbench make-midi), rendered by fluidsynth with
# several piano soundfonts, each in four conditions (dry, reverberant, 20 dB quieter, pink
# noise at 20 dB SNR), plus sounds that hold no played note (room silence, mains hum, speech,
# the program's own piano through a loudspeaker). See README.md for the packages it needs.
#
#   tools/micbench/make-set.sh [OUTDIR]        (default /tmp/micset)
#
# Runs at most QP_JOBS (default 3) renders at once, under nice.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-/tmp/micset}"
jobs="${QP_JOBS:-3}"
rate=48000

declare -A soundfonts=(
    [fluidr3]=/usr/share/sounds/sf2/FluidR3_GM.sf2
    [musescore]=/usr/share/sounds/sf3/MuseScore_General_Full.sf3
    [timgm6mb]=/usr/share/sounds/sf2/TimGM6mb.sf2
)

for tool in fluidsynth sox espeak-ng; do
    command -v "$tool" > /dev/null || { echo "needs $tool (see README.md)" >&2; exit 1; }
done

"$here/build.sh"
micbench="$root/build-mic/tools/micbench/micbench"

mkdir -p "$out/midi"
"$micbench" make-midi "$out/midi" "$root/Resources/Bibliotheque/morceaux"

# Each MIDI file with each soundfont, in the four conditions (render.sh).
export here
for font in "${!soundfonts[@]}"; do
    for midi in "$out"/midi/*.mid; do
        echo "${soundfonts[$font]} $midi $out/$font"
    done
done | nice xargs -P "$jobs" -L 1 bash -c 'source "$here/render.sh"; render "$0" "$1" "$2"'

# Sounds without played notes: two minutes of each.
quiet="$out/quiet-sounds"
mkdir -p "$quiet"
sox -q -n -r "$rate" -c 1 -b 16 "$quiet/silence.wav" synth 120 whitenoise vol 0.0003
# Mains hum at 50 and 60 Hz with its harmonics, over the room's noise.
for mains in 50 60; do
    parts=()
    for h in 1 2 3 4; do
        part="$(mktemp --suffix .wav)"
        sox -q -n -r "$rate" -c 1 -b 16 "$part" synth 120 sine $((mains * h)) vol "$(awk -v h=$h 'BEGIN { print 0.2 / h }')"
        parts+=("$part")
    done
    sox -q -m -v 1 "${parts[0]}" -v 1 "${parts[1]}" -v 1 "${parts[2]}" -v 1 "${parts[3]}" -v 1 "$quiet/silence.wav" \
        "$quiet/hum$mains.wav"
    rm -f "${parts[@]}"
done

speech=()
while IFS='|' read -r voice text; do
    file="$(mktemp --suffix .wav)"
    espeak-ng -v "$voice" -s 150 -w "$file" "$text"
    speech+=("$file")
done << 'TEXT'
fr|Bonjour, aujourd'hui nous allons travailler la main gauche. Écoute bien le rythme, compte jusqu'à quatre, puis joue la première mesure lentement. Très bien, recommence encore une fois, un peu plus doucement, et garde le poignet souple. Maintenant, la main droite seule, puis les deux mains ensemble.
en|Good morning. Today we will practise the left hand. Listen to the rhythm, count to four, and play the first bar slowly. Very good, now once more, a little softer, and keep your wrist relaxed. Now the right hand alone, and then both hands together. Remember to breathe, and do not rush the last bar.
de|Guten Morgen. Heute üben wir die linke Hand. Hör gut auf den Rhythmus, zähle bis vier und spiele den ersten Takt langsam. Sehr gut, jetzt noch einmal, etwas leiser, und halte das Handgelenk locker.
es|Buenos días. Hoy vamos a practicar la mano izquierda. Escucha bien el ritmo, cuenta hasta cuatro y toca el primer compás despacio. Muy bien, otra vez, un poco más suave.
fr+f2|Tu peux chanter la mélodie en même temps que tu joues. La, la, la, do, ré, mi, fa, sol. Encore une fois, plus lentement. Parfait, on passe au morceau suivant.
en-us|Can you hear the difference between these two chords? One sounds happy, and the other sounds sad. Sing the top note with me: la, la, la. Once more, please.
TEXT
sox -q "${speech[@]}" -r "$rate" -c 1 -b 16 "$quiet/speech.wav" gain -n -6
rm -f "${speech[@]}"

# The program's own piano, heard through a small loudspeaker in a room: no bass, some echo.
own="$out/own-piano"
mkdir -p "$own"
for midi in "$out"/midi/song-*.mid; do
    name="$(basename "$midi" .mid)"
    "$micbench" own-piano "$midi" "$own/$name.raw.wav"
    sox -q "$own/$name.raw.wav" "$own/$name.wav" highpass 150 reverb 30 50 60 100 5 0 gain -3
    rm -f "$own/$name.raw.wav"
done

echo "made $out"
