/*
 * Opens settings panels on chosen values and works the piano page inside them through its own
 * lists and buttons. Values go in through the panel's constructor and show up as selected items;
 * choices made on the page come back through the panel's callbacks, which the tests record.
 * Opening a page must set the widgets without firing those callbacks. The remaining tests cover
 * greyed rows, exact positions and key names, the last of which change the keyboard layout of the
 * X server and need a screen. Expected texts are in French.
 */
#include "SettingsTestSupport.h"

#include "i18n/Translation.h"
#include "settings/PianoPage.h"

using namespace settingstest;

namespace
{
using Page = mv::SettingsPanel::PianoPage;

// Finds the page by its type, so the order of the tabs may change without touching the tests. The
// reference belongs to the panel and ends with it. With no such page it throws, which GoogleTest
// reports as a failure of the running test.
Page& pianoPage (mv::SettingsPanel& panel)
{
    for (int i = 0; i < panel.tabs().getNumTabs(); ++i)
        if (auto* page = dynamic_cast<Page*> (panel.tabs().getTabContentComponent (i)))
            return *page;
    throw std::runtime_error ("no Mon piano page");
}

/** Sets the private X server's keyboard layout for the length of a test, US again after. */
struct KeyboardLayout
{
    // A constructor cannot return the outcome, so it is kept in `ok`, which the test must check
    // before it trusts any key name.
    explicit KeyboardLayout (const char* name) { ok = run (name); }
    ~KeyboardLayout() { run ("us"); }
    static bool run (const char* name)
    {
        juce::ChildProcess p;
        // The order counts: the exit code means something only once the process has started and
        // ended, here within 10 seconds. A missing setxkbmap program gives false.
        return p.start (juce::StringArray{ "setxkbmap", name }) && p.waitForProcessToFinish (10000)
               && p.getExitCode() == 0;
    }
    bool ok = false;
};
} // namespace

TEST (PianoPage, OpensOnTheValuesWithoutReporting)
{
    struct Case
    {
        int soundSource;
        juce::String outputId;
        int lowest1, lowest2;
        int sourceItem, outputItem, octave1, octave2;
    };
    // Octave items follow note / 12 - 1, held between 1 and 7: 60 gives 4, 71 also gives 4, 110
    // gives 8 and is cut to 7, 20 gives 0 and is raised to 1. Sound sources are held between 1 and
    // 3 in the same way. Item 1 of the outputs is the automatic choice, so the first real output
    // is item 2, and an unknown identifier such as "gone" falls back to item 1.
    const Case cases[] = {
        { 1, "", 60, 48, 1, 1, 4, 3 },
        { 0, "gone", 110, 20, 1, 1, 7, 1 },
        { 7, "out-b", 24, 96, 3, 3, 1, 7 },
        { 2, "out-a", 71, 0, 2, 2, 4, 1 },
    };
    for (const auto& c : cases)
    {
        mv::SettingsPanel::Values values;
        values.soundSource = c.soundSource;
        values.midiOutputs = { { "out-a", "Piano USB" }, { "out-b", "Synth" } };
        values.midiOutputId = c.outputId;
        values.pcLowest1 = c.lowest1;
        values.pcLowest2 = c.lowest2;
        mv::SettingsPanel panel (values);
        Reports reports;
        reports.install (panel);
        auto& page = pianoPage (panel);
        EXPECT_EQ (page.soundSourceList().getSelectedId(), c.sourceItem) << c.soundSource;
        EXPECT_EQ (page.midiOutputList().getSelectedId(), c.outputItem) << c.outputId;
        EXPECT_EQ (page.octaveList (0).getSelectedId(), c.octave1) << c.lowest1;
        EXPECT_EQ (page.octaveList (1).getSelectedId(), c.octave2) << c.lowest2;
        // Runs pending messages first, since a combo box can announce a change later through the
        // message queue; counting at once could miss such a report.
        pump();
        EXPECT_EQ (reports.total(), 0) << reports.summary();
    }

    mv::SettingsPanel panel ({});
    auto& page = pianoPage (panel);
    // Without outputs the list still has its automatic entry. In the checks below getItemText()
    // counts from 0 while the selected ids start at 1, so item text 2 belongs to id 3.
    EXPECT_EQ (page.midiOutputList().getNumItems(), 1);
    EXPECT_EQ (page.midiOutputList().getText(), "automatique");
    EXPECT_EQ (page.octaveList (0).getText(), "Do 4");
    EXPECT_EQ (page.octaveList (0).getItemText (0), "Do 1");
    EXPECT_EQ (page.soundSourceList().getItemText (2), "les deux");
}

TEST (PianoPage, ReportsEachChoiceThroughItsCallback)
{
    mv::SettingsPanel::Values values;
    values.midiOutputs = { { "out-a", "Piano USB" }, { "out-b", "" } };
    values.midiOutputId = "out-a";
    mv::SettingsPanel panel (values);
    Reports reports;
    reports.install (panel);
    auto& page = pianoPage (panel);
    EXPECT_EQ (page.midiOutputList().getItemText (2), "out-b") << "a nameless output shows its identifier";

    std::vector<std::pair<int, int>> octaves;
    // Set after reports.install(), so these two replace whatever it put there: the test needs the
    // arguments of the calls and not just their number.
    panel.onPcOctaveChanged = [&] (int keyboard, int note) { octaves.emplace_back (keyboard, note); };
    int source = 0;
    panel.onSoundSourceChanged = [&] (int s) { source = s; };

    choose (page.soundSourceList(), 3);
    EXPECT_EQ (source, 3);
    choose (page.midiOutputList(), 3);
    EXPECT_EQ (reports.midiOutput, "out-b");
    choose (page.midiOutputList(), 1);
    // An empty identifier stands for the automatic choice. It follows "out-b", so it cannot be a
    // value left from the start, and the count confirms one call per choice.
    EXPECT_EQ (reports.midiOutput, "");
    EXPECT_EQ (reports.count ("onMidiOutputChanged"), 2);
    click (page.micToggle());
    EXPECT_EQ (reports.count ("onMicListenChanged"), 1);
    choose (page.octaveList (1), 2);
    choose (page.octaveList (0), 7);
    // The first number is the keyboard, counted from 0, and the second its lowest note, (item + 1)
    // * 12: item 2 gives 36 and item 7 gives 96. The pairs stand in the order of the choices.
    EXPECT_EQ (octaves, (std::vector<std::pair<int, int>>{ { 1, 36 }, { 0, 96 } }));
    click (page.swapButton());
    EXPECT_EQ (reports.count ("onSwapPcKeyboards"), 1);
}

TEST (PianoPage, LayoutOffGreysTheRowsAndSwap)
{
    mv::SettingsPanel panel ({});
    std::vector<mv::pckeys::Layout> layouts;
    panel.onPcLayoutChanged = [&] (mv::pckeys::Layout l) { layouts.push_back (l); };
    auto& page = pianoPage (panel);
    // Checked first, so that the disabled button further down is known to come from the layout
    // choice.
    ASSERT_TRUE (page.swapButton().isEnabled());

    choose (page.layoutList(), 3);
    EXPECT_EQ (layouts, std::vector<mv::pckeys::Layout>{ mv::pckeys::off });
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_FALSE (page.rowLabel (k).isEnabled());
        EXPECT_FALSE (page.octaveList (k).isEnabled());
        // Rows are greyed but stay in place; hiding them would be a different behaviour.
        EXPECT_TRUE (page.octaveList (k).isVisible());
    }
    EXPECT_FALSE (page.swapButton().isEnabled());

    // Turning the layout on again has to undo the greying, for the second row as well.
    choose (page.layoutList(), 2);
    EXPECT_EQ (layouts.back(), mv::pckeys::twoRows);
    EXPECT_TRUE (page.octaveList (1).isEnabled());
    EXPECT_TRUE (page.swapButton().isEnabled());

    // Opening with the layout off greys them from the start.
    mv::SettingsPanel::Values values;
    values.pcLayout = mv::pckeys::off;
    mv::SettingsPanel closed (values);
    EXPECT_EQ (pianoPage (closed).layoutList().getSelectedId(), 3);
    EXPECT_FALSE (pianoPage (closed).swapButton().isEnabled());
}

TEST (PianoPage, LaysOutItsRowsFromTheTop)
{
    mv::SettingsPanel panel ({});
    auto& page = pianoPage (panel);
    // The size is fixed so the numbers can be checked: margins of 20 leave 420 of 460. In the
    // first keyboard row the swap button takes 110 and a gap 8, and the other 302 are halved into
    // 151 for the label and 151 for the list. The second row keeps these widths and starts 36
    // lower, a height of 30 plus a gap of 6.
    page.setBounds (0, 0, 460, 560);
    EXPECT_EQ (page.soundSourceList().getBounds(), juce::Rectangle<int> (20, 44, 420, 32));
    EXPECT_EQ (page.midiOutputList().getBounds(), juce::Rectangle<int> (20, 124, 420, 32));
    EXPECT_EQ (page.calibrateButton().getBounds(), juce::Rectangle<int> (20, 266, 320, 32));
    EXPECT_EQ (page.layoutList().getBounds(), juce::Rectangle<int> (20, 346, 420, 32));
    EXPECT_EQ (page.swapButton().getBounds(), juce::Rectangle<int> (330, 384, 110, 30));
    EXPECT_EQ (page.rowLabel (0).getBounds(), juce::Rectangle<int> (20, 384, 151, 30));
    EXPECT_EQ (page.octaveList (0).getBounds(), juce::Rectangle<int> (171, 384, 151, 30));
    EXPECT_EQ (page.rowLabel (1).getBounds(), juce::Rectangle<int> (20, 420, 151, 30));
    EXPECT_EQ (page.octaveList (1).getBounds(), juce::Rectangle<int> (171, 420, 151, 30));
    EXPECT_EQ (page.keyboardHint().getBounds(), juce::Rectangle<int> (20, 456, 420, 60));
}

TEST (PianoPage, OnScreenKeyNamesFollowTheKeyboardLayout)
{
    // setxkbmap needs a display to talk to, so without a screen the test stops here.
    ASSERT_TRUE (haveScreen());
    struct Case
    {
        const char* layout;
        const char* oneRow;
        const char* twoRows;
        const char* rowLabel;
        const char* rowLabelTwoRows;
        const char* octaveKeys;
    };
    const Case cases[] = {
        { "fr", "Une rangée : Q S D F G H J …", "Deux rangées : W X C … et A Z E …",
          "Clavier 1 : Q =", "Clavier 2 : W =", "W et X" },
        { "us", "Une rangée : A S D F G H J …", "Deux rangées : Z X C … et Q W E …",
          "Clavier 1 : A =", "Clavier 2 : Z =", "Z et X" },
    };
    for (const auto& c : cases)
    {
        // The layout must be in force before the panel is built, as the texts are checked straight
        // after. Being declared first, it is also destroyed last, so the return to "us" comes
        // after the panel is gone.
        KeyboardLayout layout (c.layout);
        ASSERT_TRUE (layout.ok) << c.layout;
        mv::SettingsPanel panel ({});
        auto& page = pianoPage (panel);
        EXPECT_EQ (page.layoutList().getItemText (0), juce::String::fromUTF8 (c.oneRow));
        EXPECT_EQ (page.layoutList().getItemText (1), juce::String::fromUTF8 (c.twoRows));
        EXPECT_EQ (page.rowLabel (0).getText(), juce::String::fromUTF8 (c.rowLabel));
        EXPECT_TRUE (page.keyboardHint().getText().contains (c.octaveKeys));
        // The label of the second row is checked with two rows chosen, where its first key is W on
        // a French keyboard and Z on a US one.
        choose (page.layoutList(), 2);
        EXPECT_EQ (page.rowLabel (1).getText(), juce::String::fromUTF8 (c.rowLabelTwoRows));
    }
}
