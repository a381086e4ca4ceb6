/*
 * Computes levels for a bank's regions and keeps the mapped samples ahead of the playing voices.
 * velocityGain gives a region's factor for a key strike, and referenceLevel uses it to estimate
 * how loud one strike is. The prefetch thread polls the voice slots and touches the pages each
 * voice will need soon; with no voice reading it sleeps on voiceStarts. samples, preload and
 * mapping must be filled before startPrefetch, because the thread reads samples and mapping
 * without a lock.
 */
#include "SampleBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mv
{
double SampleBank::Region::velocityGain (int velocity, double exponent) const noexcept
{
    const double v = velocity;
    double value;
    if (velocityCurve.empty())
    {
        // With t at 1 the gain is c squared, so velocity 64 gives about 0.254; t at 0 gives 1
        // throughout, and a negative t makes hard strikes softer.
        const double t = std::clamp (velocityTracking / 100.0 * exponent, -1.0, 1.0);
        const double c = v / 127.0;
        value = t >= 0.0 ? 1.0 - t * (1.0 - c * c) : 1.0 + t * c * c;
        // The tracking already carries the exponent; the curve's value is raised below.
        return value;
    }

    double previousVelocity = 0.0, previousGain = 0.0;
    bool found = false;
    value = 0.0;
    for (const auto& [pointVelocity, pointGain] : velocityCurve)
    {
        if (v > pointVelocity)
        {
            previousVelocity = pointVelocity;
            previousGain = pointGain;
            continue;
        }
        // Interpolates from the previous point, which is (0, 0) before the first one: with a first
        // point (100, 0.5), velocity 50 gives 0.25. The equality test avoids dividing by zero for
        // a point at velocity 0.
        value = pointVelocity == previousVelocity ? (double) pointGain
                                                  : previousGain
                                                        + (pointGain - previousGain) * (v - previousVelocity)
                                                              / (pointVelocity - previousVelocity);
        found = true;
        break;
    }
    // Beyond the last point the curve heads in a straight line to gain 1 at velocity 127: after
    // (100, 0.5), velocity 127 gives 1.
    if (!found || value < 0.0)
        value =
            previousVelocity >= 127.0
                ? previousGain
                : previousGain + (1.0 - previousGain) * (v - previousVelocity) / (127.0 - previousVelocity);
    // The floor keeps the base positive, so pow stays finite for a zero gain too.
    return std::pow (std::max (value, 1e-6), exponent);
}

double SampleBank::referenceLevel() const
{
    int key = 127;
    // Takes the lowest key from 60 up that has attack regions, or key 127 if there is none below
    // it.
    for (int k = 60; k <= 126; ++k)
    {
        if (!attackRegions[(size_t) k].empty())
        {
            key = k;
            break;
        }
    }

    double total = 0.0;
    int kept = 0;
    for (int32_t index : attackRegions[(size_t) key])
    {
        const auto& region = regions[(size_t) index];
        // Keeps what a single strike at velocity 100 would sound, counting one member of each
        // round-robin or random group.
        if (region.lowVelocity > 100 || region.highVelocity < 100 || region.pedalCondition == 1
            || !(region.roundRobinLength == 1 || region.roundRobinPosition == 1) || region.randomLow > 0.0f)
            continue;
        const double c = region.velocityGain (100, 1.0) * region.gain;
        const auto& sample = samples[(size_t) region.sample];
        const size_t s = (size_t) region.sample;
        double sum = 0.0;
        for (uint64_t k = 0; k < sample.preloadFrames; ++k)
        {
            const double l = preload[preloadStarts[s] + 2 * k] * (double) sample.gain;
            const double r = preload[preloadStarts[s] + 2 * k + 1] * (double) sample.gain;
            sum += (l * l + r * r) / 2.0;
        }
        const double mean = sum / (double) std::max<uint64_t> (sample.preloadFrames, 1);
        // Powers are added, not averaged over regions, so two equal layers come out 1.41 times as
        // loud as one.
        total += c * c * mean;
        ++kept;
    }
    return kept > 0 ? std::sqrt (total) : 0.1;
}

void SampleBank::startPrefetch()
{
    // Must precede the thread, whose loop would otherwise end at once.
    alive.store (true);
    prefetchThread = std::thread ([this] { prefetchLoop(); });
}

SampleBank::~SampleBank()
{
    // Cleared before the counter moves, so a woken thread finds it false. The join then comes
    // before the members the loop reads are destroyed.
    alive.store (false);
    voiceStarts.fetch_add (1, std::memory_order_release);
    voiceStarts.notify_one();
    if (prefetchThread.joinable())
        prefetchThread.join();
}

void SampleBank::prefetchLoop()
{
    std::array<int32_t, voiceSlotCount> lastIndex;
    std::array<uint64_t, voiceSlotCount> lastFrame{};
    lastIndex.fill (-1);
    // The sum of the touched bytes goes to a volatile so that the reads really take place.
    volatile uint8_t sink = 0;

    while (alive.load (std::memory_order_acquire))
    {
        for (size_t i = 0; i < voiceSlots.size(); ++i)
        {
            const int32_t index = voiceSlots[i].sampleIndex.load (std::memory_order_relaxed);
            if (index < 0 || index >= (int32_t) samples.size())
            {
                lastIndex[i] = -1;
                continue;
            }
            const auto& sample = samples[(size_t) index];
            // A new sample starts at the end of its preloaded part, since those frames are already
            // in ordinary memory.
            if (index != lastIndex[i])
            {
                lastIndex[i] = index;
                lastFrame[i] = sample.preloadFrames;
            }
            const uint64_t position = voiceSlots[i].position.load (std::memory_order_relaxed);
            const uint64_t start = std::max (lastFrame[i], position);
            // At rate 44100 with 22050 preloaded frames, a voice at 0 gets frames 22050 to 110250
            // touched. Later rounds add only what the window has gained.
            const uint64_t end = std::min (
                std::max (position, sample.preloadFrames) + (uint64_t) (sample.rate * 2.0), sample.length);
            if (start < end)
            {
                uint8_t accumulated = 0;
                // A frame is 4 bytes, and one read every 4096 bytes is enough to bring in each
                // page of that size.
                for (uint64_t byte = 4 * (sample.offset + start); byte < 4 * (sample.offset + end);
                     byte += 4096)
                    accumulated = (uint8_t) (accumulated + mapping.data[byte]);
                sink = (uint8_t) (sink + accumulated);
                lastFrame[i] = end;
            }
        }
        if (anyVoiceReads())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            continue;
        }
        // Silence: sleep until a voice starts. Said asleep first, then looked again, so that a
        // voice starting meanwhile is seen here or wakes the wait (voiceStarted).
        const auto seen = voiceStarts.load (std::memory_order_acquire);
        prefetchAsleep.store (true, std::memory_order_relaxed);
        // Pairs with the fence in voiceStarted: either the audio thread sees the sleep flag, or
        // this thread sees the slot just filled.
        std::atomic_thread_fence (std::memory_order_seq_cst);
        if (!anyVoiceReads() && alive.load (std::memory_order_acquire))
            voiceStarts.wait (seen, std::memory_order_acquire);
        prefetchAsleep.store (false, std::memory_order_relaxed);
    }
}

bool SampleBank::anyVoiceReads() const noexcept
{
    return std::any_of (voiceSlots.begin(), voiceSlots.end(),
                        [this] (const VoiceSlot& slot)
                        {
                            // The same range test as in prefetchLoop, so a slot the loop skips
                            // cannot keep it from sleeping.
                            const auto index = slot.sampleIndex.load (std::memory_order_relaxed);
                            return index >= 0 && index < (int32_t) samples.size();
                        });
}
} // namespace mv
