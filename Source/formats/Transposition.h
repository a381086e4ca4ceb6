#pragma once

/** The transposition of a transposing part (a B flat trumpet, an E flat alto saxophone, a
    guitar written an octave up).

    In MusicXML such a part is written as its player reads it; its `transpose` element says what
    to add to a written pitch to get the one that sounds: `chromatic` semitones and `diatonic`
    steps, `octave-change` octaves more, and with `double` the music doubled an octave below (or
    above with above="yes"). The song holds sounding pitches, so the reader moves every note, the
    key signature and the chord symbols of the part by it, and spells each moved note by the
    written note moved by the steps. A MuseScore instrument gives the same interval as
    `transposeChromatic` and `transposeDiatonic`; its notes are stored as they sound, but its
    key signature as written. Any thread. */

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace mv::score
{
struct Transposition
{
    int32_t semitones = 0; // chromatic + 12 x octave-change
    int32_t steps = 0;     // diatonic + 7 x octave-change (derived from the semitones when not given)
    int32_t doubling = 0;  // 0, or -12 / +12: the music doubled an octave below or above

    bool operator== (const Transposition&) const = default;
};

/** The transposition a `transpose` element gives. Unreadable or missing values count as 0;
    chromatic is rounded to whole semitones; values beyond four octaves leave the part
    untransposed. */
Transposition readTranspose (const juce::XmlElement& transpose);

/** An interval of `semitones` and `steps`, octaves included, the steps those of the plainest
    interval when not given; beyond four octaves (or 28 steps) the part is left untransposed. */
Transposition transposeBy (int32_t semitones, std::optional<int32_t> steps);

/** A written note moved to sounding pitch: `step` (0 for C .. 6 for B), `octave` and
    `pitch` are as written; gives the sounding MIDI pitch (which may lie outside 0..127) and
    sets `alteration` to the sounding note's alteration when it is -2..2 (else 0). */
int32_t soundingPitch (int32_t pitch, int32_t step, int32_t octave, const Transposition& t,
                       int8_t& alteration);

/** A written key signature (fifths) in the sounding key, folded into -7..7. */
int32_t soundingKey (int32_t fifths, const Transposition& t);

/** A chord root or bass written as `step` (0..6) and `alteration`, as it sounds: the step
    and the alteration are replaced. */
void soundingStep (int32_t& step, int32_t& alteration, const Transposition& t);
} // namespace mv::score
