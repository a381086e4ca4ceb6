#include "StrikeCheck.h"

#include "StrikeModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#ifdef QP_MIC_TRACE
#include <cstdio>
#endif

namespace mv::mic
{
namespace
{
// Blocks of the envelope, and how much of its start is taken for the level before the onset.
constexpr double blockSeconds = 0.0025;
constexpr double baseSeconds = 0.01;
// The longest span looksStruck measures, in seconds.
constexpr double longestSpanSeconds = 0.25;

// The score's weights, each measure scaled to about one unit first.
constexpr float bias = 8.94f;
constexpr float swellWeight = -1.91f;   // per 5 dB, from -10 to 15 dB
constexpr float attackWeight = 1.001f;  // per 10 dB, from -20 to 40 dB
constexpr float tailWeight = 1.246f;    // per 5 dB, from -30 to 0 dB
constexpr float jumpWeight = -0.998f;   // per 10 dB, from 0 to 60 dB
constexpr float riseWeight = -0.761f;   // per 12.5 ms, from 0 to 50 ms
constexpr float busyWeight = -1.484f;   // per 0.1 of mean rise
constexpr float fallenWeight = -2.305f; // per 0.1 of mean fall
constexpr float activeWeight = -0.786f; // per 0.1 of median rise
constexpr float movingWeight = -1.236f; // per 0.1 of mean fall of the peaks after the onset
// A peak of the compressed log spectrum is a partial when it stands this far above the bins two
// away, and this high: noise has peaks too, lower and flatter.
constexpr float peakProminence = 0.5f;
constexpr float peakLowest = 1.0f;

float decibels (float ratio) { return 10.0f * std::log10 (std::max (ratio, 1e-12f)); }
} // namespace

StrikeCheck::StrikeCheck (double sampleRate, int hopSize, int bins)
    : rate (sampleRate)
    , block (std::max (8, (int) std::lround (sampleRate * blockSeconds)))
    , envelope ((size_t) std::max (1, (int) std::ceil (sampleRate * longestSpanSeconds) / block), 0.0f)
    , binFalls ((size_t) std::max (1, bins), 0.0f)
    , partialFalls ((size_t) std::max (1, bins), 0.0f)
    , talkingHops ((int) std::lround (talkingSeconds * sampleRate / std::max (1, hopSize)))
    , quietHops (std::max (1, (int) std::lround (talkingPauseSeconds * sampleRate / std::max (1, hopSize))))
{
    levels.fill (-120.0f);
    voiceOnsets.fill (std::numeric_limits<int64_t>::min() / 2);
}

void StrikeCheck::addHop (float levelDb, const float* logNow, const float* logThen, int bins, float rise,
                          bool onset, bool silent)
{
    silentHops = silent ? silentHops + 1 : 0;

    if (silentHops == quietHops)
        lastPause = hops;

    // The fall mirrors the detector's rise: a bin counts as fallen by how far it lies below the
    // quietest of itself and its neighbours before, so a partial that wavers a little in pitch
    // does not fall.
    // The fall the partials shared is the median fall of the bins that stood as high as a
    // partial before.
    bins = std::min (bins, (int) binFalls.size());
    double fall = 0.0;
    int partials = 0;

    for (int b = 1; b + 1 < bins; ++b)
    {
        binFalls[(size_t) b] =
            std::max (0.0f, std::min ({ logThen[b - 1], logThen[b], logThen[b + 1] }) - logNow[b]);
        fall += binFalls[(size_t) b];

        if (logThen[b] >= peakLowest)
            partialFalls[(size_t) partials++] = logThen[b] - logNow[b];
    }

    float sharedFall = 0.0f;

    if (partials > 0)
    {
        std::nth_element (partialFalls.begin(), partialFalls.begin() + partials / 2,
                          partialFalls.begin() + partials);
        sharedFall = std::max (0.0f, partialFalls[(size_t) partials / 2]);
    }

    double unevenFall = 0.0;

    for (int b = 1; b + 1 < bins; ++b)
        unevenFall += std::max (0.0f, binFalls[(size_t) b] - sharedFall);

    // How far the partials heard fluxLag hops ago fell since (against the loudest of the bin
    // and its neighbours now, so a partial that wavers a little does not fall).
    double peakFall = 0.0;
    int peaks = 0;

    for (int b = 2; b + 2 < bins; ++b)
    {
        if (logThen[b] < peakLowest || logThen[b] < logThen[b - 1] || logThen[b] < logThen[b + 1]
            || logThen[b] - std::max (logThen[b - 2], logThen[b + 2]) < peakProminence)
            continue;

        ++peaks;
        peakFall += std::max (0.0f, logThen[b] - std::max ({ logNow[b - 1], logNow[b], logNow[b + 1] }));
    }

    ++hops;
    newest = (newest + 1) % historyLength;
    peakFalls[(size_t) newest] = peaks > 0 ? (float) (peakFall / peaks) : 0.0f;
    levels[(size_t) newest] = levelDb;
    rises[(size_t) newest] = rise;
    onsets[(size_t) newest] = onset;
    falls[(size_t) newest] = bins > 0 ? (float) (fall / bins) : 0.0f;
    unevenFalls[(size_t) newest] = bins > 0 ? (float) (unevenFall / bins) : 0.0f;
}

float StrikeCheck::levelAgo (int hops) const
{
    return levels[(size_t) ((newest - hops + 2 * historyLength) % historyLength)];
}

void StrikeCheck::measureEnvelope (const float* samples, int count)
{
    const int blocks = std::min ((int) envelope.size(), count / block);
    const int baseBlocks = std::max (1, (int) std::lround (rate * baseSeconds / block));

    if (blocks <= baseBlocks)
        return;

    // The newest samples matter most: when the span is longer than the envelope holds, its
    // start is left out.
    const float* start = samples + (count - blocks * block);

    for (int b = 0; b < blocks; ++b)
    {
        double squares = 0.0;

        for (int i = 0; i < block; ++i)
            squares += (double) start[b * block + i] * start[b * block + i];

        envelope[(size_t) b] = (float) (squares / block);
    }

    float base = 0.0f;

    for (int b = 0; b < baseBlocks; ++b)
        base += envelope[(size_t) b] / (float) baseBlocks;

    const float top = *std::max_element (envelope.begin() + baseBlocks, envelope.begin() + blocks);
    float tail = 0.0f;

    for (int b = blocks - 3; b < blocks; ++b)
        tail += envelope[(size_t) b] / 3.0f;

    // A hammer brings the envelope to its peak within a block or two; a voice's onset, even
    // after a consonant, takes tens of milliseconds to build its vowel.
    const float baseDb = decibels (base), topDb = decibels (top);
    int half = -1, near = -1;

    for (int b = baseBlocks; b < blocks && near < 0; ++b)
    {
        const float levelDb = decibels (envelope[(size_t) b]);

        if (half < 0 && levelDb >= 0.5f * (baseDb + topDb))
            half = b;

        if (levelDb >= topDb - 3.0f)
            near = b;
    }

    last.riseMs = half >= 0 && near > half ? (float) ((near - half) * block * 1000.0 / rate) : 0.0f;
    last.tailDb = decibels (tail / std::max (top, 1e-12f));
    last.jumpDb = decibels (top / std::max (base, 1e-12f));
}

void StrikeCheck::measureContext (int hopsSinceOnset)
{
    // The hops before the onset, leaving out the two its own rise may reach and every hop within
    // two of an earlier onset: between its strikes a piano only decays.
    const auto at = [this] (int hops)
    { return (size_t) ((newest - hops + 2 * historyLength) % historyLength); };
    double rise = 0.0, fall = 0.0, unevenFall = 0.0;
    int count = 0;

    for (int ago = hopsSinceOnset + 3; ago < hopsSinceOnset + 3 + contextHops && ago + 2 < historyLength;
         ++ago)
    {
        if (onsets[at (ago)] || onsets[at (ago + 1)] || onsets[at (ago + 2)])
            continue;

        sorted[(size_t) count++] = rises[at (ago)];
        rise += rises[at (ago)];
        fall += falls[at (ago)];
        unevenFall += unevenFalls[at (ago)];
    }

    if (count == 0)
        return;

    std::nth_element (sorted.begin(), sorted.begin() + count / 2, sorted.begin() + count);
    last.busy = (float) (rise / count);
    last.fallen = (float) (fall / count);
    last.unevenFallen = (float) (unevenFall / count);
    last.active = sorted[(size_t) count / 2];
}

void StrikeCheck::measureMoving (int hopsSinceOnset)
{
    // From the hop after the onset's to now: the onset's own hop falls where the sound before
    // it was louder in some bins, which says nothing of what follows.
    double fall = 0.0;

    for (int ago = 0; ago < hopsSinceOnset; ++ago)
        fall += peakFalls[(size_t) ((newest - ago + historyLength) % historyLength)];

    last.moving = (float) (fall / hopsSinceOnset);
}

void StrikeCheck::startJudging (int64_t onset)
{
    if (onset == judgedOnset)
        return;

    // The onset judged before is over: every key it had sounded spoken, or it sounded like
    // nothing a piano makes (when the lesson expects a few keys, a voice's syllables often
    // give no key to ask about).
    if ((asked > 0 && struckKeys == 0) || firstScore < voiceScore)
    {
        std::move_backward (voiceOnsets.begin(), voiceOnsets.end() - 1, voiceOnsets.end());
        voiceOnsets[0] = judgedOnset;
    }

    judgedOnset = onset;
    asked = struckKeys = 0;
    firstScore = std::numeric_limits<float>::infinity();
    voiceHeard = (int) std::count_if (voiceOnsets.begin(), voiceOnsets.end(),
                                      [this, onset] (int64_t voice)
                                      { return onset - voice <= talkingHops && voice > lastPause; });
    voiceLately = onset - voiceOnsets[0] <= talkingHops;
}

float StrikeCheck::measure (const float* samples, int count, int hopsSinceOnset, bool longFrame)
{
    startJudging (hops - hopsSinceOnset);
    last = {};
    lastLong = longFrame;
    const int h = std::clamp (hopsSinceOnset, 1, historyLength - 3);
    const float atOnset = std::max (levelAgo (h), levelAgo (h - 1));
    last.attackDb = atOnset - levelAgo (h + 2);
    last.swellDb = std::max (levelAgo (0), levelAgo (1)) - atOnset;
    measureEnvelope (samples, count);
    measureContext (h);
    measureMoving (h);

    last.score = bias + swellWeight * std::clamp (last.swellDb, -10.0f, 15.0f) / 5.0f
                 + attackWeight * std::clamp (last.attackDb, -20.0f, 40.0f) / 10.0f
                 + tailWeight * std::clamp (last.tailDb, -30.0f, 0.0f) / 5.0f
                 + jumpWeight * std::clamp (last.jumpDb, 0.0f, 60.0f) / 10.0f
                 + riseWeight * std::min (last.riseMs, 50.0f) / 12.5f
                 + busyWeight * std::min (last.busy, 1.0f) * 10.0f
                 + fallenWeight * std::min (last.fallen, 1.0f) * 10.0f
                 + activeWeight * std::min (last.active, 1.0f) * 10.0f
                 + movingWeight * std::min (last.moving, 1.0f) * 10.0f;

    last.leanScore =
        last.score
        + fallenWeight * (std::min (last.unevenFallen, 1.0f) - std::min (last.fallen, 1.0f)) * 10.0f;
    firstScore = std::min (firstScore, last.score);
    return last.score;
}

bool StrikeCheck::looksStruck (int key, bool sounding, bool expected)
{
    float opinion = std::numeric_limits<float>::quiet_NaN();
    const bool struck = judge (key, sounding, opinion);
    ++asked;
    struckKeys += struck ? 1 : 0;
    // Among a talker's syllables, the few that pass the measures one by one barely do: a key
    // struck then still rises at once out of a room that only decayed.
    const float needed = voiceHeard >= 3   ? busyTalkingScore
                         : voiceHeard == 2 ? talkingScore
                                           : -std::numeric_limits<float>::infinity();
#ifdef QP_MIC_TRACE
    // For studying the talking state: the key, its verdict before it, and how many voice onsets
    // were heard lately.
    std::printf ("TALK %d %d %d %.3f\n", key, struck ? 1 : 0, voiceHeard, last.score);
#endif
    if (!struck || last.score >= needed)
        return struck;

    // A key the lesson waits for, struck under a voice, still looks struck to the trees, which
    // also heard keys struck while someone talked; a voice rarely lands on such a key. They
    // never heard the bass, where no voice is.
    if (!expected || key < lowestVoiceKey)
        return false;

    if (std::isnan (opinion))
    {
        float features[StrikeModel::featureCount];
        describe (key, sounding, features);
        opinion = StrikeModel::score (features);
    }

    return opinion >= StrikeModel::talkingThreshold;
}

void StrikeCheck::describe (int key, bool sounding, float* features) const
{
    const float values[StrikeModel::featureCount] = { last.swellDb,
                                                      last.attackDb,
                                                      last.tailDb,
                                                      last.jumpDb,
                                                      last.riseMs,
                                                      last.busy,
                                                      last.fallen,
                                                      last.active,
                                                      last.moving,
                                                      lastLong ? 1.0f : 0.0f,
                                                      sounding ? 1.0f : 0.0f,
                                                      (float) key };
    std::copy (std::begin (values), std::end (values), features);
}

bool StrikeCheck::judge (int key, bool sounding, float& opinion) const
{
    if (key < lowestVoiceKey)
        return true;

    const bool linear = last.score >= (sounding ? restrikeThreshold : strikeThreshold);

    // A sound rising out of a pause in someone's speech is the next phrase as often as a key: the
    // trees are asked about it however far it rose.
    if (last.score >= StrikeModel::sureScore
        || (last.attackDb >= StrikeModel::silentRoomAttackDb && !voiceLately))
        return linear;

    float features[StrikeModel::featureCount];
    describe (key, sounding, features);
    opinion = StrikeModel::score (features);
    return opinion >= (linear ? StrikeModel::keepThreshold : StrikeModel::rescueThreshold);
}
} // namespace mv::mic
