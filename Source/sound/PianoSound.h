#pragma once

/** The sound engine as the rest of the program sees it.

    The main screen owns one, registers it as the callback of its audio device manager (no
    inputs, two outputs) and calls its operations from the message thread. A sound operation only
    posts a time-stamped three-byte message into the command ring; the audio thread drains the
    ring at the start of each block, renders the engines up to the sample each message's time
    stamp gives, routes the message to the engine of the current instrument (piano, organ or
    synthesiser) and renders on. An engine that stops being the instrument keeps its tail until
    it has been silent for a quarter of a second (30 s at most); the piano engine is always
    rendered.

    When the sample bank of the chosen instrument fails to load, a 300 ms timer returns to
    catalogue row 0 and sets the status text to the instrument's French name, " : " and the
    loader's error.

    Threads: every operation runs on the message thread, except the three device callbacks
    (audio thread). The audio thread takes no lock and allocates nothing after prepare. Remove
    the object from its device before destroying it. renderOffline renders on the caller's thread
    and must not run while a device plays the object.
*/

#include "sound/SoundCommandRing.h"
#include "sound/organ/Division.h"
#include "sound/organ/Routing.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace mv
{
struct SoundEngine;

class PianoSound : public juce::AudioIODeviceCallback, public juce::Timer
{
public:
    /** The clock messages are stamped and placed by, in milliseconds. */
    using Clock = std::function<double()>;

    static constexpr float masterGain = 0.6f;
    static constexpr int minimumBlockLength = 4096;

    /** An empty folder name searches the default bank folders; otherwise only the given one. */
    explicit PianoSound (const juce::String& banksFolder = {});
    ~PianoSound() override;

    // Notes and pedals on MIDI channel 1 (the piano, the great organ, the synthesiser).
    /** Velocity 0..1 (clamped); a velocity of 0 still sounds, softly. Notes outside 0..127 are
        ignored. */
    void noteOn (int note, float velocity);
    void noteOff (int note);
    void setSustain (bool down);
    /** Sustain up, then all notes off. */
    void allNotesOff();
    /** While set, sustain-down messages no longer reach the organ; setting it lifts the pedal. */
    void setPedalIgnored (bool ignored);
    /** 0..1 (clamped), controller 11. */
    void setExpression (float amount);

    // The organ console: which organ row each division speaks with, its notes, the pedal split.
    /** row -1 (or any row that is not an organ row) lets the division follow the instrument;
        the pedal division then takes the pedal registration. Applied at the next block. */
    void setDivisionInstrument (int division, int row);
    void divisionNoteOn (int note, float velocity, organ::Division division);
    void divisionNoteOff (int note, organ::Division division);
    /** Great-organ notes below this note sound on the pedal division; -1 switches it off. */
    void setPedalSplit (int note);

    // The instrument.
    /** Rows are clamped to 0..32; a row whose sample bank is absent selects row 0 at once. */
    void setInstrument (int row);
    /** The requested row (the audio thread applies it at its next block). */
    int currentInstrument() const noexcept { return requestedRow.load(); }
    /** Whether a row can be chosen: rows without a bank always, bank rows when one search folder
        holds the bank. */
    bool isAvailable (int row) const;
    /** Whether the bank loaded last is marked as a reduced bank (false for rows without bank). */
    bool isReducedBank() const;
    /** Empty, or the reason the last chosen instrument was replaced by row 0. */
    juce::String statusText() const;
    /** "name — credit — licence" of the requested row's bank once it is loaded; else empty. */
    juce::String bankDescription() const;
    /** Waits until the requested row's bank is loaded (true, also for rows without a bank) or
        has failed (false, after falling back to row 0), at most timeoutMs. */
    bool waitUntilLoaded (int timeoutMs);

    /** Renders the buffer's length on the caller's thread, without a device (the buffer is
        overwritten). Prepares again when the rate differs from the current one. */
    void renderOffline (juce::AudioBuffer<float>& buffer, double sampleRate);

    // Device callbacks.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    /** Every 300 ms: falls back to row 0 when the requested row's bank failed to load. */
    void timerCallback() override;

    //==============================================================================
    // For tests and diagnostics.

    /** Replaces the clock (default: the high-resolution millisecond counter). Set it before
        the first message is posted and while no device plays the object. */
    void setClock (Clock newClock);
    /** Messages waiting in the command ring. */
    int pendingMessages() const noexcept { return ring.waiting(); }
    /** The index-th waiting message, oldest first. */
    SoundCommand pendingMessage (int index) const noexcept { return ring.peek (index); }
    /** The engines, to be read on the audio thread or between offline renders. */
    const SoundEngine& engine() const noexcept { return *engines; }
    int appliedInstrument() const noexcept { return appliedRow; }
    bool isOrganTailOn() const noexcept { return organTail; }
    bool isSynthTailOn() const noexcept { return synthTail; }
    bool isDivisionUsed (int division) const noexcept { return organRouting.isUsed (division); }
    /** The organ row last layered on a division (0..3) by setDivisionInstrument, -1 none. */
    int divisionInstrument (int division) const noexcept
    {
        return division >= 0 && division < organ::divisionCount ? divisionRows[(size_t) division].load() : -1;
    }
    double sampleRate() const noexcept { return rate; }

private:
    void postMessage (int channel, int status, int data1, int data2);
    void prepare (double sampleRate, int blockSize);
    void render (float* left, float* right, int numSamples) noexcept;
    void renderEngines (float* left, float* right, int numSamples) noexcept;
    void routeMessage (std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;
    void switchInstrument (int row) noexcept;
    void refreshOrganConsole() noexcept;
    void requestBank (int row);
    void setStatusText (const juce::String& text);
    int engineOf (int row) const noexcept;

    std::unique_ptr<SoundEngine> engines;
    juce::Array<juce::File> bankSearchFolders;
    SoundCommandRing ring;
    juce::AudioBuffer<float> renderBuffer;
    std::vector<float> workLeft, workRight;
    Clock clock;

    std::atomic<int> requestedRow{ 4 };
    int appliedRow = -1;
    bool organTail = false, synthTail = false;
    std::int32_t organSilentSamples = 0, synthSilentSamples = 0;
    std::int32_t organTailSamples = 0, synthTailSamples = 0;

    mutable std::mutex statusLock;
    juce::String status;

    OrganRouting organRouting;
    std::array<int, organ::divisionCount> appliedPresets{ -1, -1, -1, -1 };
    std::array<std::atomic<int>, organ::divisionCount> divisionRows{};
    std::atomic<int> pedalSplit{ -1 };
    std::atomic<bool> pedalIgnored{ false };
    double rate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoSound)
};
} // namespace mv
