#include "practice/microphone/Input.h"
#include "FakeAudioDevice.h"
#include "TestSignals.h"
#include "practice/microphone/RecordingInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

using namespace mv;
using mic::MicNote;
using mictest::FakeMicrophone;

namespace
{
/** The notes a MicInput reports, from whichever thread. */
struct Heard
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<MicNote> notes;

    void add (const MicNote& note)
    {
        {
            const std::scoped_lock guard (lock);
            notes.push_back (note);
        }
        changed.notify_all();
    }

    /** Waits until count notes have come (at most a few seconds: the analysis runs under the
        sanitizers here). */
    bool waitFor (size_t count)
    {
        std::unique_lock guard (lock);
        return changed.wait_for (guard, std::chrono::seconds (20), [&] { return notes.size() >= count; });
    }

    std::vector<MicNote> snapshot()
    {
        const std::scoped_lock guard (lock);
        return notes;
    }
};

std::vector<float> chord (double fs, std::vector<int> keys, double seconds = 0.8)
{
    std::vector<float> sound ((size_t) (fs * seconds), 0.0f);
    uint32_t seed = 1;

    for (auto key : keys)
        mictest::addPianoNote (sound, fs, { key, 0.1, 5.0 }, seed++);

    return sound;
}

size_t countOf (const std::vector<MicNote>& notes, int pitch, bool on)
{
    return (size_t) std::count_if (notes.begin(), notes.end(),
                                   [&] (const MicNote& n) { return n.pitch == pitch && n.on == on; });
}

TEST (MicInput, WithoutAnInputDeviceOpeningFailsAndNothingRuns)
{
    auto fake = std::make_shared<FakeMicrophone>();
    fake->present = false;
    Heard heard;
    mic::MicInput input ([&] (const MicNote& n) { heard.add (n); }, mictest::fakeDeviceType (fake));

    EXPECT_EQ (input.open (mic::Result()), "no input device");
    EXPECT_FALSE (input.isListening());
    EXPECT_FALSE (input.isThreadRunning());
    EXPECT_EQ (input.deviceName(), "");

    input.stop();
    input.setExpected ({ 60 });
    input.setAppSounding (60, true);
    EXPECT_TRUE (heard.snapshot().empty());
}

TEST (MicInput, HearsTheDeviceAndEndsEverySoundingNoteOnceAtStop)
{
    auto fake = std::make_shared<FakeMicrophone>();
    Heard heard;
    mic::MicInput input ([&] (const MicNote& n) { heard.add (n); }, mictest::fakeDeviceType (fake));

    ASSERT_EQ (input.open (mic::Result()), "");
    EXPECT_TRUE (input.isListening());
    EXPECT_EQ (input.deviceName(), "Test microphone");

    input.setExpected ({ 60, 64, 67 });
    ASSERT_TRUE (fake->play (chord (fake->sampleRate, { 60, 64, 67 })));
    ASSERT_TRUE (heard.waitFor (3));

    input.stop();
    const auto notes = heard.snapshot();
    ASSERT_EQ (notes.size(), 6u);

    for (int key : { 60, 64, 67 })
    {
        EXPECT_EQ (countOf (notes, key, true), 1u) << key;
        EXPECT_EQ (countOf (notes, key, false), 1u) << key;
    }

    EXPECT_FALSE (input.isListening());
    EXPECT_FALSE (fake->play (chord (fake->sampleRate, { 60 }))); // the device is closed
    input.stop();                                                 // once closed, nothing more
    EXPECT_EQ (heard.snapshot().size(), 6u);
}

TEST (MicInput, OpeningAgainEndsTheNotesOfTheFirstDevice)
{
    auto fake = std::make_shared<FakeMicrophone>();
    Heard heard;
    mic::MicInput input ([&] (const MicNote& n) { heard.add (n); }, mictest::fakeDeviceType (fake));

    ASSERT_EQ (input.open (mic::Result()), "");
    input.setExpected ({ 62 });
    ASSERT_TRUE (fake->play (chord (fake->sampleRate, { 62 })));
    ASSERT_TRUE (heard.waitFor (1));

    ASSERT_EQ (input.open (mic::Result()), "");
    EXPECT_EQ (heard.snapshot(),
               (std::vector<MicNote>{ { 62, heard.snapshot()[0].level, true }, { 62, 0.0f, false } }));
    EXPECT_TRUE (input.isListening());

    // The new detector starts with no expected keys: a clear pitch is still heard.
    ASSERT_TRUE (fake->play (chord (fake->sampleRate, { 69 })));
    ASSERT_TRUE (heard.waitFor (3));
    EXPECT_EQ (heard.snapshot()[2].pitch, 69);
}

TEST (MicInput, OnlyInputChannelZeroIsAnalysedAndOutputsAreSilenced)
{
    auto fake = std::make_shared<FakeMicrophone>();
    Heard heard;
    mic::MicInput input ([&] (const MicNote& n) { heard.add (n); }, mictest::fakeDeviceType (fake));
    ASSERT_EQ (input.open (mic::Result()), "");

    const int block = 256;
    const auto loud = chord (fake->sampleRate, { 64 });
    const auto later = chord (fake->sampleRate, { 57 });
    const std::vector<float> silence (loud.size(), 0.0f);
    std::vector<float> output ((size_t) block, 1.0f);

    // A second channel is ignored: first the tone on channel 1 only, then another on channel 0.
    const auto feed = [&] (const std::vector<float>& first, const std::vector<float>& second)
    {
        for (size_t i = 0; i + block <= first.size(); i += block)
        {
            const float* inputs[] = { first.data() + i, second.data() + i };
            float* outputs[] = { output.data() };
            input.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 1, block, {});
        }
    };

    feed (silence, loud);
    EXPECT_EQ (output, std::vector<float> ((size_t) block, 0.0f));
    feed (later, silence);

    ASSERT_TRUE (heard.waitFor (1));
    EXPECT_EQ (heard.snapshot()[0].pitch, 57);
    EXPECT_EQ (countOf (heard.snapshot(), 64, true), 0u);
}

// The note callback of the hub takes the input queue's spin lock: a thread killed inside it
// would leave the lock held. A reading thread that is late to stop is waited for, never
// killed, and still delivers the note-offs itself as it ends.
TEST (MicInput, AThreadLateToStopIsNotKilledAndStillEndsItsNotes)
{
    auto fake = std::make_shared<FakeMicrophone>();
    Heard heard;
    std::atomic<bool> slow{ true };
    mic::MicInput input (
        [&] (const MicNote& n)
        {
            heard.add (n);

            if (n.on && slow.exchange (false))
                std::this_thread::sleep_for (std::chrono::milliseconds (1600));
        },
        mictest::fakeDeviceType (fake));

    ASSERT_EQ (input.open (mic::Result()), "");
    input.setExpected ({ 65 });
    ASSERT_TRUE (fake->play (chord (fake->sampleRate, { 65 })));
    ASSERT_TRUE (heard.waitFor (1)); // the thread now sleeps inside the callback

    const auto before = std::chrono::steady_clock::now();
    input.stop();
    EXPECT_GE (std::chrono::steady_clock::now() - before, std::chrono::milliseconds (900));
    EXPECT_FALSE (input.isListening());
    EXPECT_EQ (heard.snapshot().size(), 1u); // not yet: the late thread owns the detector

    ASSERT_TRUE (heard.waitFor (2));
    EXPECT_EQ (heard.snapshot()[1], (MicNote{ 65, 0.0f, false }));

    // It can listen again once that thread has ended.
    ASSERT_EQ (input.open (mic::Result()), "");
    input.stop();
    EXPECT_EQ (heard.snapshot().size(), 2u);
}
// On a machine without a sound card, QP_MIC_RECORDING names a recording that stands in for the
// microphone: it plays in real time into the same callback, and its keys come out as notes.
TEST (MicInput, ARecordingNamedInTheEnvironmentIsTheMicrophone)
{
    const auto recording =
        juce::File (QP_TEST_DATA_DIR).getChildFile ("microphone/fixtures").getChildFile ("triad.wav");
    ASSERT_TRUE (recording.existsAsFile());
    setenv ("QP_MIC_RECORDING", recording.getFullPathName().toRawUTF8(), 1);
    Heard heard;
    mic::MicInput input ([&] (const MicNote& n) { heard.add (n); });
    unsetenv ("QP_MIC_RECORDING");
    EXPECT_FALSE (mic::recordingInputFromEnvironment());

    ASSERT_EQ (input.open (mic::Result()), "");
    EXPECT_EQ (input.deviceName(), "triad.wav");
    // Free playing: a lesson's keys set now could reach the detector before or after the strike.
    ASSERT_TRUE (heard.waitFor (3));
    input.stop();

    const auto notes = heard.snapshot();
    for (int key : { 60, 64, 67 })
        EXPECT_EQ (countOf (notes, key, true), 1u) << key;
}

// A file that is no recording opens no device, with the reason.
TEST (MicInput, ARecordingThatCannotBeReadOpensNothing)
{
    mic::MicInput input ([] (const MicNote&) {},
                         mic::recordingInput (juce::File (QP_TEST_DATA_DIR).getChildFile ("no-such.wav")));
    EXPECT_NE (input.open (mic::Result()), "");
    EXPECT_FALSE (input.isListening());
}
} // namespace
