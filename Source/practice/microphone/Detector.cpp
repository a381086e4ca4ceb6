#include "Detector.h"
#include "LessonCheck.h"
#include "StrikeModel.h"

#include <algorithm>
#include <cmath>
#ifdef QP_MIC_TRACE
#include <cstdio>
#endif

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

float decibels (double meanSquare)
{
    return meanSquare <= 1e-12 ? -120.0f : (float) (10.0 * std::log10 (meanSquare));
}

int shortFrameFor (double sampleRate)
{
    int length = 256;

    while (length < sampleRate * 0.04)
        length *= 2;

    return length;
}

int hopsFor (double sampleRate, double seconds, int hop)
{
    return std::max (1, (int) std::ceil (sampleRate * seconds / hop));
}

// The quietest level the room can have: below it the input is digital silence. Only where the
// loudest sound heard lies within widestRangeDb of it: a quiet input over digital silence (a
// line input turned down, peaks at -40 dBFS) has its floor that range under its loudest sound,
// as a loud one has. Held here, the floor lay some 55 dB under the loudest hop of a -38 dBFS
// input, the spectrum's knee 15 dB higher against its partials than at -23 dBFS and louder: soft
// keys under the pedal gave no onset or one two hops late, and the real grand's lesson lost 27
// keys that it heard 15 and 20 dB up.
constexpr float lowestFloorDb = -100.0f;
// A room, a microphone's own hiss or a converter's dither always lies within this of the
// loudest sound heard: an input whose floor lies further down (a line input, a noise gate or a
// system noise suppressor gives digital silence between notes) is counted from here as from a
// floor. Below it the spectrum holds only what the analysis itself leaks around loud partials,
// which flickers from hop to hop like a voice's spectrum: counted, a loud clean sound looked busy
// and no onset stood out of its ups and downs. The rooms the detector was tuned in all lay
// within 72 dB of their loudest hop.
constexpr float widestRangeDb = 70.0f;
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
// How fast the loudest level heard lets go, in dB a second: the next sound is as loud as the
// last, most likely.
constexpr float loudestFallPerSecond = 0.5f;
// A stored frame counted from a knee this far from the one now is counted again: the knee
// follows the loudest sound at once, and a change of scale must never be taken for a rise.
constexpr float recountKneeDb = 0.5f;
// How fast the floor follows a room getting louder, in dB a second.
constexpr float floorRisePerSecond = 0.5f;
// The gate lies this far above the floor.
constexpr float gateAboveFloorDb = 6.0f;
// The spectrum's logarithm counts from this far above the floor: quieter bins barely move it.
constexpr float compressionAboveFloorDb = 10.0f;
// In a noisy room it counts from just above the room's broadband sound instead: that sound is
// taken out of each bin already, and counting from higher up flattens the partials of notes
// that rise only a little out of it. It moves this slowly (dB a hop), so that a change of scale
// is never taken for a rise.
constexpr float compressionAboveRoomDb = 5.0f;
// The room's sound lowers the knee no further than this: a room quieter than that is silent
// for the microphone, and the level floor's knee holds in it as before. Only where the loudest
// sound heard lies within quietRoomRangeDb of it: a quiet input with a floor of its own (a line
// input turned down to -40 dBFS, dithered at 16 bits: its dither near -100 dB, some 50 dB under
// its loudest hop) is counted from just above that floor, as a louder input is from its room.
// Held here, the knee lay 10 dB over the dither, the partials of soft keys under the pedal
// flattened against it: the real grand dithered at -40 dBFS lost 49 of the lesson's keys that it
// finds at -18 dBFS, and read 112, 226 and 218 notes otherwise than there in the lesson, the
// wrong-note and the free runs. The range keeps the limit wherever the loudest sound lies at -35
// dB or above: FluidR3's own renders, peaks near -24 dBFS, reach down to -34 dB; at 50 dB its free
// playing gained two false notes.
constexpr float lowestCompressionDb = -80.0f;
constexpr float quietRoomRangeDb = 45.0f;
constexpr float compressionChangePerHop = 0.1f;
// The room's steady sound, bin by bin, is its quietest over a few seconds (spans of a quarter
// of a second); the onsets look at what rises above this many times that floor, which lies
// below the noise's mean.
constexpr double roomFloorSpanSeconds = 0.25;
constexpr int roomFloorSpans = 16;
constexpr float roomFloorSmoothing = 0.7f;
constexpr float roomFloorAbove = 3.0f;
// How fast the floor climbs to a room louder than it, in dB a second: in a few seconds from the
// default floor to a noisy room. Not at once: the room's steady sound is read over a short span
// at first, which a voice speaking all along lifts (a sentence without a pause: climbing twice as
// fast, a syllable a second in stood out of the voice's own sound like a key).
constexpr float roomClimbPerSecond = 20.0f;
constexpr double highestFluxFrequency = 8000.0;

// The summed rise of each bin over the loudest of itself and its neighbours in an earlier
// frame: a partial that wavers a little in pitch does not rise.
double risingSum (const float* now, const float* then, int bins)
{
    double rise = 0.0;

    for (int b = 0; b < bins; ++b)
    {
        float reference = then[b];

        if (b > 0)
            reference = std::max (reference, then[b - 1]);

        if (b + 1 < bins)
            reference = std::max (reference, then[b + 1]);

        rise += std::max (0.0f, now[b] - reference);
    }

    return rise;
}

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

} // namespace

NoteDetector::NoteDetector (double rate, const Result& cal, const KeySpectra& learned)
    : sampleRate (rate)
    , calibration (cal)
    , hop (std::max (64, (int) std::lround (rate * 0.0107)))
    , shortDelayHops (hopsFor (rate, 0.038, hop))
    , longDelayHops (std::max (shortDelayHops + 1, hopsFor (rate, 0.05, hop)))
    , releaseCheckHops (hopsFor (rate, 0.04, hop))
    , fluxBins (std::max (8, std::min (shortFrameFor (rate) / 2 - 1,
                                       (int) std::floor (std::min (highestFluxFrequency, 0.45 * rate)
                                                         * shortFrameFor (rate) / rate))))
    , grid (rate)
    , magnitude (shortFrameFor (rate))
    , shortLook (rate, shortFrameFor (rate), grid, cal, learned)
    , longLook (rate, 2 * shortFrameFor (rate), grid, cal, learned)
    , strikes (rate, hop, fluxBins)
    , ring ((size_t) (2 * shortFrameFor (rate) + (fluxLag + 1) * hop), 0.0f)
    , magnitudes ((size_t) magnitude.binCount(), 0.0f)
    , roomFloor (fluxBins, hopsFor (rate, roomFloorSpanSeconds, hop), roomFloorSpans, roomFloorSmoothing)
    , logFrames ((size_t) (fluxLag + 1) * (size_t) fluxBins, 0.0f)
    , heardFrames ((size_t) (fluxLag + 1) * (size_t) fluxBins, 0.0f)
    , rawFrames ((size_t) (fluxLag + 1) * (size_t) fluxBins, 0.0f)
    , heardRawFrames ((size_t) (fluxLag + 1) * (size_t) fluxBins, 0.0f)
    , floorDb (std::max (lowestFloorDb, cal.noiseFloorDb))
{
    for (auto& flag : expected)
        flag.store (false, std::memory_order_relaxed);

    for (auto& count : appSounding)
        count.store (0, std::memory_order_relaxed);

    shortRival.fill (-1);
    // Below any floor: the first frames hold only the ring's zeros.
    frameLevels.fill (-120.0f);
    sounding.reserve (128);
}

void NoteDetector::setExpected (const std::vector<int>& keys)
{
    std::array<bool, 128> mask{};

    for (auto key : keys)
        if (key >= 0 && key < 128)
            mask[(size_t) key] = true;

    for (size_t i = 0; i < mask.size(); ++i)
        expected[i].store (mask[i], std::memory_order_relaxed);
}

void NoteDetector::changeAppSounding (int key, bool on)
{
    if (key < 0 || key > 127)
        return;

    auto& count = appSounding[(size_t) key];

    if (on)
    {
        count.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    auto value = count.load (std::memory_order_relaxed);

    while (value > 0 && !count.compare_exchange_weak (value, value - 1, std::memory_order_relaxed))
    {
    }
}

void NoteDetector::process (const float* samples, int count, std::vector<MicNote>& out)
{
    while (count > 0)
    {
        // The ring keeps the newest samples; a hop's samples enter at its end.
        const int take = std::min (count, hop - hopFill);
        std::move (ring.begin() + take, ring.end(), ring.begin());
        std::copy_n (samples, take, ring.end() - take);
        samples += take;
        count -= take;
        hopFill += take;

        if (hopFill == hop)
        {
            hopFill = 0;
            onHop (out);
        }
    }
}

void NoteDetector::releaseAll (std::vector<MicNote>& out)
{
    for (const auto& note : sounding)
        out.push_back ({ note.key, 0.0f, false });

    sounding.clear();
    shortPending = longPending = false;
}

float NoteDetector::gateDb() const { return std::min (calibration.thresholdDb, floor() + gateAboveFloorDb); }

float NoteDetector::floor() const { return std::max (floorDb, loudestDb - widestRangeDb); }

void NoteDetector::onHop (std::vector<MicNote>& out)
{
    ++hopCounter;

    double squares = 0.0;

    for (auto it = ring.end() - hop; it != ring.end(); ++it)
        squares += (double) *it * *it;

    const float level = decibels (squares / hop);
    currentLevel = level;
    loudestDb = std::max (level, loudestDb - loudestFallPerSecond * (float) (hop / sampleRate));
    // Digital silence reads far below any floor: over it the floor lies widestRangeDb under the
    // loudest sound, at any input level.
    floorDb = std::max (std::min (lowestFloorDb, loudestDb - widestRangeDb),
                        std::min (level, floorDb + floorRisePerSecond * (float) (hop / sampleRate)));

    // A room louder than the floor (than the calibration measured, or than the default when none
    // did) is climbed to quickly: the floor rises slowly so that notes never lift it, and from a
    // quiet default to a noisy room it took longer than a piece lasts, while the gate, the
    // spectrum's knee, the voice check and the key judgement all counted from too low. The room's
    // steady sound bin by bin (roomFloor: each bin's quietest over a few seconds, which the
    // partials of the notes played leave alone between them) gives its level.
    if (roomFloor.medianPower() > 0.0f)
        floorDb =
            std::max (floorDb, std::min ({ level, decibels (roomFloor.medianPower() / binsPerLevel()),
                                           floorDb + roomClimbPerSecond * (float) (hop / sampleRate) }));

    if (findOnset (level))
    {
        if ((shortPending || longPending) && hopCounter - onsetHop < shortDelayHops)
        {
            // A second attack before the first is analysed: one onset, analysed after both.
            shortHop = std::min (hopCounter + shortDelayHops, onsetHop + 2 * shortDelayHops);
            longHop = std::max (longHop, shortHop + 1);
        }
        else
        {
            // What the previous onset still waits for is decided now, before the new sound.
            if (shortPending)
                decide (shortLook, fluxLag, false, out);

            if (longPending)
                decide (longLook, fluxLag, true, out);

            startOnset (level);
        }
    }

    if (shortPending || longPending)
    {
        peakLevel = std::max (peakLevel, level);

        if (shortPending && hopCounter >= shortHop)
            decide (shortLook, 0, false, out);

        if (longPending && hopCounter >= longHop)
            decide (longLook, 0, true, out);
    }

    // Whether the lesson still expects each sounding key as it did when the key was heard: once
    // it has stopped, a key it expects again is a note due anew (standsInFor).
    for (auto& note : sounding)
    {
        const bool expectedNow = isExpected (note.key);
        note.expectationEnded = note.expectationEnded || (note.expectedSinceHeard && !expectedNow);
        note.expectedSinceHeard = note.expectedSinceHeard || expectedNow;
    }

    if (hopCounter % releaseCheckHops == 0)
        checkReleases (out);
}

void NoteDetector::countFrame (int frame, float knee, float heardKnee, float binsPerLevel, bool bounded)
{
    const size_t at = (size_t) frame * (size_t) fluxBins;
    const float scale = 1.0f / std::max (1e-9f, std::pow (10.0f, knee / 20.0f) * std::sqrt (binsPerLevel));
    const float heardScale =
        1.0f / std::max (1e-9f, std::pow (10.0f, heardKnee / 20.0f) * std::sqrt (binsPerLevel));

    for (size_t b = at; b < at + (size_t) fluxBins; ++b)
    {
        logFrames[b] = std::log1p (rawFrames[b] * scale);
        heardFrames[b] = std::log1p (heardRawFrames[b] * heardScale);
    }

    frameKnees[(size_t) frame] = knee;
    frameHeardKnees[(size_t) frame] = heardKnee;
    frameBounded[(size_t) frame] = bounded;
}

bool NoteDetector::findOnset (float level)
{
    magnitude.compute (frameEnding (magnitude.frameLength(), 0), magnitudes.data());

    // A sine of amplitude a reads a x frameLength / 4; noise of that level spreads over the bins
    // as a x sqrt (3 frameLength / 8), which also reads the room floor's median bin as a level.
    // The level floor alone would put the knee 10 dB above a noisy room (as soon as a calibration
    // has measured it, at once), where the quiet partials under the pedal are lost.
    const float binsPerLevel = this->binsPerLevel();
    float knee = floorDb + compressionAboveFloorDb;

    if (roomFloor.medianPower() > 0.0f)
        knee = std::min (knee,
                         std::max (decibels (roomFloor.medianPower() / binsPerLevel) + compressionAboveRoomDb,
                                   std::min (lowestCompressionDb, loudestDb - quietRoomRangeDb)));

    kneeDb = hopCounter <= 1
                 ? knee
                 : std::clamp (knee, kneeDb - compressionChangePerHop, kneeDb + compressionChangePerHop);
    // Never further below the loudest sound than a floor may lie (floor()); that bound moves at
    // once, as the loudest sound does.
    const float countedKnee = std::max (kneeDb, loudestDb - widestRangeDb + compressionAboveFloorDb);
    newestFrame = (newestFrame + 1) % (fluxLag + 1);
    frameLevels[(size_t) newestFrame] = level;
    // The voice check's measures were weighed on the spectrum as heard, counted from the level
    // floor's knee: a lower knee makes a noisy room look as busy as speech. The floor's bound
    // under the loudest sound (floor()) hides what the analysis leaks around loud partials; frames
    // all quieter than that bound hold no such partials, and what they hold is sound: counted from
    // their own level (down to the room's floor), not wiped out. A talker's quiet sounds between
    // loud words lie there, and wiped out, the spectrum before a syllable looked as still as a
    // decaying string's and the syllable passed as a key (the voice check's weights were fitted
    // on speech counted from the floor of digital silence).
    const float heardKnee =
        std::max (floorDb, std::min (floor(), *std::max_element (frameLevels.begin(), frameLevels.end())))
        + compressionAboveFloorDb;
    const int thenFrame = (newestFrame + 1) % (fluxLag + 1);
    const size_t nowAt = (size_t) newestFrame * (size_t) fluxBins;
    const size_t thenAt = (size_t) thenFrame * (size_t) fluxBins;
    float* now = logFrames.data() + nowAt;
    float* heard = heardFrames.data() + nowAt;
    float* raw = rawFrames.data() + nowAt;
    float* heardRaw = heardRawFrames.data() + nowAt;

    // The room's steady sound is read from whole frames of input only: the first frames hold
    // the silence the ring starts with, whose quietest reading stood some 9 dB under a noisy
    // room's and was kept as its floor for the first four seconds. So little of the room was
    // taken out of the spectrum then that its ups and downs hid the onsets of soft notes.
    if (hopCounter * hop >= magnitude.frameLength())
        roomFloor.update (magnitudes.data() + 1);

    // Steady noise (a fan, the street) is taken out of each bin before the rise is measured: its
    // random ups and downs no longer raise the threshold, and a note's partials rise from the
    // noise as they would from silence.
    // Over digital silence the room has no floor of its own: the floor the loudest sound sets
    // stands in for it, as the steady noise such a floor would be.
    const float boundFloor =
        floor() > floorDb ? std::pow (10.0f, floor() / 20.0f) * std::sqrt (binsPerLevel) : 0.0f;

    for (int b = 0; b < fluxBins; ++b)
    {
        heardRaw[b] = magnitudes[(size_t) b + 1];
        raw[b] =
            std::max (0.0f, heardRaw[b] - roomFloorAbove * std::max (roomFloor.magnitude (b), boundFloor));
    }

    const bool bounded = countedKnee > kneeDb || floor() > floorDb;
    countFrame (newestFrame, countedKnee, heardKnee, binsPerLevel, bounded);

    if ((bounded || frameBounded[(size_t) thenFrame])
        && (std::abs (frameKnees[(size_t) thenFrame] - countedKnee) > recountKneeDb
            || std::abs (frameHeardKnees[(size_t) thenFrame] - heardKnee) > recountKneeDb))
        countFrame (thenFrame, countedKnee, heardKnee, binsPerLevel, bounded);

    const float flux = (float) (risingSum (now, logFrames.data() + thenAt, fluxBins) / fluxBins);
    // The threshold stands above the flux of the last tenth of a second by a little more than
    // its usual ups and downs (the median distance from its median). Noise in the room lifts
    // that flux (its bins flicker around the room floor) but hardly spreads it, so a soft note
    // still rises out of it; speech and quick playing spread it, and an onset must then stand
    // out of their ups and downs.
    sortedFlux = fluxHistory;
    std::nth_element (sortedFlux.begin(), sortedFlux.begin() + fluxHistoryLength / 2, sortedFlux.end());
    const float median = sortedFlux[fluxHistoryLength / 2];

    for (auto& value : sortedFlux)
        value = std::abs (value - median);

    std::nth_element (sortedFlux.begin(), sortedFlux.begin() + fluxHistoryLength / 2, sortedFlux.end());
    const float threshold = median + onsetFluxSpread * sortedFlux[fluxHistoryLength / 2] + onsetFluxRise;
    // The voice check's measures were weighed on the spectrum as heard.
    const float* heardThen = heardFrames.data() + thenAt;
    // The hop levels stay as heard, not raised to the floor the loudest sound sets: the voice
    // check's trees read how far the level rose at the onset and how far the sound jumped, and
    // were fitted on voices rising out of digital silence by 70 to 100 dB, on keys rising out of
    // rooms by at most some 70. Raised to that floor, a syllable out of silence rose 55 to 67 dB,
    // where they had heard only keys, and while someone talked it passed as one.
    strikes.addHop (level, heard, heardThen, fluxBins,
                    (float) (risingSum (heard, heardThen, fluxBins) / fluxBins), flux > threshold,
                    level <= gateDb());
    const bool wasAbove = fluxHistory.back() > previousThreshold;
    std::rotate (fluxHistory.begin(), fluxHistory.begin() + 1, fluxHistory.end());
    fluxHistory.back() = flux;
    previousThreshold = threshold;

    return flux > threshold && !wasAbove && level > gateDb() && hopCounter > fluxLag + 1;
}

void NoteDetector::startOnset (float level)
{
    shortPending = longPending = true;
    onsetHop = hopCounter;
    shortHop = hopCounter + shortDelayHops;
    longHop = hopCounter + longDelayHops;
    peakLevel = level;
    reported.fill (false);
    deferred.fill (false);
    shortRival.fill (-1);
    shortLook.takeBefore (frameEnding (shortLook.frameLength(), fluxLag));
    longLook.takeBefore (frameEnding (longLook.frameLength(), fluxLag));

    // A key let go just before it is struck again (fast repeats, a trill) falls under its damper
    // in the very hops before the new strike, while the flux already rises. Against the frame
    // two hops before, the louder strike before it still rings, and a softer strike after a
    // louder one seems to bring nothing at the key's partials: the sounding keys whose partials
    // fell with the whole sound are measured from the quietest of those frames instead.
    std::array<bool, 128> ringing{};

    for (const auto& note : sounding)
        ringing[(size_t) note.key] = true;

    for (int hopsAgo = fluxLag - 1; hopsAgo >= 0; --hopsAgo)
    {
        shortLook.takeDamping (frameEnding (shortLook.frameLength(), hopsAgo), ringing.data());
        longLook.takeDamping (frameEnding (longLook.frameLength(), hopsAgo), ringing.data());
    }
}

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

    const auto& templates = look.templates();
    const int first = templates.firstKey();
    const int last = first + templates.keyCount() - 1;
    bool anyExpected = false;

    for (int key = 0; key < 128 && !anyExpected; ++key)
        anyExpected = isExpected (key);

    // Every key the sound holds, the program's own included (their shadows are shadows too).
    std::array<bool, 128> present{};
    float largestShare = 0.0f;

    for (int key = first; key <= last; ++key)
        largestShare = std::max (largestShare, look.share (key));

    for (int key = first; key <= last; ++key)
    {
        const float share = look.share (key);
        const float unique = look.uniquePart (key);
        const bool known = isExpected (key) || isAppSounding (key);
        present[(size_t) key] = known         ? share >= expectedShare && unique >= expectedUnique
                                : anyExpected ? share >= unexpectedShare && unique >= unexpectedUnique
                                              : (share >= freeShare && unique >= freeUnique)
                                                    || (share >= expectedShare && unique >= freeOwnPart
                                                        && share >= shadowRatio * largestShare);
    }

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
    std::array<bool, 128> standsIn{};

    if (anyExpected)
        for (int key = first; key <= last; ++key)
        {
            standsIn[(size_t) key] = !present[(size_t) key] && !isExpected (key) && !isAppSounding (key)
                                     && look.share (key) >= freeShare && look.uniquePart (key) >= shadowUnique
                                     && standsInFor (look, key)
                                     && (strikes.measures().score >= takeBackScoreFor (key, lowKeys)
                                         || !onHarmonicOfUnheardSound (look, key, present));
            present[(size_t) key] = present[(size_t) key] || standsIn[(size_t) key];
#ifdef QP_MIC_TRACE
            if (standsIn[(size_t) key])
                std::printf ("STANDIN %.4f %d %d\n", onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key);
#endif
        }

    // The lesson's reading of the sound: the same new sound explained by the keys it expects
    // (and the program's) alone. When that reading fits nearly as well as the free one, the
    // keys the free fit gave to their octaves and neighbours belong to the expected keys.
    std::array<float, 128> shares{}, uniques{};

    for (int key = first; key <= last; ++key)
    {
        shares[(size_t) key] = look.share (key);
        uniques[(size_t) key] = look.uniquePart (key);
    }

    bool readingTaken = false;
    float readingCost = 1.0f, readingKeys = 0.0f;

    if (anyExpected)
    {
        std::array<bool, 128> keep{};

        for (int key = 0; key < 128; ++key)
            keep[(size_t) key] = isExpected (key) || isAppSounding (key);

        // Without the broadband bands, on both frames: the partials of a chord lie so densely
        // that a band fits them about as well as the keys do, and took the quieter keys' shares.
        const float cost = look.explainWith (keep.data(), false);
        float keysShare = 0.0f;

        for (int key = first; key <= last; ++key)
            keysShare += look.shareWith (key);

        // The reading must be of keys: a clap or a cough is mostly broadband sound, which the
        // expected keys explain little of, and only at a cost the free fit's bands do not pay.
        readingCost = cost;
        readingKeys = keysShare;
        readingTaken =
            cost <= (lowKeys ? lessonReadingCostLong : lessonReadingCost) && keysShare >= lessonReadingKeys;

        // The short frame does not decide the low keys, but it reads them over a shorter span,
        // whose partials blur otherwise: it notes the neighbour that fits better in a low key's
        // place by its own margin, and where the long frame finds the same one, that margin is
        // enough there too.
        if (readingTaken && !lowKeys)
            for (int key = first; key < lowestShortKey; ++key)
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
        for (int key = first; readingTaken && key <= last; ++key)
        {
            if (!keep[(size_t) key] || (present[(size_t) key] && !besideStandIn (standsIn, key))
                || look.shareWith (key) < expectedShare || (lowKeys && key >= lowestShortKey))
                continue;

            int rival = -1;
            const bool fittedAbove = !lowKeys && key < lowestShortKey;

            if (fittedAbove ? shortRival[(size_t) key] >= 0
                            : neighbourFitsBetter (look, key, cost, keep,
                                                   lowKeys ? rivalFitsBetterLong : rivalFitsBetter,
                                                   lowKeys ? shortRival[(size_t) key] : -1, rival))
                readingTaken = false;
        }

        if (readingTaken)
        {
            for (int key = first; key <= last; ++key)
            {
                if (!keep[(size_t) key])
                    continue;

                shares[(size_t) key] = std::max (shares[(size_t) key], look.shareWith (key));
                uniques[(size_t) key] = std::max (uniques[(size_t) key], look.uniqueWith (key));
                present[(size_t) key] = present[(size_t) key] || shares[(size_t) key] >= expectedShare;
            }
        }
    }

#ifdef QP_MIC_TRACE
    std::printf ("TRACE %.3f %s onset %.3f:", hopCounter * hop / sampleRate, lowKeys ? "long" : "short",
                 onsetHop * hop / sampleRate);
    for (int key = first; key <= last; ++key)
        if (shares[(size_t) key] >= 0.02f)
            std::printf (" %d%s%.2f/%.3f%s", key, isExpected (key) ? "e" : "u", shares[(size_t) key],
                         look.uniquePart (key), present[(size_t) key] ? "*" : "");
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
        std::printf ("EXPECTING %d\n", anyExpected ? 1 : 0);
    }
#endif

    const float level = std::clamp ((peakLevel - calibration.thresholdDb) / 45.0f, 0.15f, 1.0f);
    ReadingFacts facts;
    facts.anyExpected = anyExpected;
    facts.taken = readingTaken;
    facts.cost = readingCost;
    facts.keys = readingKeys;

    for (int key = first; key <= last; ++key)
    {
        if (present[(size_t) key])
            ++facts.heardCount;

        facts.strongest = std::max (facts.strongest, shares[(size_t) key]);
    }

    // The lesson's own test of the keys it expects, on their partials apart from those of the
    // other keys heard (LessonCheck). When an expected key's own partials hold no new peak, a key
    // beside it or an octave off that raises clear peaks at all of its own is the key struck in
    // its place, whatever share the fit gave it: on a piano whose partials lie off the model's,
    // the fit often lends that key's share to the expected key's template, and the rules and
    // the trees then drop it. A key found not struck lends its partials to no other: the test
    // is taken again without it.
    std::array<LessonCheck::Verdict, 128> lessonVerdicts{};
    std::array<bool, 128> soundingHere{};

    if (anyExpected)
    {
        for (int key = first; key <= last; ++key)
            soundingHere[(size_t) key] = present[(size_t) key] || isAppSounding (key);

        for (int pass = 0; pass < 2; ++pass)
        {
            for (int key = first; key <= last; ++key)
                if (isExpected (key) && !isAppSounding (key))
                    lessonVerdicts[(size_t) key] = LessonCheck::read (look, key, soundingHere.data()).verdict;

            for (int key = first; key <= last && pass == 0; ++key)
                if (lessonVerdicts[(size_t) key] == LessonCheck::Verdict::notPlayed)
                    soundingHere[(size_t) key] = false;
        }

        // Only the keys this frame decides: the other frame reads the rest.
        for (int key = first; key <= last; ++key)
            if ((key < lowestShortKey) != lowKeys && !(lowKeys && deferred[(size_t) key]))
                lessonVerdicts[(size_t) key] = LessonCheck::Verdict::untold;
    }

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
    std::array<bool, 128> struckInPlace{}, replaced{};
    std::array<float, 128> freeShares{}, freeUniques{};

    for (int key = first; anyExpected && key <= last; ++key)
    {
        freeShares[(size_t) key] = look.share (key);
        freeUniques[(size_t) key] = look.uniquePart (key);
    }

    for (int key = first; anyExpected && key <= last; ++key)
    {
        // The short frame cannot tell how much of the sound a low key explains.
        if (!isExpected (key) || isAppSounding (key) || (!lowKeys && key < lowestShortKey))
            continue;

        for (int d : missedBy)
        {
            const int other = key + d;
#ifdef QP_MIC_TRACE
            if (templates.contains (other) && !isExpected (other) && !isAppSounding (other))
                std::printf (
                    "PAIR %.4f %d %d %d nb %.3f/%.3f exp %.3f/%.3f own %.3f/%d %.3f/%d sip%d harm%d strong%d "
                    "oct%d even %.3f\n",
                    onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, look.share (other),
                    look.uniquePart (other), look.share (key), look.uniquePart (key),
                    LessonCheck::read (look, key, soundingHere.data(), other).ownPart,
                    LessonCheck::read (look, key, soundingHere.data(), other).apart,
                    LessonCheck::read (look, other, soundingHere.data(), key).ownPart,
                    LessonCheck::read (look, other, soundingHere.data(), key).apart,
                    LessonCheck::struckInPlace (look, key, other, soundingHere.data()) ? 1 : 0,
                    (strikes.measures().score < takeBackScoreFor (other, lowKeys)
                     && onHarmonicOfUnheardSound (look, other, present))
                        ? 1
                        : 0,
                    onStrongerKeysPartials (look, other, present) ? 1 : 0,
                    key == other + 12
                        ? (octaveShadow (look, key, other, freeShares, freeUniques, present) ? 1 : 0)
                        : -1,
                    key == other + 12   ? octaveEvenExcess (look, key, other, present)
                    : other == key + 12 ? octaveEvenExcess (look, other, key, present)
                                        : -1.0f);
            // What the lesson's test reads of the pair, and of the other keys beside the expected
            // one (the measures that part a neighbour struck from one whose partials the chord lent).
            if (templates.contains (other) && !isExpected (other) && !isAppSounding (other))
            {
                const auto ex = LessonCheck::read (look, key, soundingHere.data(), other);
                const auto nb = LessonCheck::read (look, other, soundingHere.data(), key);
                const auto exAlone = LessonCheck::read (look, key, soundingHere.data());
                float rivalPart = 0.0f, rivalOwn = 0.0f;
                int rivalHeard = 0, octHeard = 0;
                for (int k = key - 2; k <= key + 2; ++k)
                    if (k != key && k != other && templates.contains (k))
                    {
                        rivalPart = std::max (rivalPart, look.partialsPart (k));
                        rivalHeard += soundingHere[(size_t) k] ? 1 : 0;
                        rivalOwn = std::max (rivalOwn,
                                             LessonCheck::read (look, k, soundingHere.data(), other).ownPart);
                    }
                for (int k : { key - 12, key + 12 })
                    octHeard += templates.contains (k) && soundingHere[(size_t) k] ? 1 : 0;
                int heard = 0;
                for (int k = first; k <= last; ++k)
                    heard += soundingHere[(size_t) k] ? 1 : 0;
                std::printf (
                    "NBR %.4f %d %d %d share %.3f/%.3f uniq %.4f/%.4f own %.3f/%d/%d %.3f/%d/%d "
                    "alone %.3f/%d/%d part %.3f/%.3f rival %.3f/%d oct %d score %.2f att %.1f heard %d "
                    "exp %d rown %.3f\n",
                    onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, look.share (other),
                    look.share (key), look.uniquePart (other), look.uniquePart (key), ex.ownPart, ex.apart,
                    (int) ex.verdict, nb.ownPart, nb.apart, (int) nb.verdict, exAlone.ownPart, exAlone.apart,
                    (int) exAlone.verdict, look.partialsPart (other), look.partialsPart (key), rivalPart,
                    rivalHeard, octHeard, strikes.measures().score, strikes.measures().attackDb, heard,
                    present[(size_t) key] ? 1 : 0, rivalOwn);
            }
#endif

            if (!templates.contains (other) || isExpected (other) || isAppSounding (other))
                continue;

            // The octave below the expected key may pass the pair's test but for its unique part
            // in the free fit, which the expected key's template takes: not reported on that word.
            const bool inPlace = LessonCheck::struckInPlace (look, key, other, soundingHere.data());
            const bool faintlyBelow =
                !inPlace && octaveBelowFaintlyStruck (look, key, other, soundingHere.data());
            // Among a chord's keys only after an attack that sounds struck: the test takes a key
            // with little of its own, and a sung vowel's harmonic beside an expected key is one.
            // With less than the free-playing share, only where the rules did not hear the expected
            // key and the neighbour is not still sounding from an earlier onset: a key heard before
            // and left ringing holds the new sound of a chord whose partials lie on its own (A4
            // under C4 E4 D5 in the Turkish March, pedalled, where the lesson expects A#4); and, as
            // for a stand-in the trees refused, not where the new sound lies all on its partials,
            // as a vowel's harmonics do.
            const bool struckAttack = strikes.measures().score >= takeBackScoreFor (other, lowKeys);
            const bool amongChordKeys =
                struckAttack && LessonCheck::struckAmongChordKeys (look, key, other, soundingHere.data());
            const bool faintAmongChordKeys =
                !inPlace && !faintlyBelow && !amongChordKeys && struckAttack && !present[(size_t) key]
                && look.partialsPart (other) < standInPartialsPart
                && std::none_of (sounding.begin(), sounding.end(),
                                 [other] (const SoundingNote& note) { return note.key == other; })
                && LessonCheck::faintlyStruckAmongChordKeys (look, key, other, soundingHere.data());
            const bool byPeaks = inPlace || faintlyBelow || amongChordKeys || faintAmongChordKeys;
#ifdef QP_MIC_TRACE
            if (LessonCheck::faintlyStruckAmongChordKeys (look, key, other, soundingHere.data()))
                std::printf ("FAINT %.4f %d %d %d att%d heard%d sounding%d strong%d harm%d\n",
                             onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, struckAttack ? 1 : 0,
                             present[(size_t) key] ? 1 : 0,
                             std::any_of (sounding.begin(), sounding.end(),
                                          [other] (const SoundingNote& note) { return note.key == other; })
                                 ? 1
                                 : 0,
                             onStrongerKeysPartials (look, other, present) ? 1 : 0,
                             onHarmonicOfUnheardSound (look, other, present) ? 1 : 0);
#endif

            // An octave above a key heard, the pair's peaks cannot tell (every partial of the key
            // struck lies on the lower key's): the lower key's even partials do. The expected key
            // is not dropped for it: the free fit can miss a chord's key struck there too.
            if (!(byPeaks || octaveAboveStruck (look, key, other, lowKeys, present))
                || (strikes.measures().score < takeBackScoreFor (other, lowKeys)
                    && onHarmonicOfUnheardSound (look, other, present))
                || (faintlyBelow && !lowKeys ? onStrongerJudgedKeysPartials (look, other, present)
                                             : onStrongerKeysPartials (look, other, present))
                || (key == other + 12
                    && !octaveOfKeyInPlace (look, key, other, freeShares, freeUniques, present))
                || (other == key + 12
                    && octaveEvenExcess (look, other, key, present) < octaveOverExpectedExcess))
                continue;

            // The expected key above that only the wider bar finds to be the lower key's even
            // partials is not heard; the lower key is reported there only where it sounds as a key
            // struck alone (octaveBelowStruck): a sung vowel's fundamental raises peaks of its own
            // as a key does, but its even harmonics stand out of their odd neighbours little.
            struckInPlace[(size_t) other] =
                struckInPlace[(size_t) other]
                || (!faintlyBelow
                    && (key != other + 12 || octaveShadow (look, key, other, freeShares, freeUniques, present)
                        || octaveBelowStruck (look, key, other, lowKeys, present)));
#ifdef QP_MIC_TRACE
            if (key == other + 12)
                std::printf (
                    "OCTLOW %.4f %d %d %d score %.2f part %.3f/%.3f own %.3f share %.3f/%.3f even %.3f\n",
                    onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other, strikes.measures().score,
                    look.partialsPart (other), look.partialsPart (key),
                    LessonCheck::read (look, other, soundingHere.data(), key).ownPart, look.share (other),
                    look.uniquePart (other), octaveEvenExcess (look, key, other, present));
#endif
            replaced[(size_t) key] = replaced[(size_t) key] || byPeaks;
#ifdef QP_MIC_TRACE
            std::printf ("INPLACE %.4f %d %d %d\n", onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, other);
#endif
        }
    }

    // On the long frame a bass key's partials lie so close to its neighbours' that the lesson's
    // reading, which holds the expected keys alone, gives an expected key the sound of the key
    // struck beside it, and its check for a neighbour fitting better needs a wide margin there
    // (the phantom neighbours of chord keys struck fit nearly as well). The free fit, which holds
    // every key, tells: where it gave the expected key nothing and a key beside it more than the
    // phantom neighbours of keys struck get, that key was struck in the expected one's place,
    // whatever the reading and the trees said. The short frame reads its low keys' neighbours
    // too blurred for this (two lesson chords lost on the real grand).
    for (int key = first; lowKeys && anyExpected && key <= last && key < lowestShortKey; ++key)
        if (isExpected (key) && !isAppSounding (key) && playedInItsPlace (look, key))
        {
            replaced[(size_t) key] = true;
#ifdef QP_MIC_TRACE
            std::printf ("PLAYEDINPLACE %.4f %d\n", onsetHop * hop / sampleRate, key);
#endif
        }

    for (int key = first; key <= last; ++key)
    {
        const bool lowKey = key < lowestShortKey;

        // A top key the short frame passed over, which the long frame hears alone in free playing.
        const bool loneTopKey = lowKeys && !anyExpected && key >= lowestLoneTopKey && present[(size_t) key]
                                && std::none_of (reported.begin(), reported.end(), [] (bool r) { return r; })
                                && strikes.measures().attackDb >= loneKeyAttackDb;

        if (isAppSounding (key) || reported[(size_t) key]
            || (lowKey != lowKeys && !(lowKeys && (deferred[(size_t) key] || loneTopKey))))
            continue;

        const bool candidate = present[(size_t) key] || isExpected (key)
                               || shares[(size_t) key] >= OnsetAnalysis::candidateShare;

        if (!candidate)
            continue;

        bool shadow = false, shadowOfLowKey = false;

        // A key below a stronger one holds all of its partials, and so, in the bass, does a key
        // a semitone from a stronger one (the long frame still blurs their partials together):
        // unless it sounds partials of its own it is that key's shadow, however strong.
        for (int other = std::max (first, key - 24);
             present[(size_t) key] && other <= std::min (last, key + 24) && !shadow; ++other)
        {
            const bool whenWeaker = other > key + 2 || (lowKey && (other == key + 1 || other == key - 1));
#ifdef QP_MIC_TRACE
            if (present[(size_t) other] && key == other + 19)
                std::printf ("TWELFTH %.4f %d %d lk%d share %.3f/%.3f uniq %.4f excess %.3f\n",
                             onsetHop * hop / sampleRate, key, other, lowKeys ? 1 : 0, shares[(size_t) key],
                             shares[(size_t) other], uniques[(size_t) key],
                             twelfthOwnExcess (look, key, other, present));
            if (present[(size_t) other] && key == other + 12 && look.templates().isLearned (other))
                std::printf ("OCTOWN %.4f %d %d lk%d share %.3f/%.3f uniq %.4f excess %.3f lift%d\n",
                             onsetHop * hop / sampleRate, key, other, lowKeys ? 1 : 0, shares[(size_t) key],
                             shares[(size_t) other], uniques[(size_t) key],
                             octaveEvenExcess (look, key, other, present),
                             octaveOverOwnLevels (look, key, other, uniques, present) ? 1 : 0);
#endif
            const bool shadows =
                present[(size_t) other] && related (key, other)
                && ((uniques[(size_t) key] < shadowUnique
                     && shares[(size_t) key] < (whenWeaker ? 1.0f : shadowRatio) * shares[(size_t) other]
                     && !twelfthOverOwnLevels (look, key, other, present)
                     && !octaveOverOwnLevels (look, key, other, uniques, present))
                    || octaveShadow (look, key, other, shares, uniques, present)
                    || octaveOnOwnLevels (look, key, other, uniques, present));

            // The short frame cannot tell how much of the sound a low key explains: whether a
            // higher key is only a low key's shadow is left to the long frame.
            if (shadows && !lowKeys && other < lowestMiddleKey)
                shadowOfLowKey = true;
            else
                shadow = shadows;
        }

        // In free playing, the only key the short frame hears, by less of its own than a shadow's
        // bar, while a key of the top octaves that it does not hear explains more on its own, is
        // left to the long frame too: over its 40 ms the hammer's knock of a top key, which the
        // fit spreads over the low keys' dense combs, lends a key from D3 up a share and a sliver
        // of its own, and the long frame, reaching past the knock, tells whether it rings.
        bool sliver = !lowKeys && !anyExpected && present[(size_t) key] && facts.heardCount == 1
                      && uniques[(size_t) key] < shadowUnique;

        if (sliver)
        {
            bool topKeyOwnsMore = false;

            for (int top = std::max (first, lowestLoneTopKey); top <= last && !topKeyOwnsMore; ++top)
                topKeyOwnsMore = !present[(size_t) top] && uniques[(size_t) top] > uniques[(size_t) key];

            sliver = topKeyOwnsMore;
        }

        if (present[(size_t) key] && !shadow && (shadowOfLowKey || sliver))
        {
#ifdef QP_MIC_TRACE
            if (sliver && !shadowOfLowKey)
                std::printf ("SLIVER %.4f %d %.3f %.4f\n", onsetHop * hop / sampleRate, key,
                             shares[(size_t) key], uniques[(size_t) key]);
#endif
            deferred[(size_t) key] = true;
            continue;
        }

        const int verdict = !present[(size_t) key] ? 0 : shadow ? 1 : 3;
        bool heard = verdict == 3;
        // A bass key of a chord that the rules and the trees both hear where the lesson expects
        // it: the voice check weighs the whole chord's attack, which a low chord's dense
        // partials blur like a voice's, and hardly any voice speaks that low.
        bool clearBassKey = false;
#ifdef QP_MIC_TRACE
        float tracedOdds = -99.0f;
#endif

        if (KeyModel::treeCount > 0 || traceKeys)
        {
            std::array<float, KeyModel::featureCount> features{};
            describeKey (look, key, lowKeys, verdict, facts, shares, uniques, present, features);
            const float odds = KeyModel::score (features.data());
#ifdef QP_MIC_TRACE
            tracedOdds = odds;
#endif
            clearBassKey = lowKeys && key < lowestBassVoiceKey && verdict == 3 && isExpected (key)
                           && odds >= KeyModel::expectedThreshold;
#ifdef QP_MIC_TRACE
            std::printf ("KEYROW %.4f %.4f %d %.4f", hopCounter * hop / sampleRate,
                         onsetHop * hop / sampleRate, key, odds);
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
                anyExpected
                && (key < StrikeCheck::lowestVoiceKey
                    || strikes.measures().score >= takeBackScoreFor (key, lowKeys)
                    || (lowKeys && deferred[(size_t) key] && verdict == 1 && isExpected (key)));

            // A sound that leapt out of a silent room is as often a voice's first syllable, to
            // the trees, as a key (their training voices begin out of digital silence): there
            // they may add keys but not drop one the rules heard, and the voice check judges it.
            // Not a key beside, or an octave, a twelfth or two octaves from, another key the
            // rules heard: whether it is that key's shadow is what the trees were fitted to
            // tell, out of silence as anywhere, and the rules cannot (the lesson's reading gives
            // the neighbours and octaves it lists a share of the keys struck beside them).
            const bool outOfSilence = strikes.measures().attackDb >= StrikeModel::silentRoomAttackDb
                                      && !besideHeardKey (key, present);

            // A key struck again straight after its damper fell, in free playing: its new sound
            // is measured over its own falling release, which the trees never saw, and they drop
            // a softer strike after a louder one that the rules hear. Only when it is the key
            // that brought most of the new sound and no key beside it or an octave or a twelfth
            // from it was heard: a key still ringing whose partials fell as fast just after its
            // own attack, under another key's partials, is what the trees drop there. A voice
            // over a released key lifts its partials again too: above the bass the attack must
            // lean to struck.
            const bool restruck =
                !anyExpected && look.damped (key) && verdict == 3 && !besideHeardKey (key, present)
                && shares[(size_t) key] >= facts.strongest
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
            const bool alone = !anyExpected && verdict == 3 && shares[(size_t) key] >= facts.strongest
                               && strongestBeside (key, shares, &present) < shadowRatio * shares[(size_t) key]
                               && strikes.measures().attackDb > 0.0f && uniques[(size_t) key] >= octaveUnique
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
            const bool loneBassKey =
                !anyExpected && lowKeys && key < StrikeCheck::lowestVoiceKey && verdict != 1
                && shares[(size_t) key] >= freeShare
                && strongestBeside (key, shares) < shadowRatio * shares[(size_t) key]
                && std::none_of (reported.begin(), reported.end(), [] (bool r) { return r; })
                && strikes.measures().attackDb >= loneKeyAttackDb
                && look.partialsPart (key) >= loneBassPartialsPart;

            // A key struck in the place of an expected one needs the trees' word as any other
            // key the lesson does not expect: not out of a silent room on the rules' alone,
            // where a voice's syllable beside an expected key would pass.
#ifdef QP_MIC_TRACE
            if (standsIn[(size_t) key] && verdict == 3)
            {
                int asked = -1;
                for (int d : missedBy)
                    if (asked < 0 && look.templates().contains (key + d) && isExpected (key + d))
                        asked = key + d;
                const int lower = key - 12;
                const bool hasLower = look.templates().contains (lower);
                std::printf (
                    "SIREF %.4f %d %d %d odds %.3f low %d %.3f even %.3f score %.2f lean %.2f part %.3f/%.3f "
                    "own %.3f/%d mine %.3f share %.3f/%.4f askedsh %.3f attack %.1f\n",
                    onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, asked, odds,
                    hasLower && present[(size_t) lower] ? 1 : 0, hasLower ? look.share (lower) : -1.0f,
                    hasLower ? octaveEvenExcess (look, key, lower, present) : -1.0f, strikes.measures().score,
                    strikes.measures().leanScore, look.partialsPart (key),
                    asked >= 0 ? look.partialsPart (asked) : -1.0f,
                    asked >= 0 ? LessonCheck::read (look, asked, soundingHere.data(), key).ownPart : -1.0f,
                    asked >= 0 ? LessonCheck::read (look, asked, soundingHere.data(), key).apart : -1,
                    asked >= 0 ? LessonCheck::read (look, key, soundingHere.data(), asked).ownPart : -1.0f,
                    look.share (key), look.uniquePart (key), asked >= 0 ? look.share (asked) : -1.0f,
                    strikes.measures().attackDb);
            }
#endif
            if (KeyModel::treeCount > 0 && standsIn[(size_t) key] && verdict == 3)
                heard = odds >= KeyModel::unexpectedThreshold
                        || standsInOnOwnPeaks (look, key, soundingHere.data());
            else if (KeyModel::treeCount > 0)
                heard = (odds >= (isExpected (key) ? KeyModel::expectedThreshold
                                  : anyExpected    ? KeyModel::unexpectedThreshold
                                                   : KeyModel::freeThreshold)
                         && (verdict == 3 || surelyStruck))
                        || (outOfSilence && verdict == 3) || restruck || alone || loneBassKey || loneTopKey;
        }

        if (!heard && anyExpected && !isExpected (key) && standsInForUnstruck (key, lessonVerdicts)
            && LessonCheck::read (look, key, soundingHere.data()).verdict == LessonCheck::Verdict::played)
            heard = true;

#ifdef QP_MIC_TRACE
        if (isExpected (key))
            std::printf (
                "EXPDEC %.4f %d %d v%d taken%d share %.3f uniq %.3f with %.3f/%.3f kept %.3f/%.3f odds %.3f "
                "heard%d inplace%d replaced%d lv%d score %.2f\n",
                onsetHop * hop / sampleRate, lowKeys ? 1 : 0, key, verdict, readingTaken ? 1 : 0,
                look.share (key), look.uniquePart (key), look.shareWith (key), look.uniqueWith (key),
                shares[(size_t) key], uniques[(size_t) key], tracedOdds, heard ? 1 : 0,
                struckInPlace[(size_t) key] ? 1 : 0, replaced[(size_t) key] ? 1 : 0,
                (int) lessonVerdicts[(size_t) key], strikes.measures().score);
#endif
        heard = (heard || struckInPlace[(size_t) key]) && !replaced[(size_t) key];

        if (!heard)
            continue;

        const auto found = std::find_if (sounding.begin(), sounding.end(),
                                         [key] (const SoundingNote& note) { return note.key == key; });

        const bool struck =
            clearBassKey || strikes.looksStruck (key, found != sounding.end(), isExpected (key));
#ifdef QP_MIC_TRACE
        std::printf ("CAND %d %d %d\n", key, found != sounding.end() ? 1 : 0, struck ? 1 : 0);
#endif
        if (!struck)
            continue;

        reportStrike (key, level, found, out);
    }

    if (!anyExpected && lowKeys && facts.heardCount == 0
        && std::none_of (reported.begin(), reported.end(), [] (bool r) { return r; }))
        hearBassUnderBands (look, level, shares, out);
}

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

void NoteDetector::reportStrike (int key, float level, std::vector<SoundingNote>::iterator found,
                                 std::vector<MicNote>& out)
{
    // A key struck again while it still sounds ends its earlier note first.
    reported[(size_t) key] = true;

    if (found != sounding.end())
    {
        out.push_back ({ key, 0.0f, false });
        sounding.erase (found);
    }

    out.push_back ({ key, level, true });
    sounding.push_back ({ key, 0.0f, isExpected (key), false });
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

float NoteDetector::takeBackScoreFor (int key, bool lowKeys)
{
    return lowKeys && key < lowestMiddleKey ? takeBackBassStrikeScore : takeBackStrikeScore;
}

void NoteDetector::checkReleases (std::vector<MicNote>& out)
{
    if (sounding.empty())
        return;

    const bool silent = currentLevel < gateDb() - 3.0f;
    const float ratio = std::pow (10.0f, -releaseDropDb / 20.0f);
    shortLook.listen (frameEnding (shortLook.frameLength(), 0));

    for (auto it = sounding.begin(); it != sounding.end();)
    {
        const float match = shortLook.match (it->key);
        it->referenceEnergy = std::max (it->referenceEnergy, match);

        if (silent || it->referenceEnergy * ratio > match)
        {
            out.push_back ({ it->key, 0.0f, false });
            it = sounding.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
} // namespace mv::mic
