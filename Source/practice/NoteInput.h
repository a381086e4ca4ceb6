#pragma once

/** The note input hub: every note the learner plays, gathered into one queue.

    MIDI keyboards (every available input, opened at once and numbered 1 to 7; an eighth and
    later input shares number 7), the on-screen and computer keyboards (device 0) and the
    microphone (device 0, marked fromMic) all push NoteEvents into one NoteEventQueue that the
    main screen drains on the message thread with popEvent().

    For MIDI the hub maps each device and channel to an organ division through the organ console,
    catches a keyboard's device and channel in learn mode, and turns the sustain pedal (CC 64) and
    expression (CC 11) into events. It also drives one MIDI output towards an external piano,
    where the main screen echoes the notes played on the screen or computer keyboard.

    Threads: the framework's MIDI input thread calls handleIncomingMidiMessage(); the microphone's
    thread calls pushMicrophoneNote(); everything else is for the message thread. The MIDI path
    takes no lock other than the queue's spin lock and never allocates; waking a resting screen
    costs it one write to an eventfd.
*/

#include "MidiDeviceWatcher.h"
#include "NoteEventQueue.h"
#include "core/WakeSignal.h"
#include "practice/microphone/Input.h"
#include "sound/OrganConsole.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mv
{
class NoteInput : public juce::MidiInputCallback
{
public:
    /** Marks the constructor that opens no device and does not watch the device lists. */
    struct WithoutDevices
    {
    };

    /** Where the piano's messages go instead of the MIDI output, when set. */
    using MessageSink = std::function<void (const juce::Array<juce::MidiMessage>&)>;

    /** What learn mode caught: the device and channel of the keyboard that was played. */
    struct Learned
    {
        juce::String deviceIdentifier;
        juce::String deviceName;
        int channel = 0;
    };

    /** Opens every MIDI input and chooses an output; watches for devices coming and going. */
    NoteInput();
    /** The same hub without devices: driven through processMessage() and setDeviceInfo(). */
    explicit NoteInput (WithoutDevices);
    ~NoteInput() override;

    //==============================================================================================
    // Events

    /** MIDI thread (or a test): turns one message of a device number into a queued event. */
    void processMessage (int device, bool pedalboard, const juce::MidiMessage& message);

    /** Message thread: a note of the on-screen or computer keyboard (the caller sets fromKeys). */
    void pushScreenEvent (const NoteEvent& event);

    /** The microphone's thread: a detected note enters the queue as device 0, marked fromMic. */
    void pushMicrophoneNote (int pitch, float level, bool on);

    /** Message thread only: the next event, or false when none is left for now. */
    bool popEvent (NoteEvent& out) { return queue.pop (out); }

    int droppedEvents() const noexcept { return queue.overflows(); }

    /** Message thread: `action` runs on the message thread soon after an event enters the
        queue, a keyboard is caught in learn mode or the inputs change, once after each
        armWake(). For a screen that slows its polling while nothing happens: it arms the hub
        when it slows down and is woken at once by the next input. */
    void setWakeAction (std::function<void()> action) { wake.setAction (std::move (action)); }
    void armWake() noexcept { wake.arm(); }

    //==============================================================================================
    // MIDI inputs and the organ console (message thread)

    /** Closes vanished inputs (releasing their notes), opens new ones, re-links the console and,
        while the output is chosen automatically, chooses it again. */
    void rescanInputs();

    /** Names of the open inputs in opening order, leaving out pedalboards. */
    juce::StringArray inputNames() const;

    void setConsole (const organ::Console& newConsole);
    const organ::Console& getConsole() const noexcept { return console; }

    /** Replaces the console by one pedalboard binding for that input (none for an empty text). */
    void setPedalInput (const juce::String& deviceIdentifier);
    /** The first input whose 16 channels all play the pedal division, else "". */
    juce::String pedalInputName() const;

    /** Gives a device number (1..7) an identifier and name as if that input were open. */
    void setDeviceInfo (int number, const juce::String& identifier, const juce::String& name);

    /** The division (0..3) of a device number's channel, -1 none. Any thread. */
    int roleOf (int device, int channel) const noexcept;

    //==============================================================================================
    // Learn mode: the next note-on of a MIDI keyboard tells its device and channel.

    void armLearn();
    void cancelLearn();
    bool isLearnArmed() const noexcept { return learnArmed.load(); }
    /** Once per catch: what was caught since armLearn(), or none. */
    std::optional<Learned> takeLearned();

    //==============================================================================================
    // The microphone (message thread)

    /** Starts listening with this calibration; the microphone input is made on first use.
        Empty when it listens, else the microphone's error text. */
    juce::String startMicrophone (const mic::Result& calibration, const mic::KeySpectra& learned = {});
    void stopMicrophone();
    bool isMicrophoneOn() const noexcept { return mic != nullptr && mic->isListening(); }

    /** The keys the lesson expects now, for the detector to confirm. */
    void setMicExpected (const std::vector<int>& keys);

    /** The program starts (on) or stops sounding a note, so the microphone does not take the
        program's own piano for the learner's. */
    void setAppSounding (int note, bool on);

    /** The audio device type the microphone will use instead of the system's; for tests, set
        before the first startMicrophone(). */
    void setMicrophoneDeviceType (mic::MicInput::DeviceTypeFactory factory)
    {
        micDeviceType = std::move (factory);
    }

    //==============================================================================================
    // The MIDI output towards a piano (message thread)

    /** An identifier opens that output; an empty one chooses automatically. */
    void setMidiOutput (const juce::String& identifier);
    juce::String midiOutputName() const;
    void sendToPiano (int note, float velocity, bool on);
    /** Ends every note sounding on the piano, then the pedal, then all notes off. */
    void releasePianoNotes();
    void closeMidiOutput();
    void setMessageSink (MessageSink sink) { messageSink = std::move (sink); }

    /** The output to choose automatically: the first whose name matches an open input's (equal,
        or either starting with the other ignoring case), skipping the software synthesiser and
        the loop-back ports. Empty when none matches. */
    static juce::String automaticOutput (const juce::Array<juce::MidiDeviceInfo>& outputs,
                                         const juce::StringArray& openInputNames);

    //==============================================================================================
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    static constexpr int numbers = NoteEventQueue::deviceCount;
    static constexpr int channels = 17; // index 0 unused

    void rebuildRoles();
    void chooseOutputAutomatically();
    void openOutput (const juce::String& identifier);
    void send (const juce::Array<juce::MidiMessage>& messages);
    bool playsOnlyPedal (const juce::String& identifier) const;

    struct OpenInput
    {
        std::unique_ptr<juce::MidiInput> input;
        int number = 0;
    };

    NoteEventQueue queue;
    WakeSignal wake;
    std::array<std::atomic<juce::MidiInput*>, numbers> inputSlots{};
    std::vector<OpenInput> openInputs;
    std::unique_ptr<juce::MidiOutput> output;
    MessageSink messageSink;
    std::bitset<128> outputHeld;
    juce::String outputChoice;
    organ::Console console;
    std::array<juce::String, numbers> deviceIds, deviceNames;
    std::array<std::array<std::atomic<std::int8_t>, channels>, numbers> roles;
    std::atomic<bool> learnArmed{ false };
    std::atomic<int> learnedDevice{ -1 };
    std::atomic<int> learnedChannel{ 0 };
    std::unique_ptr<mic::MicInput> mic;
    mic::MicInput::DeviceTypeFactory micDeviceType;
    std::unique_ptr<MidiDeviceWatcher> deviceWatcher;

    JUCE_DECLARE_NON_COPYABLE (NoteInput)
};
} // namespace mv
