// The tour overlay over stand-in windows carrying the controls the tours look for, and over
// the real library browser.

#include "settings/TourOverlay.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/BrowserTestSupport.h"

#include <gtest/gtest.h>

using namespace mv::tutorial;
using Outcome = Runner::Outcome;

namespace
{
// Wraps `mv::utf8` so that accented literals become proper strings. juce::String takes a plain
// char pointer as ASCII, so the comparisons with French text below go through this.
juce::String u (const char* s) { return mv::utf8 (s); }

/** A white window. */
struct WhiteHost : juce::Component
{
    // The solid white gives the painting test a known background to blend the veil with.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

/** The main screen's controls where a learner would find them, by component ID. */
struct MainStandIn : WhiteHost
{
    // Owns the controls, which are also children of this component. The map goes before the base
    // class does, so each control leaves its parent while the parent still exists.
    std::map<juce::String, std::unique_ptr<juce::Component>> controls;

    MainStandIn()
    {
        setSize (1000, 640);
        // The placement checks are computed from these numbers. In the 1000 by 640 window, songBox
        // ends at y = 52 with free space below it, while the keyboard runs from y = 500 down to
        // the bottom edge.
        const std::pair<const char*, juce::Rectangle<int>> places[] = {
            { "songBox", { 20, 20, 260, 32 } },     { "status", { 300, 20, 300, 32 } },
            { "handsBox", { 20, 70, 160, 32 } },    { "speedSlider", { 200, 70, 200, 32 } },
            { "modeBox", { 420, 70, 160, 32 } },    { "judgingBox", { 600, 70, 160, 32 } },
            { "playButton", { 800, 20, 120, 40 } }, { "scoreBadge", { 860, 120, 120, 60 } },
            { "keyboard", { 0, 500, 1000, 140 } },
        };
        for (const auto& [id, r] : places)
        {
            auto c = std::make_unique<juce::TextButton> (id);
            // The ID is what a target such as "id:keyboard" refers to. The button's text is the
            // same word, but only as a caption.
            c->setComponentID (id);
            c->setBounds (r);
            addAndMakeVisible (*c);
            // The move comes last because the lines above still use `c`. The component itself
            // stays at the same address, so the parent's child pointer remains valid.
            controls[id] = std::move (c);
        }
    }

    // `id` must be one of those placed in the constructor: for another key the map would insert an
    // empty pointer, and that would be dereferenced here.
    juce::Component& operator[] (const char* id) { return *controls[id]; }
};

/** The review dialog's controls: rows in a viewport, reread button, octave label and shifts. */
struct ReviewStandIn : WhiteHost
{
    // Members are destroyed in reverse order, so the toggles go before their rows, the rows before
    // `rows`, and `rows` before the viewport.
    juce::Viewport view;
    juce::Component rows;
    juce::OwnedArray<juce::Component> rowParts;
    juce::OwnedArray<juce::ToggleButton> keeps;
    juce::TextButton reread{ u ("Relire avec le modèle « imprimé »") }, add{ u ("Ajouter à Mes partitions") };
    juce::Label octave{ {}, u ("Octave MD / MG") };
    juce::Slider right, left;

    ReviewStandIn()
    {
        setSize (900, 600);
        addAndMakeVisible (view);
        view.setBounds (10, 10, 880, 480);
        // `false` leaves ownership here: `rows` is a member, and the viewport must not delete it.
        view.setViewedComponent (&rows, false);
        // Taller than the 480 pixel viewport, so the list really scrolls. The last row spans 450
        // to 590 and starts out only partly in view.
        rows.setSize (860, 600);
        for (int i = 0; i < 4; ++i)
        {
            auto* row = rowParts.add (new juce::Component());
            row->setBounds (0, i * 150, 860, 140);
            rows.addAndMakeVisible (row);
            auto* keep = keeps.add (new juce::ToggleButton (u ("Garder")));
            // Relative to the row. For row 0, at the top of a viewport placed at (10, 10), this
            // becomes (20, 20) in the dialog, the position the fourth tour's test expects.
            keep->setBounds (10, 10, 90, 24);
            row->addAndMakeVisible (keep);
        }
        for (auto* c : std::initializer_list<juce::Component*>{ &reread, &add, &octave, &right, &left })
            addAndMakeVisible (c);
        reread.setBounds (10, 500, 300, 30);
        // The label and the two sliders share one line, from x = 10 to 350, with gaps of 10. The
        // fourth tour is expected to light them as a single area of 340 by 30.
        octave.setBounds (10, 540, 120, 30);
        right.setBounds (140, 540, 100, 30);
        left.setBounds (250, 540, 100, 30);
        add.setBounds (700, 540, 190, 40);
        const auto tip =
            u ("Décaler d'une octave les notes de cette main (si le modèle s'est trompé d'octave)");
        right.setTooltip (tip);
        left.setTooltip (tip);
    }
};

// Records what `onTourEnd` reports. The count lets a test tell one report from none or from
// several, which the last outcome alone would not show.
struct Ended
{
    int calls = 0;
    // Starts as a value that is neither finished nor skipped, so a check for either fails if the
    // callback never ran.
    Outcome outcome = Outcome::idle;
    juce::String id;

    void watch (Overlay& o)
    {
        // The callback keeps a pointer to this object, so the object must stay where it is for as
        // long as the overlay can still end a tour.
        o.onTourEnd = [this] (const Tour& t, Outcome how)
        {
            ++calls;
            outcome = how;
            id = t.id;
        };
    }
};

// Sets French for one test and puts it back afterwards. The language is shared by the whole
// process, and the destructor also runs when a failed ASSERT leaves the test early. Declare it
// first, so that it is destroyed after the overlay and the host.
struct French
{
    French() { mv::i18n::setLanguage ("fr"); }
    ~French() { mv::i18n::setLanguage ("fr"); }
};

TEST (TourOverlay, WalksTourOneToTheEnd)
{
    French french;
    MainStandIn host;
    Overlay overlay (host, {});
    Ended ended;
    ended.watch (overlay);
    EXPECT_EQ (overlay.getComponentID(), "tutorialOverlay");
    EXPECT_EQ (overlay.getBounds(), host.getLocalBounds());
    EXPECT_TRUE (overlay.bubbleBounds().isEmpty());

    overlay.startTour (*findTour ("t1"));
    EXPECT_EQ (overlay.bubbleText(),
               u ("Bienvenue ! En une minute, découvre comment jouer ton premier morceau."));
    EXPECT_EQ (overlay.bubbleCounter(), "1 / 6");
    EXPECT_EQ (overlay.bubbleButtons().joinIntoString ("|"), u ("Passer|Précédent|Suivant"));
    EXPECT_FALSE (overlay.pressBubbleButton (u ("Précédent"))); // disabled on the first step
    EXPECT_TRUE (overlay.getTargetArea().isEmpty());
    // Without a spotlight the bubble is centred.
    const auto centred = overlay.bubbleBounds();
    EXPECT_EQ (centred.getWidth(), 380);
    EXPECT_EQ (centred.getX(), (1000 - 380) / 2);
    EXPECT_EQ (centred.getY(), (640 - centred.getHeight()) / 2);

    ASSERT_TRUE (overlay.pressBubbleButton ("Suivant"));
    EXPECT_EQ (overlay.bubbleCounter(), "2 / 6");
    // The spotlight is the control's bounds grown by 6 on each side, here (14, 14, 272, 44). The
    // bubble then starts 14 below it, at (14, 72).
    EXPECT_EQ (overlay.getTargetArea(), host["songBox"].getBounds().expanded (6));
    // Below the target, aligned with its left edge.
    EXPECT_EQ (overlay.bubbleBounds().getPosition(), juce::Point<int> (20 - 6, 52 + 6 + 14));

    ASSERT_TRUE (overlay.pressBubbleButton (u ("Précédent")));
    EXPECT_EQ (overlay.bubbleCounter(), "1 / 6");
    // Three presses lead from step 1 to step 4. The button works even on steps that also wait for
    // an event.
    for (int i = 0; i < 3; ++i)
        overlay.pressBubbleButton ("Suivant");
    EXPECT_EQ (overlay.bubbleCounter(), "4 / 6");
    // The keyboard fills the bottom: the bubble goes above it.
    EXPECT_EQ (overlay.bubbleBounds().getBottom(), 494 - 14);
    // Step 4 waits for a note, so the start of playback leaves it in place. Step 5 is the reverse:
    // the second note changes nothing, and only playback moves on to step 6.
    overlay.getRunner().notify (Runner::playbackStarted);
    EXPECT_EQ (overlay.bubbleCounter(), "4 / 6");
    overlay.getRunner().notify (Runner::notePlayed);
    EXPECT_EQ (overlay.bubbleCounter(), "5 / 6");
    overlay.getRunner().notify (Runner::notePlayed);
    EXPECT_EQ (overlay.bubbleCounter(), "5 / 6");
    overlay.getRunner().notify (Runner::playbackStarted);
    EXPECT_EQ (overlay.bubbleCounter(), "6 / 6");
    EXPECT_EQ (overlay.bubbleButtons().joinIntoString ("|"), u ("Passer|Précédent|Terminer"));
    // Reaching the last step is not yet the end. The callback comes only once the final button is
    // pressed.
    EXPECT_EQ (ended.calls, 0);
    ASSERT_TRUE (overlay.pressBubbleButton ("Terminer"));
    EXPECT_EQ (ended.calls, 1);
    EXPECT_EQ (ended.outcome, Outcome::finished);
    EXPECT_EQ (ended.id, "t1");
    EXPECT_TRUE (overlay.bubbleBounds().isEmpty());
    EXPECT_FALSE (overlay.hitTest (500, 300)); // stays, letting every click through
}

// Covers the three moments at which a target can be absent: before the tour starts, while its step
// is shown, and on the last step, where nothing is left to move to.
TEST (TourOverlay, SkipsWhatIsMissingOrVanishes)
{
    French french;
    {
        // No target at all: ended at once, the bubble never shown.
        WhiteHost empty;
        empty.setSize (800, 600);
        Overlay overlay (empty, {});
        Ended ended;
        ended.watch (overlay);
        overlay.startTour (*findTour ("t2"));
        // The end is reported even though no step was shown, and as finished rather than skipped,
        // since the user did not leave the tour.
        EXPECT_EQ (ended.calls, 1);
        EXPECT_EQ (ended.outcome, Outcome::finished);
        EXPECT_TRUE (overlay.bubbleBounds().isEmpty());
    }
    MainStandIn host;
    // Hidden before the start, so the counter shows 5 from the outset instead of promising a step
    // that cannot appear.
    host["scoreBadge"].setVisible (false);
    Overlay overlay (host, {});
    Ended ended;
    ended.watch (overlay);
    overlay.startTour (*findTour ("t1"));
    EXPECT_EQ (overlay.bubbleCounter(), "1 / 5");
    overlay.pressBubbleButton ("Suivant");
    // The shown target disappears: the next timer tick moves on.
    host["songBox"].setVisible (false);
    // Called by hand because the test runs no message loop that would fire the timer.
    overlay.timerCallback();
    EXPECT_EQ (overlay.bubbleText().upToFirstOccurrenceOf (".", false, false), u ("Ton clavier"));
    EXPECT_EQ (overlay.getTargetArea(), host["status"].getBounds().expanded (6));

    // On t2's last step, a vanishing target ends the tour as finished.
    overlay.startTour (*findTour ("t2"));
    for (int i = 0; i < 3; ++i)
        overlay.pressBubbleButton ("Suivant");
    EXPECT_EQ (overlay.bubbleCounter(), "4 / 4");
    host["judgingBox"].setVisible (false);
    overlay.timerCallback();
    EXPECT_EQ (ended.calls, 1);
    EXPECT_EQ (ended.outcome, Outcome::finished);
    EXPECT_EQ (ended.id, "t2");
}

// The skip button and Escape must give the same outcome. Restarting on the same overlay also shows
// that a skipped tour leaves it usable.
TEST (TourOverlay, SkipAndEscapeEndSkipped)
{
    French french;
    MainStandIn host;
    Overlay overlay (host, {});
    Ended ended;
    ended.watch (overlay);
    overlay.startTour (*findTour ("t2"));
    ASSERT_TRUE (overlay.pressBubbleButton ("Passer"));
    EXPECT_EQ (ended.calls, 1);
    EXPECT_EQ (ended.outcome, Outcome::skipped);

    overlay.startTour (*findTour ("t2"));
    // Keys are handed straight to the bubble, so the test does not depend on keyboard focus. The
    // cast relies on the bubble being the overlay's first child.
    auto* bubble = dynamic_cast<Overlay::Bubble*> (overlay.getChildComponent (0));
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (overlay.bubbleCounter(), "2 / 4");
    // A key the bubble does not use is returned as unhandled, so JUCE can offer it to other
    // components.
    EXPECT_FALSE (bubble->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (bubble->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (ended.calls, 2);
    EXPECT_EQ (ended.outcome, Outcome::skipped);
}

// When `hitTest` returns false, JUCE passes the click to whatever lies underneath. That lets the
// learner use the lit control while the veil and the bubble keep other clicks away.
TEST (TourOverlay, LetsClicksThroughTheSpotlightOnly)
{
    French french;
    MainStandIn host;
    Overlay overlay (host, {});
    overlay.startTour (*findTour ("t2"));
    const auto spot = overlay.getTargetArea();
    ASSERT_FALSE (spot.isEmpty());
    EXPECT_FALSE (overlay.hitTest (spot.getCentreX(), spot.getCentreY()));
    EXPECT_TRUE (overlay.hitTest (900, 400));
    EXPECT_TRUE (overlay.hitTest (overlay.bubbleBounds().getCentreX(), overlay.bubbleBounds().getCentreY()));

    // The offer swallows every click, and answers once.
    int answers = 0;
    bool said = false;
    overlay.showOffer (
        [&] (bool yes)
        {
            ++answers;
            said = yes;
        });
    // This point was open a moment ago. The offer has no spotlight, so the hole left by the tour
    // must be closed again.
    EXPECT_TRUE (overlay.hitTest (spot.getCentreX(), spot.getCentreY()));
    EXPECT_TRUE (overlay.hitTest (5, 5));
    EXPECT_EQ (overlay.bubbleText(),
               u ("Faire la visite ? En une minute, découvre comment jouer ton premier morceau."));
    EXPECT_EQ (overlay.bubbleButtons().joinIntoString ("|"), "Plus tard|Oui");
    EXPECT_EQ (overlay.bubbleCounter(), "");
    ASSERT_TRUE (overlay.pressBubbleButton ("Oui"));
    auto* bubble = dynamic_cast<Overlay::Bubble*> (overlay.getChildComponent (0));
    ASSERT_NE (bubble, nullptr);
    // Escape on an offer already answered must not answer a second time. A late "no" would show up
    // in both checks: a count of 2 and `said` turned false.
    bubble->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (answers, 1);
    EXPECT_TRUE (said);
    EXPECT_FALSE (overlay.hitTest (5, 5));
}

// Moves a single target around the window and compares the bubble's corner with a computed
// position, left to right and right to left.
TEST (TourOverlay, PlacesTheBubbleAroundTheTarget)
{
    French french;
    WhiteHost host;
    host.setSize (1000, 640);
    juce::TextButton target ("x");
    target.setComponentID ("keyboard");
    target.setBounds (100, 100, 50, 50);
    host.addAndMakeVisible (target);
    // One step is enough, as only the geometry matters. The tour is declared before the overlay
    // and therefore outlives it.
    Tour tour{ "tx", "Titre", "", Host::mainScreen, { { "id:keyboard", "Titre", "court", Wait::next } } };
    Overlay overlay (host, {});
    overlay.startTour (tour);
    // Measured once and used in the expected positions of all the cases, Arabic ones included.
    // This works because the step's own text stays the same and the bubble keeps its height.
    const int h = overlay.bubbleBounds().getHeight();
    ASSERT_GT (h, 76);

    struct Case
    {
        const char* language;
        juce::Rectangle<int> target;
        juce::Point<int> expected; // bubble's top left; the bubble is 380 wide
    };
    // Each target grows by 6 before anything is measured. The first one, (100, 100, 50, 50), is
    // lit from 94 to 156, so the bubble goes to y = 156 + 14 = 170. A target 600 high is lit from
    // y = 14 to 626, which leaves no room above or below, so a side is used. At x = 300 to 800
    // neither side has the 394 pixels needed, and the bubble sits 12 above the window's bottom.
    // The last case would start at x = 894 and is pulled back to 608.
    const Case cases[] = {
        { "fr", { 100, 100, 50, 50 }, { 94, 100 + 50 + 6 + 14 } },                 // below
        { "fr", { 100, 560, 50, 50 }, { 94, 554 - 14 - h } },                      // above
        { "fr", { 100, 20, 100, 600 }, { 200 + 6 + 14, 14 + 612 / 2 - h / 2 } },   // beside, right
        { "fr", { 700, 20, 250, 600 }, { 694 - 14 - 380, 14 + 612 / 2 - h / 2 } }, // beside, left
        { "fr", { 300, 20, 500, 600 }, { 294, 640 - h - 12 } },                    // at the bottom
        { "ar", { 600, 100, 50, 50 }, { 656 - 380, 170 } },             // mirrored: right edges meet
        { "ar", { 100, 20, 100, 600 }, { 220, 14 + 612 / 2 - h / 2 } }, // no room on the left
        { "ar", { 600, 20, 100, 600 }, { 594 - 14 - 380, 14 + 612 / 2 - h / 2 } }, // left first
        { "fr", { 900, 100, 100, 50 }, { 1000 - 380 - 12, 170 } },                 // clamped
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (mv::i18n::setLanguage (c.language));
        target.setBounds (c.target);
        // The same tour runs through all the cases. The target is read again first, then the
        // bubble is laid out from it in the language just set.
        overlay.followTarget();
        overlay.resized();
        EXPECT_EQ (overlay.bubbleBounds().getPosition(), c.expected)
            << c.language << " " << c.target.toString();
    }

    // Right to left, the button row mirrors: next at the left, skip at the right.
    ASSERT_TRUE (mv::i18n::setLanguage ("ar"));
    overlay.resized();
    auto* bubble = dynamic_cast<Overlay::Bubble*> (overlay.getChildComponent (0));
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->nextButton.getX(), 16);
    EXPECT_EQ (bubble->skipButton.getRight(), bubble->getWidth() - 16);
    EXPECT_LT (bubble->previousButton.getX(), bubble->counterArea.getX());
    // Going back to French on the same bubble shows that the mirroring is undone, not just applied
    // once.
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    overlay.resized();
    EXPECT_EQ (bubble->skipButton.getX(), 16);
    EXPECT_EQ (bubble->nextButton.getRight(), bubble->getWidth() - 16);
    EXPECT_LT (bubble->counterArea.getRight(), bubble->previousButton.getX());
}

TEST (TourOverlay, PaintsTheVeilAroundAClearSpotlight)
{
    French french;
    MainStandIn host;
    Overlay overlay (host, {});
    overlay.startTour (*findTour ("t1"));
    // The second step lights songBox, so the picture holds veil, spotlight and bubble together.
    overlay.pressBubbleButton ("Suivant");
    const auto spot = overlay.getTargetArea();
    // At scale 1 one image pixel is one component unit, so the bounds serve directly as pixel
    // positions.
    const auto image = host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f);
    // Compares each colour channel with a tolerance of 3, which absorbs rounding in the blending.
    // Alpha is not compared.
    const auto near = [] (juce::Colour c, juce::uint32 argb)
    {
        const juce::Colour want (argb);
        return std::abs (c.getRed() - want.getRed()) <= 3 && std::abs (c.getGreen() - want.getGreen()) <= 3
               && std::abs (c.getBlue() - want.getBlue()) <= 3;
    };
    // Black at 0.6 over white, everywhere but the spotlight.
    EXPECT_TRUE (near (image.getPixelAt (700, 300), 0xff666666)) << image.getPixelAt (700, 300).toString();
    // Three pixels in is still within the margin of 6 around the control, so the host's white
    // shows here and not the button. One pixel in lands on the spotlight's coloured outline.
    EXPECT_TRUE (near (image.getPixelAt (spot.getX() + 3, spot.getCentreY()), 0xffffffff));
    EXPECT_TRUE (near (image.getPixelAt (spot.getX() + 1, spot.getCentreY()), 0xff75adff))
        << image.getPixelAt (spot.getX() + 1, spot.getCentreY()).toString();
    const auto b = overlay.bubbleBounds();
    EXPECT_TRUE (near (image.getPixelAt (b.getX() + 10, b.getCentreY()), 0xff1b2839));
}

// Runs against the real browser, so a control that can no longer be found there makes the counter
// fall short of 4.
TEST (TourOverlay, TourThreeFindsEveryControlOfTheLibraryBrowser)
{
    French french;
    auto library = browsertest::libraryOf ({ { "Menuet", "Bach", 2.0, true }, { "Sonate", "Mozart", 5.0 } });
    mv::LibraryBrowser browser (library, {});
    browser.setSize (1000, 700);
    Overlay overlay (browser, {});
    Ended ended;
    ended.watch (overlay);
    overlay.startTour (*findTour ("t3"));
    for (int step = 1; step <= 4; ++step)
    {
        EXPECT_EQ (overlay.bubbleCounter(), juce::String (step) + " / 4");
        EXPECT_FALSE (overlay.getTargetArea().isEmpty()) << step;
        // The whole bubble must fit in the browser at each step, wherever the real layout puts the
        // target.
        EXPECT_TRUE (browser.getLocalBounds().contains (overlay.bubbleBounds())) << step;
        overlay.pressBubbleButton (step == 4 ? "Terminer" : "Suivant");
    }
    EXPECT_EQ (ended.outcome, Outcome::finished);
}

// The targets sit at different depths, inside a viewport or directly in the dialog, yet the
// spotlight must always be in the overlay's coordinates.
TEST (TourOverlay, TourFourSpotlightsTheFirstRowsKeepToggle)
{
    French french;
    ReviewStandIn host;
    Overlay overlay (host, {});
    overlay.startTour (*findTour ("t4"));
    EXPECT_EQ (overlay.bubbleCounter(), "1 / 5");
    // Row 0 fills (0, 0, 860, 140) of the scrolled content, and the viewport's offset of 10 is
    // added on both axes.
    EXPECT_EQ (overlay.getTargetArea(), juce::Rectangle<int> (10, 10, 860, 140).expanded (6));
    overlay.pressBubbleButton ("Suivant");
    EXPECT_EQ (overlay.getTargetArea(), juce::Rectangle<int> (20, 20, 90, 24).expanded (6));
    overlay.pressBubbleButton ("Suivant");
    EXPECT_EQ (overlay.getTargetArea(), host.reread.getBounds().expanded (6));
    overlay.pressBubbleButton ("Suivant");
    EXPECT_EQ (overlay.getTargetArea(), juce::Rectangle<int> (10, 540, 340, 30).expanded (6));
    overlay.pressBubbleButton ("Suivant");
    EXPECT_EQ (overlay.bubbleButtons()[2], "Terminer");
}

/** Renders tours over the stand-ins for looking at: only when QP_TOUR_SHOTS names a folder.
      QP_TOUR_SHOTS=/tmp/shots build-tests/tests/qp_tests_settings --gtest_filter='TourShots.*' */
TEST (TourShots, WritesStepsAndOfferInThreeLanguages)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("QP_TOUR_SHOTS", {});
    if (folderName.isEmpty())
        GTEST_SKIP() << "QP_TOUR_SHOTS is not set";
    const juce::File folder (folderName);
    ASSERT_TRUE (folder.createDirectory());
    French french;
    // A failed ASSERT in here leaves only the lambda. The test is marked as failed but goes on to
    // the next picture.
    auto write = [&] (juce::Component& c, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".png");
        // FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (
            c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), out));
    };
    for (const char* language : { "fr", "en", "ar" })
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        // Built anew for each language, after it is set, so nothing laid out for the previous one
        // carries over.
        MainStandIn host;
        Overlay overlay (host, {});
        overlay.showOffer ([] (bool) {});
        write (host, juce::String (language) + "-offer");
        overlay.startTour (*findTour ("t1"));
        for (int step = 1; step <= 6; ++step)
        {
            write (host, juce::String (language) + "-t1-step" + juce::String (step));
            // Moves on directly, without the event a step may wait for. After the sixth picture
            // this call ends the tour.
            overlay.getRunner().next();
        }
        ReviewStandIn review;
        Overlay reviewOverlay (review, {});
        reviewOverlay.startTour (*findTour ("t4"));
        reviewOverlay.getRunner().next();
        write (review, juce::String (language) + "-t4-step2");
    }
}
} // namespace
