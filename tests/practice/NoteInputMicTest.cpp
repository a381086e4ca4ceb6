/*
 * Plays synthesised piano sound through a fake microphone into a NoteInput hub and checks the
 * events that come out. A reading thread analyses the sound, so note-ons arrive some time after
 * play returns and the tests poll for them. The expected notes, and the notes the program itself
 * sounds, are set before the sound is played. Stopping the microphone queues the note-offs of what
 * is still held.
 */
#include "i18n/Translation.h"
#include "practice/NoteInput.h"
#include "practice/microphone/FakeAudioDevice.h"
#include "practice/microphone/TestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace mv;
using mictest::FakeMicrophone;

namespace
{
std::vector<float> notes (double fs, std::vector<mictest::PianoNote> played, double seconds = 0.8)
{
    std::vector<float> sound ((size_t) (fs * seconds), 0.0f);
    uint32_t seed = 1;

    for (const auto& note : played)
        mictest::addPianoNote (sound, fs, note, seed++);

    return sound;
}

/** Pops until count events came out of the hub (the reading thread works meanwhile). */
std::vector<NoteEvent> popUntil (NoteInput& hub, size_t count)
{
    std::vector<NoteEvent> events;
    // The deadline turns a note that is not recognised into a failed size check instead of an
    // endless wait. The result may then be shorter than count, so callers assert its size before
    // indexing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (events.size() < count && std::chrono::steady_clock::now() < deadline)
    {
        NoteEvent event;

        if (hub.popEvent (event))
            events.push_back (event);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return events;
}

// Takes just what is queued at this moment, without waiting, so it suits places where the events
// must already be there.
std::vector<NoteEvent> popAll (NoteInput& hub)
{
    std::vector<NoteEvent> events;
    NoteEvent event;

    while (hub.popEvent (event))
        events.push_back (event);

    return events;
}

struct MicrophoneHub : ::testing::Test
{
    std::shared_ptr<FakeMicrophone> fake = std::make_shared<FakeMicrophone>();
    // Declared after fake, so it is destroyed before the fixture lets go of its pointer to the
    // fake device.
    NoteInput hub{ NoteInput::WithoutDevices{} };

    void SetUp() override
    {
        i18n::setLanguage ("fr");
        hub.setMicrophoneDeviceType (mictest::fakeDeviceType (fake));
    }
};

TEST_F (MicrophoneHub, NotesArriveFlaggedFromTheMicrophoneAndStopEndsEachOnce)
{
    ASSERT_EQ (hub.startMicrophone (mic::Result()), "");
    EXPECT_TRUE (hub.isMicrophoneOn());
    EXPECT_EQ (hub.inputNames(), juce::StringArray{ "micro (Test microphone)" });

    hub.setMicExpected ({ 60, 64, 67 });
    ASSERT_TRUE (
        fake->play (notes (fake->sampleRate, { { 60, 0.1, 5.0 }, { 64, 0.1, 5.0 }, { 67, 0.1, 5.0 } })));
    const auto ons = popUntil (hub, 3);
    ASSERT_EQ (ons.size(), 3u);

    const int chord[] = { 60, 64, 67 };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (ons[i].note, chord[i]);
        EXPECT_TRUE (ons[i].on);
        EXPECT_TRUE (ons[i].fromMic);
        EXPECT_FALSE (ons[i].fromKeys);
        EXPECT_EQ (ons[i].division, -1);
        EXPECT_GE (ons[i].value, 0.15f);
    }

    hub.stopMicrophone();
    EXPECT_FALSE (hub.isMicrophoneOn());
    EXPECT_TRUE (hub.inputNames().isEmpty());

    // popAll does not wait: the three note-offs have to be queued by the time stopMicrophone
    // returns.
    const auto offs = popAll (hub);
    ASSERT_EQ (offs.size(), 3u);

    for (const auto& off : offs)
    {
        EXPECT_FALSE (off.on);
        EXPECT_TRUE (off.fromMic);
        EXPECT_EQ (off.value, 0.0f);
    }
}

TEST_F (MicrophoneHub, NotesTheProgramSoundsAreNotHeard)
{
    ASSERT_EQ (hub.startMicrophone (mic::Result()), "");
    hub.setMicExpected ({ 60, 64 });
    hub.setAppSounding (64, true);
    hub.setAppSounding (200, true); // ignored

    // The program's E4, then the learner's C4: once C4 arrives, E4 has been analysed too.
    ASSERT_TRUE (fake->play (notes (fake->sampleRate, { { 64, 0.1, 0.3 }, { 60, 0.6, 5.0 } }, 1.2)));
    const auto events = popUntil (hub, 1);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].note, 60);
    EXPECT_TRUE (popAll (hub).empty());

    // The hub is destroyed while listening: the microphone stops first.
}

TEST_F (MicrophoneHub, WithoutAnInputDeviceTheErrorComesBack)
{
    fake->present = false;
    EXPECT_EQ (hub.startMicrophone (mic::Result()), "no input device");
    EXPECT_FALSE (hub.isMicrophoneOn());
    EXPECT_TRUE (hub.inputNames().isEmpty());

    // After the failed start these calls must be accepted without queuing an event, and stopping
    // has no note to end.
    hub.setMicExpected ({ 60 });
    hub.setAppSounding (60, true);
    hub.stopMicrophone();
    EXPECT_TRUE (popAll (hub).empty());
}
} // namespace
