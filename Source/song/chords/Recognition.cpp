/*
 * Names the chord of a span of notes, either by choosing among candidates or by building on the
 * span's bass. Both ways gather the span, find the key of the passage around it, and hand their
 * choice to namedChord(), which fills the result. An empty RecognisedChord means that nothing was
 * named.
 */
#include "Recognition.h"

#include "Choice.h"
#include "Spelling.h"

namespace mv
{
juce::String recogniseChord (const std::vector<SongNote>& notes, double from, double to, int vocabulary,
                             bool bass, int keyFifths, double beatLength)
{
    return recogniseChordTones (notes, from, to, vocabulary, bass, keyFifths, beatLength).symbol;
}

RecognisedChord recogniseChordTones (const std::vector<SongNote>& notes, double from, double to,
                                     int vocabulary, bool bass, int keyFifths, double beatLength)
{
    // With no bar given, the span itself serves as the bar, so the key is weighed over one span
    // length on either side.
    const ChordContext context{ from, to - from, beatLength, false };
    return recogniseChordInBar (notes, keyOfSong (notes, keyFifths), from, to, context, vocabulary, bass);
}

namespace
{
RecognisedChord namedChord (std::optional<ChordChoice> choice, const ChordSpan& span, const ChordKey& songKey,
                            bool bass)
{
    if (!choice)
        return {};
    // Must come before the fields below are filled: the symbol, the tones and the root all have to
    // follow the same root.
    choice->root = rootByWrittenThirds (*choice, span);

    RecognisedChord chord;
    // Named as the song's key writes it: a passage leaning towards a neighbouring key keeps its
    // signature's names. A bass carried from before the span is no longer heard: no slash names it.
    chord.symbol = spellChord (*choice, span, songKey, bass && !span.bassCarried);
    chord.tones = tonesOf (choice->root, *choice->shape);
    chord.root = choice->root;
    chord.shape = choice->shape;
    chord.bass = choice->bass;
    chord.completed = choice->completed;
    chord.bassLeaves = span.bassLeaves;
    return chord;
}
} // namespace

RecognisedChord recogniseChordInBar (const std::vector<SongNote>& notes, const ChordKey& songKey, double from,
                                     double to, const ChordContext& context, int vocabulary, bool bass,
                                     const RecognisedChord* before)
{
    const auto span = gatherChordSpan (notes, from, to, context);
    if (span.sounding == 0)
        return {};
    const auto barLength = context.barLength > 0.0 ? context.barLength : to - from;
    // A bar on each side is weighed with the span: in bars of 4 beats, a half bar from 8 to 10
    // takes its key from 4 to 14. The list of notes outside the key gives the same answer with
    // fewer notes to read, provided it was made for this songKey.
    const auto key =
        keyOfPassage (songKey, context.notesOutsideKey != nullptr ? *context.notesOutsideKey : notes,
                      from - barLength, to + barLength);

    // Held here so that the pointer passed to chooseChord() stays valid during the call. A
    // previous chord without a shape named nothing, and counts as no previous chord.
    std::optional<ChordChoice> beforeChoice;
    if (before != nullptr && before->shape != nullptr)
        beforeChoice = ChordChoice{ before->root, before->shape, before->bass, before->completed };
    return namedChord (chooseChord (span, key, vocabulary, beforeChoice ? &*beforeChoice : nullptr), span,
                       songKey, bass);
}

RecognisedChord recogniseChordOnBass (const std::vector<SongNote>& notes, const ChordKey& songKey,
                                      double from, double to, const ChordContext& context, int vocabulary,
                                      bool bass, bool lineAlone)
{
    const auto span = gatherChordSpan (notes, from, to, context);
    // The caller says which case it expects: a bass line alone or a bass under other notes, and
    // the other case names nothing. A line alone also needs harmony nearby. Testing for a negative
    // bass first keeps the remainder below a valid pitch class.
    if (span.bass < 0 || span.singleLine != lineAlone || (lineAlone && !span.harmonyNearby))
        return {};
    const auto barLength = context.barLength > 0.0 ? context.barLength : to - from;
    const auto key =
        keyOfPassage (songKey, context.notesOutsideKey != nullptr ? *context.notesOutsideKey : notes,
                      from - barLength, to + barLength);
    auto choice = chordOnBass (span.bass % 12, key, vocabulary);
    // Under other notes, the chord on the bass must hold every one of the span's chord tones: C
    // major on a C bass is refused if an A is among them. A line alone skips this test, and an
    // empty choice passes on to namedChord(), which returns an empty chord.
    if (choice && !lineAlone && (span.chordTones & ~tonesOf (choice->root, *choice->shape)) != 0)
        return {};
    return namedChord (choice, span, songKey, bass);
}
} // namespace mv
