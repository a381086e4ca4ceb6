#include "Detector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mv::mic
{
namespace
{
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
    // out of their ups and downs. Over a noisy room a key whose partials are few rises out of it
    // in few bins, and its rise averaged over every bin no longer clears the fixed one
    // (onsetRise), nor the bar its own first hop lifted (recentFlux).
    const float roomUnderLoudestDb = roomFloor.medianPower() > 0.0f
                                         ? loudestDb - decibels (roomFloor.medianPower() / binsPerLevel)
                                         : std::numeric_limits<float>::infinity();
    const bool noisy =
        noisyRoom (std::pow (10.0f, countedKnee / 20.0f) * std::sqrt (binsPerLevel) / roomFloorAbove,
                   roomUnderLoudestDb);
    float median = 0.0f;
    float spread = 0.0f;
    recentFlux (noisy, median, spread);
    const float threshold =
        median + onsetFluxSpread * spread + onsetRise (now, logFrames.data() + thenAt, noisy);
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
    lookAgainAtBass = false;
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
