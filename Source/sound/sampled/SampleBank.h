#pragma once

/** One loaded sample bank: the samples and regions of "instrument.txt", the per-key region
    lists, the first half second of every sample in ordinary memory and the rest of
    "samples.bin" mapped from disk.

    A bank is built whole by readInstrumentFile on the bank loader's thread and never changes
    afterwards, except for its voice slots: the sampled-piano player (audio thread) writes there
    which part of which sample each voice reads, and the bank's prefetch thread reads them to
    touch the pages two seconds ahead of every voice. Only the bank loader frees a bank.
*/

#include "MappedFile.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mv
{
class SampleBank
{
public:
    struct Sample
    {
        uint64_t offset = 0; // frames into samples.bin
        uint64_t length = 0; // frames
        uint32_t rate = 44100;
        float gain = 1.0f;
        uint64_t preloadFrames = 0;
    };

    struct Region
    {
        int32_t sample = 0;
        int32_t lowKey = 0, highKey = 127, keyCentre = 60;
        int32_t lowVelocity = 1, highVelocity = 127;
        float tune = 0.0f;
        float keyTracking = 100.0f;
        float fadeInLow = 0.0f, fadeInHigh = 0.0f, fadeOutLow = 127.0f, fadeOutHigh = 127.0f;
        uint8_t trigger = 0; // 0 attack, 1 release, 2 pedal down, 3 pedal up
        int32_t pedalCondition = -1;
        float gain = 1.0f;
        float pan = 0.0f;
        float velocityTracking = 100.0f;
        float attack = 0.0f, hold = 0.0f, decay = 0.0f, sustain = 1.0f, release = 0.001f;
        float releaseDecay = 0.0f; // dB per second held
        uint64_t startOffset = 0;
        int64_t end = -1;
        int32_t roundRobinLength = 1, roundRobinPosition = 1;
        float randomLow = 0.0f, randomHigh = 1.0f;
        bool loop = false;
        uint64_t loopStart = 0, loopEnd = 0;
        std::vector<std::pair<int32_t, float>> velocityCurve;

        /** Level factor at a velocity, the curve (or the tracking) raised to exponent. */
        double velocityGain (int velocity, double exponent) const noexcept;
    };

    enum Trigger : uint8_t
    {
        attackTrigger = 0,
        releaseTrigger = 1,
        pedalDownTrigger = 2,
        pedalUpTrigger = 3
    };

    /** What one sampled voice reads, for the prefetch thread. Written by the audio thread. */
    struct VoiceSlot
    {
        std::atomic<int32_t> sampleIndex{ -1 };
        std::atomic<uint64_t> position{ 0 };
        std::atomic<uint64_t> loopStart{ 0 };
        std::atomic<uint64_t> loopEnd{ 0 };
    };

    static constexpr int voiceSlotCount = 160;

    SampleBank() = default;
    ~SampleBank();
    SampleBank (const SampleBank&) = delete;
    SampleBank& operator= (const SampleBank&) = delete;

    std::string id, name, credit, licence, url, category;
    std::vector<Sample> samples;
    std::vector<Region> regions;
    std::array<std::vector<int32_t>, 128> attackRegions;
    std::array<std::vector<int32_t>, 128> releaseRegions;
    std::vector<int32_t> pedalDownRegions, pedalUpRegions;
    float levelGain = 1.0f;
    MappedFile mapping;
    std::vector<int16_t> preload; // left and right interleaved
    std::vector<uint64_t> preloadStarts;
    std::array<VoiceSlot, voiceSlotCount> voiceSlots;
    std::atomic<bool> alive{ false };

    /** The loudness of the bank at a middle key and velocity 100 (raw 16-bit units). */
    double referenceLevel() const;

    /** Marks the bank complete and starts its prefetch thread. */
    void startPrefetch();

    /** Audio thread, after a voice slot took a new sample: wakes the prefetch thread if it
        sleeps for want of voices. No lock, no wait (at most one futex wake-up). */
    void voiceStarted() noexcept
    {
        std::atomic_thread_fence (std::memory_order_seq_cst);
        if (prefetchAsleep.load (std::memory_order_relaxed))
        {
            voiceStarts.fetch_add (1, std::memory_order_release);
            voiceStarts.notify_one();
        }
    }

    /** Frame k (below the sample's length) of sample s, times the sample's gain. No lock, no
        allocation: audio thread. */
    void readFrame (size_t s, uint64_t k, float& left, float& right) const noexcept
    {
        const auto& sample = samples[s];
        int16_t l, r;
        if (k < sample.preloadFrames)
        {
            const int16_t* p = preload.data() + preloadStarts[s] + 2 * k;
            l = p[0];
            r = p[1];
        }
        else
        {
            const uint8_t* p = mapping.data + 4 * (sample.offset + k);
            l = (int16_t) (uint16_t) (p[0] | (p[1] << 8));
            r = (int16_t) (uint16_t) (p[2] | (p[3] << 8));
        }
        left = (float) l * sample.gain;
        right = (float) r * sample.gain;
    }

private:
    void prefetchLoop();
    bool anyVoiceReads() const noexcept;
    std::thread prefetchThread;
    // While no voice reads, the prefetch thread sleeps on voiceStarts instead of looking.
    std::atomic<bool> prefetchAsleep{ false };
    std::atomic<uint32_t> voiceStarts{ 0 };
};
} // namespace mv
