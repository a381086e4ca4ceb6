#include "Detector.h"

// The note detector's tests of a key whose partials lie on a lower key's: its octave, twelfth or
// double octave, a harmonic of an unheard sound, a stronger key it may be the shadow of.
namespace mv::mic
{
namespace
{
// The semitones from a fundamental to its second to eighth harmonics (the nearest keys).
constexpr int harmonicsAbove[] = { 12, 19, 24, 28, 31, 34, 36 };

// The keys above a key all of whose partials lie on that key's: its octave, twelfth and double
// octave.
constexpr int onAllPartialsOf[] = { 12, 19, 24 };

// Whether lower, a key the rules did not hear, holds more of the new sound than key.
bool strongerUnheard (const OnsetAnalysis& look, int key, int lower, const std::array<bool, 128>& present)
{
    return look.templates().contains (lower) && !present[(size_t) lower]
           && look.share (lower) > look.share (key);
}
} // namespace

bool NoteDetector::onHarmonicOfUnheardSound (const OnsetAnalysis& look, int key,
                                             const std::array<bool, 128>& present)
{
    for (int below : harmonicsAbove)
        if (strongerUnheard (look, key, key - below, present))
            return true;

    return false;
}

bool NoteDetector::onStrongerKeysPartials (const OnsetAnalysis& look, int key,
                                           const std::array<bool, 128>& present)
{
    for (int below : onAllPartialsOf)
        if (strongerUnheard (look, key, key - below, present))
            return true;

    return false;
}

bool NoteDetector::onStrongerJudgedKeysPartials (const OnsetAnalysis& look, int key,
                                                 const std::array<bool, 128>& present) const
{
    for (int below : onAllPartialsOf)
    {
        const int lower = key - below;

        if (strongerUnheard (look, key, lower, present)
            && (lower >= lowestShortKey || isExpected (lower) || underKeyHeard (lower, key, present)))
            return true;
    }

    return false;
}

bool NoteDetector::underKeyHeard (int lower, int key, const std::array<bool, 128>& present)
{
    for (int above : onAllPartialsOf)
    {
        const int heard = lower + above;

        if (heard != key && heard != key + 12 && heard < 128 && present[(size_t) heard])
            return true;
    }

    return false;
}

bool NoteDetector::octaveShadow (const OnsetAnalysis& look, int key, int lower,
                                 const std::array<float, 128>& shares, const std::array<float, 128>& uniques,
                                 const std::array<bool, 128>& present) const
{
    // The key an octave above a stronger one sounds only on that key's even partials: a piano
    // whose second partial is stronger than the model's gives it a large share, but only a key
    // struck there lifts the higher even partials above their odd neighbours too. Not in the
    // bass: a low octave struck under the pedal often lifts them no higher than the odd ones.
    if (key != lower + 12 || key < lowestMiddleKey || shares[(size_t) key] >= shares[(size_t) lower]
        || uniques[(size_t) key] >= octaveUnique)
        return false;

    return octaveEvenExcess (look, key, lower, present) < octaveExcess;
}

std::array<bool, 128> NoteDetector::othersOverLowerKey (int key, int lower,
                                                        const std::array<bool, 128>& present)
{
    // The other keys heard with them, whose partials may lie on the lower key's own ones; not
    // the keys below the lower one whose partials hold all of its own (they are its shadows or
    // it is theirs), nor its neighbours, which the short frame blurs into it.
    std::array<bool, 128> others = present;

    for (int d : { 0, -1, 1, -2, 2, -12, -19, -24 })
        if (lower + d >= 0 && lower + d < 128)
            others[(size_t) (lower + d)] = false;

    others[(size_t) key] = false;
    return others;
}

float NoteDetector::octaveEvenExcess (const OnsetAnalysis& look, int key, int lower,
                                      const std::array<bool, 128>& present)
{
    return look.evenExcess (lower, othersOverLowerKey (key, lower, present).data());
}

bool NoteDetector::twelfthOverOwnLevels (const OnsetAnalysis& look, int key, int lower,
                                         const std::array<bool, 128>& present)
{
    return key == lower + 19 && twelfthOwnExcess (look, key, lower, present) >= twelfthOwnExcessBar;
}

bool NoteDetector::octaveOverOwnLevels (const OnsetAnalysis& look, int key, int lower,
                                        const std::array<float, 128>& uniques,
                                        const std::array<bool, 128>& present)
{
    // The unique-part bar is for a key whose even partials the lower key's own levels could
    // hold: where the lower key's learned spectrum leaves most of them unexplained, the octave
    // above sounds there, though the fit hands most of its sound to the lower key's template.
    return key == lower + 12 && look.templates().isLearned (lower) && uniques[(size_t) key] >= octaveOwnUnique
           && octaveEvenExcess (look, key, lower, present) >= octaveOwnExcessBar;
}

bool NoteDetector::octaveOnOwnLevels (const OnsetAnalysis& look, int key, int lower,
                                      const std::array<float, 128>& uniques,
                                      const std::array<bool, 128>& present)
{
    // The lower key's own spectrum tells what its fourth to tenth partials should hold: where they
    // hold no more, the octave above was not struck, however much the fit hands it of the rest
    // of the sound. The trees still judge a key the rules call a shadow where the attack sounds
    // struck.
    return key == lower + 12 && look.templates().isLearned (lower)
           && uniques[(size_t) key] >= octaveFlatUnique
           && octaveEvenExcess (look, key, lower, present) < octaveFlatExcess;
}

bool NoteDetector::besideOnLessonMisfit (const OnsetAnalysis& look, int key, int other, bool lessonTaken,
                                         const std::array<float, 128>& shares)
{
    // A learned spectrum is one strike's, trusted only part of the way: the louder key's sound
    // at another strike leaves some of its partials over its template. The free fit, with its
    // broadband bands and every key, leaves the neighbour next to nothing of that rest; the
    // lesson's reading has no bands and hands it to the expected neighbour, whose partials lie
    // close by. A neighbour struck explains about as much on its own in both readings. Only
    // beside a learned key: beside a key read on the model's spectrum the same bars refused
    // neighbours the lesson expected and a learner struck.
    const int d = key - other;
    return (d == 1 || d == -1 || d == 2 || d == -2) && look.templates().isLearned (other)
           && lentByLessonReading (look, key, other, lessonTaken, shares);
}

bool NoteDetector::octaveBelowOnLessonMisfit (const OnsetAnalysis& look, int key, int other, bool lessonTaken,
                                              const std::array<float, 128>& shares)
{
    // The lesson's reading lends an expected key an octave below a louder key what that key's
    // spectrum leaves of its sound, as it lends a neighbour: every partial of the key above lies
    // on an even partial of the key below. A learned spectrum is one strike's; the model's leaves
    // more, on a real piano most (a wrong-note lesson, listing the octave below each key, heard
    // B3 under B4 and E3 under E4 there). A key struck there sounds its odd partials too, which
    // the free fit already gives it, and it mostly holds the larger share. Below the keys the
    // short frame decides, only under a learned key: there the free fit's broadband bands take a
    // bass key's odd partials as readily as the key does, and its part of its own tells nothing
    // (A1 struck under A2 in a loud room explained 0.005 on its own, as little as G1 lent G2's).
    return key == other - 12 && (key >= lowestShortKey || look.templates().isLearned (other))
           && lentByLessonReading (look, key, other, lessonTaken, shares);
}

bool NoteDetector::lentByLessonReading (const OnsetAnalysis& look, int key, int other, bool lessonTaken,
                                        const std::array<float, 128>& shares)
{
    const float ownFree = look.uniquePart (key);
    return lessonTaken && shares[(size_t) other] > shares[(size_t) key] && ownFree < shadowUnique
           && look.uniqueWith (key) >= std::max (besideLessonRatio * ownFree, besideLessonUnique);
}

float NoteDetector::twelfthOwnExcess (const OnsetAnalysis& look, int key, int lower,
                                      const std::array<bool, 128>& present)
{
    return look.twelfthExcess (lower, othersOverLowerKey (key, lower, present).data());
}
} // namespace mv::mic
