#!/usr/bin/env bash
# Voices to fit the detector's voice check on: other sentences, voices, languages, speeds and
# pitches than both the set's speech (make-set.sh) and the voices of make-voices.sh, and sung
# syllables on other vowels and pitches, so the check can be fitted on these and measured on
# those. 48 kHz mono, each in a dry room and in a reverberant one.
#
#   tools/micbench/make-training-voices.sh OUTDIR [SETDIR]
#
# Writes OUTDIR/speech-dry.wav, speech-room.wav (seven minutes, whispered, slow and fast
# voices among them), sung-dry.wav and sung-room.wav (eight minutes). With SETDIR (a set made by
# make-set.sh) it also mixes that speech under the tuning soundfont's dry pieces and voiced
# chords, 6, 12 and 20 dB below the piano (OUTDIR/talk6/, OUTDIR/talk12/, OUTDIR/talk20/, named as
# their MIDI files), so the check also learns what a piano struck while someone talks sounds like,
# and what a voice over a ringing piano sounds like.
set -euo pipefail
out="${1:?usage: make-training-voices.sh OUTDIR [SETDIR]}"
set_dir="${2:-}"
rate=48000
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

n=0
speech=()
while IFS='|' read -r voice speed pitch text; do
    n=$((n + 1))
    file="$work/speech-$n.wav"
    espeak-ng -v "$voice" -s "$speed" -p "$pitch" -w "$file" "$text"
    # A short pause between speakers, as in a lesson where someone speaks now and then.
    speech+=("$file" "$work/pause.wav")
done << 'TEXT'
ca+m1|145|35|Molt bé, ara toca la part del mig amb la mà esquerra sola. Compta en veu alta i no corris. Després ho fem amb les dues mans.
cs+f1|165|60|Zkus si to nejdřív zazpívat a potom zahrát. Pozor na ten dlouhý tón na konci taktu, musí znít celou dobu.
da+m2|125|40|Sæt dig godt til rette og læg hænderne let på tangenterne. Vi begynder med de første fire takter, meget langsomt.
fi+m4|155|30|Kuuntele tarkasti, miten bassolinja kulkee. Soita se ensin yksin ja lisää sitten oikean käden melodia.
hu+f2|140|70|Nagyon szép volt a második rész! Most figyelj a pedálra: engedd fel minden akkordváltásnál.
tr+m5|175|45|Bugün yeni bir parçaya başlıyoruz. Önce notaları okuyalım, sonra ritmi el çırparak deneyelim.
ro+f5|130|65|Ascultă cum sună acordul acesta. Acum cântă doar nota de sus, încet, și ține degetele aproape de clape.
el+m6|160|25|Πολύ ωραία! Τώρα παίξε την ίδια φράση λίγο πιο δυνατά και κράτα το ρυθμό σταθερό.
ja+f3|135|55|今日は新しい曲を練習しましょう。まず右手だけで、ゆっくり弾いてください。
ko+m1|150|40|왼손을 조금 더 부드럽게 쳐 보세요. 그리고 마지막 마디에서는 천천히 끝내세요.
vi+f4|140|60|Bây giờ chúng ta chơi lại đoạn đầu. Nhớ giữ nhịp đều và thả lỏng cổ tay.
id+m8|190|50|Coba mainkan tangga nada ini dengan tempo yang lebih cepat. Jangan lupa pakai jari yang benar.
uk+f1|120|75|Послухай, як звучить ця мелодія. Тепер зіграй її сам, тихо і співуче.
sk+m3|180|35|Výborne, ideme ďalej. Teraz obe ruky spolu, ale najprv veľmi pomaly.
hr+f2|150|50|Pazi na prste u trećem taktu. Palac ide ispod, a ruka ostaje mirna.
nb+klatt2|135|45|Hør etter forskjellen mellom dur og moll. Den ene er lys, den andre er mørk.
eo+klatt3|160|55|Bonvolu ludi la unuan linion denove, kaj ĉi-foje nombru laŭte ĝis tri.
af+benjamin|145|40|Jy speel dit al baie mooi. Probeer nou om die laaste noot langer te hou.
es-419+edward|200|30|¿Practicaste las escalas esta semana? Muéstrame la de re mayor, con las dos manos, por favor.
de+linda|115|70|Das war schon viel besser. Lass die Schultern locker und atme am Ende jeder Phrase.
en-gb-x-rp+quincy|165|45|Right, shall we look at the left hand now? It has the tune in the middle section, so bring it out a little.
en-us-nyc+steph|185|65|Okay, so, that was pretty good, but the middle part was kind of rushed. Want to try it again from the top?
fr-ch+m2|150|35|On reprend à la mesure douze. Attention aux altérations, il y a un si bémol à la clé.
it+aunty|140|60|Che bel suono! Adesso prova a suonare più piano, come una ninna nanna.
pt+max|170|30|Vamos tocar a peça toda do princípio ao fim, sem parar, mesmo que haja um erro.
en-029+boris|130|25|Listen to me, my friend: play slowly first, then fast. Slow, then fast, always.
es+Andy|155|50|Uno, dos, tres, cuatro. Uno, dos, tres, cuatro. Muy bien, sigue así hasta el final.
en+adam|210|40|Quick question before we start: did you bring the new book, or should we use the old one today?
fr+anika|125|75|Doucement, doucement. Laisse chanter la main droite et accompagne-la sans la couvrir.
en-gb+m8|145|20|Hmm. Yes. I see. Well, let us take it bar by bar then, and see where it goes wrong.
lv+m6|135|45|Klausies, kā skan šī frāze, un mēģini to nospēlēt tikpat maigi.
lt+f3|160|60|Gerai, dabar pabandykime kairės rankos akordus, po vieną taktą.
sl+m4|120|30|Ne hiti, imaš čas. Najprej poslušaj, potem zaigraj.
sr+f5|180|70|Одлично! Сада исто то, али мало тише и полако.
bg+grandpa|125|25|Хайде отначало, и този път следи пръстите на лявата ръка.
ms+michel|170|50|Cuba dengar nada yang tinggi itu, kemudian nyanyikan bersama saya.
sw+m7|150|40|Piga noti hii polepole, halafu ongeza kasi kidogo kidogo.
is+f2|140|65|Þetta var mjög fallegt. Reyndu nú að halda taktinum jöfnum.
ga+klatt5|155|35|Éist leis an bhfonn seo ar dtús, agus ansin seinn é leat féin.
cy+m3|165|55|Da iawn! Nawr chwarae'r llinell olaf eto, yn arafach y tro hwn.
th+f4|130|60|ลองเล่นท่อนนี้ช้าๆ อีกครั้งนะ แล้วค่อยเพิ่มความเร็ว
yue+m2|145|45|我哋由第二行開始，左手慢慢彈，右手跟住。
ta+f1|150|70|இந்த பாடலை மெதுவாக வாசியுங்கள், பிறகு வேகமாக.
fa+m5|160|30|این قسمت را یک بار دیگر آهسته بزن و به ضرب گوش کن.
he+f5|175|55|יפה מאוד. עכשיו נסה את אותו הקטע עם שתי הידיים.
en-us+whisperf|140|50|Quietly now. Just listen to the last chord fade away, then lift your hands.
de+whisper|130|40|Ganz leise jetzt, fast nur gehaucht, und dann langsam lauter werden.
es+f3|230|55|Rápido, rápido, otra vez desde el principio, sin pararte en los errores, venga.
it+grandma|95|35|Piano, piano. Con calma. Ogni nota deve cantare.
en-gb-x-gbclan+travis|205|50|Right then, page seven, second line, the bit with all the sharps. Off you go.
fr+shelby|190|80|Oh là là, c'est magnifique ! Encore une fois, avec le même sourire dans le son.
TEXT
sox -q -n -r 22050 -c 1 "$work/pause.wav" trim 0 0.8
sox -q -D "${speech[@]}" -r "$rate" -c 1 -b 16 "$out/speech-dry.wav" gain -n -6

# Sung syllables: held vowels on one pitch each (a slow rate and espeak's base pitch), other
# syllables and voices than make-voices.sh, from a low man's to a high woman's voice.
sung=()
for voice in en+m1 de+f1 es+m5 fr+f5 en+klatt4 it+m2; do
    for p in 20 35 50 65 85 25 75 40 90 10; do
        for words in "doo, daa" "mee, moh, noo" "aah"; do
            n=$((n + 1))
            file="$work/sung-$n.wav"
            espeak-ng -v "$voice" -s 70 -p "$p" -g 2 -w "$file" "$words"
            sung+=("$file")
        done
    done
done
sox -q -D "${sung[@]}" -r "$rate" -c 1 -b 16 "$out/sung-dry.wav" gain -n -6

for kind in speech sung; do
    sox -q "$out/$kind-dry.wav" "$out/$kind-room.wav" reverb 50 50 80 gain -n -6
done
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3; exit }'; }

if [ -n "$set_dir" ]; then
    voice_rms="$(rms "$out/speech-dry.wav")"
    voice_seconds="$(soxi -D "$out/speech-dry.wav")"
    i=0
    for piano in "$set_dir"/fluidr3/dry/song-*.wav "$set_dir"/fluidr3/dry/chords-voiced.wav; do
        i=$((i + 1))
        name="$(basename "$piano")"
        seconds="$(soxi -D "$piano")"
        # Each piece hears another stretch of the speech, looped when the piece is longer.
        start="$(awk -v i="$i" -v v="$voice_seconds" 'BEGIN { print (i * 37) % (v - 30) }')"
        sox -q "$out/speech-dry.wav" "$work/voice.wav" trim "$start" repeat 3
        sox -q "$work/voice.wav" "$work/voice-cut.wav" trim 0 "$seconds"
        for below in 6 12 20; do
            mkdir -p "$out/talk$below"
            gain="$(awk -v p="$(rms "$piano")" -v v="$voice_rms" -v d="$below" \
                'BEGIN { print p / v * 10 ^ (-d / 20) }')"
            sox -q -m -v 1 "$piano" -v "$gain" "$work/voice-cut.wav" -b 16 "$out/talk$below/$name"
        done
    done
fi
echo "made $out"
