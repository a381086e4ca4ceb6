/*
 * Feeds sound from a test into an audio callback through JUCE's own device interfaces, with no
 * hardware. The test, the device type and the device share one FakeMicrophone by shared_ptr. The
 * factory makes a type, the type creates a device, and start() publishes the callback in the
 * shared state. From then on play() calls that callback directly on the test's thread, until
 * stop() withdraws it.
 */
#pragma once

// An audio device type for the microphone tests: one input device (or none) whose callback the
// test drives by hand, standing in for the sound card these machines do not have.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <mutex>
#include <vector>

namespace mv::mictest
{
/** Shared between the test and the device the manager creates and owns. */
struct FakeMicrophone
{
    bool present = true;
    double sampleRate = 48000.0;
    juce::String name = "Test microphone";

    // Guards device and callback only. The fields above are read without it, so set them before
    // another thread can use the device.
    std::mutex lock;
    juce::AudioIODevice* device = nullptr;
    juce::AudioIODeviceCallback* callback = nullptr;

    /** Plays samples into the open device in blocks, as an audio thread would. False when no
        device is started. */
    bool play (const std::vector<float>& sound, int block = 256)
    {
        std::vector<float> output ((size_t) block);

        // block must be positive, or i would never advance. An empty sound skips the loop and
        // returns true even with no device started.
        for (size_t i = 0; i < sound.size(); i += (size_t) block)
        {
            // Held for one block at a time: stop() on another thread can get in between blocks but
            // never during one. The callback must not call start(), stop() or isPlaying() itself,
            // as this mutex is not recursive.
            const std::scoped_lock guard (lock);

            if (callback == nullptr)
                return false;

            // The last block may be short: 600 samples in blocks of 256 go out as 256, 256 and 88.
            const int n = (int) std::min ((size_t) block, sound.size() - i);
            const float* inputs[] = { sound.data() + i };
            float* outputs[] = { output.data() };
            callback->audioDeviceIOCallbackWithContext (inputs, 1, outputs, 0, n, {});
        }

        return true;
    }
};

class FakeInputDevice : public juce::AudioIODevice
{
public:
    explicit FakeInputDevice (std::shared_ptr<FakeMicrophone> state)
        : juce::AudioIODevice (state->name, "Fake")
        , mic (std::move (state))
    {
    }

    ~FakeInputDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { mic->sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    // The requested sample rate and buffer size are ignored; the device keeps reporting the shared
    // rate and 256.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger&, double, int) override
    {
        activeInputs = inputs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        // Comes before the callback is published, so no block can arrive until it has prepared.
        callback->audioDeviceAboutToStart (this);
        const std::scoped_lock guard (mic->lock);
        mic->device = this;
        mic->callback = callback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* stopped = nullptr;
        {
            const std::scoped_lock guard (mic->lock);

            // A device that was replaced or already stopped leaves the current one alone, so
            // close() after stop() sends no second audioDeviceStopped().
            if (mic->device == this)
            {
                stopped = mic->callback;
                mic->callback = nullptr;
                mic->device = nullptr;
            }
        }

        // Called with the lock released, so the callback may query the device here; no block is
        // still running.
        if (stopped != nullptr)
            stopped->audioDeviceStopped();
    }

    bool isPlaying() override
    {
        const std::scoped_lock guard (mic->lock);
        return mic->device == this;
    }

    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return mic->sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    std::shared_ptr<FakeMicrophone> mic;
    juce::BigInteger activeInputs;
    bool opened = false;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (std::shared_ptr<FakeMicrophone> state)
        : juce::AudioIODeviceType ("Fake")
        , mic (std::move (state))
    {
    }

    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames && mic->present ? juce::StringArray{ mic->name } : juce::StringArray{};
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && asInput && mic->present ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String& inputName) override
    {
        // The caller owns the returned device.
        return mic->present && inputName == mic->name ? new FakeInputDevice (mic) : nullptr;
    }

private:
    std::shared_ptr<FakeMicrophone> mic;
};

/** The factory MicInput (and the hub) take. */
inline auto fakeDeviceType (std::shared_ptr<FakeMicrophone> state)
{
    // Captures the pointer by value, so the factory keeps the state alive and can be called
    // repeatedly.
    return [state]
    { return std::unique_ptr<juce::AudioIODeviceType> (std::make_unique<FakeDeviceType> (state)); };
}
} // namespace mv::mictest
