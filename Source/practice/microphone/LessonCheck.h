#pragma once

/** The lesson's own test of a key, on the sound an onset brought: whether the key's partials
    that no other key heard at the onset sounds hold new peaks.

    The free fit shares a chord's partials out among templates, and on a piano whose partials lie
    a little off the model's it lends a struck key's share to its neighbour or its octave; the
    lesson's reading then gives the expected key whatever its partials can explain, the key a
    learner struck beside it included. Neither looks at a key's own partials as such. Here each
    of the key's first partials is looked at where no partial of another key heard lies within
    what the frame can part (40 cents, or a bin of the frame where that is wider): a key struck
    raises a peak at each of them above the cells on either side; a key not struck leaves them as
    quiet as the rest of the new sound. A key all of whose partials lie on other keys' (the
    octave above a struck key) is not judged here.

    The note detector asks it about the keys the lesson expects, and about a key beside one of
    them that its other rules did not hear: an expected key without peaks of its own beside a
    key with clear ones is a key struck in the expected one's place.

    Reads only the analysis' last explanation; allocates nothing. */

#include "OnsetAnalysis.h"

namespace mv::mic
{
struct LessonCheck
{
    enum class Verdict
    {
        /** Too few of the key's partials lie apart from the other keys' to tell. */
        untold,
        played,
        notPlayed
    };

    /** The partials looked at, from the first. */
    static constexpr int partials = 8;
    /** Partials that must lie apart from other keys' for a verdict. */
    static constexpr int fewestApart = 2;
    /** A key's peaks at its own partials as a part of the new sound's magnitude (root of the
        energy part): from playedPart up it was struck, below notPlayedPart it was not. Chosen on
        the real grand's dry room and the tuning soundfont: a key struck alone or loudest in a
        chord stands far above playedPart; some three in a hundred expected keys struck fall
        below notPlayedPart, which is why no key is dropped on this word alone. */
    static constexpr float playedPart = 0.5f;
    static constexpr float notPlayedPart = 0.02f;

    struct Reading
    {
        Verdict verdict = Verdict::untold;
        /** The peaks at the partials apart, as a part of the new sound's magnitude. */
        float ownPart = 0.0f;
        int apart = 0;
    };

    /** Reads key against the other keys flagged in others (128 flags, by key; key's own flag
        is ignored) and, when besides is a key, against that one too. */
    static Reading read (const OnsetAnalysis& look, int key, const bool* others, int besides = -1);

    /** Whether the key the lesson does not expect, a semitone, a tone or an octave from the key
        it expects, was struck in the expected key's place: each of the two read against the
        other as well as against the keys heard (others), the expected key's own partials hold
        next to nothing new while the neighbour's hold peaks, and the free fit heard the
        neighbour a little. Read one against the keys heard alone, the neighbour's partials
        beside the expected key's count as the expected key's own when the rules did not hear
        the neighbour, and the expected key seems struck. Where all of one key's partials lie on
        the other's (an octave), that key's own partials are not asked for: the expected key an
        octave above needs its even-partial test (the caller's), and the neighbour an octave
        above shows itself only by its share. The neighbour's unique part in the free fit must
        reach uniqueAtLeast: a caller may ask for less where that fit's unique part is no
        measure of the neighbour (the octave below the expected key, whose even partials the
        expected key's template takes). */
    static bool struckInPlace (const OnsetAnalysis& look, int expectedKey, int neighbour, const bool* others,
                               float uniqueAtLeast = neighbourUnique);

    /** The same for a neighbour a semitone or a tone off that the chord's other keys left too
        little of its own for struckInPlace's bar: it was struck in the expected key's place when
        its own peaks and its first partials hold more of the new sound than the expected key's,
        and it is the likeliest key struck there (see crowdedShare). A voice's harmonic beside an
        expected key can pass this: the caller asks for a struck attack too. */
    static bool struckAmongChordKeys (const OnsetAnalysis& look, int expectedKey, int neighbour,
                                      const bool* others);

    /** The same for a neighbour to which the free fit gave less than the free-playing share (the
        expected key's template, silent but beside it, and the chord's other keys took its
        partials): only where the sound itself says more than the fit, its own peaks clear, its
        first partials holding well over the expected key's new sound and clearly more than any
        other key's beside the expected one, with another key heard at the onset (the chord). The
        caller asks too that the rules did not hear the expected key, that the neighbour is not
        still sounding from an earlier onset (a key left ringing holds the new sound of a chord
        whose partials lie on its own), that not all the new sound lies on its partials (a
        vowel's harmonics) and for a struck attack. */
    static bool faintlyStruckAmongChordKeys (const OnsetAnalysis& look, int expectedKey, int neighbour,
                                             const bool* others);

    /** The same for a bass key a semitone or a tone from an expected bass key, read on the long
        frame, to which the free fit left too little of its own for struckInPlace (a bass key's
        partials lie so close to its neighbours' that the fit shares them out among the keys beside
        and above it): the expected key has next to no share in the free fit and no new peak of its
        own (below notPlayedPart) while the neighbour, with at least bassNeighbourShare, raises
        peaks of bassNeighbourPart at fewestApart of its partials and its first partials hold at
        least as much of the new sound as the expected key's. Not with a key heard an octave from
        the expected one or beside it, nor where another key beside it raises such peaks too. On
        the tuning rows the keys struck so read 0.156 to 0.308; the phantom neighbours of expected
        bass keys struck, up to 0.07 where the expected key read silent and no key was heard an
        octave from it. */
    static bool struckBesideSilentBassKey (const OnsetAnalysis& look, int expectedKey, int neighbour,
                                           const bool* others);
    static constexpr float bassNeighbourShare = 0.04f;
    static constexpr float bassNeighbourPart = 0.12f;

    /** What struckInPlace asks (chosen on the real grand's dry room): the neighbour's share and
        unique part in the free fit, its own peaks as a part of the new sound, and below what
        the expected key's own peaks must stay. The expected key's share in the free fit must
        stay below expectedShareAtMost (the free fit rarely gives a key struck so little), but
        for the octave above the neighbour, to which it lends the neighbour's even partials: the
        caller's even-partial test judges that one. */
    static constexpr float neighbourShare = 0.05f;
    static constexpr float neighbourUnique = 0.01f;
    static constexpr float neighbourPart = 0.03f;
    static constexpr float expectedPartAtMost = 0.04f;
    static constexpr float expectedShareAtMost = 0.10f;

    /** A neighbour a semitone or a tone off whose unique part the chord's other keys took: the
        free playing share, the expected key below the expected keys' bar, the neighbour's own
        peaks clear and the expected key's below crowdedExpectedPart and the neighbour's, the
        neighbour's first partials holding at least as much of the new sound as those of the
        expected key and of every key beside it, and no key heard beside the expected key or an
        octave from it (chosen on the tuning soundfont and the real grand's dry room). */
    static constexpr float crowdedShare = 0.10f;
    /** Only below the unique part from which a key stands in for an expected one by the note
        detector's own rules, its key judgement and voice check: a key that explains that much
        on its own is no chord's hidden key, and a voice's vowel out of silence is one. */
    static constexpr float crowdedUniqueBelow = 0.02f;
    static constexpr float crowdedExpectedShare = 0.04f;
    static constexpr float crowdedPart = 0.08f;
    static constexpr float crowdedExpectedPart = 0.10f;

    /** What faintlyStruckAmongChordKeys asks (chosen on the tuning soundfont and the real grand's
        dry room against the unplayed neighbours of the lesson, wrong-note and swapped runs): the
        neighbour's share, its own peaks, the expected key's own peaks below faintExpectedPart and
        the neighbour's, and how many times the neighbour's first partials hold the new sound of
        the expected key's and of any other key's beside it. */
    static constexpr float faintShare = neighbourShare;
    static constexpr float faintPart = 0.05f;
    static constexpr float faintExpectedPart = 0.06f;
    static constexpr float faintOverExpected = 2.0f;
    static constexpr float faintOverOthers = 1.5f;
};
} // namespace mv::mic
