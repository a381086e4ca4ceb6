"""The reading model's vocabulary, written as "tokens.txt" beside the exported model.

Line 0 is the start and end marker, fed to the decoder first and ending the decoding when
emitted. The rest is every word the generator writes, plus the words of the token language the
generator does not use yet (so the output layer keeps its size when it learns more of them and
a checkpoint can go on training).
"""

END = "<s>"

NOTE_TYPES = ["whole", "half", "quarter", "eighth", "16th", "32nd", "64th", "breve"]
ACCIDENTALS = ["sharp", "flat", "natural", "double-sharp", "flat-flat"]
PITCHES = [f"{letter}{octave}" for octave in range(0, 9) for letter in "CDEFGAB"]


def tokens():
    words = [END, "measure", "backup", "forward", "chord", "rest", "rest:measure", "dot",
             "tied:start", "tied:stop", "tuplet:start", "tuplet:stop", "3in2", "6in4", "2in3",
             "time", "grace", "grace:slash"]
    words += NOTE_TYPES + ACCIDENTALS + PITCHES
    words += ["clef:G2", "clef:F4", "clef:C3", "clef:C4", "staff:1", "staff:2"]
    words += [f"voice:{v}" for v in (1, 2, 3, 5, 6, 7)]
    words += [f"key:fifths:{k}" for k in range(-7, 8)]
    words += [f"beats:{b}" for b in (1, 2, 3, 4, 5, 6, 7, 9, 12)]
    words += [f"beat-type:{b}" for b in (1, 2, 4, 8, 16)]
    words += ["staccato", "accent", "tenuto", "fermata", "arpeggiate", "slur:start", "slur:stop"]
    assert len(words) == len(set(words))
    return words


def write_tokens_txt(path):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for word in tokens():
            out.write(word + "\n")
