/*
 * Presents a WAV file to JUCE as an audio input device. A factory makes the device type, which
 * creates a device for the file's name; the device loads the sound in its constructor, and a
 * failure there surfaces when open is called. After open, start launches a thread that hands timed
 * blocks to the callback until stop ends it. The callback pointer is shared with that thread, so
 * it is set before the thread starts and cleared after it has ended.
 */
#include "RecordingInput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace mv::mic
{
namespace
{
constexpr int blockSize = 256;

/** The recording, read whole when the device opens: a few minutes of mono sound at most. */
class RecordingDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    explicit RecordingDevice (const juce::File& recording)
        : juce::AudioIODevice (recording.getFileName(), "Recording")
        , juce::Thread ("Recording input")
        , file (recording)
    {
        juce::WavAudioFormat wav;
        auto stream = file.createInputStream();

        // The reader takes over the released stream; passing true has the format delete it when
        // the file cannot be opened as WAV.
        if (auto* reader = stream != nullptr ? wav.createReaderFor (stream.release(), true) : nullptr)
        {
            const std::unique_ptr<juce::AudioFormatReader> owner (reader);
            rate = reader->sampleRate;
            sound.setSize (1, (int) reader->lengthInSamples);
            reader->read (&sound, 0, (int) reader->lengthInSamples, 0, true, false);
        }
        else
        {
            error = "cannot read " + file.getFullPathName();
        }
    }

    // The thread reads sound and callback, so it must end before the members are destroyed.
    ~RecordingDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return { "Recording" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    // The requested rate and block size are ignored, since the device offers one of each. An empty
    // string means success.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger&, double, int) override
    {
        activeInputs = inputs;
        opened = error.isEmpty();
        return error;
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (!opened || newCallback == nullptr || isThreadRunning())
            return;

        // The callback prepares itself before the thread can deliver a first block, and callback
        // is assigned first because run uses it without a null check.
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
        startThread (juce::Thread::Priority::high);
    }

    void stop() override
    {
        if (!isThreadRunning())
            return;

        // Waits up to two seconds for run to return, so that audioDeviceStopped comes after the
        // last block.
        stopThread (2000);

        if (callback != nullptr)
            callback->audioDeviceStopped();

        callback = nullptr;
    }

    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return error; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // Due times count from the start, not from the previous block, so delays do not add up: at 48
    // kHz the blocks are due at 0, 5.33 and 10.67 ms, and a late one is followed at once by the
    // next.
    void run() override
    {
        std::vector<float> block ((size_t) blockSize, 0.0f), output ((size_t) blockSize, 0.0f);
        const double started = juce::Time::getMillisecondCounterHiRes();
        int64_t played = 0;

        while (!threadShouldExit())
        {
            // Real time: each block leaves when the sound before it would have been heard.
            const double due = started + 1000.0 * (double) played / rate;
            const double now = juce::Time::getMillisecondCounterHiRes();

            if (due > now)
            {
                // Rounding up avoids a wait of 0 ms; the loop then checks for exit and the time
                // again.
                wait ((int) std::ceil (due - now));
                continue;
            }

            const int length = sound.getNumSamples();

            // Past the recording's end the block is filled with zeros, and the device keeps
            // running until stopped.
            for (int i = 0; i < blockSize; ++i)
                block[(size_t) i] = played + i < length ? sound.getSample (0, (int) played + i) : 0.0f;

            const float* inputs[] = { block.data() };
            float* outputs[] = { output.data() };
            callback->audioDeviceIOCallbackWithContext (inputs, 1, outputs, 0, blockSize, {});
            played += blockSize;
        }
    }

    juce::File file;
    juce::AudioBuffer<float> sound;
    // Remains 48000 when the file cannot be read, so the rate list still holds a usable value.
    double rate = 48000.0;
    juce::String error;
    juce::BigInteger activeInputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class RecordingDeviceType : public juce::AudioIODeviceType
{
public:
    explicit RecordingDeviceType (const juce::File& recording)
        : juce::AudioIODeviceType ("Recording")
        , file (recording)
    {
    }

    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray{ file.getFileName() } : juce::StringArray{};
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String& inputName) override
    {
        // A name other than the file's gives no device; the caller owns the one returned.
        return inputName == file.getFileName() ? new RecordingDevice (file) : nullptr;
    }

private:
    juce::File file;
};
} // namespace

MicInput::DeviceTypeFactory recordingInput (const juce::File& file)
{
    // The file is captured by value, so the factory can outlive the argument, and each call makes
    // a new device type.
    return [file]
    { return std::unique_ptr<juce::AudioIODeviceType> (std::make_unique<RecordingDeviceType> (file)); };
}

MicInput::DeviceTypeFactory recordingInputFromEnvironment()
{
    const char* path = std::getenv ("QP_MIC_RECORDING");

    if (path == nullptr || path[0] == '\0')
        return {};

    // A relative path is resolved against the working directory; an absolute one is taken as it
    // is.
    return recordingInput (
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)));
}
} // namespace mv::mic
