#include "OnsetAnalysis.h"

#include "NoteFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mv::mic
{
namespace
{
constexpr int fitSweeps = 60;
constexpr int refitSweeps = 30;
// Two partials closer than this (40 cents) fall into the same cells.
constexpr double sharedPartialOctaves = 40.0 / 1200.0;
// The partials that tell whether a key's own sound is new: the strongest ones of every register.
constexpr int ownPartials = 4;
// The partials of another key that can stand as high as a key's own third partial.
constexpr int strongPartials = 3;
} // namespace

OnsetAnalysis::OnsetAnalysis (double sampleRate, int frameLength, const PitchGrid& pitchGrid,
                              const Result& calibration, const KeySpectra& learned)
    : grid (pitchGrid)
    , binWidth (sampleRate / frameLength)
    , spectrum (frameLength, sampleRate, pitchGrid)
    , keyTemplates (sampleRate, frameLength, pitchGrid, calibration, learned)
    , before ((size_t) pitchGrid.cells, 0.0f)
    , after ((size_t) pitchGrid.cells, 0.0f)
    , newSound ((size_t) pitchGrid.cells, 0.0f)
    , fitSound ((size_t) pitchGrid.cells, 0.0f)
    , correlations ((size_t) keyTemplates.columnCount(), 0.0f)
    , weights ((size_t) keyTemplates.columnCount(), 0.0f)
    , fitted ((size_t) keyTemplates.columnCount(), 0.0f)
    , bestWeights ((size_t) keyTemplates.columnCount(), 0.0f)
    , bestFitted ((size_t) keyTemplates.columnCount(), 0.0f)
    , readingWeights ((size_t) keyTemplates.columnCount(), 0.0f)
    , readingFitted ((size_t) keyTemplates.columnCount(), 0.0f)
    , shares ((size_t) keyTemplates.keyCount(), 0.0f)
    , unique ((size_t) keyTemplates.keyCount(), 0.0f)
    , sharesWith ((size_t) keyTemplates.keyCount(), 0.0f)
    , uniqueWithout ((size_t) keyTemplates.keyCount(), 0.0f)
    , frozen (std::make_unique<bool[]> ((size_t) keyTemplates.columnCount()))
{
    candidates.reserve ((size_t) keyTemplates.keyCount());
}

void OnsetAnalysis::takeBefore (const float* samples)
{
    spectrum.compute (samples, before.data());
    dampedKeys.fill (false);
}

void OnsetAnalysis::takeDamping (const float* samples, const bool* keys)
{
    // The later frame goes where explain() computes its own; the cells to lower are marked in
    // newSound, which explain() writes afresh too.
    spectrum.compute (samples, after.data());
    double now = 0.0, was = 0.0;

    for (size_t c = 0; c < before.size(); ++c)
    {
        now += after[c];
        was += before[c];
    }

    // A chord struck over ringing keys, or partials beating, lower single cells; only a damper
    // makes the whole sound fall this fast.
    if (now >= dampedSound * was)
        return;

    std::fill (newSound.begin(), newSound.end(), 0.0f);
    const int end = keyTemplates.firstKey() + keyTemplates.keyCount();

    for (int key = keyTemplates.firstKey(); key < end; ++key)
    {
        if (!keys[key])
            continue;

        double keyNow = 0.0, keyWas = 0.0;
        int partials = 0;

        for (int n = 1; n <= ownPartials; ++n)
        {
            const float then = partialPower (before.data(), false, key, n);

            if (then < 0.0f)
                break;

            const float later = partialPower (after.data(), false, key, n);
            keyWas += (double) then * then;
            keyNow += (double) later * later;
            partials = n;
        }

        if (partials == 0 || keyNow >= dampedKey * keyWas)
            continue;

        dampedKeys[(size_t) key] = true;

        for (int n = 1; n <= partials; ++n)
        {
            const int centre = (int) std::lround (grid.cellOf (keyTemplates.partialFrequency (key, n)));

            for (int c = std::max (0, centre - 2); c <= std::min (grid.cells - 1, centre + 2); ++c)
                newSound[(size_t) c] = 1.0f;
        }
    }

    for (size_t c = 0; c < before.size(); ++c)
        if (newSound[c] > 0.0f)
            before[c] = std::min (before[c], after[c]);
}

bool OnsetAnalysis::explain (const float* samples)
{
    spectrum.compute (samples, after.data());
    std::fill (shares.begin(), shares.end(), 0.0f);
    std::fill (unique.begin(), unique.end(), 0.0f);

    std::fill (sharesWith.begin(), sharesWith.end(), 0.0f);
    std::fill (uniqueWithout.begin(), uniqueWithout.end(), 0.0f);
    const int cells = keyTemplates.cellCount();
    total = 0.0;
    energy = 0.0;
    residual = 0.0;
    magnitudeEnergy = 0.0;

    for (int c = 0; c < cells; ++c)
    {
        const float gained = after[(size_t) c] - before[(size_t) c];
        const float magnitude = gained > 0.0f ? std::sqrt (gained) : 0.0f;
        newSound[(size_t) c] = magnitude;
        magnitudeEnergy += (double) magnitude * magnitude;
        const float compressed = KeyTemplates::compress (magnitude);
        fitSound[(size_t) c] = compressed;
        total += compressed;
        energy += (double) compressed * compressed;
    }

    const int columns = keyTemplates.columnCount();

    if (total <= 0.0 || keyTemplates.keyCount() == 0)
        return false;

    for (int k = 0; k < columns; ++k)
    {
        const float* t = keyTemplates.values (k);
        double dot = 0.0;

        for (int c = 0; c < cells; ++c)
            dot += (double) t[c] * fitSound[(size_t) c];

        correlations[(size_t) k] = (float) dot;
    }

    fitNonNegative (keyTemplates, correlations.data(), weights.data(), fitted.data(), fitSweeps);
    residual = fitResidual (keyTemplates, energy, correlations.data(), weights.data(), fitted.data());
    candidates.clear();

    for (int k = 0; k < keyTemplates.keyCount(); ++k)
    {
        shares[(size_t) k] = shareOf (k, weights[(size_t) k]);

        if (shares[(size_t) k] >= candidateShare)
            candidates.push_back (k);
    }

    if ((int) candidates.size() > largestCandidates)
    {
        std::nth_element (candidates.begin(), candidates.begin() + largestCandidates - 1, candidates.end(),
                          [this] (int a, int b) { return shares[(size_t) a] > shares[(size_t) b]; });
        candidates.resize (largestCandidates);
    }

    std::copy (weights.begin(), weights.end(), bestWeights.begin());
    std::copy (fitted.begin(), fitted.end(), bestFitted.begin());

    for (int k : candidates)
    {
        std::copy (bestWeights.begin(), bestWeights.end(), weights.begin());
        std::copy (bestFitted.begin(), bestFitted.end(), fitted.begin());
        fitNonNegative (keyTemplates, correlations.data(), weights.data(), fitted.data(), refitSweeps, true,
                        k);
        const double without =
            fitResidual (keyTemplates, energy, correlations.data(), weights.data(), fitted.data());
        unique[(size_t) k] = (float) ((without - residual) / energy);
    }

    return true;
}

float OnsetAnalysis::explainWith (const bool* keep, bool withBands)
{
    std::fill (sharesWith.begin(), sharesWith.end(), 0.0f);
    std::fill (uniqueWithout.begin(), uniqueWithout.end(), 0.0f);

    if (total <= 0.0 || energy <= 0.0)
        return 1.0f;

    const double within = fitWith (keep, withBands);

    for (int k = 0; k < keyTemplates.keyCount(); ++k)
        sharesWith[(size_t) k] = shareOf (k, weights[(size_t) k]);

    std::copy (weights.begin(), weights.end(), readingWeights.begin());
    std::copy (fitted.begin(), fitted.end(), readingFitted.begin());
    candidates.clear();

    for (int k = 0; k < keyTemplates.keyCount(); ++k)
        if (!frozen[(size_t) k] && sharesWith[(size_t) k] >= candidateShare)
            candidates.push_back (k);

    // However many keys a lesson lists, the strongest few are refitted, as in the free fit.
    if ((int) candidates.size() > largestCandidates)
    {
        std::nth_element (candidates.begin(), candidates.begin() + largestCandidates - 1, candidates.end(),
                          [this] (int a, int b) { return sharesWith[(size_t) a] > sharesWith[(size_t) b]; });
        candidates.resize (largestCandidates);
    }

    for (int k : candidates)
    {
        std::copy (readingWeights.begin(), readingWeights.end(), weights.begin());
        std::copy (readingFitted.begin(), readingFitted.end(), fitted.begin());
        fitNonNegative (keyTemplates, correlations.data(), weights.data(), fitted.data(), refitSweeps, true,
                        k, frozen.get());
        const double without =
            fitResidual (keyTemplates, energy, correlations.data(), weights.data(), fitted.data());
        uniqueWithout[(size_t) k] = (float) ((without - within) / energy);
    }

    return (float) ((within - residual) / energy);
}

float OnsetAnalysis::costWith (const bool* keep, bool withBands)
{
    if (total <= 0.0 || energy <= 0.0)
        return 1.0f;

    return (float) ((fitWith (keep, withBands) - residual) / energy);
}

double OnsetAnalysis::fitWith (const bool* keep, bool withBands)
{
    for (int k = 0; k < keyTemplates.keyCount(); ++k)
        frozen[(size_t) k] = !keep[keyTemplates.firstKey() + k];

    // Without the broadband bands: the partials of a chord lie so densely that a band fits them
    // about as well as the keys do, and took the share of the chord's quieter keys. Among the
    // expected keys alone, whatever their partials can explain is theirs; a clap or a cough,
    // which no key explains, makes this reading cost much more.
    for (int k = keyTemplates.keyCount(); k < keyTemplates.columnCount(); ++k)
        frozen[(size_t) k] = !withBands;

    // From the free fit, without the keys left out.
    std::copy (bestWeights.begin(), bestWeights.end(), weights.begin());
    std::copy (bestFitted.begin(), bestFitted.end(), fitted.begin());
    fitNonNegative (keyTemplates, correlations.data(), weights.data(), fitted.data(), refitSweeps, true, -1,
                    frozen.get());
    return fitResidual (keyTemplates, energy, correlations.data(), weights.data(), fitted.data());
}

float OnsetAnalysis::shareOf (int column, float weight) const
{
    return (float) (weight * keyTemplates.sum (column) / total);
}

float OnsetAnalysis::uniqueWith (int key) const
{
    return keyTemplates.contains (key) ? uniqueWithout[(size_t) keyTemplates.columnOf (key)] : 0.0f;
}

float OnsetAnalysis::shareWith (int key) const
{
    return keyTemplates.contains (key) ? sharesWith[(size_t) keyTemplates.columnOf (key)] : 0.0f;
}

float OnsetAnalysis::share (int key) const
{
    return keyTemplates.contains (key) ? shares[(size_t) keyTemplates.columnOf (key)] : 0.0f;
}

float OnsetAnalysis::uniquePart (int key) const
{
    return keyTemplates.contains (key) ? unique[(size_t) keyTemplates.columnOf (key)] : 0.0f;
}

float OnsetAnalysis::partialLevel (int key, int n) const
{
    return partialPower (newSound.data(), true, key, n);
}

float OnsetAnalysis::partialPower (const float* cellsOf, bool squared, int key, int n) const
{
    const double f = keyTemplates.partialFrequency (key, n);

    if (f >= grid.topHz)
        return -1.0f;

    // A partial's power falls into the two cells nearest its frequency, a little further when
    // the key's tuning strays from the template's.
    const int centre = (int) std::lround (grid.cellOf (f));
    double power = 0.0;

    for (int c = std::max (0, centre - 2); c <= std::min (grid.cells - 1, centre + 2); ++c)
        power += squared ? (double) cellsOf[c] * cellsOf[c] : (double) cellsOf[c];

    return (float) std::sqrt (power);
}

float OnsetAnalysis::partialsNew (int key) const
{
    if (!keyTemplates.contains (key))
        return 0.0f;

    double gained = 0.0, heard = 0.0;

    for (int n = 1; n <= ownPartials; ++n)
    {
        const float level = partialLevel (key, n);

        if (level < 0.0f)
            break;

        gained += level;
        heard += partialPower (after.data(), false, key, n);
    }

    return heard > 0.0 ? (float) std::min (1.0, gained / heard) : 0.0f;
}

float OnsetAnalysis::partialsPart (int key) const
{
    if (!keyTemplates.contains (key) || magnitudeEnergy <= 0.0)
        return 0.0f;

    double power = 0.0;

    for (int n = 1; n <= ownPartials; ++n)
    {
        const float level = partialLevel (key, n);

        if (level < 0.0f)
            break;

        power += (double) level * level;
    }

    return (float) std::sqrt (power / magnitudeEnergy);
}

bool OnsetAnalysis::sharedPartial (int key, int n, const bool* others, int lowestOthers) const
{
    const double f = keyTemplates.partialFrequency (key, n);

    for (int other = keyTemplates.firstKey(); other < keyTemplates.firstKey() + keyTemplates.keyCount();
         ++other)
    {
        if (!others[other] || other == key)
            continue;

        const int m = (int) std::lround (f / keyTemplates.partialFrequency (other, 1));

        if (m >= 1 && m <= lowestOthers
            && std::abs (std::log2 (f / keyTemplates.partialFrequency (other, m))) < sharedPartialOctaves)
            return true;
    }

    return false;
}

float OnsetAnalysis::evenExcess (int key, const bool* others) const
{
    if (!keyTemplates.contains (key))
        return 1.0f;

    // From the fourth partial up: the second one alone is often far stronger than the model
    // puts it on a piano never heard. An odd partial that another key sounds too says nothing
    // of this key's own level.
    double excess = 0.0, even = 0.0;
    const float* learned =
        keyTemplates.isLearned (key) ? keyTemplates.values (keyTemplates.columnOf (key)) : nullptr;

    for (int n = 4; n <= 10; n += 2)
    {
        const float below = partialLevel (key, n - 1), level = partialLevel (key, n),
                    above = partialLevel (key, n + 1);

        if (below < 0.0f || level < 0.0f || above < 0.0f)
            break;

        const bool belowShared = sharedPartial (key, n - 1, others),
                   aboveShared = sharedPartial (key, n + 1, others);

        if (belowShared && aboveShared)
            continue;

        float neighbour = belowShared ? above : aboveShared ? below : std::max (below, above);

        // A learned key's own even partials may stand well above or below their odd
        // neighbours (a real grand's levels rise and fall from one partial to the next, where
        // the model lets them fall off as 1 / n): what its own spectrum puts there, from the
        // odd neighbours heard, is no octave struck over it.
        if (learned != nullptr)
        {
            const float fromBelow = belowShared ? 0.0f : ownLevel (learned, key, n, n - 1, below);
            const float fromAbove = aboveShared ? 0.0f : ownLevel (learned, key, n, n + 1, above);

            if (fromBelow > 0.0f || fromAbove > 0.0f)
                neighbour = std::max (fromBelow, fromAbove);
        }

        excess += std::max (0.0f, level - neighbour);
        even += level;
    }

    return even > 0.0 ? (float) (excess / even) : 1.0f;
}

float OnsetAnalysis::ownLevel (const float* learned, int key, int n, int m, float heardM) const
{
    // The ratio of the two partials is read as the templates hold it, compressed, not taken back
    // to the magnitudes the new sound's partials are read in: a spectrum learned from one strike
    // is trusted only part of the way from the even fall-off towards its own levels, which vary
    // from strike to strike (read as magnitudes, the learned runs lost a few keys and heard more
    // false ones).
    const float own = partialPower (learned, true, key, n), ownM = partialPower (learned, true, key, m);
    return ownM > 0.0f && own >= 0.0f ? heardM * own / ownM : 0.0f;
}

float OnsetAnalysis::twelfthExcess (int key, const bool* others) const
{
    if (!keyTemplates.isLearned (key))
        return -1.0f;

    // The key a twelfth above sounds only every third partial of this one. What the learner's
    // own spectrum puts at each, from its neighbours heard, is this key's own. The largest part by
    // which one of them stands higher is read: a treble key is nearly its first partial alone,
    // and a real grand's third partial under it varies from strike to strike as much as that key
    // adds, where its second partial, on this key's weak sixth, stands far out.
    const float* learned = keyTemplates.values (keyTemplates.columnOf (key));
    double excess = 0.0;
    bool read = false;

    // The key's octave above lies on every neighbour read (the second, fourth, eighth and
    // tenth partials), and the fit hears it wherever this key sounds: it is read as this key's
    // own there, which only lifts the level expected, never what stands over it.
    std::array<bool, 128> neighbours{};
    std::copy (others, others + 128, neighbours.begin());

    if (key + 12 < 128)
        neighbours[(size_t) (key + 12)] = false;

    for (int n = 3; n <= 9; n += 3)
    {
        const float below = partialLevel (key, n - 1), level = partialLevel (key, n),
                    above = partialLevel (key, n + 1);

        if (below < 0.0f || level < 0.0f || above < 0.0f)
            break;

        // A partial on which another key heard sounds one of its first partials (the fifth
        // above, whose second partial lies there) may stand high for that key's sake. A bass
        // key's high partials there are too weak to lift it.
        if (sharedPartial (key, n, others, strongPartials))
            continue;

        const bool belowShared = sharedPartial (key, n - 1, neighbours.data()),
                   aboveShared = sharedPartial (key, n + 1, neighbours.data());
        const float fromBelow = belowShared ? 0.0f : ownLevel (learned, key, n, n - 1, below);
        const float fromAbove = aboveShared ? 0.0f : ownLevel (learned, key, n, n + 1, above);

        if (fromBelow <= 0.0f && fromAbove <= 0.0f)
            continue;

        if (level > 0.0f)
            excess =
                std::max (excess, (double) std::max (0.0f, level - std::max (fromBelow, fromAbove)) / level);

        read = true;
    }

    return read ? (float) excess : -1.0f;
}

void OnsetAnalysis::listen (const float* samples)
{
    spectrum.compute (samples, after.data());

    for (auto& value : after)
        value = KeyTemplates::compress (std::sqrt (value));
}

float OnsetAnalysis::match (int key) const
{
    if (!keyTemplates.contains (key))
        return 0.0f;

    const float* t = keyTemplates.values (keyTemplates.columnOf (key));
    double dot = 0.0;

    for (int c = 0; c < keyTemplates.cellCount(); ++c)
        dot += (double) t[c] * after[(size_t) c];

    // Back to magnitudes, so that a key fading by some decibels matches that much less.
    return dot > 0.0 ? (float) std::pow (dot, 1.0 / KeyTemplates::compression) : 0.0f;
}
} // namespace mv::mic
