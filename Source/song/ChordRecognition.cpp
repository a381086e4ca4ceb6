/*
 * Names the chord of a span in stages: gather what sounds, find the local key, choose a root and
 * shape, settle the root, then spell it. recogniseChord and recogniseChordTones treat the span as
 * a bar of its own and end in recogniseChordInBar, which returns an empty chord when nothing
 * sounds or no choice is found.
 */
#include "ChordRecognition.h"

#include "ChordChoice.h"
#include "ChordSpelling.h"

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
    const ChordContext context{ from, to - from, beatLength, false };
    return recogniseChordInBar (notes, keyOfSong (notes, keyFifths), from, to, context, vocabulary, bass);
}

RecognisedChord recogniseChordInBar (const std::vector<SongNote>& notes, const ChordKey& songKey, double from,
                                     double to, const ChordContext& context, int vocabulary, bool bass,
                                     const RecognisedChord* before)
{
    const auto span = gatherChordSpan (notes, from, to, context);
    if (span.sounding == 0)
        return {};
    const auto barLength = context.barLength > 0.0 ? context.barLength : to - from;
    // Looks one bar beyond the span on each side: [4, 6) in 4-beat bars takes its key from [0,
    // 10).
    const auto key = keyOfPassage (songKey, notes, from - barLength, to + barLength);

    // Must outlive the chooseChord call, which gets a pointer into it; an earlier result without a
    // shape counts as none.
    std::optional<ChordChoice> beforeChoice;
    if (before != nullptr && before->shape != nullptr)
        beforeChoice = ChordChoice{ before->root, before->shape, before->bass, before->completed };
    auto choice = chooseChord (span, key, vocabulary, beforeChoice ? &*beforeChoice : nullptr);
    if (!choice)
        return {};
    // Has to precede the spelling and the tones, so that symbol, root and tones describe the same
    // chord.
    choice->root = rootByWrittenThirds (*choice, span);

    RecognisedChord chord;
    // Named as the song's key writes it: a passage leaning towards a neighbouring key keeps its
    // signature's names.
    chord.symbol = spellChord (*choice, span, songKey, bass);
    chord.tones = tonesOf (choice->root, *choice->shape);
    chord.root = choice->root;
    chord.shape = choice->shape;
    chord.bass = choice->bass;
    chord.completed = choice->completed;
    return chord;
}
} // namespace mv
