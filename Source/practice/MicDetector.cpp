/*
 * Turns a stream of microphone samples into note starts and stops. process collects samples into
 * hops and shifts each into a ring that holds the newest sound at its end; onHop then looks for a
 * sudden attack. An attack opens an onset, which is analysed first on a short window and, when
 * that leaves doubt, repeatedly on a long one, until notes are reported or the last try closes it.
 * Expected keys are tested by the energy at their harmonics, and the YIN pitch can add one other
 * key. Sounding notes are checked at intervals and stopped when they fade.
 */
#include "MicDetector.h"

#include <algorithm>
#include <cmath>

namespace mv::mic
{
namespace
{
float decibels (double meanSquare)
{
    // The floor meets the formula exactly, as 1e-12 is -120 dB, and keeps the logarithm away from
    // zero.
    return meanSquare <= 1e-12 ? -120.0f : (float) (10.0 * std::log10 (meanSquare));
}

double energyOf (const float* x, int n)
{
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];

    return sum;
}

int hopsFor (double sampleRate, double seconds, int hop)
{
    return std::max (1, (int) std::ceil (sampleRate * seconds / hop));
}

// An accepted key this many semitones from the YIN pitch means YIN heard one of its harmonics
// (2nd, 3rd, 4th, 5th, 6th, 8th) or its sub-harmonic.
constexpr int harmonicDistances[] = { 12, 19, 24, 28, 31, 36 };
} // namespace

// Times become whole hops, rounded up. At 48 kHz a hop is 514 samples, the short analysis comes 5
// hops after the onset and the long one after 9, when the 4096 samples lie wholly behind the
// attack. The later values are computed from hop and longWindowHops, and C++ initialises members
// in the order of their declaration, so those two must be declared before what uses them.
NoteDetector::NoteDetector (double rate, const Result& cal)
    : sampleRate (rate)
    , calibration (cal)
    , yin (rate, 0.15f)
    , hop (std::max (64, (int) std::lround (rate * 0.0107)))
    , firstAnalysisHops (hopsFor (rate, 0.045, hop))
    , longWindowHops (std::max (firstAnalysisHops + 1,
                                std::max (1, (int) std::ceil ((4096.0 / rate + 0.005) * rate / hop))))
    , onsetSpacingHops (hopsFor (rate, 0.07, hop))
    , releaseCheckHops (hopsFor (rate, 0.04, hop))
    , reanalysisHops (hopsFor (rate, 0.03, hop))
    , ring ((size_t) std::max (4096, hop * (longWindowHops + 1)), 0.0f)
    , hopBuffer ((size_t) hop, 0.0f)
    , analysisBuffer (4096, 0.0f)
    , hann2048 (hannWindow (2048))
    , hann4096 (hannWindow (4096))
{
    // Histories that start at the floor let the very first sound stand out as a rise.
    fluxHistory.fill (-120.0f);
    levelHistory.fill (-120.0f);

    for (auto& flag : expected)
        flag.store (false, std::memory_order_relaxed);

    for (auto& count : appSounding)
        count.store (0, std::memory_order_relaxed);

    sounding.reserve (128);
}

void NoteDetector::setExpected (const std::vector<int>& keys)
{
    // The whole mask is built first, so a key that stays expected is never switched off for a
    // moment while another thread reads. The keys are still stored one by one, so a reader may see
    // a mixture of old and new.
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

    // A count rather than a flag: when the program sounds a key twice and stops it once, 1
    // remains.
    auto& count = appSounding[(size_t) key];

    if (on)
    {
        count.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    auto value = count.load (std::memory_order_relaxed);

    // A failed exchange loads the current count into value, so the loop tries again with it. It
    // stops at 0, and an off without an on changes nothing.
    while (value > 0 && !count.compare_exchange_weak (value, value - 1, std::memory_order_relaxed))
    {
    }
}

void NoteDetector::process (const float* samples, int count, std::vector<MicNote>& out)
{
    for (int i = 0; i < count; ++i)
    {
        // A hop can span several calls, so blocks of any size give the same hops.
        hopBuffer[(size_t) hopFill++] = samples[i];

        if (hopFill == hop)
        {
            std::move (ring.begin() + hop, ring.end(), ring.begin());
            std::copy (hopBuffer.begin(), hopBuffer.end(), ring.end() - hop);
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
    // Without this, an onset still being analysed could start a note after everything was
    // released.
    onsetOpen = false;
}

void NoteDetector::onHop (std::vector<MicNote>& out)
{
    ++hopCounter;

    const auto* x = ring.data() + ring.size() - (size_t) hop;
    double squares = 0.0, differences = 0.0;

    for (int i = 0; i < hop; ++i)
    {
        // For i = 0 this reads the last sample of the previous hop, which is there because the
        // ring is longer than one hop.
        const double diff = (double) x[i] - (double) x[i - 1];
        squares += (double) x[i] * x[i];
        differences += diff * diff;
    }

    const float level = decibels (squares / hop);
    // The level of the sample differences favours high frequencies, where an attack shows up more
    // sharply than in the plain level.
    const float flux = decibels (differences / hop);
    currentLevel = level;

    // The minima are taken before this hop enters the histories, so a rise is measured against
    // earlier hops only.
    const float fluxMinimum = *std::min_element (fluxHistory.begin(), fluxHistory.end());
    const float levelMinimum = *std::min_element (levelHistory.begin(), levelHistory.end());
    std::rotate (fluxHistory.begin(), fluxHistory.begin() + 1, fluxHistory.end());
    std::rotate (levelHistory.begin(), levelHistory.begin() + 1, levelHistory.end());
    fluxHistory.back() = flux;
    levelHistory.back() = level;

    const bool onset = level > calibration.thresholdDb && flux - fluxMinimum >= onsetFluxJumpDb
                       && level - levelMinimum >= onsetLevelRiseDb
                       && hopCounter - lastOnset >= onsetSpacingHops;

    if (onset)
    {
        // A new attack during an open onset starts the analysis afresh, with its own peak.
        lastOnset = hopCounter;
        onsetOpen = true;
        peakLevel = level;
    }
    else if (onsetOpen)
    {
        peakLevel = std::max (peakLevel, level);
    }

    if (onsetOpen)
    {
        const auto since = hopCounter - lastOnset;

        // At 48 kHz the short window is tried at hop 5 and the long one at 9, 12, 15 and so on.
        // The try at hop 27 is final and closes the onset whatever it finds.
        if (since == firstAnalysisHops)
            analyseWindow (2048, false, out);
        else if (since >= longWindowHops && (since - longWindowHops) % reanalysisHops == 0)
            analyseWindow (4096, since >= longWindowHops + 6 * reanalysisHops, out);
    }

    if (hopCounter % releaseCheckHops == 0)
        checkReleases (out);
}

void NoteDetector::fillAnalysisBuffer (int n)
{
    const auto* samples = ring.data() + ring.size() - (size_t) n;
    const auto& window = n == 2048 ? hann2048 : hann4096;

    for (int i = 0; i < n; ++i)
        analysisBuffer[(size_t) i] = samples[i] * window[(size_t) i];

    analysisEnergy = energyOf (analysisBuffer.data(), n);
}

void NoteDetector::analyseWindow (int n, bool final, std::vector<MicNote>& out)
{
    fillAnalysisBuffer (n);
    // YIN gets the plain samples, while the harmonic tests use the windowed copy.
    const auto [frequency, clarity] = yinPitch (yin, ring.data() + ring.size() - (size_t) n, n);

    const bool clear = clarity >= yinMinimumClarity;
    const int yinKey = clear ? nearestKey (calibration, frequency, 50.0f) : -1;
    const bool yinLow = clear && frequency > 0.0f && frequency < 80.0f;

    std::array<float, 128> shares{};
    std::array<bool, 128> accepted{};
    bool anyAccepted = false;
    bool lowKeyTested = false;
    bool anyFailed = false;
    const auto* buffer = analysisBuffer.data();

    // Keys go upwards because the octave test below needs the result of the key 12 lower.
    for (int k = std::max (0, calibration.lowestKey); k <= std::min (127, calibration.highestKey); ++k)
    {
        // A key the program is sounding itself would be heard through the microphone and taken for
        // the learner's.
        if (!isExpected (k) || isAppSounding (k))
            continue;

        if (keyFrequency (calibration, k) < 80.0f)
            lowKeyTested = true;

        float share = 0.0f;

        if (!pitchConfidence (*this, buffer, n, k, share))
        {
            anyFailed = true;
            continue;
        }

        shares[(size_t) k] = share;

        // A key an octave above a heard one may be no more than its second harmonic, so it must
        // have at least half the lower key's share. Against 0.4, a share of 0.15 is dropped and
        // 0.25 is kept.
        if (k >= 12 && (k - 12 == yinKey || accepted[(size_t) k - 12]))
        {
            float lower = shares[(size_t) k - 12];

            // The lower key has no share when it was not tested or failed its test, for example
            // when only YIN heard it; it is then measured here on the same scale.
            if (lower <= 0.0f)
                lower =
                    analysisEnergy <= 1e-12
                        ? 0.0f
                        : (float) (goertzelPower (sampleRate, buffer, n, keyFrequency (calibration, k - 12))
                                   * 3.0 / (n * analysisEnergy));

            if (share < 0.5f * lower)
                continue;
        }

        accepted[(size_t) k] = true;
        anyAccepted = true;
    }

    if (!final && n == 2048)
    {
        // Low notes are not resolved by the short window: wait for the long one. The same goes
        // for a chord heard only in part: below about 250 Hz the short window resolves only the
        // upper harmonics of a key, where the other notes of the chord crowd its neighbours, so
        // the lowest note of a close chord often fails here and passes on the long window.
        if (anyAccepted && anyFailed)
            return;

        if (!anyAccepted && (yinLow || lowKeyTested || (yinKey < 0 && calibration.lowestKey < 40)))
            return;
    }

    // Nothing found yet: the onset stays open for the next long window.
    if (!final && n == 4096 && !anyAccepted && yinKey < 0)
        return;

    onsetOpen = false;

    std::vector<int> notes;
    notes.reserve (16);

    for (int k = 0; k < 128; ++k)
        if (accepted[(size_t) k])
            notes.push_back (k);

    // This is how a key that nobody expected gets reported. With 60 accepted, a YIN key of 72 is
    // dropped as its harmonic, but 67 is added.
    if (yinKey >= 0 && !isAppSounding (yinKey) && !accepted[(size_t) yinKey])
    {
        const bool harmonicOfAccepted = std::any_of (
            std::begin (harmonicDistances), std::end (harmonicDistances),
            [&] (int distance)
            {
                const auto isAccepted = [&] (int k) { return k >= 0 && k < 128 && accepted[(size_t) k]; };
                return isAccepted (yinKey + distance) || isAccepted (yinKey - distance);
            });

        if (!harmonicOfAccepted)
            notes.push_back (yinKey);
    }

    // The loudness runs over 45 dB above the threshold: a peak 22.5 dB above it gives 0.5, and a
    // faint note still gets 0.15.
    const float level = std::clamp ((peakLevel - calibration.thresholdDb) / 45.0f, 0.15f, 1.0f);

    for (auto k : notes)
    {
        const auto found = std::find_if (sounding.begin(), sounding.end(),
                                         [k] (const SoundingNote& note) { return note.key == k; });

        if (found != sounding.end())
        {
            // A key struck again is stopped before it starts, so starts and stops stay paired and
            // a key is listed only once.
            out.push_back ({ k, 0.0f, false });
            sounding.erase (found);
        }

        out.push_back ({ k, level, true });
        sounding.push_back ({ k, harmonicEnergy (*this, buffer, n, k, 2) });
    }
}

void NoteDetector::checkReleases (std::vector<MicNote>& out)
{
    if (sounding.empty())
        return;

    // The 3 dB margin keeps a level that hovers around the onset threshold from cutting notes off.
    const bool silent = currentLevel < calibration.thresholdDb - 3.0f;
    fillAnalysisBuffer (2048);
    const float ratio = std::pow (10.0f, -releaseDropDb / 10.0f);

    for (auto it = sounding.begin(); it != sounding.end();)
    {
        const float e = harmonicEnergy (*this, analysisBuffer.data(), 2048, it->key, 2);
        // The reference follows a note that is still growing, so the drop is measured from its
        // loudest moment.
        it->referenceEnergy = std::max (it->referenceEnergy, e);

        if (silent || it->referenceEnergy * ratio > e)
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

float harmonicEnergy (const NoteDetector& detector, const float* x, int n, int key, int harmonics)
{
    // The sum is left absolute, not divided by the window's energy as in pitchConfidence, because
    // a release shows as a fall in strength.
    const double f0 = keyFrequency (detector.getCalibration(), key);
    double sum = 0.0;

    for (int h = 1; h <= harmonics; ++h)
        sum += goertzelPower (detector.getSampleRate(), x, n, h * f0);

    return (float) sum;
}

bool pitchConfidence (const NoteDetector& detector, const float* x, int n, int key, float& fundamentalShare)
{
    const double energy = energyOf (x, n);

    if (energy <= 1e-12)
        return false;

    const double fs = detector.getSampleRate();
    const double norm = 3.0 / (n * energy);
    const double semitone = std::pow (2.0, 1.0 / 12.0);
    // Two bins must fit into a semitone for a harmonic to count as resolved. At 48 kHz that holds
    // from about 788 Hz with 2048 samples and from 394 Hz with 4096, which is why low keys need
    // the long window.
    const double bin = fs / n;
    const double f0 = keyFrequency (detector.getCalibration(), key);

    double fourHarmonics = 0.0, twoHarmonics = 0.0, onSum = 0.0, offSum = 0.0;

    // Harmonics near half the sample rate are left out.
    for (int h = 1; h <= 8 && h * f0 < 0.45 * fs; ++h)
    {
        const double f = h * f0;
        const double p = goertzelPower (fs, x, n, f) * norm;

        if (h <= 4)
            fourHarmonics += p;

        if (h <= 2)
            twoHarmonics += p;

        if (h == 1)
            fundamentalShare = (float) p;

        // Only a harmonic resolved from its semitone neighbours can tell this key from them.
        if ((semitone - 1.0) * f > 2.0 * bin)
        {
            onSum += p;
            offSum += (goertzelPower (fs, x, n, f / semitone) + goertzelPower (fs, x, n, f * semitone)) * 0.5
                      * norm;
        }
    }

    // A key needs enough of the energy in its first four harmonics, half that amount in the first
    // two, and resolved harmonics that stand out from their semitone neighbours. With none
    // resolved both sums are 0 and the last comparison would hold, so onSum must be positive.
    return fourHarmonics >= NoteDetector::minimumHarmonicShare
           && twoHarmonics >= NoteDetector::minimumHarmonicShare * 0.5 && onSum > 0.0
           && onSum >= NoteDetector::harmonicToNeighbourRatio * offSum;
}
} // namespace mv::mic
