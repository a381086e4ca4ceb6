#pragma once

// Drives a PianoSound as a sound card would: a device that only reports its rate and block
// size, output buffers of the test's own, and a clock the test moves by hand.

#include "sound/PianoSound.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mv::test
{
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (double rate, int blockSize)
        : juce::AudioIODevice ("fake", "fake")
        , sampleRate (rate)
        , block (blockSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate;
    int block;
};

/** One rendered device block. */
struct Block
{
    std::vector<float> left, right;

    float peak() const
    {
        float p = 0.0f;
        for (const auto* channel : { &left, &right })
            for (float v : *channel)
                p = std::max (p, std::abs (v));
        return p;
    }

    /** Index of the first sample not exactly zero in either channel, or the length. */
    int firstSound() const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f || right[i] != 0.0f)
                return (int) i;
        return (int) left.size();
    }
};

/** A PianoSound started on a fake device, with a hand-moved clock. */
struct SoundRig
{
    double now = 1000.0;
    PianoSound sound;
    FakeDevice device;

    SoundRig (const juce::String& banksFolder, double rate = 48000.0, int deviceBlock = 256)
        : sound (banksFolder)
        , device (rate, deviceBlock)
    {
        sound.setClock ([this] { return now; });
        sound.audioDeviceAboutToStart (&device);
    }

    /** Renders one block and moves the clock on by its length. */
    Block play (int numSamples)
    {
        Block b{ std::vector<float> ((size_t) numSamples, 1.0f),
                 std::vector<float> ((size_t) numSamples, 1.0f) };
        float* outputs[] = { b.left.data(), b.right.data() };
        sound.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, numSamples, {});
        now += numSamples * 1000.0 / device.getCurrentSampleRate();
        return b;
    }

    /** The loudest sample of the next seconds, rendered in blocks of the device's size. */
    float playFor (double seconds)
    {
        const int block = device.getCurrentBufferSizeSamples();
        float p = 0.0f;
        for (int done = 0; done < seconds * device.getCurrentSampleRate(); done += block)
            p = std::max (p, play (block).peak());
        return p;
    }
};
} // namespace mv::test
