#pragma once

/** The window "Calibrer le micro": teaches the program the learner's acoustic piano.

    The panel listens through an audio device manager of its own (one input channel), measures
    the level and the pitch of the newest sound fifty times a second, feeds each reading to a
    Calibrator, and shows the step to do, what it heard, a level meter and an 88-key keyboard
    with the keys to play in the colours of the learner's key palette. "Enregistrer" hands the
    result to onSave; openCalibrationWindow() stores it under "micCalibration".

    From the lowest-key step on, the panel also keeps what each key the learner plays clearly
    sounds like (its partials, measured on the first 0.2 s after the attack: KeySpectra), and
    when the calibration is done it asks for every key, one at a time; openCalibrationWindow() saves
    those spectra in the companion file beside the settings, for the note detector.

    It works beside the microphone input of the note input hub: both may hold an input device
    at once when the sound system allows it; when it does not, the panel says no microphone
    was found.

    This is the one place of the practice code that knows the theme, the key colours and the
    settings store; the rest of it stays free of them.

    Threads: the audio callbacks run on the audio thread and only write the sample queue and
    the sample rate (no lock, no allocation). Everything else, the timer included, belongs to
    the message thread. The timer stops and the callback is removed before the device closes.
*/

#include "practice/microphone/Calibrator.h"
#include "practice/microphone/Input.h"
#include "practice/microphone/KeyRecorder.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mv::keycolours
{
struct Palette;
}

namespace mv::mic
{
class MicCalibrationPanel : public juce::Component, public juce::AudioIODeviceCallback, public juce::Timer
{
public:
    static constexpr int queueSize = 65536;
    /** How often the sound is read while a microphone is open (ms): fifty readings a second. */
    static constexpr int readingInterval = 20;
    static constexpr int mostReadingsATick = 4;

    /** stored: the calibration kept in the settings, described only (a new calibration always
        starts from the defaults), or nullptr. openAudio: open the microphone and start
        measuring. deviceType: the same seam as MicInput's, for tests. */
    MicCalibrationPanel (const keycolours::Palette& palette, const Result* stored, bool openAudio,
                         MicInput::DeviceTypeFactory deviceType = {});
    ~MicCalibrationPanel() override;

    /** "Enregistrer", with the calibrator's result. */
    std::function<void (const Result&)> onSave;
    /** "Fermer". */
    std::function<void()> onClose;

    /** Refreshes the texts and the enabled states from the calibrator. */
    void stepText();

    /** Feeds one measurement to the calibrator, finds the key the sound matches now, and
        refreshes what changed. The timer calls it; tests may call it directly. */
    void analyseReading (const Calibrator::Reading& reading);

    void drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> area) const;
    void drawKeyboard (juce::Graphics& g, juce::Rectangle<int> area) const;

    /** Where a key of 21..108 lies on a keyboard drawn in area: white keys take 1/52 of the
        width and stand on the bottom of the area; black keys straddle their neighbours. */
    static juce::Rectangle<float> keyBounds (juce::Rectangle<float> area, int key);

    const Calibrator& calibrator() const { return calibration; }
    /** The spectra of the keys heard so far, emptied by "Recommencer". */
    const KeySpectra& keySpectra() const { return recorder.spectra(); }
    int heardKey() const { return heard; }
    juce::Rectangle<int> meterBounds() const { return meterArea; }
    juce::Rectangle<int> keyboardBounds() const { return keyboardArea; }
    /** True while a microphone device is open. */
    bool isListening() const;

    /** Signed whole cents as the panel shows them: rounded half to even, "+" above 0. */
    static juce::String centsText (float cents);

    //==============================================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    /** Every 20 ms while a microphone is open: analyses the newest window of sound. Every two
        seconds while none is: looks for one. */
    void timerCallback() override;

private:
    void openMicrophone (MicInput::DeviceTypeFactory deviceType);
    void keepSamples (int count);
    void microphoneChosen();
    /** The timer's pace: the 20 ms analysis while a microphone is open, a look for one every
        two seconds while none is. */
    void followMicrophone();
    /** Lists the microphones again and opens the first that appeared. */
    void lookForMicrophone();
    void keyboardSizeChosen();
    void restart();
    juce::Colour keyColour (int key, const std::vector<int>& targets) const;

    const keycolours::Palette& palette;
    Calibrator calibration;
    juce::AudioDeviceManager deviceManager;
    const bool audioOpened;
    bool microphoneMissing = false;
    juce::AbstractFifo fifo{ queueSize };
    std::vector<float> queue;
    // Hears the keys played, for their spectra.
    KeyRecorder recorder;
    std::atomic<double> sampleRate{ 0.0 };
    double time = 0.0;
    float lastLevel = -120.0f;
    int heard = -1;
    float heardCents = 0.0f;

    juce::Label title, instruction, feedback, stored, microphoneLabel, keyboardLabel;
    juce::ComboBox microphones, keyboardSize;
    juce::TextButton restartButton, skipButton, saveButton, closeButton;

    juce::Rectangle<int> meterArea, keyboardArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicCalibrationPanel)
};

/** Opens the calibration dialog centred around parent, or brings the open one to the front.
    Saving stores the result under "micCalibration", calls onClosed and closes; closing by
    "Fermer", the close button or Escape stores nothing. Needs a display: without one nothing
    opens. deviceType: the panel's seam, for tests. Message thread. */
void openCalibrationWindow (juce::Component* parent, std::function<void()> onClosed,
                            MicInput::DeviceTypeFactory deviceType = {});

/** Ends the modal state of the dialog that holds the panel, which deletes it (later, on the
    message loop, so a button of the panel may call this). */
void closeCalibrationWindow (juce::Component& panel);
} // namespace mv::mic
