#!/usr/bin/env bash
# Voices the detector's voice check was not tuned on: other sentences, voices, languages and
# speeds than the set's speech (make-set.sh), and sung syllables, two minutes each, 48 kHz mono.
#
#   tools/micbench/make-voices.sh OUTDIR
#
# Measure them like the set's quiet sounds: micbench evaluate --midi SETDIR/midi --mode free OUTDIR/*.wav
set -euo pipefail
out="${1:?usage: make-voices.sh OUTDIR}"
rate=48000
mkdir -p "$out"
speech=()
while IFS='|' read -r voice speed text; do
    file="$(mktemp --suffix .wav)"
    espeak-ng -v "$voice" -s "$speed" -w "$file" "$text"
    speech+=("$file")
done << 'TEXT'
it+m3|170|Adesso proviamo la scala di sol maggiore con tutte e due le mani. Attenzione al pollice quando passa sotto, e non alzare troppo le dita. Bravo, ancora una volta, più veloce.
pt-br+f4|130|Vamos ouvir a gravação outra vez. Percebe como a melodia respira no fim de cada frase? Tente fazer o mesmo, sem pressa, e deixe o pedal subir antes do acorde seguinte.
nl+klatt|185|Wat een mooi stuk heb je uitgekozen. Let op de dynamiek in de tweede regel: eerst zacht, dan langzaam harder, en aan het eind weer heel zacht.
ru+m7|140|Сегодня мы начнём с гамм и арпеджио. Держи кисть свободной, играй ровно и слушай каждую ноту. Потом повторим этюд, который ты учил на прошлой неделе.
pl+f3|160|Spróbuj zagrać ten fragment staccato, a potem legato. Słyszysz różnicę? Teraz połącz obie ręce i policz głośno do trzech.
en-gb-scotland+croak|120|The weather is dreadful today, so we shall stay inside and practise. Where did you leave your music book? I think it was on the kitchen table, under the newspaper.
cmn|150|我们今天练习左手的音阶。请慢慢地弹，注意每一个音的长短。很好，再来一次。
sv+grandpa|200|Kom ihåg att sitta rakt på pallen och slappna av i axlarna. Spela nu första raden igen, lite långsammare den här gången.
fr-be+iven|110|Écoute cette phrase : elle monte doucement jusqu'au sommet, puis elle redescend comme une vague. Joue-la comme si tu chantais.
en+f5|175|Oh, that was lovely! Did you practise every day this week? Your left hand is much steadier now, and the trills are clean. Let us try the next page.
hi|150|आज हम दाएँ हाथ से धुन बजाएँगे। धीरे धीरे बजाओ और हर सुर को ध्यान से सुनो।
en-us+whisper|150|Shh, listen carefully. Can you hear the soft notes at the very end of the piece?
TEXT
sox -q -D "${speech[@]}" -r "$rate" -c 1 -b 16 "$out/speech-heldout.wav" gain -n -6
rm -f "${speech[@]}"

# Sung syllables: a vowel held on one pitch per note (espeak's base pitch and a slow rate),
# two voices, a little melody.
sung=()
for voice in en+m3 fr+f2 it+f4; do
    for p in 30 45 55 70 55 45 60 80 40 50; do
        file="$(mktemp --suffix .wav)"
        espeak-ng -v "$voice" -s 80 -p "$p" -g 0 -w "$file" "laa, noo, mii"
        sung+=("$file")
    done
done
sox -q -D "${sung[@]}" -r "$rate" -c 1 -b 16 "$out/sung.wav" gain -n -6
rm -f "${sung[@]}"
