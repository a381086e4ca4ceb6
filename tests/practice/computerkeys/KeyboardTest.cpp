#include "practice/computerkeys/Keyboard.h"
#include "KeyboardXvfb.h"
#include "i18n/Utf8.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
using Note = std::pair<int, bool>;

constexpr int A = 30, W = 17;

// A display that does not exist: the keyboard listens to nothing and is driven by hand.
const char* const noDisplay = ":9997";

struct Recorder
{
    std::vector<Note> notes;
    bool accept = true;
    size_t asked = 0;

    void attach (mv::PcKeyboard& keyboard)
    {
        keyboard.onNote = [this] (int note, bool on) { notes.emplace_back (note, on); };
        keyboard.acceptKeys = [this]
        {
            ++asked;
            return accept;
        };
    }
};
} // namespace

TEST (PcKeyboard, WithoutADisplayNothingListens)
{
    mv::PcKeyboard keyboard (noDisplay);
    EXPECT_FALSE (keyboard.isListening());
    EXPECT_EQ (keyboard.deviceName (3), "");
    EXPECT_EQ (mv::pckeys::keyCaption (30, noDisplay), "A"); // the US caption of the position
}

TEST (PcKeyboard, PressesWaitForAcceptKeysReleasesDoNot)
{
    mv::PcKeyboard keyboard (noDisplay);
    Recorder r;
    r.attach (keyboard);

    r.accept = false;
    keyboard.handleKey (1, A, true);
    r.accept = true;
    keyboard.handleKey (1, W, true);
    r.accept = false;
    keyboard.handleKey (1, W, false);
    keyboard.handleKey (1, A, false);
    EXPECT_EQ (r.notes, (std::vector<Note>{ { 61, true }, { 61, false } }));
}

TEST (PcKeyboard, KeysOutsideTheMainBlockNeverPlay)
{
    mv::PcKeyboard keyboard (noDisplay);
    Recorder r;
    r.attach (keyboard);
    // Keypad Enter, right Control, Home, the arrows, Delete, an overrun code, no code.
    const int codes[] = { 96, 97, 102, 103, 105, 106, 108, 111, 255, 0, -4 };
    for (const auto layout : { mv::pckeys::oneRow, mv::pckeys::twoRows })
    {
        keyboard.setLayout (layout);
        for (const int code : codes)
        {
            keyboard.handleKey (1, code, true);
            keyboard.handleKey (1, code, false);
        }
    }
    EXPECT_TRUE (r.notes.empty());
}

TEST (PcKeyboard, LayoutChangeReleasesHeldNotes)
{
    mv::PcKeyboard keyboard (noDisplay);
    Recorder r;
    r.attach (keyboard);
    keyboard.handleKey (1, A, true);
    keyboard.setLayout (mv::pckeys::oneRow); // the same layout: nothing happens
    keyboard.setLayout (mv::pckeys::twoRows);
    keyboard.handleKey (1, A, false);
    EXPECT_EQ (r.notes, (std::vector<Note>{ { 60, true }, { 60, false } }));
    EXPECT_EQ (keyboard.getLayout(), mv::pckeys::twoRows);
}

TEST (PcKeyboard, RowNamesNeverRepeatAKeyboard)
{
    mv::PcKeyboard keyboard (noDisplay);
    EXPECT_EQ (keyboard.rowDeviceNames(), (juce::StringArray{ "", "" }));

    keyboard.setDeviceOrder ({ "Left" });
    EXPECT_EQ (keyboard.rowDeviceNames(), (juce::StringArray{ "Left", "" }));

    keyboard.setDeviceOrder ({ "Same", "Same" });
    EXPECT_EQ (keyboard.rowDeviceNames(), (juce::StringArray{ "", "Same" })); // row 0 not present

    keyboard.handleKey (7, A, true); // a keyboard without a readable name takes row 0
    EXPECT_EQ (keyboard.deviceCount(), 1);
    EXPECT_EQ (keyboard.rowDeviceNames(), (juce::StringArray{ "Same", "" }));
}

//==================================================================================================
// The whole road on a real X server: keys injected into Xvfb arrive as notes, and the captions
// follow the server's keyboard layout.
TEST (PcKeyboard, KeysOfAnXServerPlayNotes)
{
    testx::VirtualDisplay x;
    if (x.name().isEmpty())
        GTEST_SKIP() << "no Xvfb";

    mv::PcKeyboard keyboard (x.name());
    ASSERT_TRUE (keyboard.isListening());
    Recorder r;
    r.attach (keyboard);

    auto pumpUntil = [] (const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    };
    auto pumpUntilNotes = [&] (size_t count) { pumpUntil ([&] { return r.notes.size() >= count; }); };

    ASSERT_TRUE (x.key (A, true));
    ASSERT_TRUE (x.key (W, true));
    pumpUntilNotes (2);
    x.key (W, false);
    x.key (A, false);
    pumpUntilNotes (4);
    EXPECT_EQ (r.notes, (std::vector<Note>{ { 60, true }, { 61, true }, { 61, false }, { 60, false } }));

    EXPECT_TRUE (keyboard.rowDeviceNames()[0].contains ("XTEST")) << keyboard.rowDeviceNames()[0];

    // A press while the program is not in front plays nothing; its release passes harmlessly.
    r.notes.clear();
    r.accept = false;
    r.asked = 0;
    x.key (A, true);
    pumpUntil ([&] { return r.asked > 0; });
    ASSERT_EQ (r.asked, 1u);
    r.accept = true;
    x.key (A, false);
    x.key (W, true);
    x.key (W, false);
    pumpUntilNotes (2);
    EXPECT_EQ (r.notes, (std::vector<Note>{ { 61, true }, { 61, false } }));

    keyboard.setLayout (mv::pckeys::twoRows);
    auto labels = keyboard.labels();
    EXPECT_EQ (labels[48], "Z");
    EXPECT_EQ (labels[60], "Q");
    EXPECT_EQ (labels[61], "2");

    ASSERT_TRUE (x.setLayout ("fr"));
    labels = keyboard.labels();
    EXPECT_EQ (labels[48], "W");
    EXPECT_EQ (labels[60], "A");
    EXPECT_EQ (labels[61], mv::utf8 ("É"));
    EXPECT_EQ (labels[77], "^"); // a dead key shows its accent
    EXPECT_EQ (mv::pckeys::keyCaption (16, x.name()), "A");
    EXPECT_EQ (mv::pckeys::keyCaption (44, x.name()), "W");
}
