// The shell around the main screen: the window and its rebuild after a change of language, the
// library loaded on its thread and its failed-load box, the language menu, About and Credits,
// the back button and the order of shutdown. Tests named "OnScreen..." open real windows on
// the private X server.

#include "PrivateXServer.h"
#include "ScratchHome.h"
#include "app/MainWindow.h"
#include "app/MorivaneApp.h"
#include "app/mainscreen/MainComponent.h"
#include "i18n/Languages.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/AddJob.h"
#include "library/LibraryBrowser.h"
#include "look/Theme.h"
#include "platform/SettingsKeys.h"
#include "settings/AboutPanel.h"
#include "settings/CreditsPanel.h"
#include "settings/SettingsPanel.h"
#include "song/BuiltInSongs.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using mv::MainComponent;
using mv::MainWindow;

// JUCE connects to the X server once, when the first component asks for the desktop: the
// private server must be up before any test runs, but only when an on-screen test will run.
[[maybe_unused]] const bool shellDisplay = apptest::startDisplayBeforeTests();

using apptest::haveScreen;

// JUCE delivers posted messages, clicks made with triggerClick and asynchronous callbacks from its
// message loop, and a test body runs outside that loop. Nothing deferred happens until this gives
// the loop some time, so a test pumps between an action and the check of its delayed effect.
void pump (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Looks through the desktop's top-level components, so a dialog is found whoever opened it. The
// pointers are not owned and may dangle after the next pump, so callers ask again instead of
// keeping the list.
std::vector<juce::DialogWindow*> dialogs()
{
    std::vector<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            found.push_back (dialog);
    return found;
}

// Tells dialogs apart by the type of their content. A dialog whose content component is null is
// not counted, as dynamic_cast of a null pointer gives null.
template <typename Content>
int dialogsShowing()
{
    int count = 0;
    for (auto* dialog : dialogs())
        if (dynamic_cast<Content*> (dialog->getContentComponent()) != nullptr)
            ++count;
    return count;
}

// The row counts from 0 while the ids of the language menu count from 1, so callers add 1. An
// unknown code gives -1 and thus id 0, which chooseLanguage takes as no choice.
int rowOf (const char* code)
{
    const auto& languages = mv::i18n::uiLanguages();
    for (size_t row = 0; row < languages.size(); ++row)
        if (languages[row].code == code)
            return (int) row;
    return -1;
}

MainComponent::Options screenOptions()
{
    MainComponent::Options options;
    options.interactive = true;
    options.hubWithoutDevices = true;
    options.withoutAudioDevice = true;
    options.pcKeyboardDisplay = ":97";
    return options;
}

/** A scratch home with the first tour already offered (no offer over the windows), French,
    and no window or browser hook left behind. */
struct Shell : ::testing::Test
{
    void SetUp() override
    {
        // The language has to be set before a test builds its screen, because the tests compare
        // button texts and box messages with the French words.
        ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
        mv::settings::write (mv::settings::tourOffered, true);
    }
    void TearDown() override
    {
        // Modal dialogs are cancelled while the screen that opened them still exists, and only
        // then does the window go. JUCE finishes the dismissal from the message loop, hence the
        // pumping that follows.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        window.reset();
        // Ends as soon as the last dialog has gone, and after about 50 x 10 ms in any case, so
        // that a dialog that stays open cannot hang the whole run.
        for (int i = 0; i < 50 && !dialogs().empty(); ++i)
            pump (10);
        // The hooks are shared by the whole process and would otherwise carry callbacks of this
        // test's screen into the next test.
        mv::LibraryBrowser::editorHooks() = {};
        mv::i18n::setLanguage ("fr");
    }

    // The reference holds until TearDown, or until a test releases the window itself as the
    // shutdown test does.
    MainWindow& openWindow()
    {
        window = std::make_unique<MainWindow> (screenOptions());
        return *window;
    }

    /** A library whose index was read: empty, in a folder of the scratch home. */
    static void giveLoadedLibrary (MainComponent& screen, const juce::File& folder)
    {
        // With libraryLoaded set, showLibraryBrowser opens the browser at once and starts no
        // loader thread, so the tests of the dialog need neither an index file nor a wait.
        screen.library.folder = folder;
        screen.libraryLoaded = true;
    }

    // Declared before the window and so destroyed after it: the window's destructor still finds
    // the scratch home in place.
    apptest::ScratchHome home;
    std::unique_ptr<MainWindow> window;
};

// Sleeps without running the message loop, so the screen's own timer cannot collect the finished
// loader in between. The test then calls timerCallback or pollLibraryLoad itself and knows exactly
// when the result is taken. Gives up after about 500 x 10 ms, and returns false at once when there
// is no loader.
bool waitForLoad (MainComponent& screen)
{
    for (int i = 0; i < 500 && screen.libraryLoader != nullptr && !screen.libraryLoader->isDone(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return screen.libraryLoader != nullptr && screen.libraryLoader->isDone();
}

//==============================================================================
TEST_F (Shell, LibraryLoadsOnceAtATimeAndAFailedLoadOffersThreeWays)
{
    MainComponent screen (false);
    screen.setSize (1280, 800);
    screen.libraryLocation = home.root.getChildFile ("no library here");
    std::vector<juce::String> boxes;
    std::function<void (int)> answer;
    screen.libraryFailurePrompt = [&] (const juce::MessageBoxOptions& box, std::function<void (int)> reply)
    {
        // The box is flattened to "title | message | button, button, button", so one string can be
        // checked from both ends without fixing the detail of the error in the middle.
        boxes.push_back (box.getTitle() + " | " + box.getMessage() + " | " + box.getButtonText (0) + ", "
                         + box.getButtonText (1) + ", " + box.getButtonText (2));
        // The reply is kept instead of being called here, so the test decides when the box is
        // answered, even after its screen has been destroyed.
        answer = std::move (reply);
    };

    // Calling onClick directly runs the handler at once and goes past the disabled state of the
    // button. The second call therefore reaches the handler and tests its own guard against a
    // second loader.
    screen.libraryButton.onClick();
    screen.libraryButton.onClick(); // a second press while it loads
    ASSERT_NE (screen.libraryLoader, nullptr);
    // Kept only to compare addresses: a request that replaced the running loader would leave a
    // different object behind.
    const auto* first = screen.libraryLoader.get();
    screen.showLibraryBrowser();
    EXPECT_EQ (screen.libraryLoader.get(), first) << "one loader only";
    EXPECT_FALSE (screen.libraryButton.isEnabled());
    EXPECT_TRUE (screen.statusLabel.getText().contains (mv::utf8 ("Chargement de la bibliothèque…")));

    ASSERT_TRUE (waitForLoad (screen));
    // The thread has finished, but its result is taken on the message thread: the timer callback
    // drops the loader, enables the button, clears the status text and raises the box.
    screen.timerCallback();
    EXPECT_EQ (screen.libraryLoader, nullptr);
    EXPECT_TRUE (screen.libraryButton.isEnabled());
    EXPECT_FALSE (screen.libraryLoaded);
    EXPECT_FALSE (screen.statusLabel.getText().contains (mv::utf8 ("Chargement")));
    EXPECT_EQ (screen.library.folder, screen.libraryLocation) << "the learner's scores still find their way";
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_TRUE (
        boxes[0].startsWith (mv::utf8 ("Bibliothèque | La bibliothèque livrée n'a pas pu être lue. ")));
    EXPECT_TRUE (boxes[0].endsWith (mv::utf8 (" | Réessayer, Ouvrir Mes partitions, Fermer"))) << boxes[0];

    // JUCE numbers the answers of a three-button box 1, 2 and 0 from the first button to the last.
    // Here 1 is "Réessayer", 2 is "Ouvrir Mes partitions" and 0 is "Fermer", which is also the
    // answer of a dismissed box.
    answer (0);
    EXPECT_EQ (screen.libraryLoader, nullptr) << "Fermer does nothing";
    answer (1);
    EXPECT_NE (screen.libraryLoader, nullptr) << "Réessayer loads again";
    ASSERT_TRUE (waitForLoad (screen));
    // The folder is still missing, so the retry fails in the same way and raises the second box.
    screen.pollLibraryLoad();
    EXPECT_EQ (boxes.size(), 2u);

    // A box answered after its screen has gone does nothing.
    {
        auto gone = std::make_unique<MainComponent> (false);
        gone->libraryLocation = screen.libraryLocation;
        // The copied prompt writes to the same boxes and the same answer, so answer now holds the
        // reply that belongs to this second screen.
        gone->libraryFailurePrompt = screen.libraryFailurePrompt;
        gone->showLibraryBrowser();
        ASSERT_TRUE (waitForLoad (*gone));
        gone->pollLibraryLoad();
    }
    // Asks for a retry on a screen that was destroyed at the end of the block above. The count
    // stays at three: one box for the first load, one for its retry and one for the screen that
    // has gone.
    answer (1);
    EXPECT_EQ (boxes.size(), 3u);
}

TEST_F (Shell, LanguageMenuTicksTheCurrentLanguageAndSkipsIt)
{
    MainComponent screen (false);
    juce::StringArray changes;
    screen.languageChanged = [&changes] (const juce::String& code) { changes.add (code); };

    const auto menu = MainComponent::languageMenu();
    const auto& languages = mv::i18n::uiLanguages();
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The id is used as an index just below, so its range is asserted first, which ends the
        // test instead of reading outside the list.
        ASSERT_GE (item.itemID, 1);
        ASSERT_LE (item.itemID, (int) languages.size());
        EXPECT_EQ (item.text, languages[(size_t) item.itemID - 1].nativeName);
        EXPECT_EQ (item.isTicked, item.itemID == rowOf ("fr") + 1) << item.text;
        // Ids run 1, 2, 3 and so on in menu order without a gap, which is what lets chooseLanguage
        // turn an id back into a row by taking away 1.
        EXPECT_EQ (item.itemID, ++items);
    }
    EXPECT_EQ (items, (int) languages.size());

    // Three ids that must be ignored: 0 for a menu closed without a choice, the language already
    // in use, and one past the last row.
    for (int id : { 0, rowOf ("fr") + 1, (int) languages.size() + 1 })
        screen.chooseLanguage (id);
    EXPECT_TRUE (changes.isEmpty()) << "the current language, or no language, changes nothing";
    EXPECT_EQ (mv::i18n::currentLanguage(), "fr");

    screen.chooseLanguage (rowOf ("en") + 1);
    EXPECT_EQ (mv::i18n::currentLanguage(), "en");
    // One entry means that the callback ran once, with the code of the new language and not its
    // name.
    EXPECT_EQ (changes.joinIntoString ("|"), "en");
}

TEST_F (Shell, CreditsSizeFollowsTheScreen)
{
    const struct
    {
        // The size is the screen less 60 each way, held between 420 x 360 and 700 x 640. 700 x 600
        // gives 640 x 540; 1280 x 800 would give 1220 x 740 and is cut to the maximum; 400 x 300
        // would give 340 x 240 and is raised to the minimum, larger than the screen itself.
        int width, height, creditsWidth, creditsHeight;
    } cases[] = { { 1280, 800, 700, 640 }, { 400, 300, 420, 360 }, { 700, 600, 640, 540 } };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::creditsPanelBounds (c.width, c.height),
                   juce::Rectangle<int> (c.creditsWidth, c.creditsHeight))
            << c.width << " x " << c.height;
}

TEST_F (Shell, BackButtonFoldsTheSidePanel)
{
    MainComponent screen (false);
    screen.setSize (1280, 800);
    EXPECT_TRUE (screen.closeTopmostPanel());
    EXPECT_FALSE (screen.sidePanelOpen);
    // With the panel already folded the call still returns true and must not unfold it again.
    EXPECT_TRUE (screen.closeTopmostPanel());
    EXPECT_FALSE (screen.sidePanelOpen);
}

TEST_F (Shell, SnapshotDrawsAboutCreditsAndTheLibrary)
{
    const auto file = home.root.getChildFile ("panel.png");
    const struct
    {
        // When several panels are asked for, About wins over Credits and Credits over the library.
        // The number after --library is the width: 620 is accepted, while 399 is refused and gives
        // 1060, the same as no number.
        const char* words;
        int width, height;
    } cases[] = {
        { "--snapshot x --about --credits", 440, 360 }, { "--snapshot x --credits --library", 700, 640 },
        { "--snapshot x --library 620", 620, 660 },     { "--snapshot x --library 399", 1060, 660 },
        { "--snapshot x --library", 1060, 660 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (mv::MorivaneApp::takeSnapshot (juce::StringArray::fromTokens (c.words, false),
                                                    file.getFullPathName()))
            << c.words;
        const auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (image.getWidth(), c.width) << c.words;
        EXPECT_EQ (image.getHeight(), c.height) << c.words;
    }
    // The browser's editor hooks installed by the snapshot's screen outlive it and do nothing.
    if (auto& hooks = mv::LibraryBrowser::editorHooks(); hooks.newScore)
        hooks.newScore();
}

//==============================================================================
TEST_F (Shell, OnScreenWindowLimitsAndBackground)
{
    ASSERT_TRUE (haveScreen());
    auto& w = openWindow();
    EXPECT_EQ (w.getName(), "Quenbrel Piano");
    EXPECT_EQ (w.getBackgroundColour(), juce::Colour (0xff000000));
    EXPECT_TRUE (w.isUsingNativeTitleBar());
    EXPECT_TRUE (w.isResizable());
    ASSERT_NE (w.mainComponent(), nullptr);
    EXPECT_TRUE (w.mainComponent()->interactive);
    // Ids in the song box are the song's index plus 1, so 1 is the first song.
    EXPECT_EQ (w.mainComponent()->songBox.getSelectedId(), 1);
    EXPECT_NE (w.mainComponent()->languageChanged, nullptr);

    // setBoundsConstrained applies the window's resize limits to the bounds it is given: 300 x 200
    // is raised to the minimum and 9000 x 9000 cut to the maximum.
    w.setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (w.getWidth(), 900);
    EXPECT_EQ (w.getHeight(), 560);
    w.setBoundsConstrained ({ 0, 0, 9000, 9000 });
    EXPECT_EQ (w.getWidth(), 4000);
    EXPECT_EQ (w.getHeight(), 3000);
}

TEST_F (Shell, OnScreenLanguageChangeKeepsTheSongBeingPractised)
{
    ASSERT_TRUE (haveScreen());
    auto& w = openWindow();
    auto* screen = w.mainComponent();

    // A file of the learner's own folder chosen through "Ouvrir…", practised slower, three times.
    auto song = mv::builtInSongs()[2];
    song.title = "Valse choisie";
    // The file has to lie in the learner's folder, or the screen would not remember it and the
    // edit button would stay hidden.
    const auto file = mv::userScoresFolder().getChildFile ("valse.luam");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::String error;
    ASSERT_TRUE (mv::saveLuamFile (song, file, error)) << error;
    screen->loadChosenFile (file);
    const int chosen = screen->songBox.getSelectedId();
    ASSERT_GT (chosen, screen->fixedSongCount);
    ASSERT_TRUE (screen->editButton.isVisible());
    // A synchronous notification runs the slider's listener before the call returns, so the lesson
    // has the new speed before the language changes.
    screen->speedSlider.setValue (70.0, juce::sendNotificationSync);
    screen->stepLoopPasses (2);

    // A SafePointer turns null when its component is deleted, which a raw pointer cannot show.
    const juce::Component::SafePointer<MainComponent> old (screen);
    // The rebuild is put off to the message loop because chooseLanguage runs inside the old
    // screen: deleting it there would destroy the object whose method is still running. After the
    // pump the old raw pointer is dead and must be fetched again from the window.
    screen->chooseLanguage (rowOf ("en") + 1);
    EXPECT_EQ (w.mainComponent(), screen) << "the old screen stays inside its own menu handler";
    pump();
    ASSERT_EQ (old.getComponent(), nullptr);
    screen = w.mainComponent();
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (screen->lesson.song.title, "Valse choisie");
    EXPECT_EQ (screen->songBox.getText(), "Valse choisie");
    EXPECT_EQ (screen->playButton.getButtonText(), "Start") << "texts in the new language";
    EXPECT_EQ (mv::settings::read (mv::settings::language), "en");
    // Still the learner's own score, which the editor may take; the same speed and loop.
    EXPECT_EQ (screen->learnerFiles[screen->songBox.getSelectedId() - 1], file);
    EXPECT_TRUE (screen->editButton.isVisible());
    // The slider works in percent and the lesson in a fraction, so 70 on the one must match 0.7 on
    // the other.
    EXPECT_DOUBLE_EQ (screen->speedSlider.getValue(), 70.0);
    EXPECT_DOUBLE_EQ (screen->lesson.speed, 0.7);
    EXPECT_EQ (screen->loopPasses, 3);

    // A built-in song is selected again by its index.
    screen->selectSong (3);
    screen->chooseLanguage (rowOf ("fr") + 1);
    pump();
    screen = w.mainComponent();
    // selectSong (3) takes an index, so the box shows id 4.
    EXPECT_EQ (screen->songBox.getSelectedId(), 4);
    EXPECT_EQ (screen->playButton.getButtonText(), mv::utf8 ("Démarrer"));
    EXPECT_EQ (screen->getBounds(), w.getContentComponent()->getBounds());
    // Without this, two empty rectangles would pass the comparison above.
    EXPECT_GT (screen->getWidth(), 0);
}

TEST_F (Shell, OnScreenLanguageChangeClosesTheScreensDialogsFirst)
{
    ASSERT_TRUE (haveScreen());
    auto& w = openWindow();
    auto* screen = w.mainComponent();
    giveLoadedLibrary (*screen, home.root.getChildFile ("Bibliotheque"));
    screen->showLibraryBrowser();
    ASSERT_NE (screen->libraryWindow, nullptr);
    EXPECT_EQ (dialogsShowing<mv::LibraryBrowser>(), 1);

    const juce::Component::SafePointer<MainComponent> old (screen);
    screen->chooseLanguage (rowOf ("en") + 1);
    // A single pump is given on purpose: the browser has to go together with its screen, since one
    // that closed later could call back into a deleted component.
    pump();
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_EQ (dialogsShowing<mv::LibraryBrowser>(), 0) << "gone with its screen, not later";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    ASSERT_NE (w.mainComponent(), nullptr);
    // Runs whatever the closed browser left in the message queue, so that a callback reaching for
    // the old screen shows up in this test and not in a later one.
    pump();
}

TEST_F (Shell, OnScreenLanguageChangeClosesTheSettingsDialog)
{
    ASSERT_TRUE (haveScreen());
    auto& w = openWindow();
    auto* screen = w.mainComponent();
    // triggerClick posts the click instead of running the handler, so the dialog exists only after
    // the pump.
    screen->settingsButton.triggerClick();
    pump (50);
    ASSERT_EQ (dialogsShowing<mv::SettingsPanel>(), 1);
    // The screen's own pointer to the dialog disappears with the screen, so the test holds another
    // one to see what became of the dialog.
    const juce::Component::SafePointer<juce::DialogWindow> dialog (screen->settingsWindow);
    ASSERT_NE (dialog.getComponent(), nullptr);

    const juce::Component::SafePointer<MainComponent> old (screen);
    screen->chooseLanguage (rowOf ("en") + 1);
    pump();
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_EQ (dialog.getComponent(), nullptr) << "gone with its screen, not later";
    EXPECT_EQ (dialogsShowing<mv::SettingsPanel>(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // The new screen opens a dialog of its own, in the new language.
    screen = w.mainComponent();
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (screen->settingsWindow.getComponent(), nullptr);
    screen->settingsButton.triggerClick();
    pump (50);
    ASSERT_EQ (dialogsShowing<mv::SettingsPanel>(), 1);
    ASSERT_NE (screen->settingsWindow.getComponent(), nullptr);
    EXPECT_EQ (screen->settingsWindow->getName(), "Settings");
}

TEST_F (Shell, OnScreenTheBrowserOpensOnceLoadedOrOnTheLearnersScores)
{
    ASSERT_TRUE (haveScreen());
    auto& w = openWindow();
    auto* screen = w.mainComponent();
    screen->libraryLocation = home.root.getChildFile ("no library here");
    std::function<void (int)> answer;
    screen->libraryFailurePrompt = [&answer] (const juce::MessageBoxOptions&, std::function<void (int)> reply)
    { answer = std::move (reply); };
    screen->showLibraryBrowser();
    ASSERT_TRUE (waitForLoad (*screen));
    screen->pollLibraryLoad();
    ASSERT_NE (answer, nullptr);
    EXPECT_EQ (dialogsShowing<mv::LibraryBrowser>(), 0);

    // The answer "Ouvrir Mes partitions" opens the browser although the shipped library could not
    // be read. libraryLoaded stays false, so the failed load is not taken for a good one.
    answer (2);
    ASSERT_NE (screen->libraryWindow, nullptr);
    EXPECT_EQ (dialogsShowing<mv::LibraryBrowser>(), 1);
    EXPECT_FALSE (screen->libraryLoaded);
    EXPECT_EQ (screen->library.userFolder, mv::userScoresFolder())
        << "the browser scanned the learner's folder";

    // The back button ends the topmost modal window first.
    EXPECT_TRUE (screen->sidePanelOpen);
    EXPECT_TRUE (screen->closeTopmostPanel());
    EXPECT_TRUE (screen->sidePanelOpen);
    // Closing a modal window ends through the message loop, so its pointer turns null a little
    // later; the wait is limited to about half a second.
    for (int i = 0; i < 50 && screen->libraryWindow != nullptr; ++i)
        pump (10);
    EXPECT_EQ (screen->libraryWindow, nullptr);
}

TEST_F (Shell, OnScreenAboutAndCreditsOpenOnce)
{
    ASSERT_TRUE (haveScreen());
    auto& w = openWindow();
    auto* screen = w.mainComponent();

    screen->showAbout();
    ASSERT_NE (screen->aboutWindow, nullptr);
    auto* about = screen->aboutWindow.getComponent();
    EXPECT_EQ (about->getName(), mv::utf8 ("À propos"));
    EXPECT_FALSE (about->isResizable());
    EXPECT_EQ (about->getBackgroundColour(), mv::theme::darkBackground);
    auto* panel = dynamic_cast<mv::AboutPanel*> (about->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->versionLabel.getText(), "Version ") << "no application object in the tests";
    EXPECT_EQ (panel->getWidth(), 440);
    EXPECT_EQ (panel->getHeight(), 360);
    screen->showAbout();
    EXPECT_EQ (screen->aboutWindow.getComponent(), about);
    EXPECT_EQ (dialogsShowing<mv::AboutPanel>(), 1) << "brought to the front, not opened twice";

    // The click goes from the About panel back to the screen, which opens the credits while About
    // stays open. Two dialogs are therefore on the desktop until both are closed below.
    panel->creditsButton.triggerClick();
    pump();
    ASSERT_NE (screen->creditsWindow, nullptr);
    auto* credits = dynamic_cast<mv::CreditsPanel*> (screen->creditsWindow->getContentComponent());
    ASSERT_NE (credits, nullptr);
    EXPECT_EQ (screen->creditsWindow->getName(), mv::utf8 ("Crédits"));
    EXPECT_TRUE (screen->creditsWindow->isResizable());
    EXPECT_EQ (credits->getWidth(), 700);
    EXPECT_EQ (credits->getHeight(), 640);
    screen->showCredits();
    EXPECT_EQ (dialogsShowing<mv::CreditsPanel>(), 1);

    // Both clicks are only posted here. Once the loop runs, the panels may be deleted, so neither
    // pointer is used after the pump.
    credits->closeButton.triggerClick();
    panel->closeButton.triggerClick();
    pump();
    for (int i = 0; i < 50 && !dialogs().empty(); ++i)
        pump (10);
    EXPECT_EQ (screen->aboutWindow, nullptr);
    EXPECT_EQ (screen->creditsWindow, nullptr);

    // On a small screen the credits keep their smallest size.
    w.setResizeLimits (300, 200, 4000, 3000);
    // 400 x 300 lies below the window's usual minimum of 900 x 560, which is why the limits are
    // lowered first.
    w.setContentComponentSize (400, 300);
    ASSERT_EQ (screen->getWidth(), 400);
    screen->showCredits();
    ASSERT_NE (screen->creditsWindow, nullptr);
    EXPECT_EQ (screen->creditsWindow->getContentComponent()->getWidth(), 420);
    EXPECT_EQ (screen->creditsWindow->getContentComponent()->getHeight(), 360);
}

TEST_F (Shell, OnScreenQuittingWithTheBrowserOpenAndAnAddRunning)
{
    ASSERT_TRUE (haveScreen());
    auto& w = openWindow();
    auto* screen = w.mainComponent();
    giveLoadedLibrary (*screen, home.root.getChildFile ("Bibliotheque"));

    // An add the next browser takes over, with the working folders an add of fetched items has.
    auto job = std::make_unique<mv::AddJob> (screen->library, juce::Array<juce::URL>{});
    // The path is copied now because the job is moved away below and can no longer be asked for
    // it.
    const auto staging = job->stagingFolder;
    const auto importFolder = home.root.getChildFile ("import");
    ASSERT_TRUE (staging.createDirectory());
    ASSERT_TRUE (importFolder.createDirectory());
    job->importFolder = importFolder;
    // The thread is started before the job is handed over, so the browser receives an add that is
    // already under way. hold takes ownership, and the local pointer is null from here on.
    job->startThread();
    mv::DetachedAdd::hold (std::move (job));

    screen->showLibraryBrowser();
    ASSERT_NE (screen->libraryWindow, nullptr);
    EXPECT_EQ (mv::DetachedAdd::instance, nullptr) << "the browser took the add over";

    // Ownership leaves the fixture so that closeInOrder can destroy the window and null the
    // pointer it was given by reference. TearDown then finds an empty pointer and does not delete
    // the window twice.
    std::unique_ptr<juce::DocumentWindow> owned (window.release());
    mv::MorivaneApp::closeInOrder (owned);
    EXPECT_EQ (owned, nullptr);
    // Checked without a pump in between: the dialogs, the running add and its two folders must all
    // be gone by the time closeInOrder returns, because no message loop follows it when the
    // program quits.
    EXPECT_TRUE (dialogs().empty());
    EXPECT_EQ (mv::DetachedAdd::instance, nullptr);
    EXPECT_FALSE (staging.exists());
    EXPECT_FALSE (importFolder.exists());
    pump();
}
} // namespace
