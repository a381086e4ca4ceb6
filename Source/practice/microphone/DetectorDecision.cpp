#include "Detector.h"
#include "LessonCheck.h"
#include "StrikeModel.h"

#include <algorithm>
#ifdef QP_MIC_TRACE
#include <cstdio>
#endif

// The note detector's decision at an onset: which keys were struck, step by step, and what
// the key judgement reads of each.
namespace mv::mic
{
namespace
{
#ifdef QP_MIC_TRACE
// The trace lists what the key judgement reads of every key it asks about (fit-key-judge.py).
constexpr bool traceKeys = true;
#else
constexpr bool traceKeys = false;
#endif

// The key judgement reads a key's level above the floor no higher than this: its trees were
// fitted in rooms whose keys stood at most some 72 dB above the room, and their split at 69.3 dB
// parts the loudest few of those. Over digital silence every loud key stands at the floor's
// bound (widestRangeDb), among those few, where in free playing they dropped keys the rules
// heard plainly (a real grand at -18 dBFS: struck alone, or two together, in the pieces).
constexpr float highestLevelAboveFloorDb = 69.0f;
// After an attack that leans to struck (the voice check's leanScore at least struckAttackScore), it
// is read no higher than this, below the trees' splits on their loudest keys altogether: the loud
// phrase in free playing, 6 of 13 found at 69 dB, 9 here. Read so low after any attack, a voice's
// syllable mid-sentence passed as a key. Whether an attack leans to struck is read without the
// fall the earlier note's partials shared before it (StrikeCheck::Measures): counted, a key
// damped just before the next one leaned to a voice at a loud input over digital silence and
// to struck at a quiet one, and free playing heard fewer keys the louder the input.
constexpr float highestStruckLevelAboveFloorDb = 65.0f;
constexpr float struckAttackScore = 0.0f;

// A key this many semitones from a stronger one may be its shadow: the neighbours a short frame
// blurs together, the keys whose partials all lie on the stronger key's partials, and those
// below it that share every other partial with it.
bool related (int key, int stronger)
{
    const int d = key - stronger;
    return d == 1 || d == -1 || d == 2 || d == -2 || d == 12 || d == -12 || d == 19 || d == -19 || d == 24
           || d == -24;
}

// Whether a key struck in the place of this one was heard.
bool besideStandIn (const std::array<bool, 128>& standsIn, int key)
{
    for (int d : NoteDetector::missedBy)
        if (key + d >= 0 && key + d < 128 && standsIn[(size_t) (key + d)])
            return true;

    return false;
}

// Whether a key the rules heard lies where key could be its shadow.
bool besideHeardKey (int key, const std::array<bool, 128>& present)
{
    for (int other = std::max (0, key - 24); other <= std::min (127, key + 24); ++other)
        if (present[(size_t) other] && related (key, other))
            return true;

    return false;
}

// The largest share of any key but key (0: none); of the keys heard only, where heard is given.
float strongestBeside (int key, const std::array<float, 128>& shares,
                       const std::array<bool, 128>* heard = nullptr)
{
    float strongest = 0.0f;

    for (size_t other = 0; other < shares.size(); ++other)
        if ((int) other != key && (heard == nullptr || (*heard)[other]))
            strongest = std::max (strongest, shares[other]);

    return strongest;
}

// An expected key the rules heard through the lesson's reading alone, to which the free fit gave
// next to nothing: keys not struck there took its partials (C3 under E3 G3 C4 on the real grand,
// whose partials hold C4's and G3's even ones; A4, F#4 and C5 over F#3 A3 C4), and the key
// judgement, reading those shares, refused it at odds of -0.8 to -2.5 while its own partials,
// apart from every other key heard, held peaks of a quarter of the new sound and were nearly all
// new. An expected key not struck there (still ringing, or listed beside the key struck) holds
// peaks as large only where its partials were already sounding, or where the free fit gave it a
// share of its own, and the key judgement refuses those far more surely. Only on the short frame:
// on the long frame a bass key struck beside the expected one lends it peaks apart from the keys
// heard (B1 struck for C#2 in the loud room, the free fit giving C#2 nothing).
bool playedOnOwnNewPeaks (const OnsetAnalysis& look, int key, const bool* soundingHere, float odds)
{
    constexpr float oddsAtLeast = -2.5f;
    constexpr float freeShareBelow = 0.02f;
    constexpr float ownPartAtLeast = 0.22f;
    constexpr int apartAtLeast = 4;
    constexpr float newAtLeast = 0.7f;

    if (odds < oddsAtLeast || look.share (key) >= freeShareBelow || look.partialsNew (key) < newAtLeast)
        return false;

    const auto own = LessonCheck::read (look, key, soundingHere);
    return own.apart >= apartAtLeast && own.ownPart >= ownPartAtLeast;
}

// An expected key beside a key heard (a semitone or a tone off, as the wrong-note lesson lists
// them) that the free fit gives a share while four or more of its own partials, apart from every
// key heard, hold nothing new: that share is the heard key's sound on partials the two keys nearly
// share, and the lesson's reading and the key judgement, reading shares, heard the listed key with
// the one struck (C#3 beside C3 under E4 on the tuning soundfont, its own peaks 0.005 over six
// partials apart, a share of 0.065). A key struck there raises peaks at its partials apart. Only
// where the free fit gave the key a share but not a part of its own: a bass key struck beside
// another, which the free fit barely hears and the lesson's reading rescues, may leave its upper
// partials as quiet (B1 beside A1 on the real grand, a share of 0.014 and peaks of 0.018 over
// four), and so did a treble key struck alone while its neighbour rang under the pedal, which the
// free fit gave a part of its own (A5 beside G#5 in the Marche turque on the real grand: peaks of
// 0.008 over four partials apart, a part of its own of 0.13).
bool silentBesideHeardKey (const OnsetAnalysis& look, int key, const bool* soundingHere)
{
    constexpr float freeShareAtLeast = 0.04f;
    constexpr float ownPartBelow = 0.025f;
    constexpr int apartAtLeast = 4;

    bool besideHeard = false;

    for (int d : { -2, -1, 1, 2 })
        besideHeard = besideHeard || (key + d >= 0 && key + d < 128 && soundingHere[key + d]);

    if (!besideHeard || look.share (key) < freeShareAtLeast
        || look.uniquePart (key) >= NoteDetector::shadowUnique)
        return false;

    const auto own = LessonCheck::read (look, key, soundingHere);
    return own.apart >= apartAtLeast && own.ownPart < ownPartBelow;
}

// A key struck again while it still rings under the pedal: its fundamental, already sounding, hardly
// rises, and the free fit gives the octave above, struck by nobody, more of the new sound than the
// key itself (G4 repeated in the pedalled Yankee Doodle on the real grand: G5 0.34 to 0.38 against
// G4's 0.21 to 0.27, G4's part of its own 0.02), which would make the key that octave's shadow. Its
// peaks apart from every key heard tell the two apart (0.21 to 0.23 of the new sound over four
// partials): an octave struck alone over a ringing key leaves the key's odd partials with nothing
// new. Only where the lesson expects the key, hears it ringing and does not expect the octave (which
// may itself ring: the octave reported on an earlier repeat, under the same pedal, hid the next).
bool restruckUnderOwnOctave (const OnsetAnalysis& look, int key, bool keyRinging, bool octaveExpected,
                             const bool* soundingHere)
{
    constexpr float ownPartAtLeast = 0.2f;
    constexpr int apartAtLeast = 4;

    if (!keyRinging || octaveExpected)
        return false;

    const auto own = LessonCheck::read (look, key, soundingHere);
    return own.apart >= apartAtLeast && own.ownPart >= ownPartAtLeast;
}
} // namespace

// What one onset's decision carries from step to step: a plain record on the stack, so that a
// decision allocates nothing.
struct NoteDetector::Decision
{
    // The keys the frame's templates hold.
    int first = 0, last = -1;
    // Whether the lesson expects any key: without one the free-playing bars judge.
    bool anyExpected = false;
    // The keys the rules heard (the program's own included), and those heard as struck in the
    // place of an expected key.
    std::array<bool, 128> present{}, standsIn{};
    // Each key's share and unique part: the free fit's, or the lesson's reading's where it was
    // taken and gives more.
    std::array<float, 128> shares{}, uniques{};
    // What the key judgement reads of the whole onset.
    ReadingFacts facts;
    // The lesson's own test of each key it expects, and the keys it counts as sounding.
    std::array<LessonCheck::Verdict, 128> lessonVerdicts{};
    std::array<bool, 128> soundingHere{};
    // Keys struck in an expected key's place, and the expected keys they replaced.
    std::array<bool, 128> struckInPlace{}, replaced{};
    // The free fit's shares and unique parts, as the tests of a key struck in place read them.
    std::array<float, 128> freeShares{}, freeUniques{};
    // The level reported with each key struck.
    float level = 0.0f;
};

void NoteDetector::decide (OnsetAnalysis& look, int hopsAgo, bool lowKeys, std::vector<MicNote>& out)
{
    (lowKeys ? longPending : shortPending) = false;

    if (!look.explain (frameEnding (look.frameLength(), hopsAgo)))
        return;

    // How struck the attack sounds, from three hops before the onset's hop to now, as far as
    // the ring reaches: measured first, since a key struck in place of an expected one needs it.
    const int sinceOnset = (int) (hopCounter - hopsAgo - onsetHop);
    const int span = std::min ((sinceOnset + 3) * hop, (int) ring.size() - hopsAgo * hop);
    // Its envelope, as its hop levels (findOnset), counts from the sound before the onset as
    // heard: how far the sound jumped is one of the measures its trees read.
    strikes.measure (frameEnding (span, hopsAgo), span, sinceOnset, lowKeys);

    Decision state;
    const auto& templates = look.templates();
    state.first = templates.firstKey();
    state.last = state.first + templates.keyCount() - 1;
    markPresent (look, state);

    if (state.anyExpected)
        markStandIns (look, lowKeys, state);

    takeLessonReading (look, lowKeys, state);

#ifdef QP_MIC_TRACE
    std::printf ("TRACE %.3f %s onset %.3f:", hopCounter * hop / sampleRate, lowKeys ? "long" : "short",
                 onsetHop * hop / sampleRate);
    for (int key = state.first; key <= state.last; ++key)
        if (state.shares[(size_t) key] >= 0.02f)
            std::printf (" %d%s%.2f/%.3f%s", key, isExpected (key) ? "e" : "u", state.shares[(size_t) key],
                         look.uniquePart (key), state.present[(size_t) key] ? "*" : "");
    std::printf ("\n");
#endif

#ifdef QP_MIC_TRACE
    // What tools/micbench/fit-voice-check.py reads: the onset, the frame, the measures and
    // their linear score, then (CAND) each key the voice check is asked about.
    {
        const auto& m = strikes.measures();
        std::printf ("STRIKE %.4f %d %d %.3f %.3f %.3f %.3f %.3f %.4f %.4f %.4f %.4f %.3f\n",
                     onsetHop * hop / sampleRate, lowKeys ? 1 : 0, sinceOnset, m.swellDb, m.attackDb,
                     m.tailDb, m.jumpDb, m.riseMs, m.busy, m.fallen, m.active, m.moving, m.score);
        // What the detector's rules read of whether the attack leans to struck.
        std::printf ("LEAN %.4f %d %.4f %.3f\n", onsetHop * hop / sampleRate, lowKeys ? 1 : 0, m.unevenFallen,
                     m.leanScore);
        // Whether the lesson expected any key: without one the free-playing threshold judges,
        // whatever the mode (tools/micbench/fit-key-judge.py reads it).
        std::printf ("EXPECTING %d\n", state.anyExpected ? 1 : 0);
    }
#endif

    state.level = std::clamp ((peakLevel - calibration.thresholdDb) / 45.0f, 0.15f, 1.0f);
    state.facts.anyExpected = state.anyExpected;

    for (int key = state.first; key <= state.last; ++key)
    {
        if (state.present[(size_t) key])
            ++state.facts.heardCount;

        state.facts.strongest = std::max (state.facts.strongest, state.shares[(size_t) key]);
    }

    if (state.anyExpected)
    {
        checkExpectedKeys (look, lowKeys, state);
        findKeysStruckInPlace (look, lowKeys, state);

        if (lowKeys)
            findBassPlayedInPlace (look, state);
    }

    if (lowKeys && lookAgainAtBass)
    {
        lookAgainAtBass = false;
        hearBassRungUp (look, state, out);
        return;
    }

    for (int key = state.first; key <= state.last; ++key)
        judgeKey (look, lowKeys, key, state, out);

    const bool nothingHeard = !state.anyExpected && lowKeys && state.facts.heardCount == 0
                              && std::none_of (reported.begin(), reported.end(), [] (bool r) { return r; });

    if (nothingHeard)
        hearBassUnderBands (look, state.level, state.shares, out);

    // A bass key's partials ring up over the first tens of milliseconds after its hammer's knock,
    // which the fit spreads over the keys above it; where the onset is found early, the long frame
    // read 50 ms after it still holds mostly the knock, and a key struck alone can hold less than
    // the keys the knock lends a share (the tuning soundfont's A0: 0.12 against C2's 0.15, and 0.44
    // alone a hop later). Where nothing was heard, the frame is read once more a hop later.
    if (nothingHeard && hopsAgo == 0 && strikes.measures().attackDb >= loneKeyAttackDb
        && std::none_of (reported.begin(), reported.end(), [] (bool r) { return r; }))
    {
        for (int key = 0; key < StrikeCheck::lowestVoiceKey; ++key)
            firstLookShares[(size_t) key] = state.shares[(size_t) key];

        lookAgainAtBass = true;
        longPending = true;
        longHop = hopCounter + 1;
    }
}

void NoteDetector::hearBassRungUp (const OnsetAnalysis& look, const Decision& state,
                                   std::vector<MicNote>& out)
{
    // Only a lone bass key is judged on this reading: the keys of a chord nobody heard were the
    // first reading's to judge (judged by every rule a hop later, one such chord gave its bass
    // key's octave). A key struck alone rang up since the first reading, from 2.2 to 3.7 times
    // its share there on the tuning soundfont, while a bass key that a chord nobody heard lends
    // its partials (A#0 under G#1 A1 F2 G2) kept nearly the share it had (1.3 times), and led its
    // rivals as far.
    if (state.anyExpected || state.first >= StrikeCheck::lowestVoiceKey)
        return;

    int key = state.first;

    for (int other = state.first; other < StrikeCheck::lowestVoiceKey && other <= state.last; ++other)
        if (state.shares[(size_t) other] > state.shares[(size_t) key])
            key = other;

    const float share = state.shares[(size_t) key];
    const bool heard =
        !isAppSounding (key) && share >= freeShare && share >= bassRingUp * firstLookShares[(size_t) key]
        && strongestBeside (key, state.shares) < shadowRatio * share
        && strikes.measures().attackDb >= loneKeyAttackDb && look.partialsPart (key) >= loneBassPartialsPart;
#ifdef QP_MIC_TRACE
    std::printf ("RUNGUP %.4f %d share %.3f first %.3f next %.3f part %.3f heard %d\n",
                 onsetHop * hop / sampleRate, key, share, firstLookShares[(size_t) key],
                 strongestBeside (key, state.shares), look.partialsPart (key), heard ? 1 : 0);
#endif
    if (!heard)
        return;

    const auto found = std::find_if (sounding.begin(), sounding.end(),
                                     [key] (const SoundingNote& note) { return note.key == key; });

    if (strikes.looksStruck (key, found != sounding.end(), false))
        reportStrike (key, state.level, found, out);
}

void NoteDetector::markPresent (const OnsetAnalysis& look, Decision& state) const
{
    for (int key = 0; key < 128 && !state.anyExpected; ++key)
        state.anyExpected = isExpected (key);

    // Every key the sound holds, the program's own included (their shadows are shadows too).
    float largestShare = 0.0f;

    for (int key = state.first; key <= state.last; ++key)
        largestShare = std::max (largestShare, look.share (key));

    for (int key = state.first; key <= state.last; ++key)
    {
        const float share = look.share (key);
        const float unique = look.uniquePart (key);
        const bool known = isExpected (key) || isAppSounding (key);
        state.present[(size_t) key] = known ? share >= expectedShare && unique >= expectedUnique
                                      : state.anyExpected
                                          ? share >= unexpectedShare && unique >= unexpectedUnique
                                          : (share >= freeShare && unique >= freeUnique)
                                                || (share >= expectedShare && unique >= freeOwnPart
                                                    && share >= shadowRatio * largestShare);
    }
}

void NoteDetector::markStandIns (const OnsetAnalysis& look, bool lowKeys, Decision& state) const
{
    // A key the lesson does not expect, beside or an octave from one it expects that the free
    // fit would not hear, is most likely the key struck in its place: it is judged by the free
    // playing share. The stricter bar for unexpected keys is there to keep the partials and
    // shadows of the expected keys out, and here the expected key did not sound. It must still
    // explain as much on its own as a key that is no louder key's shadow: a low key whose
    // higher partials lie on a key struck far above it (further than the shadow rules look)
    // explains less. Nor may it be a harmonic of a lower, stronger sound that is no key heard
    // here, unless the attack is clearly struck: a voice's fundamental glides between two keys,
    // neither of which explains it alone, while its formants lift harmonics octaves above it
    // far higher than a string's partials; one of them beside an expected key would pass.
    for (int key = state.first; key <= state.last; ++key)
    {
        state.standsIn[(size_t) key] = !state.present[(size_t) key] && !isExpected (key)
                                       && !isAppSounding (key) && look.share (key) >= freeShare
                                       && look.uniquePart (key) >= shadowUnique && standsInFor (look, key)
                                       && (strikes.measures().score >= takeBackScoreFor (key, lowKeys)
                                           || !onHarmonicOfUnheardSound (look, key, state.present));
        state.present[(size_t) key] = state.present[(size_t) key] || state.standsIn[(size_t) key];
#ifdef QP_MIC_TRACE
        if (state.standsIn[(size_t) key])
            std::printf ("STANDIN %.4f %d %d\n", onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key);
#endif
    }
}

void NoteDetector::takeLessonReading (OnsetAnalysis& look, bool lowKeys, Decision& state)
{
    // The lesson's reading of the sound: the same new sound explained by the keys it expects
    // (and the program's) alone. When that reading fits nearly as well as the free one, the
    // keys the free fit gave to their octaves and neighbours belong to the expected keys.

    for (int key = state.first; key <= state.last; ++key)
    {
        state.shares[(size_t) key] = look.share (key);
        state.uniques[(size_t) key] = look.uniquePart (key);
    }

    if (state.anyExpected)
    {
        std::array<bool, 128> keep{};

        for (int key = 0; key < 128; ++key)
            keep[(size_t) key] = isExpected (key) || isAppSounding (key);

        // Without the broadband bands, on both frames: the partials of a chord lie so densely
        // that a band fits them about as well as the keys do, and took the quieter keys' shares.
        const float cost = look.explainWith (keep.data(), false);
        float keysShare = 0.0f;

        for (int key = state.first; key <= state.last; ++key)
            keysShare += look.shareWith (key);

        // The reading must be of keys: a clap or a cough is mostly broadband sound, which the
        // expected keys explain little of, and only at a cost the free fit's bands do not pay.
        state.facts.cost = cost;
        state.facts.keys = keysShare;
        state.facts.taken =
            cost <= (lowKeys ? lessonReadingCostLong : lessonReadingCost) && keysShare >= lessonReadingKeys;

        // The short frame does not decide the low keys, but it reads them over a shorter span,
        // whose partials blur otherwise: it notes the neighbour that fits better in a low key's
        // place by its own margin, and where the long frame finds the same one, that margin is
        // enough there too.
        if (state.facts.taken && !lowKeys)
            for (int key = state.first; key < lowestShortKey; ++key)
            {
                int rival = -1;

                if (keep[(size_t) key] && look.shareWith (key) >= expectedShare
                    && neighbourFitsBetter (look, key, cost, keep, rivalFitsBetter, -1, rival))
                    shortRival[(size_t) key] = rival;
            }

        // Without the bands a chord with one key the learner did not play (a minor third for a
        // major one) costs little, and the lesson's key would take the played one's partials.
        // When a key the lesson does not expect beside one of its keys fits better in that
        // key's place, the reading is not of the sound played: none of it is taken. That holds
        // for a key the free fit heard only on the partials of the key struck in its place too,
        // and on the long frame for the keys it decides, whose dense partials let a neighbour
        // fit a little better by chance: there it must fit much better. The short frame's low
        // keys were fitted just above, with the same reading and margin.
        for (int key = state.first; state.facts.taken && key <= state.last; ++key)
        {
            if (!keep[(size_t) key] || (state.present[(size_t) key] && !besideStandIn (state.standsIn, key))
                || look.shareWith (key) < expectedShare || (lowKeys && key >= lowestShortKey))
                continue;

            int rival = -1;
            const bool fittedAbove = !lowKeys && key < lowestShortKey;

            if (fittedAbove ? shortRival[(size_t) key] >= 0
                            : neighbourFitsBetter (look, key, cost, keep,
                                                   lowKeys ? rivalFitsBetterLong : rivalFitsBetter,
                                                   lowKeys ? shortRival[(size_t) key] : -1, rival))
                state.facts.taken = false;
        }

        if (state.facts.taken)
        {
            for (int key = state.first; key <= state.last; ++key)
            {
                if (!keep[(size_t) key])
                    continue;

                state.shares[(size_t) key] = std::max (state.shares[(size_t) key], look.shareWith (key));
                state.uniques[(size_t) key] = std::max (state.uniques[(size_t) key], look.uniqueWith (key));
                state.present[(size_t) key] =
                    state.present[(size_t) key] || state.shares[(size_t) key] >= expectedShare;
            }
        }
    }
}

void NoteDetector::checkExpectedKeys (const OnsetAnalysis& look, bool lowKeys, Decision& state) const
{
    // The lesson's own test of the keys it expects, on their partials apart from those of the
    // other keys heard (LessonCheck). When an expected key's own partials hold no new peak, a key
    // beside it or an octave off that raises clear peaks at all of its own is the key struck in
    // its place, whatever share the fit gave it: on a piano whose partials lie off the model's,
    // the fit often lends that key's share to the expected key's template, and the rules and
    // the trees then drop it. A key found not struck lends its partials to no other: the test
    // is taken again without it.
    for (int key = state.first; key <= state.last; ++key)
        state.soundingHere[(size_t) key] = state.present[(size_t) key] || isAppSounding (key);

    for (int pass = 0; pass < 2; ++pass)
    {
        for (int key = state.first; key <= state.last; ++key)
            if (isExpected (key) && !isAppSounding (key))
                state.lessonVerdicts[(size_t) key] =
                    LessonCheck::read (look, key, state.soundingHere.data()).verdict;

        for (int key = state.first; key <= state.last && pass == 0; ++key)
            if (state.lessonVerdicts[(size_t) key] == LessonCheck::Verdict::notPlayed)
                state.soundingHere[(size_t) key] = false;
    }

    // Only the keys this frame decides: the other frame reads the rest.
    for (int key = state.first; key <= state.last; ++key)
        if ((key < lowestShortKey) != lowKeys && !(lowKeys && deferred[(size_t) key]))
            state.lessonVerdicts[(size_t) key] = LessonCheck::Verdict::untold;
}

void NoteDetector::findKeysStruckInPlace (const OnsetAnalysis& look, bool lowKeys, Decision& state) const
{
    const auto& templates = look.templates();

    // A key beside an expected one or an octave off, struck in its place, read against it
    // (LessonCheck::struckInPlace): read against the keys heard alone, the struck key's partials
    // beside the expected key's counted as the expected key's own whenever the rules did not hear
    // the struck key (a chord's other keys explain much of it), and the expected key passed while
    // the key struck was dropped. The struck key is heard and the expected key is not, whatever the
    // fit and the trees said; as for any key struck in the place of an expected one, not where it
    // may be a lower sound's harmonic unless the attack is clearly struck. An octave apart, the
    // upper key's partials all lie on the lower one's: the even partials tell, as for the octave's
    // shadow (the expected key above is dropped only as the struck key's shadow; a key above the
    // expected one is struck only where the expected key's even partials stand out).
    for (int key = state.first; key <= state.last; ++key)
    {
        state.freeShares[(size_t) key] = look.share (key);
        state.freeUniques[(size_t) key] = look.uniquePart (key);
    }

    for (int key = state.first; key <= state.last; ++key)
    {
        // The short frame cannot tell how much of the sound a low key explains.
        if (!isExpected (key) || isAppSounding (key) || (!lowKeys && key < lowestShortKey))
            continue;

        for (int d : missedBy)
        {
            const int other = key + d;
#ifdef QP_MIC_TRACE
            tracePair (look, lowKeys, key, other, state);
#endif

            if (!templates.contains (other) || isExpected (other) || isAppSounding (other))
                continue;

            // The octave below the expected key may pass the pair's test but for its unique part
            // in the free fit, which the expected key's template takes: not reported on that word.
            const bool inPlace = LessonCheck::struckInPlace (look, key, other, state.soundingHere.data());
            const bool faintlyBelow =
                !inPlace && octaveBelowFaintlyStruck (look, key, other, state.soundingHere.data());
            // Among a chord's keys only after an attack that sounds struck: the test takes a key
            // with little of its own, and a sung vowel's harmonic beside an expected key is one.
            // With less than the free-playing share, only where the rules did not hear the expected
            // key and the neighbour is not still sounding from an earlier onset: a key heard before
            // and left ringing holds the new sound of a chord whose partials lie on its own (A4
            // under C4 E4 D5 in the Turkish March, pedalled, where the lesson expects A#4); and, as
            // for a stand-in the trees refused, not where the new sound lies all on its partials,
            // as a vowel's harmonics do.
            const bool struckAttack = strikes.measures().score >= takeBackScoreFor (other, lowKeys);
            // On the long frame a key from D3 up is read only by what it explains on its own: the
            // chord tests take a key with next to nothing of its own, and that frame, which judges
            // such a key only where the short frame left it there, lends it the partials of the
            // keys above it that it does not hear (D#3 a twelfth under an A#4 struck in a chord).
            const bool chordTests = struckAttack && !(lowKeys && other >= lowestShortKey);
            const bool amongChordKeys =
                chordTests && LessonCheck::struckAmongChordKeys (look, key, other, state.soundingHere.data());
            const bool faintAmongChordKeys =
                !inPlace && !faintlyBelow && !amongChordKeys && chordTests && !state.present[(size_t) key]
                && look.partialsPart (other) < standInPartialsPart
                && std::none_of (sounding.begin(), sounding.end(),
                                 [other] (const SoundingNote& note) { return note.key == other; })
                && LessonCheck::faintlyStruckAmongChordKeys (look, key, other, state.soundingHere.data());
            // A bass key beside an expected bass key on the long frame, where the expected key holds
            // no peak of its own: the free fit leaves the key struck too little of its own for the
            // pair's test there, its neighbours and the keys above taking its partials.
            const bool besideSilentBass =
                !inPlace && !faintlyBelow && !amongChordKeys && !faintAmongChordKeys && lowKeys
                && key < lowestShortKey && other < lowestShortKey
                && LessonCheck::struckBesideSilentBassKey (look, key, other, state.soundingHere.data());
            const bool byPeaks =
                inPlace || faintlyBelow || amongChordKeys || faintAmongChordKeys || besideSilentBass;
#ifdef QP_MIC_TRACE
            if (LessonCheck::faintlyStruckAmongChordKeys (look, key, other, state.soundingHere.data()))
                std::printf ("FAINT %.4f %d %d %d att%d heard%d sounding%d strong%d harm%d\n",
                             onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, struckAttack ? 1 : 0,
                             state.present[(size_t) key] ? 1 : 0,
                             std::any_of (sounding.begin(), sounding.end(),
                                          [other] (const SoundingNote& note) { return note.key == other; })
                                 ? 1
                                 : 0,
                             onStrongerKeysPartials (look, other, state.present) ? 1 : 0,
                             onHarmonicOfUnheardSound (look, other, state.present) ? 1 : 0);
#endif

            // An octave above a key heard, the pair's peaks cannot tell (every partial of the key
            // struck lies on the lower key's): the lower key's even partials do. The expected key
            // is not dropped for it: the free fit can miss a chord's key struck there too.
            if (!(byPeaks || octaveAboveStruck (look, key, other, lowKeys, state.present))
                || (strikes.measures().score < takeBackScoreFor (other, lowKeys)
                    && onHarmonicOfUnheardSound (look, other, state.present))
                || (faintlyBelow && !lowKeys ? onStrongerJudgedKeysPartials (look, other, state.present)
                                             : onStrongerKeysPartials (look, other, state.present))
                || (key == other + 12
                    && !octaveOfKeyInPlace (look, key, other, state.freeShares, state.freeUniques,
                                            state.present))
                || (other == key + 12
                    && octaveEvenExcess (look, other, key, state.present) < octaveOverExpectedExcess))
                continue;

            // The expected key above that only the wider bar finds to be the lower key's even
            // partials is not heard; the lower key is reported there only where it sounds as a key
            // struck alone (octaveBelowStruck): a sung vowel's fundamental raises peaks of its own
            // as a key does, but its even harmonics stand out of their odd neighbours little.
            state.struckInPlace[(size_t) other] =
                state.struckInPlace[(size_t) other]
                || (!faintlyBelow
                    && (key != other + 12
                        || octaveShadow (look, key, other, state.freeShares, state.freeUniques,
                                         state.present)))
                || (key == other + 12
                    && octaveBelowStruck (look, key, other, lowKeys, state.present,
                                          state.soundingHere.data()));
#ifdef QP_MIC_TRACE
            if (key == other + 12)
                std::printf (
                    "OCTLOW %.4f %d %d %d score %.2f part %.3f/%.3f own %.3f share %.3f/%.3f even %.3f\n",
                    onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, strikes.measures().score,
                    look.partialsPart (other), look.partialsPart (key),
                    LessonCheck::read (look, other, state.soundingHere.data(), key).ownPart,
                    look.share (other), look.uniquePart (other),
                    octaveEvenExcess (look, key, other, state.present));
#endif
            state.replaced[(size_t) key] = state.replaced[(size_t) key] || byPeaks;
#ifdef QP_MIC_TRACE
            std::printf ("INPLACE %.4f %d %d %d\n", onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other);
#endif
        }
    }
}

#ifdef QP_MIC_TRACE
void NoteDetector::tracePair (const OnsetAnalysis& look, bool lowKeys, int key, int other,
                              const Decision& state) const
{
    const auto& templates = look.templates();

    if (templates.contains (other) && !isExpected (other) && !isAppSounding (other))
        std::printf (
            "PAIR %.4f %d %d %d nb %.3f/%.3f exp %.3f/%.3f own %.3f/%d %.3f/%d sip%d harm%d strong%d "
            "oct%d even %.3f\n",
            onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, look.share (other),
            look.uniquePart (other), look.share (key), look.uniquePart (key),
            LessonCheck::read (look, key, state.soundingHere.data(), other).ownPart,
            LessonCheck::read (look, key, state.soundingHere.data(), other).apart,
            LessonCheck::read (look, other, state.soundingHere.data(), key).ownPart,
            LessonCheck::read (look, other, state.soundingHere.data(), key).apart,
            LessonCheck::struckInPlace (look, key, other, state.soundingHere.data()) ? 1 : 0,
            (strikes.measures().score < takeBackScoreFor (other, lowKeys)
             && onHarmonicOfUnheardSound (look, other, state.present))
                ? 1
                : 0,
            onStrongerKeysPartials (look, other, state.present) ? 1 : 0,
            key == other + 12 ? (
                octaveShadow (look, key, other, state.freeShares, state.freeUniques, state.present) ? 1 : 0)
                              : -1,
            key == other + 12   ? octaveEvenExcess (look, key, other, state.present)
            : other == key + 12 ? octaveEvenExcess (look, other, key, state.present)
                                : -1.0f);
    // What the lesson's test reads of the pair, and of the other keys beside the expected
    // one (the measures that part a neighbour struck from one whose partials the chord lent).
    if (templates.contains (other) && !isExpected (other) && !isAppSounding (other))
    {
        const auto ex = LessonCheck::read (look, key, state.soundingHere.data(), other);
        const auto nb = LessonCheck::read (look, other, state.soundingHere.data(), key);
        const auto exAlone = LessonCheck::read (look, key, state.soundingHere.data());
        float rivalPart = 0.0f, rivalOwn = 0.0f;
        int rivalHeard = 0, octHeard = 0;
        for (int k = key - 2; k <= key + 2; ++k)
            if (k != key && k != other && templates.contains (k))
            {
                rivalPart = std::max (rivalPart, look.partialsPart (k));
                rivalHeard += state.soundingHere[(size_t) k] ? 1 : 0;
                rivalOwn = std::max (rivalOwn,
                                     LessonCheck::read (look, k, state.soundingHere.data(), other).ownPart);
            }
        for (int k : { key - 12, key + 12 })
            octHeard += templates.contains (k) && state.soundingHere[(size_t) k] ? 1 : 0;
        int heard = 0;
        for (int k = state.first; k <= state.last; ++k)
            heard += state.soundingHere[(size_t) k] ? 1 : 0;
        std::printf ("NBR %.4f %d %d %d share %.3f/%.3f uniq %.4f/%.4f own %.3f/%d/%d %.3f/%d/%d "
                     "alone %.3f/%d/%d part %.3f/%.3f rival %.3f/%d oct %d score %.2f att %.1f heard %d "
                     "exp %d rown %.3f\n",
                     onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, look.share (other),
                     look.share (key), look.uniquePart (other), look.uniquePart (key), ex.ownPart, ex.apart,
                     (int) ex.verdict, nb.ownPart, nb.apart, (int) nb.verdict, exAlone.ownPart, exAlone.apart,
                     (int) exAlone.verdict, look.partialsPart (other), look.partialsPart (key), rivalPart,
                     rivalHeard, octHeard, strikes.measures().score, strikes.measures().attackDb, heard,
                     state.present[(size_t) key] ? 1 : 0, rivalOwn);
    }
}
#endif

void NoteDetector::findBassPlayedInPlace (const OnsetAnalysis& look, Decision& state) const
{
    // On the long frame a bass key's partials lie so close to its neighbours' that the lesson's
    // reading, which holds the expected keys alone, gives an expected key the sound of the key
    // struck beside it, and its check for a neighbour fitting better needs a wide margin there
    // (the phantom neighbours of chord keys struck fit nearly as well). The free fit, which holds
    // every key, tells: where it gave the expected key nothing and a key beside it more than the
    // phantom neighbours of keys struck get, that key was struck in the expected one's place,
    // whatever the reading and the trees said. The short frame reads its low keys' neighbours
    // too blurred for this (two lesson chords lost on the real grand).
    for (int key = state.first; key <= state.last && key < lowestShortKey; ++key)
        if (isExpected (key) && !isAppSounding (key) && playedInItsPlace (look, key))
        {
            state.replaced[(size_t) key] = true;
#ifdef QP_MIC_TRACE
            std::printf ("PLAYEDINPLACE %.4f %d\n", onsetHop * hop / sampleRate, key);
#endif
        }
}

void NoteDetector::judgeKey (OnsetAnalysis& look, bool lowKeys, int key, Decision& state,
                             std::vector<MicNote>& out)
{
    const bool lowKey = key < lowestShortKey;

    // A top key the short frame passed over, which the long frame hears alone.
    const bool loneTopKey = isLoneTopKey (lowKeys, key, state);

    if (isAppSounding (key) || reported[(size_t) key]
        || (lowKey != lowKeys && !(lowKeys && (deferred[(size_t) key] || loneTopKey))))
        return;

    const bool candidate = state.present[(size_t) key] || isExpected (key)
                           || state.shares[(size_t) key] >= OnsetAnalysis::candidateShare;

    if (!candidate)
        return;

    bool shadowOfLowKey = false;
    const bool shadow = isShadow (look, lowKeys, key, state, shadowOfLowKey);
    const bool sliver = isKnockSliver (lowKeys, key, state);

    if (state.present[(size_t) key] && !shadow && (shadowOfLowKey || sliver))
    {
#ifdef QP_MIC_TRACE
        if (sliver && !shadowOfLowKey)
            std::printf ("SLIVER %.4f %d %.3f %.4f\n", onsetHop * hop / sampleRate, key,
                         state.shares[(size_t) key], state.uniques[(size_t) key]);
#endif
        deferred[(size_t) key] = true;
        return;
    }

    // A key present only on the share the lesson's reading lent it is not the rules' to hear.
    const bool present = state.present[(size_t) key] && !heardOnLessonReadingAlone (look, key, state);
    const int verdict = !present ? 0 : shadow ? 1 : 3;
    bool heard = verdict == 3;
    // A bass key of a chord that the rules and the trees both hear where the lesson expects
    // it: the voice check weighs the whole chord's attack, which a low chord's dense
    // partials blur like a voice's, and hardly any voice speaks that low.
    bool clearBassKey = false;
    // The trees' odds where they were asked (the trace prints them).
    float odds = -99.0f;

    if (KeyModel::treeCount > 0 || traceKeys)
        heard = heardByTrees (look, lowKeys, key, verdict, loneTopKey, state, heard, clearBassKey, odds);

    if (!heard && state.anyExpected && !isExpected (key) && standsInForUnstruck (key, state.lessonVerdicts)
        && LessonCheck::read (look, key, state.soundingHere.data()).verdict == LessonCheck::Verdict::played)
        heard = true;

    // Not with an expected key a semitone or a tone beside it: on the short frame the lower
    // partials of two neighbours share its cells, and which of the two the learner struck is for
    // the tests of a key struck in place to tell (E3, listed beside the F3 struck in the wrong-note
    // lesson, read a quarter of the new sound on F3's peaks).
    const bool expectedBeside =
        isExpected (key - 2) || isExpected (key - 1) || isExpected (key + 1) || isExpected (key + 2);

    if (!heard && !lowKeys && verdict == 3 && isExpected (key) && !expectedBeside
        && playedOnOwnNewPeaks (look, key, state.soundingHere.data(), odds))
    {
        heard = true;
#ifdef QP_MIC_TRACE
        std::printf ("OWNPEAKS %.4f %d %d\n", onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key);
#endif
    }

#ifdef QP_MIC_TRACE
    if (isExpected (key))
        std::printf (
            "EXPDEC %.4f %d %d v%d taken%d share %.3f uniq %.3f with %.3f/%.3f kept %.3f/%.3f odds %.3f "
            "heard%d inplace%d replaced%d lv%d score %.2f own %.3f/%d\n",
            onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, verdict, state.facts.taken ? 1 : 0,
            look.share (key), look.uniquePart (key), look.shareWith (key), look.uniqueWith (key),
            state.shares[(size_t) key], state.uniques[(size_t) key], odds, heard ? 1 : 0,
            state.struckInPlace[(size_t) key] ? 1 : 0, state.replaced[(size_t) key] ? 1 : 0,
            (int) state.lessonVerdicts[(size_t) key], strikes.measures().score,
            LessonCheck::read (look, key, state.soundingHere.data()).ownPart,
            LessonCheck::read (look, key, state.soundingHere.data()).apart);
#endif
    heard = (heard || state.struckInPlace[(size_t) key]) && !state.replaced[(size_t) key];

    if (heard && isExpected (key) && silentBesideHeardKey (look, key, state.soundingHere.data()))
    {
        heard = false;
#ifdef QP_MIC_TRACE
        std::printf ("SILENTBESIDE %.4f %d %d\n", onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key);
#endif
    }

    if (!heard && !lowKeys && state.anyExpected && leftToLongFrame (key))
    {
#ifdef QP_MIC_TRACE
        std::printf ("LEFTLOW %.4f %d\n", onsetHop * hop / sampleRate, key);
#endif
        deferred[(size_t) key] = true;
    }

    if (!heard)
        return;

    const auto found = std::find_if (sounding.begin(), sounding.end(),
                                     [key] (const SoundingNote& note) { return note.key == key; });

    const bool struck = clearBassKey || strikes.looksStruck (key, found != sounding.end(), isExpected (key));
#ifdef QP_MIC_TRACE
    std::printf ("CAND %d %d %d\n", key, found != sounding.end() ? 1 : 0, struck ? 1 : 0);
#endif
    if (!struck)
        return;
#ifdef QP_MIC_TRACE
    if (isExpected (key))
    {
        int beside = 0;
        for (int d : { -2, -1, 1, 2 })
            beside = beside * 10 + (state.soundingHere[(size_t) (key + d)] ? 1 : 0);
        const auto own = LessonCheck::read (look, key, state.soundingHere.data());
        std::printf (
            "NBPK %.4f %d %d beside %04d own %.3f/%d share %.3f uniq %.4f with %.3f/%.4f odds %.3f v%d\n",
            onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, beside, own.ownPart, own.apart,
            look.share (key), look.uniquePart (key), look.shareWith (key), look.uniqueWith (key), odds,
            verdict);
    }
#endif

    reportStrike (key, state.level, found, out);
}

bool NoteDetector::isShadow (const OnsetAnalysis& look, bool lowKeys, int key, const Decision& state,
                             bool& shadowOfLowKey) const
{
    const bool lowKey = key < lowestShortKey;
    bool shadow = false;
    const auto isRinging = [this] (int k)
    {
        return std::any_of (sounding.begin(), sounding.end(),
                            [k] (const SoundingNote& note) { return note.key == k; });
    };

    // A key below a stronger one holds all of its partials, and so, in the bass, does a key
    // a semitone from a stronger one (the long frame still blurs their partials together):
    // unless it sounds partials of its own it is that key's shadow, however strong.
    for (int other = std::max (state.first, key - 24);
         state.present[(size_t) key] && other <= std::min (state.last, key + 24) && !shadow; ++other)
    {
        const bool whenWeaker = other > key + 2 || (lowKey && (other == key + 1 || other == key - 1));
#ifdef QP_MIC_TRACE
        if (state.present[(size_t) other] && key == other + 19)
            std::printf ("TWELFTH %.4f %d %d lk%d share %.3f/%.3f uniq %.4f excess %.3f\n",
                         onsetHop * hop / sampleRate, key, other, lowKeys ? 1 : 0, state.shares[(size_t) key],
                         state.shares[(size_t) other], state.uniques[(size_t) key],
                         twelfthOwnExcess (look, key, other, state.present));
        if (state.present[(size_t) other] && key == other + 12 && look.templates().isLearned (other))
            std::printf ("OCTOWN %.4f %d %d lk%d share %.3f/%.3f uniq %.4f excess %.3f lift%d\n",
                         onsetHop * hop / sampleRate, key, other, lowKeys ? 1 : 0, state.shares[(size_t) key],
                         state.shares[(size_t) other], state.uniques[(size_t) key],
                         octaveEvenExcess (look, key, other, state.present),
                         octaveOverOwnLevels (look, key, other, state.uniques, state.present) ? 1 : 0);
#endif
        const bool shadows =
            state.present[(size_t) other] && related (key, other)
            && ((state.uniques[(size_t) key] < shadowUnique
                 && state.shares[(size_t) key]
                        < (whenWeaker ? 1.0f : shadowRatio) * state.shares[(size_t) other]
                 && !twelfthOverOwnLevels (look, key, other, state.present)
                 && !octaveOverOwnLevels (look, key, other, state.uniques, state.present))
                || octaveShadow (look, key, other, state.shares, state.uniques, state.present)
                || octaveOnOwnLevels (look, key, other, state.uniques, state.present)
                || besideOnLessonMisfit (look, key, other, state.facts.taken, state.shares)
                || octaveBelowOnLessonMisfit (look, key, other, state.facts.taken, state.shares));

        if (shadows && other == key + 12 && isExpected (key)
            && restruckUnderOwnOctave (look, key, isRinging (key), isExpected (other),
                                       state.soundingHere.data()))
            continue;

        // The short frame cannot tell how much of the sound a low key explains: whether a
        // higher key is only a low key's shadow is left to the long frame.
        if (shadows && !lowKeys && other < lowestMiddleKey)
            shadowOfLowKey = true;
        else
            shadow = shadows;
    }

    return shadow;
}

bool NoteDetector::heardOnLessonReadingAlone (const OnsetAnalysis& look, int key, const Decision& state) const
{
    // The lesson's reading marks every expected key it gives expectedShare as present. Where the
    // free fit, with every key and the bands, gave the key next to nothing, that share is what a
    // louder learned key's spectrum, one strike's, leaves of its sound at this strike, handed to an
    // expected key whose partials lie near the rest: a key the wrong-note lesson lists beside or an
    // octave from a key struck, or one due a moment later (A#3 beside the A3 that follows C5 in the
    // Marche turque). A key struck, its own spectrum learned, takes a share in the free fit too; a
    // key on the default model may not, where its partials lie off the model's and the bands take
    // them (with 13 keys learned, D2, G2 and D3 struck in chords held under 0.01 there). Without a
    // learned key louder than it the reading is left as it was.
    const auto& templates = look.templates();

    if (!state.facts.taken || !isExpected (key) || !templates.isLearned (key)
        || look.share (key) >= lessonAloneShare)
        return false;

    for (int other = state.first; other <= state.last; ++other)
        if (other != key && state.present[(size_t) other] && templates.isLearned (other)
            && state.shares[(size_t) other] > state.shares[(size_t) key])
            return true;

    return false;
}

bool NoteDetector::isKnockSliver (bool lowKeys, int key, const Decision& state) const
{
    // In free playing, the only key the short frame hears, by less of its own than a shadow's
    // bar, while a key of the top octaves that it does not hear explains more on its own, is
    // left to the long frame too: over its 40 ms the hammer's knock of a top key, which the
    // fit spreads over the low keys' dense combs, lends a key from D3 up a share and a sliver
    // of its own, and the long frame, reaching past the knock, tells whether it rings.
    bool sliver = !lowKeys && !state.anyExpected && state.present[(size_t) key] && state.facts.heardCount == 1
                  && state.uniques[(size_t) key] < shadowUnique;

    if (sliver)
    {
        bool topKeyOwnsMore = false;

        for (int top = std::max (state.first, lowestLoneTopKey); top <= state.last && !topKeyOwnsMore; ++top)
            topKeyOwnsMore =
                !state.present[(size_t) top] && state.uniques[(size_t) top] > state.uniques[(size_t) key];

        sliver = topKeyOwnsMore;
    }

    return sliver;
}

bool NoteDetector::isLoneTopKey (bool lowKeys, int key, const Decision& state) const
{
    if (!lowKeys || key < lowestLoneTopKey || !state.present[(size_t) key]
        || std::any_of (reported.begin(), reported.end(), [] (bool r) { return r; })
        || strikes.measures().attackDb < loneKeyAttackDb)
        return false;

    if (!state.anyExpected)
        return true;

    // A lesson hears it only where it expects that key and the long frame heard no other key:
    // the short frame's knock hides it as much there (G7 alone on the real grand, a share of
    // 0.024 on the short frame, 0.07 and 0.12 of its own on the long one). The wrong-note lesson
    // lists the keys at 1, 2 and 12 semitones from the one struck, and a top key's partials,
    // stretched sharp, fall near its upper neighbour's: the key must hold the onset's largest
    // share and twice that of each of those keys, so a listed neighbour never passes for it.
    if (!isExpected (key) || state.shares[(size_t) key] < state.facts.strongest
        || strongestBeside (key, state.shares, &state.present) > 0.0f)
        return false;

    for (int d : { -12, -2, -1, 1, 2, 12 })
        if (key + d >= state.first && key + d <= state.last
            && state.shares[(size_t) (key + d)] >= shadowRatio * state.shares[(size_t) key])
            return false;

    return true;
}

bool NoteDetector::heardByTrees (OnsetAnalysis& look, bool lowKeys, int key, int verdict, bool loneTopKey,
                                 const Decision& state, bool heard, bool& clearBassKey, float& odds)
{
    std::array<float, KeyModel::featureCount> features{};
    describeKey (look, key, lowKeys, verdict, state.facts, state.shares, state.uniques, state.present,
                 features);
    odds = KeyModel::score (features.data());
    clearBassKey = lowKeys && key < lowestBassVoiceKey && verdict == 3 && isExpected (key)
                   && odds >= KeyModel::expectedThreshold;
#ifdef QP_MIC_TRACE
    std::printf ("KEYROW %.4f %.4f %d %.4f", hopCounter * hop / sampleRate, onsetHop * hop / sampleRate, key,
                 odds);
    for (float value : features)
        std::printf (" %.5g", value);
    std::printf ("\n");
#endif
    // The trees heard only a few synthetic voices: a key the rules did not hear they take
    // only where a voice cannot be, in the bass, or after an attack the voice check finds
    // clearly struck. A low key of a chord shares nearly every partial with the keys above
    // it, so the rules rarely hear it; on the long frame, where a voice's partials would
    // have to hold still for 85 ms, an attack that leans to struck is enough there. In
    // free playing nothing tells a soft twelfth from the shadow of the key below it, so
    // there they only drop keys. A key of the short frame that the rules found present but
    // left to the long frame as a low key's shadow (an octave, a twelfth or two octaves
    // above a bass key of the chord), and that the long frame still reads as its shadow, is
    // the trees' to judge whatever the attack when the lesson expects it: the voice check
    // still judges the attack after them.
    const bool surelyStruck =
        state.anyExpected
        && (key < StrikeCheck::lowestVoiceKey || strikes.measures().score >= takeBackScoreFor (key, lowKeys)
            || (lowKeys && deferred[(size_t) key] && verdict == 1 && isExpected (key)));

    // A sound that leapt out of a silent room is as often a voice's first syllable, to
    // the trees, as a key (their training voices begin out of digital silence): there
    // they may add keys but not drop one the rules heard, and the voice check judges it.
    // Not a key beside, or an octave, a twelfth or two octaves from, another key the
    // rules heard: whether it is that key's shadow is what the trees were fitted to
    // tell, out of silence as anywhere, and the rules cannot (the lesson's reading gives
    // the neighbours and octaves it lists a share of the keys struck beside them).
    const bool outOfSilence = strikes.measures().attackDb >= StrikeModel::silentRoomAttackDb
                              && !besideHeardKey (key, state.present);

    // A key struck again straight after its damper fell, in free playing: its new sound
    // is measured over its own falling release, which the trees never saw, and they drop
    // a softer strike after a louder one that the rules hear. Only when it is the key
    // that brought most of the new sound and no key beside it or an octave or a twelfth
    // from it was heard: a key still ringing whose partials fell as fast just after its
    // own attack, under another key's partials, is what the trees drop there. A voice
    // over a released key lifts its partials again too: above the bass the attack must
    // lean to struck.
    const bool restruck = !state.anyExpected && look.damped (key) && verdict == 3
                          && !besideHeardKey (key, state.present)
                          && state.shares[(size_t) key] >= state.facts.strongest
                          && (key < StrikeCheck::lowestVoiceKey || strikes.measures().leanScore >= 0.0f);

    // A key struck alone in free playing: the rules heard it, it holds the onset's largest
    // share, and every other key heard is weaker than half of it, so it is no stronger
    // key's shadow. The trees were fitted on the tuning soundfont, whose keys always lift
    // some even partials above their odd neighbours (ownExcess): they read a key that
    // lifts none as doubtful, and on pianos whose keys often do not they dropped lone keys
    // struck plainly, which the lesson, expecting them, heard. It must explain on its own
    // as much as the octave rule asks of a key that is no shadow, and its attack lean to
    // struck: a sung vowel, its pitch wavering over two keys' partials, explains far less
    // on its own. In the bass too: on the long frame a voice's harmonics fall on a low
    // key's partials, and a voice talking over a piece gave lone bass keys. And the sound
    // must have risen at the onset: on a real grand a chord's dampers falling, or a bass
    // key's own ring, gave onsets that brought nothing louder, where a key still sounding
    // read as alone.
    // In the lesson the same holds for a key struck alone in the place of an expected one
    // beside it or an octave from it that sounded nothing (standsInFor): the trees, fitted on
    // lessons that expect every key struck, refuse a key the lesson does not expect however
    // plainly it sounds (D#3 struck alone for F3 on the real grand, a share of 0.99 and odds
    // of -2.0), and the lesson then told the learner nothing was played.
    const bool alone =
        verdict == 3 && (!state.anyExpected || (!isExpected (key) && standsInFor (look, key)))
        && state.shares[(size_t) key] >= state.facts.strongest
        && strongestBeside (key, state.shares, &state.present) < shadowRatio * state.shares[(size_t) key]
        && strikes.measures().attackDb > 0.0f && state.uniques[(size_t) key] >= octaveUnique
        && strikes.measures().leanScore >= struckAttackScore;

    // A bass key struck alone in free playing. All of its partials lie on keys above it,
    // which take the fit's share wherever they are near, so the part it explains on its own
    // stays far under the rules' bar (0.001 to 0.03 on the tuning soundfont and the real
    // grand), and the trees, fitted on keys that explain more, drop it. Struck alone it is no
    // key's shadow, it holds twice the share of any other key, heard or not, and no other
    // key is heard at the onset: a key of a chord whose upper keys lie on its partials gives
    // them their own shares, and the short frame hears them. The sound must have risen at
    // the onset, or a bass key still ringing reads as alone at the next onset another sound
    // makes; and its new sound lie on the key's own first partials, where a voice's
    // harmonics falling on a few of them leave most of the new sound elsewhere. No voice
    // speaks this low, and the voice check still judges the attack.
    const bool loneBassKey = !state.anyExpected && lowKeys && key < StrikeCheck::lowestVoiceKey
                             && verdict != 1 && state.shares[(size_t) key] >= freeShare
                             && strongestBeside (key, state.shares) < shadowRatio * state.shares[(size_t) key]
                             && std::none_of (reported.begin(), reported.end(), [] (bool r) { return r; })
                             && strikes.measures().attackDb >= loneKeyAttackDb
                             && look.partialsPart (key) >= loneBassPartialsPart;

    // A key struck in the place of an expected one needs the trees' word as any other
    // key the lesson does not expect: not out of a silent room on the rules' alone,
    // where a voice's syllable beside an expected key would pass.
#ifdef QP_MIC_TRACE
    if (state.standsIn[(size_t) key] && verdict == 3)
        traceStandIn (look, lowKeys, key, odds, state);
#endif
    if (KeyModel::treeCount > 0 && state.standsIn[(size_t) key] && verdict == 3)
        heard = odds >= KeyModel::unexpectedThreshold
                || standsInOnOwnPeaks (look, key, state.soundingHere.data());
    else if (KeyModel::treeCount > 0)
        heard = (odds >= (isExpected (key)    ? KeyModel::expectedThreshold
                          : state.anyExpected ? KeyModel::unexpectedThreshold
                                              : KeyModel::freeThreshold)
                 && (verdict == 3 || surelyStruck))
                || (outOfSilence && verdict == 3) || restruck || alone || loneBassKey || loneTopKey;

    return heard;
}

#ifdef QP_MIC_TRACE
void NoteDetector::traceStandIn (const OnsetAnalysis& look, bool lowKeys, int key, float odds,
                                 const Decision& state) const
{
    int asked = -1;
    for (int d : missedBy)
        if (asked < 0 && look.templates().contains (key + d) && isExpected (key + d))
            asked = key + d;
    const int lower = key - 12;
    const bool hasLower = look.templates().contains (lower);
    std::printf ("SIREF %.4f %d %d %d odds %.3f low %d %.3f even %.3f score %.2f lean %.2f part %.3f/%.3f "
                 "own %.3f/%d mine %.3f share %.3f/%.4f askedsh %.3f attack %.1f\n",
                 onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, asked, odds,
                 hasLower && state.present[(size_t) lower] ? 1 : 0, hasLower ? look.share (lower) : -1.0f,
                 hasLower ? octaveEvenExcess (look, key, lower, state.present) : -1.0f,
                 strikes.measures().score, strikes.measures().leanScore, look.partialsPart (key),
                 asked >= 0 ? look.partialsPart (asked) : -1.0f,
                 asked >= 0 ? LessonCheck::read (look, asked, state.soundingHere.data(), key).ownPart : -1.0f,
                 asked >= 0 ? LessonCheck::read (look, asked, state.soundingHere.data(), key).apart : -1,
                 asked >= 0 ? LessonCheck::read (look, key, state.soundingHere.data(), asked).ownPart : -1.0f,
                 look.share (key), look.uniquePart (key), asked >= 0 ? look.share (asked) : -1.0f,
                 strikes.measures().attackDb);
}
#endif

void NoteDetector::hearBassUnderBands (OnsetAnalysis& look, float level, const std::array<float, 128>& shares,
                                       std::vector<MicNote>& out)
{
    // The lowest strings of a real grand sound a comb of partials some 27 Hz apart, their first
    // two barely at all: over the long frame's bins that comb reads as broadband sound, and the
    // broadband bands take most of it (four fifths of A0 and A#0 on the real grand, which
    // then give the key no share at all). The lesson's reading, without the bands, gives the
    // struck key the largest share. Here that reading is taken only where the free fit's keys
    // explained little of the sound and the keys alone explain it nearly as well as the bands
    // did: the free fit gives a chord's keys, and other bass keys', most of their sound, and
    // read without the bands a chord nobody heard lends a bass key not played a lead as large
    // as a lone key's. Voices are broadband too, so the attack must not read as a voice's, the
    // key must lead every other key of the reading, and its own partials must hold new peaks,
    // which a voice's harmonics falling on a few of them do not.
    const auto& m = strikes.measures();

    if (m.attackDb < loneKeyAttackDb || m.score < StrikeCheck::voiceScore)
        return;

    const auto& templates = look.templates();
    const int first = templates.firstKey();
    const int last = first + templates.keyCount() - 1;
    float keysPart = 0.0f;

    for (int key = first; key <= last; ++key)
        keysPart += shares[(size_t) key];

    if (keysPart > bandsBassKeysPart)
        return;

    std::array<bool, 128> everyKey{};
    everyKey.fill (true);
    const float cost = look.explainWith (everyKey.data(), false);

    if (cost > lessonReadingCostLong)
        return;

    std::array<float, 128> keysOnly{};
    int strongest = first;

    for (int key = first; key <= last; ++key)
    {
        keysOnly[(size_t) key] = look.shareWith (key);

        if (keysOnly[(size_t) key] > keysOnly[(size_t) strongest])
            strongest = key;
    }

    const std::array<bool, 128> noOthers{};
    const float share = keysOnly[(size_t) strongest];
    const bool heard = strongest < StrikeCheck::lowestVoiceKey && !isAppSounding (strongest)
                       && share >= freeShare
                       && strongestBeside (strongest, keysOnly) * bandsBassRatio <= share
                       && LessonCheck::read (look, strongest, noOthers.data()).ownPart >= bandsBassPeaks;
#ifdef QP_MIC_TRACE
    std::printf ("BANDSBASS %.4f keys %.3f cost %.3f key %d share %.3f next %.3f heard %d\n",
                 onsetHop * hop / sampleRate, keysPart, cost, strongest, share,
                 strongestBeside (strongest, keysOnly), heard ? 1 : 0);
#endif
    if (!heard)
        return;

    const auto found =
        std::find_if (sounding.begin(), sounding.end(),
                      [strongest] (const SoundingNote& note) { return note.key == strongest; });

    if (!strikes.looksStruck (strongest, found != sounding.end(), false))
        return;

    reportStrike (strongest, level, found, out);
}

void NoteDetector::describeKey (const OnsetAnalysis& look, int key, bool lowKeys, int verdict,
                                const ReadingFacts& facts, const std::array<float, 128>& shares,
                                const std::array<float, 128>& uniques, const std::array<bool, 128>& present,
                                std::array<float, KeyModel::featureCount>& f) const
{
    using F = KeyModel::Feature;
    const auto k = (size_t) key;
    f[F::longFrame] = lowKeys ? 1.0f : 0.0f;
    f[F::expected] = isExpected (key) ? 1.0f : 0.0f;
    f[F::share] = look.share (key);
    f[F::unique] = look.uniquePart (key);
    f[F::shareWith] = facts.anyExpected ? look.shareWith (key) : 0.0f;
    f[F::uniqueWith] = facts.anyExpected ? look.uniqueWith (key) : 0.0f;
    f[F::readingTaken] = facts.taken ? 1.0f : 0.0f;
    f[F::readingCost] = facts.anyExpected ? facts.cost : 1.0f;
    f[F::readingKeys] = facts.anyExpected ? facts.keys : 0.0f;
    f[F::keptShare] = shares[k];
    f[F::keptUnique] = uniques[k];
    f[F::ruleVerdict] = (float) verdict;
    f[F::learned] = look.templates().isLearned (key) ? 1.0f : 0.0f;

    // The even excesses leave out the keys whose partials lie on the ones measured, as the
    // octave rule does.
    std::array<bool, 128> others = present;
    others[k] = false;

    for (int d : { -1, 1, -2, 2, -12, -19, -24 })
        if (key - 12 + d >= 0 && key - 12 + d < 128)
            others[(size_t) (key - 12 + d)] = false;

    f[F::lowerExcess] =
        look.templates().contains (key - 12) ? look.evenExcess (key - 12, others.data()) : -1.0f;
    others = present;

    for (int d : { 0, -1, 1, -2, 2, -12, -19, -24, 12 })
        if (key + d >= 0 && key + d < 128)
            others[(size_t) (key + d)] = false;

    f[F::ownExcess] = look.evenExcess (key, others.data());
    f[F::partialsNew] = look.partialsNew (key);
    f[F::partialsPart] = look.partialsPart (key);
    f[F::levelAboveFloor] =
        std::min (strikes.measures().leanScore >= struckAttackScore ? highestStruckLevelAboveFloorDb
                                                                    : highestLevelAboveFloorDb,
                  peakLevel - floor());
    f[F::strongest] = facts.strongest;
    f[F::shareOfStrongest] = facts.strongest > 0.0f ? shares[k] / facts.strongest : 0.0f;

    for (int r = 0; r < 10; ++r)
    {
        const int other = key + KeyModel::relations[r];
        const bool inside = other >= 0 && other < 128;
        f[F::relatedShare + r] = inside ? shares[(size_t) other] : 0.0f;
        f[F::relatedState + r] = inside && present[(size_t) other] ? 1.0f : 0.0f;
    }

    f[F::heardCount] = (float) facts.heardCount;
    // How struck the attack sounds lets the trees, fitted with voices among the sounds, tell a
    // voice's harmonics from keys struck softly beside louder ones.
    f[F::strikeScore] = strikes.measures().score;
}

} // namespace mv::mic
