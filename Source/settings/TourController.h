#pragma once

/** Decides when and where the guided tours run, for the main screen's whole life: the offer of
    the first tour to a new learner, the library and import tours the first time their dialog
    shows, any tour chosen from the help menu (opening the library first when its dialog is
    closed), and the main screen's events forwarded to the running tour. Remembers the tours
    seen in "toursDone". Also builds the help menu and runs the offline-help flow: question,
    download on its own worker thread, installation, page opened in the browser.

    Not persistent (the snapshot mode): no setting read or written, no offer, no tour started
    by itself.

    Message thread only, except the two offline-help jobs on the controller's pool thread, which
    only post their results back and never touch the controller. */

#include "OfflineHelp.h"
#include "Tour.h"
#include "TourOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace mv::tutorial
{
/** What the main screen reports to a running tour. */
enum class Event
{
    notePlayed = 0,
    playbackStarted = 1
};

/** The dialogs and the browser the help uses. Empty members use the framework's asynchronous
    boxes and xdg-open; tests fill them. Message thread. */
struct HelpPrompts
{
    std::function<void (const juce::String& address)> openAddress;
    std::function<void (const juce::String& title, const juce::String& text)> warning;
    /** An OK / cancel question; answer(true) for OK, later. */
    std::function<void (const juce::String& title, const juce::String& text, const juce::String& okText,
                        const juce::String& cancelText, std::function<void (bool)> answer)>
        confirm;
};

HelpPrompts& helpPrompts();

/** The address of the online help, set at build time (QP_ONLINE_HELP_ADDRESS); empty by
    default, which disables the menu's online-help item. */
juce::String onlineHelpAddress();

/** Opens an address (a web address or a file URL) in the default browser: xdg-open started
    with an argument list, so no shell ever reads the address. */
void launchInBrowser (const juce::String& address);

/** The size a download question announces: whole KiB, rounded up. */
juce::int64 packKilobytes (juce::int64 bytes);

/** The front-most visible dialog window whose content is a library browser (host 1) or an
    import review (host 2): its content. Null for any
    other host. */
juce::Component* findHostWindow (Host host);

/** The help menu: tours 1 to 4, a separator, online help 100, then offline help: item 101
    when nothing is installed, else a submenu of the installed pages numbered from 200. */
struct HelpMenu
{
    juce::PopupMenu menu;
    std::vector<OfflinePage> pages;
};

HelpMenu buildHelpMenu (const juce::String& onlineAddress, const juce::String& language,
                        const juce::Array<juce::File>& folders, const juce::String& baseUrl,
                        bool downloading);

class Controller : public juce::Timer
{
public:
    Controller (juce::Component& mainScreen, bool persistent);
    ~Controller() override;

    /** Unfolds the main screen's side panel at once; given to overlays on the main screen. */
    std::function<void()> onRevealTargets;
    /** Opens the library browser, for a tour whose dialog is not open. */
    std::function<void()> onHostNeeded;
    /** The host window look-up; findHostWindow by default. */
    std::function<juce::Component*(Host)> findHost;

    /** Once per learner: posts the offer over the main screen. */
    void offerFirstTour();
    /** Shows the offer over a component; the overlay showing it. */
    Overlay* offerOn (juce::Component& host);
    /** As the menu's tour items do. */
    void startTour (const juce::String& id);
    /** A new overlay on host already running the tour. */
    Overlay* startTourOn (juce::Component& host, const Tour& tour);
    void notify (Event event);
    bool isTourDone (const juce::String& id) const;

    /** Shows the help menu below the anchor, asynchronously. */
    void showHelpMenu (juce::Component& anchor);
    /** What a chosen menu item does; 0 and unknown ids do nothing. */
    void handleMenuChoice (int itemId, const std::vector<OfflinePage>& pages,
                           const juce::String& onlineAddress);
    /** Opens the installed contents page, or asks to download the language's package. */
    void openOfflineHelp();

    void timerCallback() override;

    /** While the screen rests (no dialog, nothing moves) nothing is looked for and the overlay
        stops following its target; false looks and follows again at once. */
    void setResting (bool resting);

    // Inspection, for tests and the snapshot mode.
    Overlay* currentOverlay() const noexcept { return overlay.get(); }
    int retiredCount() const noexcept { return (int) retiredOverlays.size(); }
    const juce::StringArray& getToursDone() const noexcept { return toursDone; }
    const juce::String& getPendingTourId() const noexcept { return pendingTourId; }
    bool isDownloading() const noexcept { return downloading.load(); }
    /** The online help's address; onlineHelpAddress() unless a test sets it. */
    juce::String onlineAddress = onlineHelpAddress();

private:
    Overlay* makeOverlay (juce::Component& host);
    void retire (Overlay* which);
    void markDone (const juce::String& id);
    void showPackQuestion (const HelpPack& pack, const juce::String& base, const juce::String& language);
    void downloadPack (const juce::String& base, const juce::String& language);
    void openContentsPage();

    juce::Component::SafePointer<juce::Component> main;
    const bool persistent;
    juce::StringArray toursDone;
    std::unique_ptr<Overlay> overlay;
    std::vector<std::unique_ptr<Overlay>> retiredOverlays;
    juce::String pendingTourId;
    /** Set when the controller goes; read by the jobs and by every posted step. */
    std::shared_ptr<DownloadStop> cancelFlag = std::make_shared<DownloadStop>();
    std::atomic<bool> downloading{ false };
    bool resting = false;
    /** The help's downloads, one at a time; made for the first one and let go when none is
        left, so that no idle thread wakes the program meanwhile. */
    std::unique_ptr<juce::ThreadPool> pool;
    void runJob (std::function<void()> job);
    void releaseIdlePool();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Controller)
};
} // namespace mv::tutorial
