#include "practice/MidiDeviceChanges.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
/** Runs the event loop until `count` reaches `at least` or a second has gone; the count. */
int waitForCount (const int& count, int atLeast)
{
    for (int i = 0; i < 100 && count < atLeast; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return count;
}
} // namespace

TEST (MidiDeviceChanges, TheSoundDevicesFolderComingGoingOrChangingIsTold)
{
    const auto devices = juce::File::createTempFile ("devices");
    ASSERT_TRUE (devices.createDirectory());
    int changes = 0;
    {
        mv::MidiDeviceChanges watch ([&] { ++changes; }, devices, false);
        ASSERT_TRUE (watch.isWatching());

        // Other devices come and go unnoticed.
        devices.getChildFile ("ttyUSB0").create();
        devices.getChildFile ("ttyUSB0").deleteFile();
        EXPECT_EQ (waitForCount (changes, 1), 0);

        // A driver loaded: the folder appears, then its nodes, which the device manager then
        // opens to the learner.
        const auto sound = devices.getChildFile ("snd");
        ASSERT_TRUE (sound.createDirectory());
        EXPECT_EQ (waitForCount (changes, 1), 1);
        ASSERT_TRUE (sound.getChildFile ("seq").create());
        EXPECT_EQ (waitForCount (changes, 2), 2);
        sound.getChildFile ("seq").setReadOnly (true);
        EXPECT_EQ (waitForCount (changes, 3), 3);

        // And unloaded.
        sound.deleteRecursively();
        EXPECT_GE (waitForCount (changes, 4), 4);
        const int gone = changes;
        ASSERT_TRUE (sound.createDirectory());
        EXPECT_GT (waitForCount (changes, gone + 1), gone) << "the folder is watched again";
    }
    devices.deleteRecursively();
}
