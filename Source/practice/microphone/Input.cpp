#include "Input.h"
#include "RecordingInput.h"

#include <algorithm>

namespace mv::mic
{
namespace
{
// The most samples analysed between two looks at the exit flag: a few hops, so a stop request
// is seen within milliseconds even while windows are being analysed.
constexpr int chunkSamples = 1024;
} // namespace

MicInput::MicInput (NoteCallback onNote, DeviceTypeFactory deviceType)
    : juce::Thread ("Micro")
    , noteCallback (std::move (onNote))
    , samples ((size_t) queueSize, 0.0f)
{
    if (!deviceType)
        deviceType = recordingInputFromEnvironment();

    // A type added before the first scan replaces the system's types.
    if (deviceType)
        deviceManager.addAudioDeviceType (deviceType());
}

MicInput::~MicInput()
{
    stop();
    waitForLateThread();
}

juce::String MicInput::open (const Result& calibration, const KeySpectra& learned)
{
    stop();
    waitForLateThread();

    const auto error = deviceManager.initialise (1, 0, nullptr, true, {}, nullptr);
    auto* device = deviceManager.getCurrentAudioDevice();

    if (error.isNotEmpty() || device == nullptr)
    {
        deviceManager.closeAudioDevice();
        return error.isNotEmpty() ? error : juce::String ("no input device");
    }

    fifo.reset();
    detector = std::make_unique<NoteDetector> (device->getCurrentSampleRate(), calibration, learned);
    ending = runningOn;
    listening = true;
    deviceManager.addAudioCallback (this);
    startThread (juce::Thread::Priority::high);
    return {};
}

void MicInput::stop()
{
    if (!listening)
        return;

    listening = false;
    deviceManager.removeAudioCallback (this);
    signalThreadShouldExit();
    notify();
    const bool ended = waitForThreadToExit (1000);
    deviceManager.closeAudioDevice();

    if (!ended)
    {
        int expected = runningOn;

        // Still busy: it keeps the detector and sends the note-offs itself as it ends.
        if (ending.compare_exchange_strong (expected, handedOver))
            return;

        // It ended just now, on its own.
        waitForThreadToExit (-1);
    }

    deliverReleases();
    detector.reset();
}

void MicInput::waitForLateThread()
{
    // Only a thread that stop() handed over can still run here, and it has been told to exit.
    if (isThreadRunning())
        waitForThreadToExit (-1);

    if (!listening)
        detector.reset();
}

void MicInput::deliverReleases()
{
    std::vector<MicNote> notes;
    detector->releaseAll (notes);

    for (const auto& note : notes)
        noteCallback (note);
}

juce::String MicInput::deviceName() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getName();

    return {};
}

void MicInput::setExpected (const std::vector<int>& keys)
{
    if (listening)
        detector->setExpected (keys);
}

void MicInput::setAppSounding (int key, bool on)
{
    if (listening)
        detector->changeAppSounding (key, on);
}

void MicInput::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                 float* const* outputChannelData, int numOutputChannels,
                                                 int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    queueFirstInputChannel (fifo, samples, inputChannelData, numInputChannels, outputChannelData,
                            numOutputChannels, numSamples);
}

void queueFirstInputChannel (juce::AbstractFifo& fifo, std::vector<float>& queue,
                             const float* const* inputChannelData, int numInputChannels,
                             float* const* outputChannelData, int numOutputChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            std::fill_n (outputChannelData[channel], numSamples, 0.0f);

    if (numInputChannels < 1 || inputChannelData == nullptr || inputChannelData[0] == nullptr
        || numSamples <= 0)
        return;

    const auto scope = fifo.write (std::min (numSamples, fifo.getFreeSpace()));
    const float* input = inputChannelData[0];

    if (scope.blockSize1 > 0)
        std::copy_n (input, scope.blockSize1, queue.data() + scope.startIndex1);

    if (scope.blockSize2 > 0)
        std::copy_n (input + scope.blockSize1, scope.blockSize2, queue.data() + scope.startIndex2);
}

void MicInput::run()
{
    std::vector<MicNote> events;
    // Room for every key to end and start again at once: the detector never makes the list grow.
    events.reserve (256);

    while (!threadShouldExit())
    {
        const int waiting = fifo.getNumReady();

        if (waiting <= 0)
        {
            wait (3);
            continue;
        }

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (std::min (waiting, chunkSamples), start1, size1, start2, size2);
        events.clear();
        detector->process (samples.data() + start1, size1, events);

        if (size2 > 0)
            detector->process (samples.data() + start2, size2, events);

        for (const auto& note : events)
            noteCallback (note);

        fifo.finishedRead (size1 + size2);
    }

    int expected = runningOn;

    if (!ending.compare_exchange_strong (expected, endedInTime))
        deliverReleases();
}
} // namespace mv::mic
