// The main road walked as a new learner walks it: a real window on the private X server under a
// window manager, the pointer and the keys driven through the server, the input hub without
// devices fed through processMessage, and the lesson clock moved by hand. Every step must leave
// the learner able to go on: takes kept, the keys under the editor, the keyboard focus where the
// learner types, the practice kept across a change of language, list boxes in dialogs opening.

#include "FakeInput.h"
#include "PrivateXServer.h"
#include "ScratchHome.h"
#include "app/MainWindow.h"
#include "app/mainscreen/MainComponent.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreSettingsPanel.h"
#include "i18n/Languages.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/LibraryBrowser.h"
#include "look/DialogPlacement.h"
#include "look/StudioLookAndFeel.h"
#include "platform/SettingsKeys.h"
#include "platform/WindowRedraws.h"
#include "practice/takes/Index.h"
#include "settings/InstrumentPage.h"
#include "settings/SettingsPanel.h"
#include "song/luam/Reader.h"
#include "sound/InstrumentCatalogue.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] const bool roadDisplay = apptest::startDisplayBeforeTests();

using apptest::FakeInput;
using apptest::waitFor;
using mv::Lesson;
using mv::MainComponent;

/** The list a box opened: the modal component in front, when it is no dialog window. */
juce::Component* openList()
{
    auto* front = juce::Component::getCurrentlyModalComponent();
    if (front == nullptr || dynamic_cast<juce::DialogWindow*> (front) != nullptr || !front->isShowing())
        return nullptr;
    return front;
}

template <typename Content>
Content* dialogShowing()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (auto* content = dynamic_cast<Content*> (dialog->getContentComponent());
                content != nullptr && dialog->isShowing())
                return content;
    return nullptr;
}

/** Whether the window of a component is the one the keys go to. */
bool isActive (const juce::Component& content)
{
    auto* peer = content.getPeer();
    return peer != nullptr && peer->isFocused();
}

/** The combo boxes showing inside a component, in the order of its children. */
void showingBoxes (juce::Component& parent, std::vector<juce::ComboBox*>& boxes)
{
    for (auto* child : parent.getChildren())
    {
        if (!child->isShowing())
            continue;
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            boxes.push_back (box);
        else
            showingBoxes (*child, boxes);
    }
}

/** The combo boxes of the settings dialog's page in view. */
std::vector<juce::ComboBox*> pageBoxes (mv::SettingsPanel& panel)
{
    std::vector<juce::ComboBox*> boxes;
    showingBoxes (*panel.tabs().getCurrentContentComponent(), boxes);
    return boxes;
}

juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->isShowing() && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

/** The ids of the items of the box that can be chosen, in the list's order. */
std::vector<int> choosable (juce::ComboBox& box)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().itemID != 0 && it.getItem().isEnabled)
            ids.push_back (it.getItem().itemID);
    return ids;
}

/** The id of the item after the one the box shows (or the first) that can be chosen; 0 when the
    box offers no other. */
int otherItem (juce::ComboBox& box)
{
    const auto ids = choosable (box);
    if (ids.size() < 2)
        return 0;
    const auto shown = std::find (ids.begin(), ids.end(), box.getSelectedId());
    return shown == ids.end() ? ids.front()
                              : ids[(size_t) (std::distance (ids.begin(), shown) + 1) % ids.size()];
}

/** The row of the open list that shows the item with this id, when it is in view. The list has one
    row per item of the box's menu, headings and separators included, in the menu's order. */
juce::Component* rowOf (juce::Component& list, juce::ComboBox& box, int id)
{
    int row = 0;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next(); ++row)
        if (it.getItem().itemID == id)
        {
            auto* shown = row < list.getNumChildComponents() ? list.getChildComponent (row) : nullptr;
            return shown != nullptr && list.getLocalBounds().contains (shown->getBounds()) ? shown : nullptr;
        }
    return nullptr;
}

/** Clicks the box, whose list must open, then takes the item with this id as a learner does: a
    click on its row, or when it is out of view, Down `steps` times and Return; or, for an id of
    0, closes the list with Escape. Returns what went wrong, empty when nothing did. */
std::string openAndClose (FakeInput& input, juce::ComboBox& box, int nextId, int steps = 1)
{
    const juce::Component::SafePointer<juce::ComboBox> safe (&box);
    const auto what = box.getTooltip().substring (0, 40) + " [" + box.getText() + "]: ";
    // A quick click. A list that opens over its box takes a release that comes more than a quarter
    // of a second after it appeared as the choice of the item under the pointer (press, drag,
    // release): a busy test machine would otherwise turn an ordinary click into that gesture.
    input.clickAtOnce (box);
    if (!waitFor ([] { return openList() != nullptr; }, 10000))
        return (what + "the list did not open").toStdString();
    auto* row = nextId == 0 ? nullptr : rowOf (*openList(), box, nextId);
    if (nextId == 0)
        input.key ("Escape");
    else if (row != nullptr)
        input.click (*row, 300);
    else
    {
        for (int i = 0; i < steps; ++i)
            input.key ("Down");
        input.key ("Return");
    }
    if (!waitFor ([] { return openList() == nullptr; }, 10000))
        return (what + "the list did not close").toStdString();
    if (safe == nullptr || !safe->isShowing())
        return (what + "the box went with its list").toStdString();
    // The box hears of the choice after the list has gone (the framework calls it back later).
    if (nextId != 0
        && !waitFor ([safe, nextId] { return safe == nullptr || safe->getSelectedId() == nextId; }, 10000))
        return (what + "the choice was not taken").toStdString();
    return {};
}

/** Every box showing in the component opens, closes and opens again, `rounds` times each: the
    learner chooses another item, then opens the list again and closes it with Escape.
    `stillOpen` tells whether the dialog is still there. */
void openEveryBoxAgain (FakeInput& input, juce::Component& parent, const std::function<bool()>& stillOpen,
                        int rounds = 3)
{
    std::vector<juce::ComboBox*> boxes;
    showingBoxes (parent, boxes);
    ASSERT_FALSE (boxes.empty());
    std::vector<juce::Component::SafePointer<juce::ComboBox>> safe (boxes.begin(), boxes.end());
    for (auto& box : safe)
        for (int round = 0; round < rounds && box != nullptr && box->isShowing(); ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round + 1));
            EXPECT_EQ (openAndClose (input, *box, otherItem (*box)), "");
            ASSERT_TRUE (stillOpen());
            if (box != nullptr && box->isShowing())
            {
                EXPECT_EQ (openAndClose (input, *box, 0), "");
            }
            ASSERT_TRUE (stillOpen()) << "Escape closed the dialog, not the list";
        }
}

/** A learner's click on a list box or a menu: the press released at once, as a touchpad tap, a
    touch screen or an accessibility tool gives it, or held as a hand on a mouse holds it. */
constexpr int clickHolds[] = { 0, 120 };

/** What a test calls a box, a button or a menu bar item. */
juce::String nameOf (const juce::Component& opener)
{
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&opener))
        return "box [" + box->getText() + "]";
    if (auto* button = dynamic_cast<const juce::Button*> (&opener))
        return "button [" + button->getButtonText() + "]";
    if (auto* bar = dynamic_cast<const juce::MenuBarComponent*> (opener.getParentComponent()))
        return "menu " + juce::String (bar->getIndexOfChildComponent (&opener) + 1) + " of the menu bar";
    return "[" + opener.getName() + "]";
}

/** Opens the list of a box, a button or a menu bar item `rounds` times with each kind of click.
    Each time the list must open, and stay open while the window manager repeats the window's
    place, as it does whenever the framework paints a window again after a rest, until Escape
    closes it. Returns what went wrong, empty when nothing did. */
std::string opensAndStaysOpen (FakeInput& input, juce::Component& opener, int rounds = 5)
{
    const juce::Component::SafePointer<juce::Component> safe (&opener);
    const auto name = nameOf (opener);
    for (const int heldMs : clickHolds)
        for (int round = 1; round <= rounds; ++round)
        {
            const auto what =
                (name + (heldMs == 0 ? ", instant click " : ", held press ") + juce::String (round) + ": ")
                    .toStdString();
            if (safe == nullptr || !safe->isShowing())
                return what + "it went";
            input.clickHeld (*safe, heldMs);
            if (!waitFor ([] { return openList() != nullptr; }, 10000))
                return what + "the list did not open";
            const juce::Component::SafePointer<juce::Component> list (openList());
            if (!apptest::repeatPlace (*safe->getTopLevelComponent()))
                return what + "the window manager did not repeat the window's place";
            // Once the program has read the answer, a list it closes goes with its next message.
            if (!input.catchUp())
                return what + "the program did not read its keys";
            waitFor ([] { return false; }, 30);
            if (list == nullptr || openList() != list.getComponent())
                return what + "the list closed by itself";
            input.key ("Escape");
            if (!waitFor ([] { return openList() == nullptr; }, 10000))
                return what + "Escape did not close the list";
        }
    return {};
}

/** The language menu's item id of a language. */
int languageItem (const char* code)
{
    const auto& languages = mv::i18n::uiLanguages();
    const auto found = std::find_if (languages.begin(), languages.end(),
                                     [code] (const auto& language) { return language.code == code; });
    return (int) std::distance (languages.begin(), found) + 1;
}

/** The built-in or collection song with notes in both hands and the fewest notes. */
int twoHandSong (const MainComponent& screen)
{
    int best = -1;
    for (size_t i = 0; i < screen.songs.size(); ++i)
    {
        const auto& notes = screen.songs[i].notes;
        const bool right =
            std::any_of (notes.begin(), notes.end(), [] (const auto& n) { return n.hand == 0; });
        const bool left =
            std::any_of (notes.begin(), notes.end(), [] (const auto& n) { return n.hand == 1; });
        if (right && left && (best < 0 || notes.size() < screen.songs[(size_t) best].notes.size()))
            best = (int) i;
    }
    return best;
}

/** A learner's home, French, and the window of the interactive screen on clocks moved by hand. */
struct MainRoad : ::testing::Test
{
    static void TearDownTestSuite() { apptest::stopWindowManager(); }

    void SetUp() override
    {
        // The program's look, which every window and list of the program takes.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        ASSERT_TRUE (apptest::haveScreen());
        ASSERT_TRUE (apptest::haveWindowManager());
        ASSERT_TRUE (input.ready());
        ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        window.reset();
        waitFor ([] { return false; }, 200);
        mv::LibraryBrowser::editorHooks() = {};
        mv::i18n::setLanguage ("fr");
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void openWindow()
    {
        MainComponent::Options options;
        options.interactive = true;
        options.hubWithoutDevices = true;
        options.withoutAudioDevice = true;
        options.pcKeyboardDisplay = ":97";
        options.tickClock = [this] { return tickMs; };
        options.noticeClock = [this] { return noticeMs; };
        window = std::make_unique<mv::MainWindow> (options);
        ASSERT_TRUE (waitFor ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
        // The private screen is smaller than the window's first size: the learner sees all of it.
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        window->setBounds (area.withTrimmedTop (mv::nativeFrameHeight (*window)));
        ASSERT_TRUE (
            waitFor ([this] { return apptest::realGeometry (*window) == window->getScreenBounds(); }));
        // The window manager gives the new window the focus; now and then, just after a test's
        // windows went, it does not, and the window asks for it as a click on it would.
        const auto focused = [this] { return window->getPeer()->isFocused(); };
        if (!waitFor (focused, 3000))
            window->toFront (true);
        ASSERT_TRUE (waitFor (focused));
    }

    MainComponent& screen() { return *window->mainComponent(); }

    /** Shows the settings dialog from the main screen; the dialog once it has the keys, or
        nullptr. */
    mv::SettingsPanel* settingsDialog()
    {
        screen().showSettings();
        const auto ready = []
        {
            auto* panel = dialogShowing<mv::SettingsPanel>();
            return panel != nullptr && isActive (*panel);
        };
        return waitFor (ready) ? dialogShowing<mv::SettingsPanel>() : nullptr;
    }

    /** Opens the library with its button and ends the library's own tour, which starts by
        itself; the browser once it has the keys, or nullptr. */
    mv::LibraryBrowser* libraryBrowser()
    {
        auto& s = screen();
        s.libraryLocation = juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque");
        input.click (s.libraryButton);
        const auto ready = []
        {
            auto* browser = dialogShowing<mv::LibraryBrowser>();
            return browser != nullptr && isActive (*browser);
        };
        if (!waitFor (ready, 20000))
            return nullptr;
        const auto touring = [&s]
        {
            auto* overlay = s.tourController.currentOverlay();
            return overlay != nullptr && !overlay->bubbleBounds().isEmpty();
        };
        if (waitFor (touring, 3000))
            input.key ("Escape");
        return waitFor ([&touring] { return !touring(); }) ? dialogShowing<mv::LibraryBrowser>() : nullptr;
    }

    /** Shows the settings dialog; the box of its first page with the fewest items, or the most,
        or nullptr. */
    juce::ComboBox* settingsBox (bool mostItems)
    {
        auto* panel = settingsDialog();
        if (panel == nullptr)
            return nullptr;
        const auto boxes = pageBoxes (*panel);
        const auto fewer = [] (auto* a, auto* b) { return a->getNumItems() < b->getNumItems(); };
        if (boxes.empty())
            return nullptr;
        return mostItems ? *std::max_element (boxes.begin(), boxes.end(), fewer)
                         : *std::min_element (boxes.begin(), boxes.end(), fewer);
    }

    /** Closes the open list of the settings dialog with Escape: the list goes, the dialog stays. */
    ::testing::AssertionResult escapeClosesTheListOnly()
    {
        input.key ("Escape");
        if (!waitFor ([] { return openList() == nullptr; }))
            return ::testing::AssertionFailure() << "Escape did not close the list";
        if (dialogShowing<mv::SettingsPanel>() == nullptr)
            return ::testing::AssertionFailure() << "Escape closed the dialog, not the list";
        return ::testing::AssertionSuccess();
    }

    void tick()
    {
        tickMs += 1000.0 / 60.0;
        screen().timerCallback();
    }

    void key (int note, bool down)
    {
        screen().noteInput->processMessage (1, false,
                                            down ? juce::MidiMessage::noteOn (1, note, 0.8f)
                                                 : juce::MidiMessage::noteOff (1, note));
    }

    /** Plays the notes the lesson waits for, `groups` times (all of them: -1), on a MIDI keyboard. */
    void play (int groups = -1)
    {
        auto& s = screen();
        for (int i = 0; i < 100000 && s.playing && groups != 0; ++i)
        {
            tick();
            if (!s.lesson.waiting)
                continue;
            const auto pitches = s.lesson.expectedPitches();
            for (const int p : pitches)
                key (p, true);
            tick();
            for (const int p : pitches)
                key (p, false);
            --groups;
        }
        for (int i = 0; i < 5; ++i)
            tick();
    }

    apptest::ScratchHome home;
    mv::StudioLookAndFeel look;
    FakeInput input;
    double tickMs = 1000.0;
    juce::uint32 noticeMs = 5000;
    std::unique_ptr<mv::MainWindow> window;
};
} // namespace

TEST_F (MainRoad, OnScreenTheWalk)
{
    openWindow();
    auto* s = &screen();
    s->libraryLocation = juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque");

    // The first-tour offer answers the keys: Escape is "Plus tard".
    ASSERT_TRUE (waitFor (
        [s]
        {
            auto* overlay = s->tourController.currentOverlay();
            return overlay != nullptr && overlay->bubbleBounds().getWidth() > 0;
        }));
    input.key ("Escape");
    const bool answered = waitFor ([] { return mv::settings::read (mv::settings::tourOffered); });
    ASSERT_TRUE (answered) << "Escape did not reach the offer";
    waitFor ([s] { return s->tourController.currentOverlay() == nullptr; }, 1000);

    // A song; a take played through; the next one begun, the mode changed midway, and played
    // through in full: both are kept, and the abandoned presses are in neither.
    const int song = twoHandSong (*s);
    ASSERT_GE (song, 0);
    s->songBox.setSelectedId (song + 1, juce::sendNotificationSync);
    s->playButton.onClick();
    play();
    ASSERT_TRUE (s->lesson.finished);
    EXPECT_EQ (s->takeNotice.text, mv::utf8 ("Prise gardée : n° 1 de tes 3 meilleures (100 %)"));

    s->playButton.onClick();
    play (3);
    ASSERT_TRUE (s->playing);
    s->modeBox.setSelectedId (2, juce::sendNotificationSync);
    s->modeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (s->playing);
    s->takeNotice = {};
    s->playButton.onClick();
    play();
    ASSERT_TRUE (s->lesson.finished);
    EXPECT_EQ (s->takeResult().percent, 100);
    EXPECT_TRUE (s->takeNotice.text.startsWith (mv::utf8 ("Prise gardée : n° "))) << s->takeNotice.text;
    const auto takes = mv::readSongTakes (s->takesFolder, s->lesson.song);
    ASSERT_EQ (takes.size(), 2u);
    for (const auto& take : takes)
    {
        mv::Song taken;
        juce::String error;
        ASSERT_TRUE (mv::readLuamFile (take.file, taken, error)) << error;
        EXPECT_EQ (taken.notes.size(), s->lesson.song.notes.size()) << "one press per note of the song";
    }

    // The library: its tour starts by itself; Return goes on to the next step and Escape ends
    // it, the dialog staying open.
    input.click (s->libraryButton);
    ASSERT_TRUE (waitFor ([] { return dialogShowing<mv::LibraryBrowser>() != nullptr; }, 20000));
    ASSERT_TRUE (waitFor ([] { return isActive (*dialogShowing<mv::LibraryBrowser>()); }));
    auto* browser = dialogShowing<mv::LibraryBrowser>();
    ASSERT_TRUE (waitFor (
        [s, browser]
        {
            auto* overlay = s->tourController.currentOverlay();
            return overlay != nullptr && overlay->getParentComponent() == browser
                   && overlay->bubbleCounter().startsWith ("1 /");
        }));
    input.key ("Return");
    ASSERT_TRUE (waitFor (
        [s]
        {
            auto* overlay = s->tourController.currentOverlay();
            return overlay != nullptr && overlay->bubbleCounter().startsWith ("2 /");
        }))
        << "Return did not reach the tour";
    ASSERT_NE (dialogShowing<mv::LibraryBrowser>(), nullptr) << "Return opened a piece";
    input.key ("Escape");
    ASSERT_TRUE (waitFor (
        [s]
        {
            auto* overlay = s->tourController.currentOverlay();
            return overlay == nullptr || overlay->bubbleBounds().isEmpty();
        }))
        << "Escape did not end the tour";
    ASSERT_EQ (dialogShowing<mv::LibraryBrowser>(), browser) << "Escape closed the dialog";

    // A new score: after "Créer" the letters typed are notes and the keys clicked under the
    // editor too; Ctrl+S saves it into the learner's folder.
    auto* newScore = findButton (*browser, mv::utf8 ("Nouvelle partition"));
    ASSERT_NE (newScore, nullptr);
    input.click (*newScore);
    ASSERT_TRUE (waitFor ([] { return dialogShowing<mv::editor::ScoreSettingsPanel>() != nullptr; }));
    ASSERT_NE (s->editor, nullptr);
    input.click (dialogShowing<mv::editor::ScoreSettingsPanel>()->confirmButton);
    ASSERT_TRUE (waitFor ([] { return dialogShowing<mv::editor::ScoreSettingsPanel>() == nullptr; }));
    auto& document = s->editor->document;
    EXPECT_EQ (s->editor->getBottom(), s->keyboardPanel.getY()) << "the editor stops above the keys";
    EXPECT_TRUE (s->keyboardPanel.isShowing());

    for (const char* letter : { "c", "d", "e" })
        input.key (letter);
    ASSERT_TRUE (waitFor ([&document] { return document.song.notes.size() == 3; }))
        << "typed letters are lost: " << document.song.notes.size() << " notes";

    // Two white keys in the middle of the keys shown, clicked low on the key.
    auto& keys = s->keyboardPanel.keys;
    std::vector<int> clicked;
    const auto middle =
        keys.getNoteAndVelocityAtPosition ({ keys.getWidth() / 2.0f, keys.getHeight() - 10.0f }).note;
    for (int note = middle; clicked.size() < 2; ++note)
        if (juce::MidiMessage::isMidiNoteBlack (note) == false)
            clicked.push_back (note);
    for (const int note : clicked)
    {
        const auto before = document.song.notes.size();
        input.clickAt (keys,
                       keys.getRectangleForKey (note).getCentre().toInt().withY (keys.getHeight() - 10));
        // A busy machine may take a while to bring the click in.
        waitFor (
            [&]
            {
                tick();
                return document.song.notes.size() > before;
            },
            10000);
    }
    ASSERT_EQ (document.song.notes.size(), 5u) << "the keys under the editor wrote no note";
    EXPECT_EQ (document.song.notes[3].pitch, clicked[0]);
    EXPECT_EQ (document.song.notes[4].pitch, clicked[1]);
    input.key ("a");
    EXPECT_TRUE (waitFor ([&document] { return document.song.notes.size() == 6; }))
        << "a click on the keys took the typing away from the editor";

    input.key ("s", true);
    ASSERT_TRUE (waitFor ([&document] { return document.targetFile().existsAsFile(); }))
        << "Ctrl+S saved nothing";
    const auto saved = document.targetFile();
    input.click (s->editor->closeButton);
    ASSERT_TRUE (waitFor ([s] { return s->editor == nullptr; }));
    const int mine = s->songBox.getSelectedId() - 1;
    ASSERT_GE (mine, s->fixedSongCount);
    EXPECT_EQ (s->learnerFiles[mine], saved);
    EXPECT_TRUE (s->editButton.isVisible());

    // A change of language keeps the learner's score (and the editor may take it), the speed
    // and the loop.
    s->speedSlider.setValue (80.0, juce::sendNotificationSync);
    s->stepLoopPasses (2);
    const auto title = s->lesson.song.title;
    const juce::Component::SafePointer<MainComponent> old (s);
    s->chooseLanguage (languageItem ("en"));
    ASSERT_TRUE (waitFor ([&old] { return old == nullptr; }));
    s = &screen();
    EXPECT_EQ (s->playButton.getButtonText(), "Start");
    EXPECT_EQ (s->songBox.getText(), title);
    EXPECT_EQ (s->learnerFiles[s->songBox.getSelectedId() - 1], saved);
    EXPECT_TRUE (s->editButton.isVisible()) << "the learner's score may still be edited";
    EXPECT_DOUBLE_EQ (s->speedSlider.getValue(), 80.0);
    EXPECT_DOUBLE_EQ (s->lesson.speed, 0.8);
    EXPECT_EQ (s->loopPasses, 3);

    // A tour chosen from the help menu: the first Return goes on in the tour, it does not open
    // the menu again.
    input.click (s->helpButton);
    ASSERT_TRUE (waitFor ([] { return openList() != nullptr; }));
    input.key ("Down");
    input.key ("Return");
    ASSERT_TRUE (waitFor (
        [s]
        {
            auto* overlay = s->tourController.currentOverlay();
            return openList() == nullptr && overlay != nullptr && overlay->bubbleCounter().startsWith ("1 /");
        }));
    input.key ("Return");
    EXPECT_TRUE (waitFor (
        [s]
        {
            auto* overlay = s->tourController.currentOverlay();
            return overlay != nullptr && overlay->bubbleCounter().startsWith ("2 /");
        }))
        << "Return did not reach the tour";
    EXPECT_EQ (openList(), nullptr) << "Return opened the help menu again";
}

// A dialog that grows stays on its screen, where the window manager has no reason to move it
// behind the framework's back: the organ chosen in the settings dialog shows the organ section
// in a page that scrolls, and every box still opens where the learner sees it.
TEST_F (MainRoad, OnScreenTheSettingsDialogStaysOnItsScreen)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto* shown = settingsDialog();
    ASSERT_NE (shown, nullptr);
    auto& panel = *shown;
    auto* dialog = panel.findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    input.click (*panel.tabs().getTabbedButtonBar().getTabButton (1));
    ASSERT_TRUE (waitFor ([&panel] { return panel.tabs().getCurrentTabIndex() == 1; }));

    auto& page = *panel.instrumentPage();
    const auto families = choosable (page.categoryList());
    const auto from = std::find (families.begin(), families.end(), page.categoryList().getSelectedId());
    const auto organ = std::find (families.begin(), families.end(), mv::instruments::organFamily + 1);
    ASSERT_TRUE (from != families.end() && organ > from);
    ASSERT_EQ (openAndClose (input, page.categoryList(), *organ, (int) std::distance (from, organ)), "");
    ASSERT_TRUE (page.organSectionVisible());
    waitFor ([] { return false; }, 500);

    const auto screenArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto real = apptest::realGeometry (*dialog);
    EXPECT_EQ (real, dialog->getScreenBounds()) << "the window was moved behind the framework's back";
    EXPECT_GE (real.getY(), screenArea.getY() + 10) << "the title bar left the screen";
    EXPECT_LE (real.getBottom(), screenArea.getBottom());
    EXPECT_EQ (panel.getWidth(), 460);

    // The organ section is all there, the page scrolling when the screen is too short for it.
    auto* scroller = dynamic_cast<juce::Viewport*> (panel.tabs().getCurrentContentComponent());
    ASSERT_NE (scroller, nullptr);
    EXPECT_EQ (page.getHeight(), juce::jmax (page.preferredHeight(), scroller->getHeight()));
    scroller->setViewPosition (0, page.getHeight());
    const auto last = page.noConsoleButton().getBoundsInParent();
    EXPECT_TRUE (scroller->getViewArea().contains (last)) << last.toString();

    for (int round = 0; round < 2; ++round)
        for (auto* box : { &page.categoryList(), &page.instrumentList() })
            EXPECT_EQ (openAndClose (input, *box, 0), "");
}

// Every list box of the settings dialog and of the library opens, closes, and opens again, several
// times. A click on a box in a dialog once opened nothing now and then, and the next key (Escape)
// closed the whole dialog: the click had been read into the X library's queue by a request made
// meanwhile, where the framework does not look until the server sends something more.
TEST_F (MainRoad, OnScreenEveryListBoxOpensAgain)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto& s = screen();

    input.click (s.settingsButton);
    ASSERT_TRUE (waitFor ([] { return dialogShowing<mv::SettingsPanel>() != nullptr; }));
    ASSERT_TRUE (waitFor ([] { return isActive (*dialogShowing<mv::SettingsPanel>()); }));
    {
        auto& panel = *dialogShowing<mv::SettingsPanel>();
        const juce::Component::SafePointer<mv::SettingsPanel> open (&panel);
        for (int tab = 0; tab < panel.tabs().getNumTabs(); ++tab)
        {
            SCOPED_TRACE (panel.tabs().getTabNames()[tab]);
            input.click (*panel.tabs().getTabbedButtonBar().getTabButton (tab));
            ASSERT_TRUE (waitFor ([&panel, tab] { return panel.tabs().getCurrentTabIndex() == tab; }));
            openEveryBoxAgain (input, *panel.tabs().getCurrentContentComponent(),
                               [open] { return open != nullptr; });
        }
        input.click (panel.closeButton());
        ASSERT_TRUE (waitFor ([] { return dialogShowing<mv::SettingsPanel>() == nullptr; }));
    }

    auto* browser = libraryBrowser();
    ASSERT_NE (browser, nullptr);
    openEveryBoxAgain (input, *browser, [browser] { return dialogShowing<mv::LibraryBrowser>() == browser; });
}

// A click the program has not read yet when it asks the X server something (where the pointer
// is, as its timers do) comes back with the answer into the X library's queue: the box must open
// all the same, without waiting for the learner to move the mouse again.
TEST_F (MainRoad, OnScreenAClickReadWithAnAnswerStillOpensTheList)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto* panel = settingsDialog();
    ASSERT_NE (panel, nullptr);
    const auto boxes = pageBoxes (*panel);
    ASSERT_FALSE (boxes.empty());

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        input.clickAtOnce (*boxes.front());
        juce::Thread::sleep (100); // the server passes the click on to the program's connection
        juce::Desktop::getMousePosition();
        ASSERT_TRUE (waitFor ([] { return openList() != nullptr; }, 10000))
            << "the click was left in the queue";
        ASSERT_TRUE (escapeClosesTheListOnly());
    }
}

// Every list of the main screen opens at the first click, instant or held, and stays open until
// the learner closes it: the song box and the side panel's boxes, the language, help and takes
// menus. A list once closed again 25 to 120 ms after it opened, or before it showed, when the
// window manager repeated the window's place (its answer to the framework's request as it paints
// the window again after three seconds of rest, here asked for directly).
TEST_F (MainRoad, OnScreenEveryListOfTheMainScreenStaysOpen)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto& s = screen();
    std::vector<juce::ComboBox*> boxes;
    showingBoxes (s, boxes);
    ASSERT_GE (boxes.size(), 5u);
    std::vector<juce::Component::SafePointer<juce::Component>> openers (boxes.begin(), boxes.end());
    for (juce::Component* button : { &s.languageButton, &s.helpButton, &s.takesButton })
        openers.emplace_back (button);
    for (auto& opener : openers)
    {
        ASSERT_NE (opener, nullptr);
        EXPECT_EQ (opensAndStaysOpen (input, *opener), "");
    }
}

// The same in the settings dialog, on every page.
TEST_F (MainRoad, OnScreenEveryListOfTheSettingsDialogStaysOpen)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto* shown = settingsDialog();
    ASSERT_NE (shown, nullptr);
    auto& panel = *shown;
    const juce::Component::SafePointer<mv::SettingsPanel> open (&panel);
    for (int tab = 0; tab < panel.tabs().getNumTabs() && open != nullptr; ++tab)
    {
        SCOPED_TRACE (panel.tabs().getTabNames()[tab]);
        input.click (*panel.tabs().getTabbedButtonBar().getTabButton (tab));
        ASSERT_TRUE (waitFor ([&panel, tab] { return panel.tabs().getCurrentTabIndex() == tab; }));
        for (auto* box : pageBoxes (panel))
        {
            EXPECT_EQ (opensAndStaysOpen (input, *box), "");
            ASSERT_NE (open, nullptr) << "Escape closed the dialog, not the list";
        }
    }
}

// The same in the library browser.
TEST_F (MainRoad, OnScreenEveryListOfTheLibraryStaysOpen)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto* browser = libraryBrowser();
    ASSERT_NE (browser, nullptr);
    std::vector<juce::ComboBox*> boxes;
    showingBoxes (*browser, boxes);
    ASSERT_FALSE (boxes.empty());
    for (auto* box : boxes)
    {
        EXPECT_EQ (opensAndStaysOpen (input, *box), "");
        ASSERT_EQ (dialogShowing<mv::LibraryBrowser>(), browser) << "Escape closed the dialog, not the list";
    }
}

// The same in the editor: the boxes of a new score's settings dialog, the menu bar's menus and
// the export menu.
TEST_F (MainRoad, OnScreenTheEditorsListsAndMenusStayOpen)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto& s = screen();
    s.openEditor (true);
    ASSERT_NE (s.editor, nullptr);
    ASSERT_TRUE (waitFor ([] { return dialogShowing<mv::editor::ScoreSettingsPanel>() != nullptr; }));
    auto& settingsPanel = *dialogShowing<mv::editor::ScoreSettingsPanel>();
    ASSERT_TRUE (waitFor ([&settingsPanel] { return isActive (settingsPanel); }));
    for (juce::ComboBox* box :
         { &settingsPanel.keyList, static_cast<juce::ComboBox*> (&settingsPanel.metreList) })
    {
        EXPECT_EQ (opensAndStaysOpen (input, *box), "");
        ASSERT_NE (dialogShowing<mv::editor::ScoreSettingsPanel>(), nullptr) << "Escape closed the dialog";
    }
    input.click (settingsPanel.confirmButton);
    ASSERT_TRUE (waitFor ([] { return dialogShowing<mv::editor::ScoreSettingsPanel>() == nullptr; }));

    auto& editor = *s.editor;
    const auto items = editor.menuBar.getChildren();
    ASSERT_EQ (items.size(), 3);
    for (auto* item : items)
        EXPECT_EQ (opensAndStaysOpen (input, *item), "");
    EXPECT_EQ (opensAndStaysOpen (input, editor.exportButton), "");
}

/** Records when the window it covers last painted; paints nothing and takes no clicks. */
struct PaintWatch : juce::Component
{
    explicit PaintWatch (juce::Component& window)
    {
        setInterceptsMouseClicks (false, false);
        window.addAndMakeVisible (this);
        setBounds (window.getLocalBounds());
    }

    void paint (juce::Graphics&) override { last = juce::Time::getMillisecondCounter(); }

    juce::uint32 restingMs() const { return juce::Time::getMillisecondCounter() - last; }

    juce::uint32 last = juce::Time::getMillisecondCounter();
};

/** Whether the pointer is over a component, where the server has the pointer. */
bool pointerOver (const juce::Component& component)
{
    return component.getScreenBounds().contains (juce::Desktop::getMousePosition());
}

// The whole road of the fault, the window manager left to itself: the main window rests for more
// than three seconds, so the framework lets go of its paint image; a list opens in the settings
// dialog, then the main window paints again (as it does when a note sounds) and the framework
// asks for its place again: the window manager's answer must leave the list open. Once with each
// kind of click.
TEST_F (MainRoad, OnScreenAListStaysOpenWhenTheRestedWindowPaintsAgain)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    PaintWatch mainWindow (*window);
    // The shortest list opens below its box, beside the pointer: a list under the pointer would
    // stay whatever the framework makes of the window manager's answer.
    auto* shortest = settingsBox (false);
    ASSERT_NE (shortest, nullptr);
    auto& box = *shortest;
    for (const int heldMs : clickHolds)
    {
        SCOPED_TRACE (heldMs == 0 ? "instant click" : "held press");
        ASSERT_TRUE (waitFor ([&mainWindow] { return mainWindow.restingMs() > 3300; }, 20000))
            << "the main window never rested";
        input.clickHeld (box, heldMs);
        ASSERT_TRUE (waitFor ([] { return openList() != nullptr; }));
        const juce::Component::SafePointer<juce::Component> list (openList());
        ASSERT_FALSE (pointerOver (*list));
        screen().repaint();
        waitFor ([] { return false; }, 500);
        EXPECT_TRUE (list != nullptr && openList() == list.getComponent()) << "the list closed by itself";
        ASSERT_TRUE (escapeClosesTheListOnly());
    }
}

// A list that opens under the pointer (the settings dialog's longest, on a small screen) stays
// open after a press held half a second without moving; a press dragged onto an item and
// released there still chooses it.
TEST_F (MainRoad, OnScreenAListUnderAHeldPressStaysOpenUntilAChoice)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto* longest = settingsBox (true);
    ASSERT_NE (longest, nullptr);
    auto& box = *longest;

    input.pressOn (box);
    ASSERT_TRUE (waitFor ([] { return openList() != nullptr; }));
    const juce::Component::SafePointer<juce::Component> list (openList());
    ASSERT_TRUE (pointerOver (*list)) << "the list opened beside the pointer";
    waitFor ([] { return false; }, 500);
    input.release();
    waitFor ([] { return false; }, 300);
    EXPECT_TRUE (list != nullptr && openList() == list.getComponent()) << "the release chose an item";
    input.key ("Escape");
    ASSERT_TRUE (waitFor ([] { return openList() == nullptr; }));

    // Pressed, dragged two rows on, rested there and released: the item there is chosen.
    const int before = box.getSelectedId();
    input.pressOn (box);
    ASSERT_TRUE (waitFor ([] { return openList() != nullptr; }));
    const auto rows = openList()->getScreenBounds();
    auto to = juce::Desktop::getMousePosition();
    to.y += (to.y + 3 * box.getHeight() < rows.getBottom() ? 2 : -2) * box.getHeight();
    input.glideTo (to);
    waitFor ([] { return false; }, 400);
    input.release();
    EXPECT_TRUE (waitFor ([] { return openList() == nullptr; })) << "the drag's release chose nothing";
    EXPECT_TRUE (waitFor ([&box, before] { return box.getSelectedId() != before; }))
        << "a press dragged onto another item chose nothing";
}

// Left alone, the screen stops every timer it can, its own and the framework's (the window's
// redraw timer among them), and wakes them all at the first sign of the learner or of its window:
// the pointer, a click the program read only with an answer, its window uncovered.
TEST_F (MainRoad, OnScreenARestingScreenStopsItsTimersAndAnyChangeWakesIt)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto& s = screen();
    const auto rest = [&]
    {
        noticeMs += 60000;
        for (int i = 0; i < 400 && !s.tickPace.isResting(); ++i)
            tick();
        return s.tickPace.isResting();
    };
    const auto awake = [&] { return !s.tickPace.isResting(); };

    // A corner away from the pointer, where something will ask to be painted with no input.
    struct Painted : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics&) override { ++paints; }
    } painted;
    s.addAndMakeVisible (painted);
    painted.setBounds (s.getLocalBounds().removeFromBottom (8).removeFromRight (8));
    // The pointer off the window (on its frame), so that nothing under it changes meanwhile.
    input.moveTo (window->getScreenPosition() - juce::Point<int> (0, 5));
    waitFor ([] { return false; }, 200);

    ASSERT_TRUE (rest());
    ASSERT_GE (mv::windowRedraws::count(), 1);
    EXPECT_EQ (mv::windowRedraws::running(), 0);

    // Painted all the same, on the resting beat.
    const int before = painted.paints;
    painted.repaint();
    EXPECT_TRUE (waitFor ([&] { return painted.paints > before; }, 5000));
    EXPECT_TRUE (s.tickPace.isResting());
    EXPECT_EQ (mv::windowRedraws::running(), 0);

    // The pointer over the window.
    input.click (s.statusLabel);
    ASSERT_TRUE (waitFor (awake));
    EXPECT_EQ (mv::windowRedraws::running(), mv::windowRedraws::count());

    // A click the program read only with the answer to a question of its own.
    ASSERT_TRUE (rest());
    input.clickAtOnce (s.statusLabel);
    juce::Thread::sleep (100);
    juce::Desktop::getMousePosition();
    EXPECT_TRUE (waitFor (awake, 10000)) << "the click was left in the queue";

    // Another program's window over a corner, away from the pointer, then gone: only the X
    // server says that the corner must be painted again.
    ASSERT_TRUE (rest());
    input.coverAndUncover (s.getScreenBounds().withSize (60, 60));
    EXPECT_TRUE (waitFor (awake, 10000));
    s.removeChildComponent (&painted);
}

// A dialog left open rests with the screen, the framework's timers of both windows stopped; the
// learner's keys and pointer in the dialog wake them all. A list opened in the dialog keeps the
// screen awake while it shows.
TEST_F (MainRoad, OnScreenAnOpenDialogRestsWithTheScreenAndItsInputWakesIt)
{
    mv::settings::write (mv::settings::tourOffered, true);
    openWindow();
    auto& s = screen();
    const auto rest = [&]
    {
        noticeMs += 60000;
        for (int i = 0; i < 400 && !s.tickPace.isResting(); ++i)
            tick();
        return s.tickPace.isResting();
    };
    const auto awake = [&] { return !s.tickPace.isResting(); };

    auto* box = settingsBox (false);
    ASSERT_NE (box, nullptr);
    // A text field, as the library's search: the framework then watches the pointer on a timer.
    juce::TextEditor field;
    field.setBounds (0, 0, 80, 20);
    s.addAndMakeVisible (field);
    // The pointer off both windows, so that nothing under it changes meanwhile.
    input.moveTo ({ 0, 0 });
    waitFor ([] { return false; }, 200);

    ASSERT_TRUE (rest()) << "the open dialog kept the screen awake";
    EXPECT_GE (mv::windowRedraws::count(), 2);
    EXPECT_EQ (mv::windowRedraws::running(), 0);
    EXPECT_FALSE (mv::windowRedraws::isPointerWatchRunning());

    // A key in the dialog.
    input.key ("Tab");
    EXPECT_TRUE (waitFor (awake, 10000)) << "a key in the dialog did not wake the screen";
    EXPECT_EQ (mv::windowRedraws::running(), mv::windowRedraws::count());
    EXPECT_TRUE (mv::windowRedraws::isPointerWatchRunning());

    // The pointer over the dialog, and a click that opens a list: awake while the list shows.
    ASSERT_TRUE (rest());
    input.clickAtOnce (*box);
    EXPECT_TRUE (waitFor (awake, 10000)) << "the pointer in the dialog did not wake the screen";
    ASSERT_TRUE (waitFor ([] { return openList() != nullptr; }));
    EXPECT_FALSE (rest()) << "the screen rested under an open list";
    ASSERT_TRUE (escapeClosesTheListOnly());
    EXPECT_TRUE (rest());
    s.removeChildComponent (&field);
}
