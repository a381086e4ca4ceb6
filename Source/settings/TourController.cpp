/*
 * Starts guided tours on the right window and runs the offline-help download. A request from the
 * menu either starts at once or is kept as a pending id until the 4 Hz timer sees the dialog it
 * needs; the same timer starts the library and import tours by themselves. One overlay is current
 * at a time, and replaced ones are hidden and parked until a later tick, because they are often
 * replaced from inside their own callbacks. Downloads run as jobs on a one-thread pool and post
 * their results to the message thread, where each posted step checks the main screen and the
 * shared stop flag before touching the controller.
 */
#include "TourController.h"

#include "i18n/Translation.h"
#include "library/LibraryBrowser.h"
#include "platform/SettingsKeys.h"
#include "platform/SystemOpener.h"
#include "recognition/review/ImportReview.h"

#ifndef QP_ONLINE_HELP_ADDRESS
#define QP_ONLINE_HELP_ADDRESS ""
#endif

namespace mv::tutorial
{
namespace
{
juce::String tr (const char* french) { return i18n::translate (french); }

// Kept as the French source and translated at each use, so it follows the current language.
const char* const offlineTitle = MV_TRANSLATABLE ("Aide hors ligne");

/** "toursDone" as stored: split at ",", trimmed, empty entries and repeats (any case) dropped. */
juce::StringArray readToursDone()
{
    juce::StringArray list;
    for (auto entry : juce::StringArray::fromTokens (settings::read (settings::toursDone), ",", {}))
    {
        // For example "t1, T1,,t2" splits into "t1", " T1", "" and "t2"; trimming and the
        // case-blind comparison leave t1 and t2.
        entry = entry.trim();
        if (entry.isNotEmpty() && !list.contains (entry, true))
            list.add (entry);
    }
    return list;
}

} // namespace

HelpPrompts& helpPrompts()
{
    static HelpPrompts prompts;
    return prompts;
}

juce::String onlineHelpAddress() { return juce::String::fromUTF8 (QP_ONLINE_HELP_ADDRESS); }

void launchInBrowser (const juce::String& address)
{
    // A filled hook replaces the system opener entirely, so the address goes to one or the other.
    if (auto& open = helpPrompts().openAddress)
    {
        open (address);
        return;
    }
    openWithSystem (address);
}

namespace
{
void showWarning (const juce::String& text)
{
    if (auto& warn = helpPrompts().warning)
        warn (tr (offlineTitle), text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr (offlineTitle),
                                                text);
}

// Returns before the answer is known. The framework box reports 1 for its OK button, and any other
// result, such as a dismissed box, counts as no.
void askQuestion (const juce::String& text, std::function<void (bool)> answer)
{
    if (auto& confirm = helpPrompts().confirm)
    {
        confirm (tr (offlineTitle), text, tr ("Télécharger"), tr ("Annuler"), std::move (answer));
        return;
    }
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, tr (offlineTitle), text, tr ("Télécharger"), tr ("Annuler"),
        nullptr, juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
}
} // namespace

// Adding 1023 before the integer division rounds up: 1024 bytes give 2047 / 1024 = 1, 1025 give
// 2048 / 1024 = 2, and 0 stays 0.
juce::int64 packKilobytes (juce::int64 bytes) { return (bytes + 1023) / 1024; }

juce::Component* findHostWindow (Host host)
{
    // The main screen is not a dialog; the controller holds its own pointer to it.
    if (host != Host::libraryBrowser && host != Host::importReview)
        return nullptr;
    // The desktop lists its windows back to front: a window brought to front moves to the end.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i));
        if (dialog == nullptr || !dialog->isVisible())
            continue;
        auto* content = dialog->getContentComponent();
        if (content == nullptr)
            continue;
        if (host == Host::libraryBrowser && dynamic_cast<LibraryBrowser*> (content) != nullptr)
            return content;
        if (host == Host::importReview && dynamic_cast<ImportReview*> (content) != nullptr)
            return content;
    }
    return nullptr;
}

// The item numbers here are a contract with handleMenuChoice: tours from 1, online help 100,
// offline help 101, pages from 200. The pages are returned with the menu because an id of 200 or
// more is an index into exactly this list.
HelpMenu buildHelpMenu (const juce::String& onlineAddress, const juce::String& language,
                        const juce::Array<juce::File>& folders, const juce::String& baseUrl, bool downloading)
{
    HelpMenu help;
    int id = 1;
    for (const auto& tour : tours())
        help.menu.addItem (id++, i18n::translate (tour.title));
    help.menu.addSeparator();
    help.menu.addItem (100, tr ("Ouvrir l'aide en ligne"), onlineAddress.isNotEmpty());

    help.pages = listOfflinePages (folders, language);
    if (help.pages.empty())
    {
        // Greyed out while a download is running, so the menu does not invite a second one.
        help.menu.addItem (101, tr (offlineTitle),
                           offlineHelpState (folders, language, baseUrl) != 2 && !downloading);
        return help;
    }

    juce::PopupMenu pagesMenu;
    int pageId = 200;
    for (const auto& page : help.pages)
    {
        // A page whose id belongs to a tour takes that tour's title; one with an empty or unknown
        // id keeps this contents label.
        juce::String text = tr ("Sommaire");
        if (page.id.isNotEmpty())
            if (const auto* tour = findTour (page.id))
                text = i18n::translate (tour->title);
        pagesMenu.addItem (pageId++, text);
    }
    help.menu.addSubMenu (tr (offlineTitle), pagesMenu);
    return help;
}

//==============================================================================
Controller::Controller (juce::Component& mainScreen, bool isPersistent)
    : findHost (findHostWindow)
    , main (&mainScreen)
    , persistent (isPersistent)
{
    // Without persistence the list starts empty and lives in memory only.
    if (persistent)
        toursDone = readToursDone();
    startTimerHz (4);
}

// The order matters. The flag goes up first, so a running job can give up early and steps already
// posted turn into no-ops; then the pool is given up to ten seconds to finish. The overlays go
// last, once no tick can reach them.
Controller::~Controller()
{
    stopTimer();
    cancelFlag->stop();
    if (pool != nullptr)
        pool->removeAllJobs (true, 10000);
    retiredOverlays.clear();
    overlay.reset();
}

// Replaces the current overlay. The reveal callback is passed only for the main screen, since it
// unfolds that screen's side panel and means nothing in a dialog. The new overlay inherits the
// resting state, so one made while the screen rests does not start following.
Overlay* Controller::makeOverlay (juce::Component& host)
{
    retire (overlay.get());
    std::function<void()> reveal;
    if (&host == main.getComponent())
        reveal = onRevealTargets;
    overlay = std::make_unique<Overlay> (host, std::move (reveal));
    auto* made = overlay.get();
    made->setFollowing (!resting);
    made->onTourEnd = [this, made] (const Tour& tour, Runner::Outcome)
    {
        // A hidden overlay may still end its tour; only the current one records it.
        if (made != overlay.get())
            return;
        markDone (juce::String::fromUTF8 (tour.id));
        // This runs inside a call made by the overlay itself, so it is parked rather than deleted
        // under its own feet.
        retire (made);
    };
    return made;
}

// Ignores null and any overlay that is no longer current, so a late callback from a replaced one
// cannot hide its successor. Moving the pointer out leaves the controller with no current overlay.
void Controller::retire (Overlay* which)
{
    if (which == nullptr || which != overlay.get())
        return;
    overlay->setVisible (false);
    retiredOverlays.push_back (std::move (overlay));
}

void Controller::markDone (const juce::String& id)
{
    if (toursDone.contains (id))
        return;
    toursDone.add (id);
    if (persistent)
        settings::write (settings::toursDone, toursDone.joinIntoString (","));
}

bool Controller::isTourDone (const juce::String& id) const { return toursDone.contains (id); }

void Controller::offerFirstTour()
{
    // The setting is written when the offer is answered, not when it is shown, so an offer left
    // unanswered comes back at the next start.
    if (!persistent || settings::read (settings::tourOffered))
        return;
    juce::Component::SafePointer<juce::Component> screen (main);
    juce::MessageManager::callAsync (
        [this, screen, stop = cancelFlag]
        {
            // The posted call can outlive the controller. The screen pointer and the shared flag
            // are captured by value and tested before the overlay member is read; an overlay
            // already on show also cancels the offer.
            if (screen == nullptr || stop->isStopped() || overlay != nullptr)
                return;
            offerOn (*screen);
        });
}

Overlay* Controller::offerOn (juce::Component& host)
{
    auto* made = makeOverlay (host);
    // Both answers record the offer as made. On yes, starting t1 retires this overlay through
    // makeOverlay; otherwise it is retired here.
    made->showOffer (
        [this, made] (bool yes)
        {
            if (persistent)
                settings::write (settings::tourOffered, true);
            const auto* first = findTour ("t1");
            if (yes && first != nullptr && main != nullptr)
                startTourOn (*main, *first);
            else
                retire (made);
        });
    return made;
}

Overlay* Controller::startTourOn (juce::Component& host, const Tour& tour)
{
    auto* made = makeOverlay (host);
    made->startTour (tour);
    return made;
}

void Controller::startTour (const juce::String& id)
{
    const auto* tour = findTour (id);
    if (tour == nullptr)
        return;
    if (tour->host == Host::mainScreen)
    {
        if (main != nullptr)
            startTourOn (*main, *tour);
        return;
    }
    if (findHost)
        if (auto* host = findHost (tour->host))
        {
            startTourOn (*host, *tour);
            return;
        }
    // No window for this tour yet: remember it and ask for the dialog. The timer starts the tour
    // once findHost returns that window, and a later request for another closed dialog overwrites
    // this one.
    pendingTourId = id;
    if (onHostNeeded)
        onHostNeeded();
}

void Controller::notify (Event event)
{
    if (overlay != nullptr)
        overlay->getRunner().notify ((int) event);
}

// Stops both periodic jobs, the controller's window search and the overlay's target following.
// Retired overlays also wait until the timer runs again.
void Controller::setResting (bool shouldRest)
{
    if (resting == shouldRest)
        return;
    resting = shouldRest;
    if (resting)
        stopTimer();
    else
        startTimerHz (4);
    if (overlay != nullptr)
        overlay->setFollowing (!resting);
}

void Controller::runJob (std::function<void()> job)
{
    // One thread means jobs run one after another, in the order added.
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (1);
    pool->addJob (std::move (job));
}

// Waits up to two seconds for the job to end without interrupting it. If it is still busy the pool
// is kept, and runJob uses it again.
void Controller::releaseIdlePool()
{
    // Called by a job's last step on the message thread: the job has posted it and is ending.
    if (pool != nullptr && pool->removeAllJobs (false, 2000))
        pool.reset();
}

void Controller::timerCallback()
{
    // A tick comes from the message loop rather than from an overlay's own callback, which makes
    // this the place to delete the parked ones.
    retiredOverlays.clear();
    // An overlay whose window went has been taken out of it.
    if (overlay != nullptr && overlay->getParentComponent() == nullptr)
        overlay.reset();

    // With nothing pending, a non-persistent controller has no tour to start by itself.
    if (!persistent && pendingTourId.isEmpty())
        return;
    // The import review is looked for first, so it wins when both dialogs are open.
    for (const char* id : { "t4", "t3" })
    {
        const auto* tour = findTour (id);
        auto* host = tour != nullptr && findHost ? findHost (tour->host) : nullptr;
        if (host == nullptr)
            continue;
        // This window already has the current overlay: leave it alone, and do not let the library
        // tour take over from it.
        if (overlay != nullptr && overlay->getParentComponent() == host)
            return;
        // A pending request starts its tour even if it was seen before. Automatic starts need an
        // empty pending id, so a waiting t3 is not displaced by an unseen t4.
        const bool start = pendingTourId == id || (pendingTourId.isEmpty() && persistent && !isTourDone (id));
        if (!start)
            continue;
        // The tour being replaced is recorded here because a retired overlay no longer reports its
        // end.
        if (overlay != nullptr && overlay->getRunner().getTour() != nullptr)
            markDone (juce::String::fromUTF8 (overlay->getRunner().getTour()->id));
        pendingTourId.clear();
        // Recorded before it starts, so closing the dialog halfway does not bring the tour back
        // the next time it opens.
        markDone (id);
        startTourOn (*host, *tour);
        return;
    }
}

//==============================================================================
void Controller::showHelpMenu (juce::Component& anchor)
{
    auto help = buildHelpMenu (onlineAddress, i18n::currentLanguage(), offlineHelpFolders(), helpBaseUrl(),
                               downloading.load());
    juce::Component::SafePointer<juce::Component> screen (main);
    help.menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&anchor),
        [this, screen, stop = cancelFlag, pages = help.pages, address = onlineAddress] (int id)
        {
            if (screen != nullptr && !stop->isStopped())
                handleMenuChoice (id, pages, address);
        });
}

void Controller::handleMenuChoice (int itemId, const std::vector<OfflinePage>& pages,
                                   const juce::String& address)
{
    // For example item 3 starts list[2], which is t3, and item 201 opens pages[1]. The range
    // checks keep a number beyond either list from being used as an index.
    const auto& list = tours();
    if (itemId >= 1 && itemId <= (int) list.size())
        startTour (juce::String::fromUTF8 (list[(size_t) itemId - 1].id));
    else if (itemId == 100)
    {
        // Languages other than French get the English pages. The folder is appended as it is, so
        // the address has to end with a slash.
        if (address.isNotEmpty())
            launchInBrowser (address + (i18n::currentLanguage() == "fr" ? "fr/" : "en/"));
    }
    else if (itemId == 101)
        openOfflineHelp();
    else if (itemId >= 200 && itemId < 200 + (int) pages.size())
        launchInBrowser (juce::URL (pages[(size_t) itemId - 200].file).toString (false));
}

// Does nothing when no contents page is found, which findHelpPage reports as an empty File.
void Controller::openContentsPage()
{
    const auto page = findHelpPage (offlineHelpFolders(), i18n::currentLanguage(), "index");
    if (page != juce::File())
        launchInBrowser (juce::URL (page).toString (false));
}

void Controller::openOfflineHelp()
{
    if (findHelpPage (offlineHelpFolders(), i18n::currentLanguage(), "index") != juce::File())
    {
        openContentsPage();
        return;
    }
    const auto base = helpBaseUrl();
    // exchange sets the flag and tells whether it was already set, so one flow runs at a time. The
    // flag stays up through the catalogue, the question and the installation, and is cleared on an
    // unreadable catalogue, a refusal or the end of the install.
    if (base.isEmpty() || downloading.exchange (true))
        return;

    const auto language = i18n::currentLanguage();
    juce::Component::SafePointer<juce::Component> screen (main);
    runJob (
        [this, screen, stop = cancelFlag, base, language]
        {
            // On the pool thread. The values needed were copied beforehand; the controller pointer
            // is only passed along, and used after the checks in the posted step.
            const auto pack = loadHelpCatalogue (base, language, stop.get());
            juce::MessageManager::callAsync (
                [this, screen, stop, pack, base, language]
                {
                    if (screen == nullptr || stop->isStopped())
                        return;
                    releaseIdlePool();
                    showPackQuestion (pack, base, language);
                });
        });
}

// The download uses the language named by the pack itself rather than the one requested. A pack of
// 1536 bytes is announced as 2 Ko.
void Controller::showPackQuestion (const HelpPack& pack, const juce::String& base,
                                   const juce::String& language)
{
    juce::ignoreUnused (language);
    if (pack.isEmpty())
    {
        downloading = false;
        showWarning (tr ("Aide hors ligne : catalogue illisible ou sans cette langue."));
        return;
    }
    juce::Component::SafePointer<juce::Component> screen (main);
    askQuestion (i18n::translateWithArgs ("Télécharger l'aide hors ligne (%1 Ko) ?",
                                          { juce::String (packKilobytes (pack.bytes)) }),
                 [this, screen, stop = cancelFlag, base, lang = pack.lang] (bool yes)
                 {
                     if (screen == nullptr || stop->isStopped())
                         return;
                     if (yes)
                         downloadPack (base, lang);
                     else
                         downloading = false;
                 });
}

void Controller::downloadPack (const juce::String& base, const juce::String& language)
{
    juce::Component::SafePointer<juce::Component> screen (main);
    // Looked up on the message thread and handed to the job by value.
    const auto folder = offlineHelpFolder();
    runJob (
        [this, screen, stop = cancelFlag, base, language, folder]
        {
            // An empty string means the package was installed; otherwise the text is shown to the
            // learner as it is.
            const auto error = installHelpPack (
                base, language, folder, {}, [stop] { return stop->isStopped(); }, stop.get());
            juce::MessageManager::callAsync (
                [this, screen, stop, error]
                {
                    if (screen == nullptr || stop->isStopped())
                        return;
                    releaseIdlePool();
                    downloading = false;
                    if (error.isNotEmpty())
                        showWarning (error);
                    else
                        openContentsPage();
                });
        });
}
} // namespace mv::tutorial
