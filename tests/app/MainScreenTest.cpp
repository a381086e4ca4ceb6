/*
 * Checks the main window from the outside: its starting state, which stored settings it obeys,
 * where its parts lie at several sizes, fold states and reading directions, and what it paints.
 * Many of the tests build the screen with screenOf, change one thing and read public members at
 * once, so construction, layout and handlers have to finish within the call. Tests that store
 * settings create a ScratchHome first and write before building the screen. The hands choice and
 * the command-line options are tested through plain function calls.
 */
#include "ScratchHome.h"
#include "app/MorivaneApp.h"
#include "app/mainscreen/HandsChoice.h"
#include "app/mainscreen/MainComponent.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "platform/SettingsKeys.h"
#include "song/BuiltInSongs.h"

#include <gtest/gtest.h>

namespace
{
using mv::MainComponent;

/** The language set for one test, French again afterwards. */
struct Language
{
    // Button and menu texts are compared literally, so the language has to be known beforehand.
    // The destructor also runs when a failed ASSERT leaves the test early, which keeps the next
    // test independent of this one.
    explicit Language (const char* code) { mv::i18n::setLanguage (code); }
    ~Language() { mv::i18n::setLanguage ("fr"); }
};

// Builds the form that leaves stored settings alone (the argument false). JUCE calls resized()
// from within setSize when the size changes, so the children already have their bounds when the
// pointer is returned.
std::unique_ptr<MainComponent> screenOf (int width, int height)
{
    auto screen = std::make_unique<MainComponent> (false);
    screen->setSize (width, height);
    return screen;
}

// Renders at scale 1, so image coordinates equal component coordinates.
juce::Colour pixel (MainComponent& screen, int x, int y)
{
    auto image = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
    return image.getPixelAt (x, y);
}

TEST (MainScreen, FreshStartShowsTheDefaults)
{
    Language french ("fr");
    auto screen = screenOf (1280, 800);
    EXPECT_EQ (screen->displayMode, 1);
    EXPECT_EQ (screen->displayBox.getSelectedId(), 1);
    EXPECT_TRUE (screen->scoreView.isVisible());
    EXPECT_FALSE (screen->fallingNotesView.isVisible());
    EXPECT_EQ (screen->modeBox.getSelectedId(), 1);
    EXPECT_EQ (screen->lesson.mode, mv::Lesson::waitMode);
    EXPECT_EQ (screen->judgingBox.getSelectedId(), 1);
    EXPECT_FALSE (screen->listenOrderBox.isVisible());
    EXPECT_EQ (screen->loopPasses, 1);
    EXPECT_DOUBLE_EQ (screen->speedSlider.getValue(), 100.0);
    EXPECT_EQ (screen->songBox.getSelectedId(), 1);
    EXPECT_EQ (screen->lesson.song.title, screen->songs[0].title);
    EXPECT_EQ (screen->playButton.getButtonText(), mv::utf8 ("Démarrer"));
    EXPECT_EQ (screen->getComponentID(), juce::String());
    EXPECT_EQ (screen->findChildWithID ("songBox"), &screen->songBox);
    EXPECT_EQ (screen->findChildWithID ("keyboard"), &screen->keyboardPanel);

    // "Morceaux intégrés" and its five songs (ids 1 to 5), then one heading per collection
    // with its songs numbered on from 6.
    auto* menu = screen->songBox.getRootMenu();
    juce::StringArray headings;
    std::vector<int> ids;
    // The iterator stays on the top level of the menu unless told to recurse, so songs moved into
    // submenus would be missed here. An item with id 0 cannot be selected in a combo box and is
    // left out of the list.
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            headings.add (item.text);
        else if (item.itemID != 0)
            ids.push_back (item.itemID);
    }
    // An ASSERT, because the next lines index headings 0 to 2 and must not run on a shorter list.
    ASSERT_GE (headings.size(), 3);
    EXPECT_EQ (headings[0], mv::utf8 ("Morceaux intégrés"));
    EXPECT_EQ (headings[1], mv::utf8 ("Cours débutant"));
    EXPECT_EQ (headings[2], "Morceaux traditionnels");
    EXPECT_EQ (mv::builtInSongs().size(), 5u);
    ASSERT_EQ ((int) ids.size(), (int) screen->songs.size());
    // The ids run on without a gap or restart at each heading, which lets id n stand for songs[n -
    // 1].
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (ids[i], (int) i + 1);
    EXPECT_EQ (screen->fixedSongCount, (int) screen->songs.size());
}

TEST (MainScreen, SnapshotFormNeitherReadsNorWritesSettings)
{
    apptest::ScratchHome home;
    mv::settings::write (mv::settings::display, 4);
    mv::settings::write (mv::settings::practiceHands, 0);
    const auto file = mv::appSettings().getFile();
    // The text is taken before the screen exists. The inner block then destroys the screen, and
    // the settings object is deleted before the second read, so a write during use or during
    // either teardown would make the texts differ.
    const auto before = file.loadFileAsString();
    {
        auto screen = screenOf (1280, 800);
        // The stored 4 and 0 are ignored in favour of the defaults 1 and 2.
        EXPECT_EQ (screen->displayMode, 1);
        EXPECT_EQ (screen->practiceHands, 2);
        screen->modeBox.setSelectedId (2, juce::sendNotificationSync);
        // The synchronous notification runs the change handler before the call returns, so the
        // lesson can be read on the next line without a message loop.
        screen->handsBox.setSelectedId (3, juce::sendNotificationSync);
        EXPECT_EQ (screen->lesson.hands, mv::Lesson::practiseLeftHand);
    }
    mv::deleteAppSettings();
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST (MainScreen, InteractiveFormOpensAStoredChordsDisplay)
{
    apptest::ScratchHome home;
    // Has to come after the scratch home and before the constructor, which is where the stored
    // display is picked up.
    mv::settings::write (mv::settings::display, 4);
    MainComponent::Options options;
    options.interactive = true;
    options.hubWithoutDevices = true;
    options.withoutAudioDevice = true;
    options.pcKeyboardDisplay = ":97";
    MainComponent screen (options);
    screen.setSize (1280, 800);
    EXPECT_EQ (screen.displayMode, 4);
    EXPECT_TRUE (screen.chordGridView.isVisible());
    EXPECT_EQ (screen.displayBox.getText(), "Grille d'accords");
}

// Two steps are chained: preferredHands turns the text, or the saved number when the text is
// empty, into a choice, and chooseHands fits that choice to the parts that have notes. The results
// read 0 right, 1 left, 2 both hands, 3 pedal, 4 hands and pedal.
TEST (MainScreen, HandsChoice)
{
    struct Case
    {
        const char* text;
        int saved;
        bool right, left, pedal, impro;
        int expected;
    };
    // The improvisation rows show that only the search for a hand with notes is skipped: "right"
    // stays 0 without right-hand notes, while "pedal" without a pedal part still becomes 2 and
    // "both" with one still becomes 4.
    const Case cases[] = {
        { "left", 2, true, false, true, false, 4 },   // no left notes: the whole song with its pedal part
        { "both", 0, false, false, true, false, 4 },  // pedal only, "both": hands and pedal
        { "right", 2, false, false, true, false, 3 }, // pedal only, "right": of 2, 0, 1, 3 only 3 has notes
        { "", 1, true, true, false, false, 1 },       // no text: the saved choice
        { "nonsense", 0, false, true, false, false, 2 }, // no right-hand notes: first of 2, 0, 1, 3
        { "hands+pedal", 2, true, true, false, false, 2 },
        { "pedal", 2, false, false, false, false, 2 }, // an empty song keeps the first adjustment
        { "right", 2, false, true, false, true, 0 },   // improvisation: as read
        { "pedal", 2, true, true, false, true, 2 },
        { "both", 2, true, false, true, true, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (
            mv::chooseHands (mv::preferredHands (c.text, c.saved), { c.right, c.left, c.pedal }, c.impro),
            c.expected)
            << c.text << " saved " << c.saved;
}

TEST (MainScreen, TempoStepsAndLoopPasses)
{
    auto screen = screenOf (1280, 800);
    // At a song tempo of 100 the percentage equals the tempo, so steps to multiples of 5 can be
    // read off the slider: 92 goes down to 90, and 90 down to 85. At 25 and 150 the slider is at
    // its limits and stays put.
    screen->lesson.song.tempo = 100.0;
    struct Case
    {
        double speed;
        int direction;
        double expected;
    };
    for (const auto& c : { Case{ 90.0, -1, 85.0 }, Case{ 92.0, -1, 90.0 }, Case{ 90.0, 1, 95.0 },
                           Case{ 25.0, -1, 25.0 }, Case{ 150.0, 1, 150.0 } })
    {
        screen->speedSlider.setValue (c.speed, juce::sendNotificationSync);
        screen->stepTempo (c.direction);
        EXPECT_DOUBLE_EQ (screen->speedSlider.getValue(), c.expected) << c.speed << " " << c.direction;
        // The slider holds a percentage and the lesson a fraction, so 85 becomes 0.85.
        EXPECT_DOUBLE_EQ (screen->lesson.speed, c.expected / 100.0);
    }

    // One pass is the floor. Thirty steps up from there would give 31, but the count stops at 20.
    screen->stepLoopPasses (-1);
    EXPECT_EQ (screen->loopPasses, 1);
    for (int i = 0; i < 30; ++i)
        screen->stepLoopPasses (1);
    EXPECT_EQ (screen->loopPasses, 20);
    EXPECT_TRUE (screen->lesson.loop);
}

TEST (MainScreen, NarrowWindowMovesTheSongBoxIntoTheContent)
{
    Language french ("fr");
    auto wide = screenOf (1280, 800);
    EXPECT_EQ (wide->songBox.getY(), 24);
    EXPECT_EQ (wide->songBox.getX(), 220);

    auto narrow = screenOf (900, 800);
    // The box ends at y = 136, and the views begin 8 pixels below it at 144.
    EXPECT_EQ (narrow->songBox.getBounds(), juce::Rectangle<int> (280, 100, 520, 36));
    EXPECT_EQ (narrow->viewsArea.getY(), 144);
}

TEST (MainScreen, FoldingMovesTheContentEdge)
{
    auto screen = screenOf (1280, 800);
    EXPECT_EQ (screen->keyboardPanel.getX(), 280);
    EXPECT_EQ (screen->viewsArea.getX(), 280);
    const int openWidth = screen->keyboardPanel.getWidth();

    screen->setSidePanelOpen (false, false);
    EXPECT_EQ (screen->keyboardPanel.getX(), 48);
    // The edge moves from 280 to 48, and the keyboard takes all of the 232 pixels gained.
    EXPECT_EQ (screen->keyboardPanel.getWidth(), openWidth + 232);
    EXPECT_FALSE (screen->handsBox.isVisible());
    EXPECT_EQ (screen->foldButton.getButtonText(), ">");

    // Half folded: the widgets stay, disabled.
    screen->sidePanelFold = 0.5f;
    // Writing the fold field lays nothing out by itself, hence the direct call.
    screen->resized();
    EXPECT_TRUE (screen->handsBox.isVisible());
    EXPECT_FALSE (screen->handsBox.isEnabled());
}

TEST (MainScreen, BothDisplaysSplitTheViews)
{
    auto screen = screenOf (1280, 800);
    screen->setDisplayMode (3);
    // A height that leaves the views 300 pixels (the keyboard's share follows the height too).
    for (int height = 560; height < 1000 && screen->viewsArea.getHeight() != 300; ++height)
        screen->setSize (1280, height);
    // Stops here if the search ended without a height that gives 300, since the split below holds
    // for that value only: 150 for the score, a gap of 6 and 144 for the falling notes.
    ASSERT_EQ (screen->viewsArea.getHeight(), 300);
    EXPECT_EQ (screen->scoreView.getBounds(), juce::Rectangle<int> (0, 0, screen->viewsArea.getWidth(), 150));
    EXPECT_EQ (screen->fallingNotesView.getY(), 156);
    EXPECT_EQ (screen->fallingNotesView.getHeight(), 144);
    // Falling notes land on the keys.
    EXPECT_EQ (screen->viewsArea.getBottom(), screen->keyboardPanel.getY());
}

TEST (MainScreen, KeyboardHeightRule)
{
    auto screen = screenOf (1280, 800);
    // The content width, 984: the window less the side panel, the gap beside it and the right
    // margin.
    const int cw = 1280 - 232 - 48 - 16;
    // Framed on the song: keys as tall as their proportions allow, within 0.38 x H.
    const double keys = screen->keyboardPanel.targetWindow().width;
    const int wk = juce::roundToInt (cw / keys * 5.5);
    // The upper limit at this size is max (110, 304) = 304. With 52 keys, for example, wk would be
    // round (984 / 52 * 5.5) = 104, so the keys would be 104 high and the panel 146.
    const int expected = wk < 70 ? 70 : std::min (std::max (110, (int) (800 * 0.38)), wk);
    EXPECT_EQ (screen->keyboardPanel.getHeight(), expected + 42);
    EXPECT_EQ (screen->keyboardPanel.getBottom(), 784);

    // Few white keys on a wide window: capped by the display's share (0.24 x 800 = 192).
    screen->keyboardPanel.setView (false, 11);
    screen->setDisplayMode (2);
    // Eleven keys would ask for 984 / 11 * 5.5 = 492 pixels, far above the cap of 192.
    EXPECT_EQ (screen->keyboardPanel.getHeight(), 192 + 42);
}

TEST (MainScreen, HelpButtonShrinksOnShortWindows)
{
    Language french ("fr");
    auto tall = screenOf (1280, 800);
    EXPECT_EQ (tall->helpButton.getButtonText(), "Aide");
    EXPECT_EQ (tall->helpButton.getBounds(), juce::Rectangle<int> (30, 490, 200, 32));

    auto shortScreen = screenOf (1280, 599);
    EXPECT_EQ (shortScreen->helpButton.getButtonText(), "?");
    // Both buttons now share one row: 166 for the settings, a gap of 6 and 28 for the help, which
    // together fill the same 200 pixels as the tall layout.
    EXPECT_EQ (shortScreen->helpButton.getBounds(), juce::Rectangle<int> (202, 446, 28, 28));
    EXPECT_EQ (shortScreen->settingsButton.getBounds(), juce::Rectangle<int> (30, 446, 166, 28));
}

TEST (MainScreen, RightToLeftMirrors)
{
    Language arabic ("ar");
    ASSERT_TRUE (mv::i18n::isRightToLeft());
    auto screen = screenOf (1280, 800);
    // The mirror image of a card spanning x = 16 to 244, so its left edge lies at 1280 - 244 =
    // 1036.
    EXPECT_EQ (screen->sidePanelArea, juce::Rectangle<int> (1280 - 16 - 228, 100, 228, 684));
    EXPECT_EQ (screen->foldButton.getX(), 1280 - 232 - 40);
    EXPECT_EQ (screen->viewsArea.getX(), 16);
    EXPECT_EQ (screen->songBox.getRight(), 1280 - 220);
    // With the panel open on the right the arrow points towards it; in a left-to-right language
    // the same sign appears when the panel is folded.
    EXPECT_EQ (screen->foldButton.getButtonText(), ">");
    // The tempo control moves to the left end of the status row.
    EXPECT_EQ (screen->tempoControl.getRight(), 16 + 312);
    EXPECT_EQ (screen->loopControl.getX(), 16);
    EXPECT_EQ (pixel (*screen, 1280 - 26, 40), juce::Colour (0xff75adff));
}

TEST (MainScreen, PaintsBackgroundAccentBarAndCard)
{
    Language french ("fr");
    auto screen = screenOf (1280, 800);
    auto image = screen->createComponentSnapshot (screen->getLocalBounds(), true, 1.0f);
    // The card ends at y = 784, 16 above the window's bottom edge, so 790 is plain background.
    EXPECT_EQ (image.getPixelAt (20, 790), juce::Colour (0xff111b29));  // below the card
    EXPECT_EQ (image.getPixelAt (26, 40), juce::Colour (0xff75adff));   // accent bar
    EXPECT_EQ (image.getPixelAt (100, 600), juce::Colour (0xff1b2839)); // inside the card
}

TEST (MainScreen, SnapshotWritesTheImageOrFails)
{
    const juce::TemporaryFile target (".png");
    const auto words =
        juce::StringArray::fromTokens ("--snapshot x --width 600 --display both --hands all", false);
    ASSERT_TRUE (mv::MorivaneApp::takeSnapshot (words, target.getFile().getFullPathName()));
    const auto image = juce::ImageFileFormat::loadFrom (target.getFile());
    // The requested 600 is raised to 900, and the height, which was not given, falls back to 800.
    EXPECT_EQ (image.getWidth(), 900);
    EXPECT_EQ (image.getHeight(), 800);

    // An empty path and an unknown palette are both reported through the return value.
    EXPECT_FALSE (mv::MorivaneApp::takeSnapshot (words, {}));
    const auto badPalette = juce::StringArray::fromTokens ("--palette nosuch", false);
    EXPECT_FALSE (mv::MorivaneApp::takeSnapshot (badPalette, target.getFile().getFullPathName()));

    // An option given last takes its default.
    EXPECT_EQ (mv::MorivaneApp::optionValue (juce::StringArray::fromTokens ("--display", false), "--display",
                                             "staff"),
               "staff");
    // The word after an option is taken as its value even when it looks like another option.
    EXPECT_EQ (
        mv::MorivaneApp::optionValue (juce::StringArray::fromTokens ("--song --width", false), "--song", "0"),
        "--width");
}
} // namespace
