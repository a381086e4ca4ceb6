#include "Detector.h"
#include "LessonCheck.h"

#include <algorithm>
#include <cmath>
#ifdef QP_MIC_TRACE
#include <cstdio>
#endif

// The note detector's tests of a key struck in the place of an expected one: beside it, an
// octave off, or standing in for it where the expected key was not struck.
namespace mv::mic
{
bool NoteDetector::standsInForUnstruck (int key, const std::array<LessonCheck::Verdict, 128>& lessonVerdicts)
{
    for (int d : missedBy)
        if (key + d >= 0 && key + d < 128
            && lessonVerdicts[(size_t) (key + d)] == LessonCheck::Verdict::notPlayed)
            return true;

    return false;
}

bool NoteDetector::neighbourFitsBetter (OnsetAnalysis& look, int key, float cost, std::array<bool, 128>& keep,
                                        float margin, int agreed, int& rival)
{
    const auto& templates = look.templates();
    rival = -1;

    for (int d : missedBy)
    {
        const int other = key + d;

        if (templates.contains (other) && !keep[(size_t) other] && look.share (other) >= rivalShare
            && (rival < 0 || look.share (other) > look.share (rival)))
            rival = other;
    }

    if (rival < 0)
        return false;

    // The same reading with the neighbour in the key's place; the reading's own shares stay.
    keep[(size_t) key] = false;
    keep[(size_t) rival] = true;
    const float swapped = look.costWith (keep.data(), false);
    keep[(size_t) key] = true;
    keep[(size_t) rival] = false;
#ifdef QP_MIC_TRACE
    std::printf ("RIVAL %.4f %d %d %d gain %.4f share %.3f/%.3f with %.3f agreed %d\n",
                 onsetHop * hop / sampleRate, margin == rivalFitsBetterLong ? 1 : 0, key, rival,
                 cost - swapped, look.share (rival), look.share (key), look.shareWith (key), agreed);
#endif
    return swapped < cost - margin || (rival == agreed && swapped < cost - rivalFitsBetter);
}

bool NoteDetector::playedInItsPlace (const OnsetAnalysis& look, int key) const
{
    const auto& templates = look.templates();
    const float share = look.share (key);
    // Heard by the free fit, but with next to nothing of its own: the sliver of a neighbour's
    // sound that the fit lends a bass key's template beside it.
    const bool faint = share >= expectedShare && look.uniquePart (key) < inPlaceFaintUnique;

    if (share >= expectedShare && !faint)
        return false;

    for (int d : missedBy)
    {
        const int other = key + d;

        // Not the octave above: a key struck lends it its even partials, which the free fit gives
        // that octave's template (G1 struck gives G2 a share of 0.18 to 0.23 on the real grand)
        // while G1 itself, all of whose partials lie on keys above it, may get nothing.
        if (d == 12 || !templates.contains (other) || isExpected (other) || isAppSounding (other))
            continue;

        // Beside such a sliver, a key the free fit heard as it hears keys in free playing, with
        // a part of its own and far more than the sliver, was struck; the phantom neighbours of
        // keys struck had no such part of their own.
        const bool struckThere = faint ? look.share (other) >= std::max (freeShare, inPlaceFaintRatio * share)
                                             && look.uniquePart (other) >= freeUnique
                                       : look.share (other) >= inPlaceShare;

        if (!struckThere)
            continue;

        // Beside another expected key the free fit did not hear either (a cluster), the key
        // struck may stand in for that one, and this one may have been struck.
        bool besideAnother = false;

        for (int e : missedBy)
        {
            const int beside = other + e;
            besideAnother = besideAnother
                            || (beside != key && templates.contains (beside) && isExpected (beside)
                                && look.share (beside) < expectedShare);
        }

        if (!besideAnother)
            return true;
    }

    return false;
}

bool NoteDetector::octaveOfKeyInPlace (const OnsetAnalysis& look, int key, int lower,
                                       const std::array<float, 128>& shares,
                                       const std::array<float, 128>& uniques,
                                       const std::array<bool, 128>& present) const
{
    // Where the lesson also expects a key beside the lower one (or its octave below), the lower
    // key may stand in for that one instead, and the key above may be a key of the chord struck
    // with it: only the octave rule's own bar tells then.
    for (int d : missedBy)
        if (d != 12 && look.templates().contains (lower + d) && isExpected (lower + d))
            return octaveShadow (look, key, lower, shares, uniques, present);

    // A larger share than the lower key's tells the key above was struck too only where the lower
    // key's even partials stand out: the fit hands them to the template above, and on a piano whose
    // even partials are stronger than the model's it hands it more than it gives the lower key.
    // Where they stand no higher than their odd neighbours, nothing sounded at the key above but
    // the lower key's own partials: a key struck there would have lifted them.
    const float excess = octaveEvenExcess (look, key, lower, present);
    return key >= lowestMiddleKey
           && (shares[(size_t) key] < shares[(size_t) lower] || excess < octaveInPlaceFlatExcess)
           && uniques[(size_t) key] < octaveUnique && excess < octaveInPlaceExcess;
}

bool NoteDetector::octaveBelowFaintlyStruck (const OnsetAnalysis& look, int key, int lower,
                                             const bool* others) const
{
    if (key != lower + 12 || lower < lowestShortKey
        || std::any_of (sounding.begin(), sounding.end(),
                        [lower] (const SoundingNote& note) { return note.key == lower; }))
        return false;

    return LessonCheck::struckInPlace (look, key, lower, others, 0.0f);
}

bool NoteDetector::octaveBelowStruck (const OnsetAnalysis& look, int key, int lower, bool lowKeys,
                                      const std::array<bool, 128>& present, const bool* others) const
{
    // Its odd partials hold new peaks that neither the expected key above (not heard: its
    // partials lie on the lower key's even ones) nor any key heard explains. Not where this
    // onset's short frame heard the key above: the long frame reads the bass keys of the same
    // attack, and a key struck there is no key missing. It must explain as much on its own as a
    // key that is no louder key's shadow, lift its even partials as a key struck alone does (a
    // voice's harmonics stand out of their odd neighbours far less), and its attack sound struck.
    // On the short frame the fit hands the lower key's even partials to the template above and
    // leaves it little unique part where the piano's second partial is strong: its odd partials
    // holding clear new peaks of their own tell it as well. Not where the key above still rings
    // from an earlier onset: under the pedal it and the chord's lower keys raise peaks at the
    // lower key's partials (E4 between E3 and a ringing E5). The long frame blurs a bass key's odd
    // partials into its neighbours', and under the pedal finds a lower key beside a key struck.
    const bool ownEnough =
        look.uniquePart (lower) >= shadowUnique
        || (!lowKeys
            && std::none_of (sounding.begin(), sounding.end(),
                             [key] (const SoundingNote& note) { return note.key == key; })
            && LessonCheck::read (look, lower, others, key).ownPart >= octaveBelowOwnPeaks);
    return !reported[(size_t) key] && ownEnough
           && strikes.measures().score >= takeBackScoreFor (lower, lowKeys)
           && octaveEvenExcess (look, key, lower, present) >= octaveBelowStruckExcess;
}

bool NoteDetector::octaveAboveStruck (const OnsetAnalysis& look, int key, int other, bool lowKeys,
                                      const std::array<bool, 128>& present) const
{
    // The free fit must have heard the lower key itself: one the lesson's reading alone gave
    // its share holds partials the fit put elsewhere, and its even excess tells nothing.
    const int lower = other - 12;
    return std::abs (other - key) <= 2 && look.templates().contains (lower) && present[(size_t) lower]
           && look.share (lower) >= expectedShare && look.share (key) < expectedShare
           && look.share (other) >= freeShare && !reported[(size_t) other]
           && strikes.measures().score >= takeBackScoreFor (other, lowKeys)
           && octaveEvenExcess (look, other, lower, present) >= octaveInPlaceExcess;
}

bool NoteDetector::standsInOnOwnPeaks (const OnsetAnalysis& look, int key, const bool* others) const
{
    // The trees, fitted mostly on a soundfont, refuse a key beside a chord's keys on the real
    // grand where its partials lie a little off the model's; peaks it raised apart from the
    // expected key's, which the expected key (silent) cannot have raised, tell it was struck.
    // The trees guard against a voice there: one whose harmonics all lie on the key's partials.
    if (strikes.measures().attackDb < standInAttackDb || look.partialsPart (key) >= standInPartialsPart)
        return false;

    for (int d : missedBy)
    {
        const int asked = key + d;

        if (look.templates().contains (asked) && isExpected (asked) && !isAppSounding (asked)
            && look.share (asked) < expectedShare
            && LessonCheck::read (look, key, others, asked).ownPart >= standInOwnPeaks)
            return true;
    }

    return false;
}

bool NoteDetector::leftToLongFrame (int key) const
{
    // Only after an attack that sounds struck: the long frame takes a key whose own partials hold
    // the peaks the expected key's lack without asking how the sound began, and a sung vowel's
    // harmonic beside an expected key is one.
    if (key < lowestShortKey || isExpected (key) || isAppSounding (key)
        || strikes.measures().score < takeBackScoreFor (key, false))
        return false;

    // Not the octave above: that is the expected key's even partials, which the long frame, not
    // parting them from a key struck there, heard as a key where the expected key was played.
    for (int asked = key - 2; asked < key; ++asked)
        if (asked < lowestShortKey && isExpected (asked) && !isAppSounding (asked))
            return true;

    return false;
}

bool NoteDetector::standsInFor (const OnsetAnalysis& look, int key) const
{
    for (int d : missedBy)
    {
        const int asked = key + d;

        if (!look.templates().contains (asked) || !isExpected (asked) || isAppSounding (asked))
            continue;

        // The expected key may keep a share of the free fit on the struck key's partials: weaker
        // than half the struck key's and explaining next to nothing on its own, it is that key's
        // shadow, not a key struck with it. An octave above, where it lies on the struck key's
        // even partials, the octave rule's bars tell it (which then judges it as that key's shadow).
        const bool silent =
            look.share (asked) < expectedShare
            || (look.share (asked) < shadowRatio * look.share (key) && look.uniquePart (asked) < shadowUnique)
            || (asked == key + 12 && key >= lowestMiddleKey && look.share (asked) < look.share (key)
                && look.uniquePart (asked) < octaveUnique);

        // A key heard at an earlier onset and still sounding was played: it sounds no new
        // energy here because it is not new, not because another key took its place. Unless the
        // lesson stopped expecting it after it was heard and expects it again now: that is the
        // next note on the same key, due anew, and the earlier strike ringing on (held, or under
        // the pedal) says nothing of it. A repeated note played a key off lost that key
        // whenever the first one still rang. Only for a key beside it, and only while the
        // ringing key has no share of the new sound: struck again while it rings, a key brings
        // little new sound, and its octave above takes the share of its even partials; its
        // partials beating or swelling under the pedal lend its neighbours shares too.
        if (silent
            && std::none_of (sounding.begin(), sounding.end(),
                             [&look, asked, d] (const SoundingNote& note)
                             {
                                 return note.key == asked
                                        && (!note.expectationEnded || d == 12 || d == -12
                                            || look.share (asked) >= expectedShare);
                             }))
            return true;
    }

    return false;
}
} // namespace mv::mic
