#pragma once

/** Listens to the system's default audio input and turns what it hears into detected notes.

    It opens an audio device manager of its own with one input channel and no output. The audio
    callback only copies channel 0 into a lock-free sample queue; the thread "Micro" drains the
    queue through a NoteDetector and hands every detected note to the note callback.

    Stopping never kills the thread: the thread checks for exit between bounded chunks of work,
    stop() waits for it without a forced end, and should it still be busy after a second, stop()
    leaves the detector to it and the thread itself delivers the final note-offs as it ends.
    Either way every note sounding at stop() gets exactly one note-off.

    Threads: open(), stop(), deviceName(), setExpected() and setAppSounding() on the message
    thread. The note callback runs on "Micro" while listening and on the caller of stop()
    afterwards (or on "Micro" when it ended late), so it must be safe on both.
*/

#include "Calibration.h"
#include "Detector.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace mv::mic
{
class MicInput : public juce::AudioIODeviceCallback, public juce::Thread
{
public:
    using NoteCallback = std::function<void (const MicNote&)>;
    /** Supplies the device type to use instead of the system's (tests feed synthetic sound). */
    using DeviceTypeFactory = std::function<std::unique_ptr<juce::AudioIODeviceType>()>;

    static constexpr int queueSize = 131072;

    explicit MicInput (NoteCallback onNote, DeviceTypeFactory deviceType = {});
    ~MicInput() override;

    /** Opens the default input and starts listening with this calibration and the learner's
        own key spectra; closes a previous device first (with its note-offs). Empty on success,
        else the error text ("no input device" when nothing could be opened). */
    juce::String open (const Result& calibration, const KeySpectra& learned = {});

    /** Closes the device and delivers a note-off for every note still sounding. Nothing happens
        when not listening. */
    void stop();

    /** The open device's name, or an empty text. */
    juce::String deviceName() const;

    /** True from a successful open() until stop(). */
    bool isListening() const { return listening; }

    /** Forwarded to the detector while listening (message thread). */
    void setExpected (const std::vector<int>& keys);
    void setAppSounding (int key, bool on);

    //==============================================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    void run() override;
    void deliverReleases();
    void waitForLateThread();

    // Who delivers the final note-offs: the thread ended in time (stop() does), or stop() gave
    // up waiting and handed the detector over (the thread does as it ends).
    enum Ending : int
    {
        runningOn = 0,
        endedInTime = 1,
        handedOver = 2
    };

    NoteCallback noteCallback;
    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<NoteDetector> detector;
    juce::AbstractFifo fifo{ queueSize };
    std::vector<float> samples;
    std::atomic<int> ending{ runningOn };
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (MicInput)
};

/** What every reader of the microphone does in its audio callback: the outputs silenced and the
    first input channel added to its queue. What does not fit in a full queue is dropped: the
    reader has fallen too far behind. Never locks or allocates. */
void queueFirstInputChannel (juce::AbstractFifo& fifo, std::vector<float>& queue,
                             const float* const* inputChannelData, int numInputChannels,
                             float* const* outputChannelData, int numOutputChannels, int numSamples) noexcept;
} // namespace mv::mic
