// The tour table and the selector language over a small synthetic window.

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "settings/TargetSelector.h"
#include "settings/Tour.h"

#include <gtest/gtest.h>

using namespace mv::tutorial;

namespace
{
// The literals here are UTF-8 bytes, which juce::String's plain const char* constructor does not
// decode. Any accented text compared with a component's text must therefore go through this.
juce::String u (const char* s) { return mv::utf8 (s); }

TEST (TourTable, MatchesTheFourTours)
{
    const auto& all = tours();
    // A fatal check, because the loop below indexes the table up to 3.
    ASSERT_EQ (all.size(), 4u);
    struct Row
    {
        const char* id;
        const char* title;
        const char* page;
        Host host;
        size_t steps;
    };
    const Row rows[] = {
        { "t1", "Visite : découvrir l'écran", "tutorials/01-first-song", Host::mainScreen, 6 },
        { "t2", "Visite : travailler un morceau", "tutorials/03-practice-a-song", Host::mainScreen, 4 },
        { "t3", "Visite : la bibliothèque", "tutorials/04-library", Host::libraryBrowser, 4 },
        { "t4", "Visite : importer une photo / un PDF", "tutorials/05-import-photo-pdf", Host::importReview,
          5 },
    };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ (all[i].id, rows[i].id);
        EXPECT_STREQ (all[i].title, rows[i].title);
        EXPECT_STREQ (all[i].helpPage, rows[i].page);
        EXPECT_EQ (all[i].host, rows[i].host);
        EXPECT_EQ (all[i].steps.size(), rows[i].steps);
        // Compares addresses: the lookup must hand back the entry inside the table itself, not an
        // equal copy.
        EXPECT_EQ (findTour (rows[i].id), &all[i]);
    }
    // A miss gives null, and the match is exact: neither an empty id nor a different case finds
    // anything.
    EXPECT_EQ (findTour ("t5"), nullptr);
    EXPECT_EQ (findTour (""), nullptr);
    EXPECT_EQ (findTour ("T1"), nullptr);

    // Targets, waits and the texts whose characters are easy to get wrong.
    const auto& t1 = all[0].steps;
    // Keep one entry per step of the first tour. The loop below runs over the table's steps, not
    // over this array. An empty target stands for a step that points at nothing.
    const char* t1Targets[] = {
        "", "id:songBox", "id:status", "id:keyboard", "id:playButton", "id:scoreBadge"
    };
    for (size_t i = 0; i < t1.size(); ++i)
        EXPECT_STREQ (t1[i].target, t1Targets[i]);
    EXPECT_EQ (t1[3].wait, Wait::note);
    EXPECT_EQ (t1[4].wait, Wait::playback);
    for (const auto& tour : all)
        for (size_t i = 0; i < tour.steps.size(); ++i)
        {
            // Only steps 3 and 4 of the first tour wait for something other than "next"; they are
            // checked just above, so here they are skipped.
            if (!(tour.id == juce::String ("t1") && (i == 3 || i == 4)))
            {
                EXPECT_EQ (tour.steps[i].wait, Wait::next);
            }
        }
    EXPECT_STREQ (all[2].steps[0].title, "Des partitions libres de droits.");
    EXPECT_STREQ (all[2].steps[1].text,
                  "un titre, un compositeur, un style\xE2\x80\xA6 Les accents ne comptent pas.");
    EXPECT_STREQ (all[3].steps[1].target, "rows > toggle");
    // The escapes fix the exact bytes of the accents and quotation marks, since a look-alike
    // character would make the selector miss its button.
    EXPECT_STREQ (all[3].steps[2].target,
                  "button:Relire avec le mod\xC3\xA8le \xC2\xAB photo \xC2\xBB|Relire avec le mod\xC3\xA8le "
                  "\xC2\xAB imprim\xC3\xA9 \xC2\xBB");
    EXPECT_STREQ (all[3].steps[3].target,
                  "label:Octave MD / MG + tooltip:Décaler d'une octave les notes de cette "
                  "main (si le modèle s'est trompé d'octave)");
}

// Shared by three sliders, and must stay equal, byte for byte, to what follows "tooltip:" in the
// selectors below.
const char* tooltipText = "Décaler d'une octave les notes de cette main (si le modèle s'est trompé d'octave)";

/** A window with one of each kind of control, every component named for the checks. */
struct Window
{
    // The components are plain members and the parents only refer to them. The root comes first so
    // that it is destroyed last, after its children have detached themselves.
    juce::Component root, panel, nested, lower, hiddenPanel, clipper, overlay;
    juce::Label octave{ "octave", u ("Octave MD / MG") };
    juce::Slider upShift, downShift, hiddenShift;
    // Same text as the real button, and added to the window before it, so a search that took any
    // kind of button would return this one.
    juce::ToggleButton toggleLookalike{ "Jouer ce morceau" };
    juce::TextButton play{ "Jouer ce morceau" }, reread{ u ("Relire avec le modèle « imprimé »") },
        inOverlay{ "Jouer ce morceau" };
    juce::ComboBox collections;
    juce::TextEditor search;
    juce::Component keyboard, keyboardLike, partlyClipped;
    juce::Viewport emptyView, rowsView;
    juce::Component emptyContent, rowsContent, row1, row2;
    juce::ToggleButton keep1, other1, keep2;

    Window()
    {
        root.setName ("root");
        root.setComponentID ("keyboard-root");
        root.setBounds (0, 0, 400, 300);
        // Renaming leaves a button's text alone, because the constructor copied it: "play" is the
        // name the checks read, while "button:" still compares "Jouer ce morceau". Each child also
        // becomes visible here, so anything meant to be hidden must be hidden after its add.
        auto add =
            [] (juce::Component& parent, juce::Component& child, const char* name, juce::Rectangle<int> r)
        {
            child.setName (name);
            child.setBounds (r);
            parent.addAndMakeVisible (child);
        };
        add (root, panel, "panel", { 0, 0, 200, 100 });
        add (panel, octave, "octave", { 10, 10, 80, 20 });
        add (panel, nested, "nested", { 100, 0, 100, 100 });
        add (nested, upShift, "upShift", { 0, 10, 40, 20 });
        upShift.setTooltip (u (tooltipText));
        add (root, lower, "lower", { 0, 100, 200, 100 });
        add (lower, downShift, "downShift", { 150, 50, 40, 20 });
        downShift.setTooltip (u (tooltipText));
        add (root, hiddenPanel, "hiddenPanel", { 200, 0, 100, 100 });
        add (hiddenPanel, hiddenShift, "hiddenShift", { 0, 0, 40, 20 });
        hiddenShift.setTooltip (u (tooltipText));
        // Hides only the panel. The slider inside keeps its own visible flag, so a selector still
        // finds it, but it has no area on screen.
        hiddenPanel.setVisible (false);
        add (root, overlay, "overlay", { 0, 0, 400, 300 });
        // This ID marks the subtree that the search must skip. Its button has the text of "play"
        // and is added earlier, so it would win if the search went in.
        overlay.setComponentID (overlayComponentId);
        add (overlay, inOverlay, "inOverlay", { 0, 0, 50, 20 });
        add (root, toggleLookalike, "toggleLookalike", { 0, 200, 80, 20 });
        add (root, play, "play", { 100, 200, 80, 20 });
        add (root, reread, "reread", { 200, 200, 80, 20 });
        add (root, collections, "collections", { 300, 200, 80, 20 });
        // The second argument is the item's ID, not its index; the language test changes item 2
        // through it.
        collections.addItem ("Morceaux", 1);
        collections.addItem ("Exercices", 2);
        add (root, search, "search", { 300, 230, 80, 20 });
        add (root, keyboardLike, "keyboardLike", { 0, 280, 10, 10 });
        // Added before the real keyboard, so comparing only the start of the ID would find this
        // one first.
        keyboardLike.setComponentID ("keyboardX");
        add (root, keyboard, "keyboard", { 20, 280, 100, 20 });
        keyboard.setComponentID ("keyboard");
        add (root, clipper, "clipper", { 300, 0, 50, 50 });
        // Reaches well beyond its 50 x 50 parent: from 30 to 50 on each axis only 20 x 20 pixels
        // can show.
        add (clipper, partlyClipped, "partlyClipped", { 30, 30, 100, 100 });
        add (root, emptyView, "emptyView", { 200, 100, 50, 50 });
        // False keeps the content owned by this struct; otherwise the viewport would delete a
        // member.
        emptyView.setViewedComponent (&emptyContent, false);
        add (root, rowsView, "rowsView", { 250, 100, 150, 90 });
        rowsView.setViewedComponent (&rowsContent, false);
        // Taller than the 90-pixel viewport so that it can scroll. The two rows end at 80, so
        // scrolling to 100 takes both out of view.
        rowsContent.setSize (150, 200);
        add (rowsContent, row1, "row1", { 0, 0, 150, 40 });
        add (row1, keep1, "keep1", { 5, 5, 20, 20 });
        add (row1, other1, "other1", { 30, 5, 20, 20 });
        add (rowsContent, row2, "row2", { 0, 40, 150, 40 });
        add (row2, keep2, "keep2", { 5, 5, 20, 20 });
    }

    // Joins the names in the order found, so one string checks the matches, their order and their
    // repeats; no match gives an empty string.
    juce::String names (const juce::String& selector)
    {
        juce::StringArray list;
        for (auto* c : resolveTargets (root, selector))
            list.add (c->getName());
        return list.joinIntoString (",");
    }
};

TEST (TargetSelector, ResolvesEachKindInSearchOrder)
{
    Window w;
    struct Case
    {
        const char* selector;
        const char* expected;
    };
    // The search goes depth first. upShift, two levels down in the first panel, comes before
    // downShift, one level down in the next; a search level by level would swap them. "+" joins
    // its parts in written order and keeps repeats, "|" offers alternatives, and ">" searches
    // inside what the left side found. A combo matches on a whole item text, so "Exer" finds
    // nothing.
    const Case cases[] = {
        // " + " splits first; the label's value keeps its own " / "; tooltips collect every match.
        { "label:Octave MD / MG + tooltip:Décaler d'une octave les notes de cette main (si le modèle s'est "
          "trompé d'octave)",
          "octave,upShift,downShift,hiddenShift" },
        { "label:Octave MD / MG", "octave" },
        // Exact, untranslated component IDs; the root is never a target.
        { "id:keyboard", "keyboard" },
        { "id:keyboard-root", "" },
        { "id:keyboardX", "keyboardLike" },
        // Never a toggle with the same text; the overlay's own button is never seen.
        { "button:Jouer ce morceau", "play" },
        { "button:Relire avec le modèle « photo »|Relire avec le modèle « imprimé »", "reread" },
        { "combo:Exercices", "collections" },
        { "combo:Exer", "" },
        { "editor", "search" },
        { "toggle", "toggleLookalike" },
        { "rows", "" }, // the first viewport is empty
        { "slider", "" },
        { "", "" },
        { "label > tooltip", "" },
        { "id:nested > tooltip:Décaler d'une octave les notes de cette main (si le modèle s'est trompé "
          "d'octave)",
          "upShift" },
        { "id:nested + id:keyboard + id:nested", "nested,keyboard,nested" },
    };
    // Set here because the constructor gives this panel no ID, and two of the cases need one.
    w.nested.setComponentID ("nested");
    for (const auto& c : cases)
        EXPECT_EQ (w.names (u (c.selector)), u (c.expected)) << c.selector;

    // With the rows in the first viewport, "rows" finds the first row; "rows > toggle" is the row's first toggle.
    w.root.removeChildComponent (&w.emptyView);
    EXPECT_EQ (w.names ("rows"), "row1");
    // The scope matters: searched from the root, "toggle" alone gives toggleLookalike, which comes
    // earlier in the window.
    EXPECT_EQ (w.names ("rows > toggle"), "keep1");
}

TEST (TargetSelector, ComparesVisibleTextsInTheUiLanguage)
{
    Window w;
    // Reference counted: the var made below shares the object, so it needs no delete.
    juce::DynamicObject::Ptr strings = new juce::DynamicObject();
    strings->setProperty ("Jouer ce morceau", "Play this piece");
    strings->setProperty ("Exercices", "Exercises");
    ASSERT_TRUE (mv::i18n::setCatalogues ("en", juce::var (strings.get()), {}));
    // The controls are relabelled by hand. The selector keeps its French words, which must be
    // translated before they are compared with the English on screen.
    w.play.setButtonText ("Play this piece");
    w.collections.changeItemText (2, "Exercises");
    EXPECT_EQ (w.names ("button:Jouer ce morceau"), "play");
    EXPECT_EQ (w.names ("combo:Exercices"), "collections");
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    // The button still reads "Play this piece" while the selector now stands for the French words,
    // so they no longer match. Switching back also leaves French for the tests that follow.
    EXPECT_EQ (w.names ("button:Jouer ce morceau"), "");
}

TEST (TargetSelector, BoundsUniteVisibleClippedParts)
{
    Window w;
    // The overlay has the root's origin and size, so the expected rectangles can be read as window
    // coordinates.
    const auto bounds = [&w] (const char* selector, std::function<void()> reveal = {})
    { return targetBounds (w.root, w.overlay, u (selector), reveal); };

    EXPECT_EQ (bounds ("id:keyboard"), juce::Rectangle<int> (20, 280, 100, 20));
    // The label and the two shown sliders; the slider in the hidden panel adds nothing.
    EXPECT_EQ (
        bounds ("label:Octave MD / MG + tooltip:Décaler d'une octave les notes de cette main (si le modèle "
                "s'est trompé d'octave)"),
        juce::Rectangle<int> (10, 10, 180, 160));
    // Clipped by its parent; a row scrolled into its viewport is measured where it shows.
    w.partlyClipped.setComponentID ("clipped");
    // The clipper starts at x 300 and ends at 350 x 50, so the child begins at (330, 30) and is
    // cut to 20 x 20.
    EXPECT_EQ (bounds ("id:clipped"), juce::Rectangle<int> (330, 30, 20, 20));
    w.root.removeChildComponent (&w.emptyView);
    // The viewport at (250, 100) plus the toggle's (5, 5) in the first row gives (255, 105).
    EXPECT_EQ (bounds ("rows > toggle"), juce::Rectangle<int> (255, 105, 20, 20));
    w.rowsView.setViewPosition (0, 100);
    // The first row now lies from 100 to 60 pixels above the viewport's top edge: found, but with
    // nothing to show.
    EXPECT_TRUE (bounds ("rows").isEmpty());
    EXPECT_TRUE (bounds ("nothing:at all").isEmpty());
    EXPECT_TRUE (bounds ("button:Absent").isEmpty());
    // Found and visible, but a width of zero counts as nothing to show.
    w.keyboard.setSize (0, 20);
    EXPECT_TRUE (bounds ("id:keyboard").isEmpty());
}

TEST (TargetSelector, RevealsAHiddenTargetOnceAndMeasuresItUnfolded)
{
    Window w;
    w.hiddenShift.setComponentID ("shift");
    int calls = 0;
    // With no visible area at first, the callback runs and the target is measured again. The panel
    // at (200, 0) then gives the slider's 40 x 20 at that corner.
    const auto area = targetBounds (w.root, w.overlay, "id:shift",
                                    [&]
                                    {
                                        ++calls;
                                        w.hiddenPanel.setVisible (true);
                                    });
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (area, juce::Rectangle<int> (200, 0, 40, 20));

    // Nothing to unfold: called once, and still nothing to show.
    w.hiddenPanel.setVisible (false);
    calls = 0;
    EXPECT_TRUE (targetBounds (w.root, w.overlay, "id:shift", [&] { ++calls; }).isEmpty());
    EXPECT_EQ (calls, 1);
    // Without a callback a hidden target simply gives an empty area.
    EXPECT_TRUE (targetBounds (w.root, w.overlay, "id:shift").isEmpty());
}
} // namespace
