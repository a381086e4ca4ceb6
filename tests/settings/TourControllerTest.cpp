// The tour controller on the main screen and on library browser dialogs, the help menu, and
// the offline-help flow against a loopback help server.

#include "settings/TourController.h"
#include "HelpTestSupport.h"
#include "SettingsTestSupport.h"
#include "app/ScratchHome.h"
#include "app/mainscreen/MainComponent.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/BrowserTestSupport.h"
#include "platform/ProgramFolders.h"
#include "platform/SettingsKeys.h"

using namespace mv::tutorial;
using settingstest::pump;

namespace
{
juce::String u (const char* s) { return mv::utf8 (s); }

// A flat copy of the parts of a menu entry the tests look at, so that rows can be indexed and
// compared after the iterator is gone.
struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool submenu;
};

// Separators are left out, so an index counts only real rows. The iterator does not enter
// submenus: a submenu is one row with its flag set, and its own entries are read by passing that
// submenu here.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (!item.isSeparator)
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.subMenu != nullptr });
    }
    return items;
}

/** Fresh settings and data folders, French, and the help seams recorded. */
struct Tours : ::testing::Test
{
    apptest::ScratchHome scratch;
    juce::StringArray opened, warnings, questions;
    // What the confirm prompt replies when the code under test asks a question; a test sets it to
    // false to decline.
    bool answer = true;

    void SetUp() override
    {
        ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
        auto& prompts = helpPrompts();
        prompts.openAddress = [this] (const juce::String& a) { opened.add (a); };
        prompts.warning = [this] (const juce::String& title, const juce::String& text)
        { warnings.add (title + " | " + text); };
        // The reply is given before confirm returns, so a question is recorded and answered in the
        // same step and no window has to be operated.
        prompts.confirm = [this] (const juce::String& title, const juce::String& text, const juce::String& ok,
                                  const juce::String& cancel, std::function<void (bool)> reply)
        {
            questions.add (title + " | " + text + " | " + ok + " | " + cancel);
            reply (answer);
        };
    }

    // The installed prompts capture this fixture, so they have to be cleared before it is
    // destroyed.
    void TearDown() override { helpPrompts() = {}; }

    bool settingsWritten() const { return mv::folders::settingsFile().exists(); }

    // Runs the message loop in steps of 10 ms until the condition holds or the requested time is
    // used up, then returns a last check of the condition. The loop has to run because the awaited
    // results arrive as posted messages; a plain sleep would block them. A condition that is never
    // true turns this into a fixed wait.
    template <typename Condition>
    static bool waitFor (Condition done, int ms = 15000)
    {
        for (int waited = 0; waited < ms && !done(); waited += 10)
            pump (10);
        return done();
    }
};

// The size is set here because bubble positions are checked against it: with a width of 1280, a
// centred bubble has its middle at 640.
std::unique_ptr<mv::MainComponent> mainScreen (bool interactive)
{
    mv::MainComponent::Options options;
    options.interactive = interactive;
    auto screen = std::make_unique<mv::MainComponent> (options);
    screen->setSize (1280, 800);
    return screen;
}
} // namespace

TEST_F (Tours, HelpMenuItems)
{
    // createTempFile only picks an unused name and creates nothing, so the menus built before the
    // pages are written find no installed help.
    const auto root = juce::File::createTempFile ("qp-menu");
    const juce::Array<juce::File> folders{ root.getChildFile ("a"), root.getChildFile ("b") };

    auto items = itemsOf (buildHelpMenu ({}, "fr", folders, "file:///help/", false).menu);
    ASSERT_EQ (items.size(), 6u);
    // Four tours come first, then online help with id 100 and offline help with id 101. Ids and
    // row positions differ: the fourth tour is row 3 but id 4.
    EXPECT_EQ (items[0].text, u ("Visite : découvrir l'écran"));
    EXPECT_EQ (items[2].text, u ("Visite : la bibliothèque"));
    EXPECT_EQ (items[3].id, 4);
    EXPECT_EQ (items[4].id, 100);
    EXPECT_FALSE (items[4].enabled) << "no online address in this build";
    EXPECT_EQ (items[5].id, 101);
    EXPECT_EQ (items[5].text, "Aide hors ligne");
    EXPECT_TRUE (items[5].enabled);

    // Each of these changes one input at a time: an online address enables row 4, while an empty
    // offline address or a running download disables row 5.
    EXPECT_TRUE (itemsOf (buildHelpMenu ("https://aide/", "fr", folders, "", false).menu)[4].enabled);
    EXPECT_FALSE (itemsOf (buildHelpMenu ({}, "fr", folders, "", false).menu)[5].enabled) << "state 2";
    EXPECT_FALSE (itemsOf (buildHelpMenu ({}, "fr", folders, "file:///help/", true).menu)[5].enabled)
        << "while downloading";

    // Installed pages: a submenu in place of 101, the contents page first, then the tours whose
    // page stands in the same language folder.
    for (const char* page :
         { "b/fr/index.html", "b/fr/tutorials/04-library.html", "a/fr/tutorials/01-first-song.html" })
        root.getChildFile (page).create();
    // Folder "b" holds the French contents page and is used. Folder "a" comes first in the list
    // but has only a tour page and no index.html, so its first-song page is not offered and the
    // submenu has two entries, not three.
    const auto help = buildHelpMenu ({}, "fr", folders, "", false);
    items = itemsOf (help.menu);
    ASSERT_EQ (items.size(), 6u);
    EXPECT_TRUE (items[5].submenu);
    EXPECT_EQ (items[5].text, "Aide hors ligne");
    // The iterator and the submenu pointer both refer into help.menu, which therefore has to stay
    // alive until the entries have been copied.
    juce::PopupMenu::MenuItemIterator it (help.menu);
    const juce::PopupMenu* pages = nullptr;
    while (it.next())
        if (it.getItem().subMenu != nullptr)
            pages = it.getItem().subMenu.get();
    ASSERT_NE (pages, nullptr);
    const auto pageItems = itemsOf (*pages);
    ASSERT_EQ (pageItems.size(), 2u);
    EXPECT_EQ (pageItems[0].id, 200);
    EXPECT_EQ (pageItems[0].text, "Sommaire");
    EXPECT_EQ (pageItems[1].id, 201);
    EXPECT_EQ (pageItems[1].text, u ("Visite : la bibliothèque"));

    // Choosing: a page opens as a file address; 100 with an empty address and unknown ids do nothing.
    juce::Component host;
    Controller controller (host, false);
    // Page ids start at 200 and count through help.pages, so 201 is the second page. With two
    // pages, 202 is past the end and must be ignored like 0.
    controller.handleMenuChoice (201, help.pages, {});
    controller.handleMenuChoice (100, help.pages, {});
    controller.handleMenuChoice (0, help.pages, {});
    controller.handleMenuChoice (202, help.pages, {});
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], juce::URL (root.getChildFile ("b/fr/tutorials/04-library.html")).toString (false));
    controller.handleMenuChoice (100, help.pages, "https://aide.example/");
    // The address is the base followed by the current language code and a slash.
    EXPECT_EQ (opened[1], "https://aide.example/fr/");
    root.deleteRecursively();
}

// Guards the rounding at the edges of a kilobyte: 1024 bytes are exactly 1, one byte more gives 2,
// and 4096000 / 1024 is exactly 4000 with nothing added.
TEST (TourControllerSizes, KilobytesRoundUp)
{
    const std::pair<juce::int64, juce::int64> cases[] = {
        { 0, 0 }, { 1, 1 }, { 1024, 1 }, { 1025, 2 }, { 4096000, 4000 }
    };
    for (const auto& [bytes, kib] : cases)
        EXPECT_EQ (packKilobytes (bytes), kib) << bytes;
}

TEST_F (Tours, TheOfferComesOnceWhenTheLoopRunsAndEitherAnswerIsStored)
{
    for (const bool yes : { false, true })
    {
        // A new home for each round, so the stored answer of the first round does not suppress the
        // offer in the second.
        apptest::ScratchHome home;
        auto screen = mainScreen (true);
        auto& tours = screen->tourController;
        EXPECT_EQ (tours.currentOverlay(), nullptr) << "posted, not shown during construction";
        pump();
        auto* overlay = tours.currentOverlay();
        ASSERT_NE (overlay, nullptr);
        EXPECT_TRUE (overlay->bubbleText().startsWith ("Faire la visite ?"));
        EXPECT_EQ (overlay->bubbleBounds().getCentre().x, 640);
        ASSERT_TRUE (overlay->pressBubbleButton (yes ? "Oui" : "Plus tard"));
        // Checked straight after the button press, with no message loop in between: the answer has
        // to be stored at once, and "Plus tard" counts as much as "Oui".
        EXPECT_TRUE (mv::settings::read (mv::settings::tourOffered));
        if (yes)
        {
            ASSERT_NE (tours.currentOverlay(), nullptr);
            // The pointers can be compared because a replaced overlay is kept until the next timer
            // tick, so the new one cannot have been given the same address.
            EXPECT_NE (tours.currentOverlay(), overlay);
            EXPECT_STREQ (tours.currentOverlay()->getRunner().getTour()->id, "t1");
        }
        else
            EXPECT_EQ (tours.currentOverlay(), nullptr);
        // The tick deletes overlays that were set aside. From here on the old overlay pointer must
        // not be used.
        tours.timerCallback();
        EXPECT_EQ (tours.retiredCount(), 0);

        // The first screen is destroyed before the second is built, which makes the tours
        // reference invalid. The check below therefore goes through the new screen.
        screen.reset();
        screen = mainScreen (true);
        pump();
        EXPECT_EQ (screen->tourController.currentOverlay(), nullptr) << "never offered again";
    }
}

TEST_F (Tours, NotPersistentTouchesNoSettingAndStartsNothingByItself)
{
    auto screen = mainScreen (false);
    auto& tours = screen->tourController;
    juce::Component browserStandIn;
    tours.findHost = [&] (Host h) { return h == Host::libraryBrowser ? &browserStandIn : nullptr; };
    pump();
    tours.timerCallback();
    EXPECT_EQ (tours.currentOverlay(), nullptr);

    tours.startTour ("t2");
    ASSERT_NE (tours.currentOverlay(), nullptr);
    ASSERT_TRUE (tours.currentOverlay()->pressBubbleButton ("Passer"));
    // The tour is remembered as done within this controller although nothing is written, so the
    // two facts are checked separately.
    EXPECT_TRUE (tours.isTourDone ("t2"));
    EXPECT_FALSE (settingsWritten());
}

TEST_F (Tours, FirstTourMovesOnAtAPlayedNoteAndAtPlaybackStart)
{
    auto screen = mainScreen (false);
    auto& tours = screen->tourController;
    tours.startTour ("t1");
    auto* overlay = tours.currentOverlay();
    ASSERT_NE (overlay, nullptr);
    auto& runner = overlay->getRunner();
    // A tour starts at step 0, so three presses of "Suivant" lead to step 3, the first one here
    // that waits for an event.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (overlay->pressBubbleButton ("Suivant")) << i;
    ASSERT_EQ (runner.getIndex(), 3) << "the keyboard step";

    tours.notify (Event::playbackStarted);
    EXPECT_EQ (runner.getIndex(), 3) << "this step waits for a note";
    tours.notify (Event::notePlayed);
    ASSERT_EQ (runner.getIndex(), 4) << "the play button step";
    // No notify call is made here: starting playback on the screen has to send the event by
    // itself, which takes the runner from step 4 to 5.
    screen->setPlaying (true);
    EXPECT_EQ (runner.getIndex(), 5);
    screen->setPlaying (false);
    EXPECT_EQ (runner.getIndex(), 5) << "stopping sends nothing";
}

TEST_F (Tours, AMenuTourReplacesTheRunningOneWithoutRecordingIt)
{
    // The controls the tours point at; this controller of its own writes the settings.
    auto screen = mainScreen (false);
    auto& host = *screen;
    {
        // "toursDone" is read trimmed, without empty entries or repeats in any case.
        mv::settings::write (mv::settings::toursDone, " t4 ,,T4, t1");
        Controller reader (host, true);
        // The first spelling met is kept and the order stays: " t4 ,,T4, t1" is trimmed, loses its
        // empty entry, and drops "T4" as a repeat of "t4".
        EXPECT_EQ (reader.getToursDone().joinIntoString ("|"), "t4|t1");
    }
    // Cleared before the next controller is built. With "t1" left in the list, the final check
    // would pass even if skipping the tour stored nothing.
    mv::settings::write (mv::settings::toursDone, "");
    Controller tours (host, true);
    tours.startTour ("t2");
    auto* first = tours.currentOverlay();
    tours.handleMenuChoice (1, {}, {});
    ASSERT_NE (tours.currentOverlay(), nullptr);
    EXPECT_NE (tours.currentOverlay(), first);
    EXPECT_STREQ (tours.currentOverlay()->getRunner().getTour()->id, "t1");
    // The replaced overlay is hidden at once but only set aside, so reading it through the old
    // pointer is still valid here. After the timer tick below it is gone.
    EXPECT_FALSE (first->isVisible());
    EXPECT_EQ (tours.retiredCount(), 1);
    EXPECT_FALSE (tours.isTourDone ("t2"));
    tours.timerCallback();
    EXPECT_EQ (tours.retiredCount(), 0) << "deleted on the next tick";

    // Skipped or finished, a tour is recorded and stored.
    ASSERT_TRUE (tours.currentOverlay()->pressBubbleButton ("Passer"));
    EXPECT_EQ (tours.currentOverlay(), nullptr);
    // Only the skipped tour is in the list; "t2", which was replaced by a menu choice, left no
    // trace.
    EXPECT_EQ (mv::settings::read (mv::settings::toursDone), "t1");
}

TEST_F (Tours, OnScreenLibraryTourStartsOnceByItselfAndFromTheMenuAlways)
{
    ASSERT_TRUE (settingstest::haveScreen());
    auto library = browsertest::libraryOf ({ { "Menuet", "Bach", 2.0, true }, { "Sonate", "Mozart", 5.0 } });
    // Cancelling the modal dialogs only asks them to close, and they disappear while the message
    // loop runs. The lambda therefore waits up to 3 seconds and reports whether the browser is
    // really gone.
    auto closeAll = []
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        return waitFor ([] { return findHostWindow (Host::libraryBrowser) == nullptr; }, 3000);
    };

    juce::Component host;
    host.setSize (800, 600);
    Controller tours (host, true);
    int hostNeeded = 0;
    // Stands in for the main screen, which opens the browser when a tour needs a dialog that is
    // not there. The counter shows that it is asked exactly once.
    tours.onHostNeeded = [&]
    {
        ++hostNeeded;
        mv::LibraryBrowser::showDialog (nullptr, library, {});
    };

    {
        // Two windows that are not modal: the one in front is found, whichever was opened first.
        std::vector<std::unique_ptr<juce::DialogWindow>> windows;
        for (int i = 0; i < 2; ++i)
        {
            auto& w =
                windows.emplace_back (std::make_unique<juce::DialogWindow> ("b", juce::Colours::grey, false));
            w->setContentOwned (new mv::LibraryBrowser (library, {}), true);
            w->setVisible (true);
            w->addToDesktop();
        }
        EXPECT_EQ (findHostWindow (Host::libraryBrowser), windows[1]->getContentComponent());
        // Bringing the older window forward changes the answer, so the search follows the stacking
        // order and not the order of creation.
        windows[0]->toFront (false);
        EXPECT_EQ (findHostWindow (Host::libraryBrowser), windows[0]->getContentComponent());
        windows[0]->setVisible (false);
        EXPECT_EQ (findHostWindow (Host::libraryBrowser), windows[1]->getContentComponent())
            << "hidden: skipped";
    }

    // The two plain windows were destroyed at the end of the block above, so this dialog is the
    // only browser that can be found.
    mv::LibraryBrowser::showDialog (nullptr, library, {});
    auto* first = findHostWindow (Host::libraryBrowser);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (findHostWindow (Host::importReview), nullptr);
    EXPECT_EQ (findHostWindow (Host::mainScreen), nullptr);

    tours.timerCallback();
    ASSERT_NE (tours.currentOverlay(), nullptr);
    EXPECT_EQ (tours.currentOverlay()->getParentComponent(), first);
    // The list is already written while the tour is still running, so closing the dialog early
    // does not make the tour come back by itself.
    EXPECT_EQ (mv::settings::read (mv::settings::toursDone), "t3") << "stored as soon as it starts";

    mv::LibraryBrowser::showDialog (nullptr, library, {});
    auto* second = findHostWindow (Host::libraryBrowser);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first);
    auto* running = tours.currentOverlay();
    tours.timerCallback();
    EXPECT_EQ (tours.currentOverlay(), running) << "a second dialog starts no other tour";

    ASSERT_TRUE (closeAll());
    // Closing the dialog detaches the overlay but does not delete it, because the controller owns
    // it until its next tick. That is why this pointer can still be read here.
    EXPECT_EQ (running->getParentComponent(), nullptr);
    tours.timerCallback();
    EXPECT_EQ (tours.currentOverlay(), nullptr) << "deleted the tick after its dialog closed";

    mv::LibraryBrowser::showDialog (nullptr, library, {});
    tours.timerCallback();
    EXPECT_EQ (tours.currentOverlay(), nullptr) << "seen: not again by itself";
    ASSERT_TRUE (closeAll());

    // From the menu with the dialog closed: the browser is opened and the tour starts at the
    // next tick that finds it, though it was seen.
    tours.startTour ("t2");
    // Choice 3 is the library tour, and no browser is open at this point. The controller asks for
    // the host and keeps the tour id pending until a tick finds the dialog.
    tours.handleMenuChoice (3, {}, {});
    EXPECT_EQ (hostNeeded, 1);
    EXPECT_EQ (tours.getPendingTourId(), "t3");
    tours.timerCallback();
    ASSERT_NE (tours.currentOverlay(), nullptr);
    EXPECT_STREQ (tours.currentOverlay()->getRunner().getTour()->id, "t3");
    EXPECT_EQ (tours.getPendingTourId(), "");
    // This differs from one menu tour replacing another on the main screen, where the replaced
    // tour is not recorded.
    EXPECT_TRUE (tours.isTourDone ("t2")) << "a dialog tour records the tour it replaces";
    ASSERT_TRUE (closeAll());
    tours.timerCallback();
}

//==============================================================================
TEST_F (Tours, OfflineHelpFlowAgainstALoopbackServer)
{
    // Declared before the controller so that it is destroyed after it and still answers while the
    // controller shuts down.
    helptest::LoopbackServer web;
    scratch.set ("MORIVANE_HELP_URL", web.base().toStdString());
    // The catalogue has to carry the hash and size of these very bytes, so it is built from the
    // zip rather than written by hand.
    const auto zip = helptest::zipOf (helptest::goodPack ("web"));
    const juce::String catalogue =
        "{\"kind\":\"help\",\"packs\":[{\"lang\":\"fr\",\"file\":\"fr.zip\",\"sha256\":\""
        + helptest::sha256Of (zip) + "\",\"bytes\":" + juce::String ((int) zip.getSize()) + "}]}";

    juce::Component host;
    Controller tours (host, false);

    // No catalogue: a warning, and the flow may start again.
    tours.openOfflineHelp();
    // The catalogue is fetched in the background and its result arrives through the message loop,
    // so the outcome has to be waited for.
    ASSERT_TRUE (waitFor ([&] { return !warnings.isEmpty(); }));
    EXPECT_EQ (warnings[0],
               u ("Aide hors ligne | Aide hors ligne : catalogue illisible ou sans cette langue."));
    EXPECT_FALSE (tours.isDownloading());

    // Declined.
    web.routes["/catalogue.json"].body.append (catalogue.toRawUTF8(), catalogue.getNumBytesAsUTF8());
    web.routes["/fr.zip"].body = zip;
    answer = false;
    tours.openOfflineHelp();
    ASSERT_TRUE (waitFor ([&] { return !questions.isEmpty(); }));
    // The size shown is in whole kilobytes rounded up, so a package of 1 to 1024 bytes reads "1
    // Ko".
    EXPECT_EQ (questions[0],
               u ("Aide hors ligne | Télécharger l'aide hors ligne (1 Ko) ? | Télécharger | Annuler"));
    EXPECT_FALSE (tours.isDownloading());

    // Accepted: installed in the data folder and its contents page opened.
    answer = true;
    tours.openOfflineHelp();
    // The flag is already set when the call returns, before any reply has arrived. This is what
    // lets the immediate second request be refused.
    EXPECT_TRUE (tours.isDownloading());
    tours.openOfflineHelp();
    ASSERT_TRUE (waitFor ([&] { return !opened.isEmpty(); }));
    EXPECT_EQ (questions.size(), 2) << "a second request while downloading does nothing";
    const auto index = offlineHelpFolder().getChildFile ("fr/index.html");
    EXPECT_TRUE (index.loadFileAsString().contains ("web"));
    EXPECT_TRUE (index.isAChildOf (scratch.data()));
    EXPECT_EQ (opened[0], juce::URL (index).toString (false));
    EXPECT_FALSE (tours.isDownloading());
    // The total adds up as 1 for the missing catalogue, 1 for the declined question, and 3 for the
    // accepted one: the catalogue to ask, the catalogue again and the package. A second download
    // would raise it.
    EXPECT_EQ (web.requests, 5) << "one catalogue for each question, then catalogue and package: the request "
                                   "made while downloading did nothing";

    // Installed: opened at once, without the network.
    tours.openOfflineHelp();
    // Checked without waiting, so the installed page has to be opened within the call itself.
    EXPECT_EQ (opened.size(), 2);
    EXPECT_EQ (questions.size(), 2);
}

// Covers closing the program in the middle of a download. The hash "00" plays no part, because the
// package never arrives completely.
TEST_F (Tours, DestructionDuringAStalledDownloadReturnsPromptly)
{
    helptest::LoopbackServer web;
    scratch.set ("MORIVANE_HELP_URL", web.base().toStdString());
    const juce::String catalogue =
        R"({"kind":"help","packs":[{"lang":"fr","file":"fr.zip","sha256":"00","bytes":1000000}]})";
    web.routes["/catalogue.json"].body.append (catalogue.toRawUTF8(), catalogue.getNumBytesAsUTF8());
    web.routes["/fr.zip"].kind = helptest::LoopbackServer::Route::stall;

    juce::Component host;
    auto tours = std::make_unique<Controller> (host, false);
    tours->openOfflineHelp();
    // Destruction must begin only once the server is really holding the package back; earlier, the
    // test could end during the catalogue request instead.
    ASSERT_TRUE (waitFor ([&] { return web.stalling.load(); }));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    tours.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
    // Gives messages posted before the destruction a chance to run. They must notice that the
    // controller is gone, or they would reach a deleted object.
    pump (50);
    EXPECT_TRUE (warnings.isEmpty()) << "posted steps do nothing once the controller is gone";
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (Tours, OnScreenHelpMenuOpensBelowTheHelpButton)
{
    ASSERT_TRUE (settingstest::haveScreen());
    // Pages installed in the data folder: the menu ends with the offline-help submenu.
    for (const char* page : { "fr/index.html", "en/index.html", "fr/tutorials/01-first-song.html" })
        offlineHelpFolder().getChildFile (page).create();

    for (const char* language : { "fr", "en" })
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        auto screen = mainScreen (false);
        screen->addToDesktop (0);
        screen->setVisible (true);
        auto& desktop = juce::Desktop::getInstance();
        // Counted once the screen itself is on the desktop, so any later increase comes from the
        // menu's own window.
        const int windows = desktop.getNumComponents();

        // A menu closes at once when the program is not in the foreground.
        // On a busy machine the focus comes late.
        screen->toFront (true);
        ASSERT_TRUE (waitFor ([] { return juce::Process::isForegroundProcess(); }))
            << "the screen's window has the focus";

        screen->helpButton.triggerClick();
        ASSERT_TRUE (waitFor ([&] { return desktop.getNumComponents() > windows; }));
        juce::Component* menu = nullptr;
        // The menu has no accessor, so it is recognised as a visible top-level component other
        // than the screen.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != screen.get() && c->isVisible())
                menu = c;
        ASSERT_NE (menu, nullptr);
        // The condition is never true, so this is a plain wait of 300 ms with the message loop
        // running, which lets the menu reach its final place before it is measured.
        waitFor ([] { return false; }, 300);
        const auto button = screen->helpButton.getScreenBounds();
        // Both values are in screen coordinates, since the menu is a window of its own. Two pixels
        // of overlap with the button are allowed.
        EXPECT_GE (menu->getScreenY(), button.getBottom() - 2) << language;
        EXPECT_GT (menu->getHeight(), 6 * 20) << "six rows and a separator";

        if (const char* folder = std::getenv ("QP_HELP_MENU_SHOTS"))
        {
            const auto image = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
            juce::FileOutputStream out (
                juce::File (folder).getChildFile (juce::String ("help-menu-") + language + ".png"));
            // An existing file is opened at its end, so the stream is rewound and cut before the
            // new picture is written.
            out.setPosition (0), out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        juce::PopupMenu::dismissAllActiveMenus();
        // The menu's window goes away through the message loop. Waiting for it keeps the window
        // count of the next language correct and lets the menu close before its screen is
        // destroyed.
        waitFor ([&] { return desktop.getNumComponents() == windows; }, 3000);
    }
    mv::i18n::setLanguage ("fr");
}
