#pragma once

/** Tells a struck piano string from a voice (or another sound that is not a piano) at an onset.

    Voiced speech looks like a key to the key templates: its harmonics lie on a fundamental's
    multiples as a string's partials do. What tells them apart is how the sound moves:
    - before the onset, a piano's spectrum only decays between strikes, while speech changes
      all the time (pitch glides, formants move, syllables come and go): the rise and fall of
      the compressed log spectrum over the third of a second before the onset (its mean rise,
      mean fall and median rise);
    - at the onset a hammer's attack is sudden and then the sound decays, while a vowel swells
      over several hops: the hop levels at and after the onset, and the envelope of the
      samples in 2.5 ms blocks from just before the onset to now (how far it jumped, how long
      it took from half its rise to within 3 dB of its peak, how far the end lies below its
      peak);
    - after the onset a struck string's partials hold, while a voice's go on moving: its
      pitch glides its harmonics out of their bins, its formants fade some as they raise
      others. How far the spectrum's peaks fell, hop after hop, from the onset to now (the
      peaks only: the hammer's knock dying away between the partials is not a voice).
    These measures are weighed together (a logistic score, its weights fitted on renders of one
    sampled piano in four rooms against synthetic speech) and a sound scoring below
    strikeThreshold is taken for a voice, unless a second opinion on how the measures go
    together (StrikeModel) overrules it.

    Speech comes in runs of syllables, and most of them are taken for a voice; the few that
    pass one by one come in the middle of such a run. So the check also remembers the onsets
    whose keys it all took for a voice (or that scored below voiceScore, keys or none): while
    two of them came in the last talkingSeconds, someone is talking, and a key then needs a
    score of talkingScore; after three, of busyTalkingScore (a clearly struck sound), unless the
    lesson expects the key and the second opinion is sure it was struck: a voice only now and
    then lands on a key the lesson waits for, while a learner talked over plays them all. A
    piano alone never has such an onset. A room silent for
    talkingPauseSeconds has nobody talking in it any more, so a chord struck when the talker
    stops is judged as before; but a sound rising out of such a pause, a voice heard lately,
    is the next phrase as often as a key, and the second opinion is asked about it however far
    it rose. A key struck while someone talks is sometimes lost: fewer of them when the voice
    was heard less.

    Costs a pass over the hop's spectrum every hop and a pass over a few hops of samples at an
    onset's analysis; everything is allocated at construction. Not thread-safe: the note
    detector's reading thread owns it.
*/

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace mv::mic
{
class StrikeCheck
{
public:
    struct Measures
    {
        float swellDb = 0.0f;  // rise of the hop level after the onset over the level at it
        float attackDb = 0.0f; // rise of the hop level at the onset over the level before it
        float tailDb = 0.0f;   // the envelope's last blocks against its peak
        float jumpDb = 0.0f;   // the envelope's peak against its level before the onset
        float riseMs = 0.0f;   // the envelope's time from half its rise (in dB) to 3 dB below its peak
        float busy = 0.0f;     // mean rise of the spectrum before the onset
        float fallen = 0.0f;   // mean fall of the spectrum before the onset
        float active = 0.0f;   // median rise of the spectrum before the onset
        float moving = 0.0f;   // mean fall of the spectrum's peaks after the onset
        float score = 0.0f;
        // The mean fall before the onset beyond the fall the spectrum's partials shared, and the
        // score with it in place of fallen (see leanScore below).
        float unevenFallen = 0.0f;
        float leanScore = 0.0f;
    };

    /** Below this score an onset is taken for a voice; a key struck again while it sounds
        (fast repeats and trills keep the room as busy as speech does) only below
        restrikeThreshold. */
    static constexpr float strikeThreshold = -1.75f;
    static constexpr float restrikeThreshold = -6.3f;
    /** No voice speaks or sings below C2: lower keys are always taken for struck (the bass
        samples of a sampled piano swell for tens of milliseconds), unless someone is talking. */
    static constexpr int lowestVoiceKey = 36;
    /** Someone is talking while two onsets or more of the last talkingSeconds had keys that
        were all taken for a voice: then a key needs at least talkingScore, and with three
        such onsets or more, busyTalkingScore. */
    static constexpr double talkingSeconds = 1.5;
    /** A room silent (below the detector's gate) this long has nobody talking in it. */
    static constexpr double talkingPauseSeconds = 0.4;
    static constexpr float talkingScore = 0.0f;
    static constexpr float busyTalkingScore = 4.0f;
    /** An onset scoring below this is a voice's even when no key was asked about: a piano's
        onsets score far higher, whatever the room. */
    static constexpr float voiceScore = -8.0f;

    /** hopSize: the samples between two calls of addHop; bins: the most bins it is given. */
    StrikeCheck (double sampleRate, int hopSize, int bins);

    /** Every hop: its level, the compressed log magnitudes now and fluxLag hops before
        (bins values each), the spectral flux the detector measured between them, whether it
        found an onset there and whether the room was silent (below its gate). */
    void addHop (float levelDb, const float* logNow, const float* logThen, int bins, float rise, bool onset,
                 bool silent);

    /** At an onset's analysis: count samples ending now, starting three hops before the end of
        the onset's hop, which was hopsSinceOnset hops ago. Measures the sound and returns its
        score. An onset analysed twice (its high keys, then its low ones on a longer frame) is
        judged each time on what it sounds like by then, not on the better of the two looks:
        that would give a voice two chances to pass. */
    float measure (const float* samples, int count, int hopsSinceOnset, bool longFrame = false);

    /** Whether a key heard in the last sound measured was struck, when it was sounding
        already or not and whether the lesson expects it. The linear score decides first; the
        trees (StrikeModel) then drop what it kept that looks sung or spoken, and take back what
        it dropped that looks struck beyond doubt (a key struck while someone talks). While
        someone is talking, a key needs a higher score, unless the lesson expects it and the
        trees are sure it was struck. Remembers the verdict, to know whether someone talks. */
    bool looksStruck (int key, bool sounding, bool expected = false);

    /** The measures of the last measure(), which looksStruck() judges.

        Their leanScore is what the detector's own rules read of whether an attack leans to
        struck. A string fading, or a damper stopping it, lowers all its partials together, by
        a fall the same at any input level; counted as fallen, that fall grows with how many
        bins stand over the spectrum's knee, which over digital silence is how loud the input
        is (a grand's key damped 0.13 a hop at -3 dBFS, 0.04 at -40). leanScore counts only the
        fall beyond the one the partials shared (their median): the opening of a piece on a
        real grand leans to struck at any level from -1 to -40 dBFS (a key damped before the
        next: +0.41 at -3 dBFS, +2.34 at -40, where score read -1.00 and +1.84). The voice check's own verdict keeps score: its weights and
        trees were fitted on voices whose quiet sounds between the words, heard over digital
        silence, are what fallen reads of them (a talker's syllable ending fades as a whole
        too; read apart, other speech gave 8 false notes in two minutes against 2). */
    const Measures& measures() const { return last; }

private:
    float levelAgo (int hops) const;
    void measureEnvelope (const float* samples, int count);
    void measureContext (int hopsSinceOnset);
    void measureMoving (int hopsSinceOnset);
    bool judge (int key, bool sounding, float& opinion) const;
    void describe (int key, bool sounding, float* features) const;
    void startJudging (int64_t onset);

    static constexpr int historyLength = 48;
    static constexpr int contextHops = 32;

    double rate;
    int block;
    std::array<float, historyLength> levels{}, rises{}, falls{}, unevenFalls{}, peakFalls{};
    std::array<bool, historyLength> onsets{};
    std::array<float, contextHops> sorted{};
    int newest = 0;
    int64_t hops = 0;
    std::vector<float> envelope;
    // Each bin's fall in the hop being added, and the partials' falls, sorted for their median.
    std::vector<float> binFalls, partialFalls;
    Measures last;
    bool lastLong = false;

    // The talking state, in hops of addHop: the span that counts and the silence that ends it;
    // the onset whose keys are being judged, how many of its keys were asked about, how many
    // looked struck before the talking rule and its lowest score; the latest onsets that
    // sounded spoken, newest first; the hop where the last pause began to count.
    int talkingHops;
    int quietHops;
    int64_t judgedOnset = -1;
    int asked = 0;
    int struckKeys = 0;
    float firstScore = 0.0f;
    std::array<int64_t, 3> voiceOnsets{};
    int voiceHeard = 0;
    bool voiceLately = false;
    int silentHops = 0;
    int64_t lastPause = std::numeric_limits<int64_t>::min() / 2;
};
} // namespace mv::mic
