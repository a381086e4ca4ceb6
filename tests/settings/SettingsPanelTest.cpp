/*
 * Checks the settings dialog from outside: which tab it opens on, where its frame is laid out,
 * what it reports and how it drives the custom colour editor. Panels are built from a Values
 * object, then a Reports recorder is attached to their callbacks and actions are applied, so each
 * test can compare the number of calls with what the action should cause. Custom colours live in
 * process-wide state, which the editor tests reset through FreshCustomColours before they store
 * their own. Clicks are posted messages, so the message loop has to run before a result can be
 * read, which the click helper does itself.
 */
#include "SettingsTestSupport.h"

#include "look/Theme.h"
#include "settings/DisplayPage.h"

using namespace settingstest;

namespace
{
mv::SettingsPanel::Values valuesOnTab (int tab)
{
    mv::SettingsPanel::Values values;
    values.initialTab = tab;
    return values;
}
} // namespace

TEST (SettingsPanel, InitialTabIsClampedToTheTabsPresent)
{
    // The last index is read from a real panel rather than written down, so adding or removing a
    // tab does not break the test.
    mv::SettingsPanel probe (valuesOnTab (0));
    const int last = probe.tabs().getNumTabs() - 1;
    ASSERT_GE (last, 0);
    EXPECT_EQ (probe.tabs().getTabNames()[0], "Affichage");

    // An index below the range goes to the first tab and one above it to the last: -1 shows 0, and
    // 9 shows the last tab as long as there are at most ten.
    const std::pair<int, int> cases[] = { { -1, 0 }, { 0, 0 }, { 9, last }, { last, last } };
    for (const auto& [asked, shown] : cases)
    {
        mv::SettingsPanel panel (valuesOnTab (asked));
        EXPECT_EQ (panel.tabs().getCurrentTabIndex(), shown) << asked;
    }
}

TEST (SettingsPanel, FrameGeometryWithThePianoFamily)
{
    mv::SettingsPanel panel ({});
    EXPECT_EQ (panel.getWidth(), 460);
    EXPECT_EQ (panel.getHeight(), 640);
    // The two buttons mirror each other in the 460 pixel width: this one ends at 330 + 110 = 440,
    // leaving 20 on the right, and the other starts at 20. The tabs end at 14 + 570 = 584, 8
    // pixels above the button row.
    EXPECT_EQ (panel.closeButton().getBounds(), juce::Rectangle<int> (330, 592, 110, 34));
    EXPECT_EQ (panel.aboutButton().getBounds(), juce::Rectangle<int> (20, 592, 110, 34));
    EXPECT_EQ (panel.tabs().getBounds(), juce::Rectangle<int> (0, 14, 460, 570));
    EXPECT_EQ (panel.tabs().getTabBarDepth(), 34);
    EXPECT_EQ (panel.closeButton().getButtonText(), "Fermer");
    EXPECT_EQ (panel.aboutButton().getButtonText(), juce::String::fromUTF8 ("À propos"));
    EXPECT_FALSE (panel.customEditor().isVisible());

    // The Instrument page's warning line fits in the usual height; its list can be drawn.
    panel.setSoundStatus (juce::String::fromUTF8 ("Ce piano n'a pas pu être chargé"));
    panel.setMidiInputs ({});
    EXPECT_EQ (panel.getHeight(), 640);
    EXPECT_TRUE (panel.renderInstrumentList().isValid());
    panel.setSoundStatus ({});
    EXPECT_EQ (panel.getHeight(), 640);

    // Dark background around the tabs and in the page.
    const auto image = snapshot (panel);
    // The first point lies above the tabs, which start at y 14. The second lies in the button row
    // between the buttons, which leave x 130 to 330 free, and the third in the left margin of the
    // page.
    EXPECT_EQ (image.getPixelAt (200, 5), mv::theme::darkBackground);
    EXPECT_EQ (image.getPixelAt (200, 605), mv::theme::darkBackground);
    EXPECT_EQ (image.getPixelAt (5, 300), mv::theme::darkBackground);
}

TEST (SettingsPanel, OpeningOnAnyTabReportsNothing)
{
    // The range runs past both ends on purpose, so that a clamped index is covered as well as the
    // ordinary ones.
    for (int tab = -1; tab <= 5; ++tab)
    {
        // Values that differ from every default, so that a control set with notification
        // would be seen.
        mv::SettingsPanel::Values values = valuesOnTab (tab);
        values.paletteId = "custom";
        values.showNoteNames = false;
        values.noteWriting = mv::NoteWriting::solfege;
        values.noteLetters = true;
        values.editorPaged = false;
        values.editorLetter = true;
        values.showFingers = false;
        values.funMode = false;

        // Declared before the panel so that it is destroyed after it: the installed callbacks
        // write into this object through a captured pointer.
        Reports reports;
        auto panel = std::make_unique<mv::SettingsPanel> (values);
        reports.install (*panel);
        panel->setSoundStatus ({});
        panel->setVisible (true);
        snapshot (*panel);
        // Change notifications may be posted rather than sent at once, so a count taken without
        // running the loop could be 0 too early.
        pump (30);
        EXPECT_EQ (reports.total(), 0) << "tab " << tab << ": " << reports.summary();
    }
}

TEST (SettingsPanel, CloseAndAboutReportThroughTheirCallbacks)
{
    mv::SettingsPanel panel ({});
    Reports reports;
    reports.install (panel);
    click (panel.closeButton());
    EXPECT_EQ (reports.count ("onClose"), 1);
    click (panel.aboutButton());
    EXPECT_EQ (reports.count ("onAbout"), 1);
    EXPECT_EQ (reports.total(), 2) << reports.summary();

    // Without callbacks the buttons do nothing.
    mv::SettingsPanel bare ({});
    // Calling an empty std::function throws, so getting past these clicks shows that the panel
    // tests its callbacks before calling them.
    click (bare.closeButton());
    click (bare.aboutButton());
}

TEST (SettingsPanel, ShowCustomEditorAppliesAModeOnlyWhenItChangesSomething)
{
    struct Case
    {
        const char* mode;
        mv::keycolours::CustomColours::Mode stored;
        int reports;
        mv::keycolours::CustomColours::Mode after;
    };
    using M = mv::keycolours::CustomColours::Mode;
    // An empty mode and an unknown word such as "doigt" leave the stored mode alone, and so does
    // asking for the mode already stored. Only a real change, such as note to hand, is stored and
    // reported, and then exactly once.
    const Case cases[] = {
        { "hand", M::note, 1, M::hand }, { "finger", M::note, 1, M::finger },
        { "note", M::hand, 1, M::note }, { "", M::finger, 0, M::finger },
        { "hand", M::hand, 0, M::hand }, { "doigt", M::note, 0, M::note },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        FreshCustomColours fresh;
        mv::keycolours::CustomColours stored;
        stored.mode = c.stored;
        // A recognisable colour in a field the mode does not touch: it must survive the switch,
        // which shows that the mode is changed within the stored colours and not on a fresh set.
        stored.rightHand = juce::Colour (0xff112233);
        mv::keycolours::setCustomColours (stored);

        mv::SettingsPanel panel ({});
        Reports reports;
        reports.install (panel);
        panel.showCustomEditor (true, c.mode);

        EXPECT_EQ (reports.total(), c.reports) << reports.summary();
        EXPECT_EQ (reports.count ("onCustomColoursChanged"), c.reports);
        EXPECT_EQ (mv::keycolours::currentCustomColours().mode, c.after);
        EXPECT_EQ (panel.customEditor().getColours().mode, c.after);
        EXPECT_EQ (panel.customEditor().getColours().rightHand, juce::Colour (0xff112233));
        EXPECT_TRUE (panel.customEditor().isVisible());
        EXPECT_EQ (panel.customEditor().getBounds(), panel.getLocalBounds());
        // The mode buttons are indexed by the enum's numeric value, so reordering either one alone
        // breaks this check.
        EXPECT_TRUE (panel.customEditor().modeButton ((int) c.after).getToggleState());
    }
}

TEST (SettingsPanel, EditorShowsTheStoredColoursEachTimeItOpens)
{
    FreshCustomColours fresh;
    mv::SettingsPanel panel ({});
    panel.showCustomEditor (true, {});
    panel.showCustomEditor (false, {});
    EXPECT_FALSE (panel.customEditor().isVisible());

    // Changed elsewhere while the editor was hidden: the next opening shows the new colours.
    auto stored = mv::keycolours::currentCustomColours();
    stored.notes[0] = juce::Colour (0xff445566);
    mv::keycolours::setCustomColours (stored);
    panel.showCustomEditor (true, {});
    EXPECT_EQ (panel.customEditor().noteCell (0).getColour(), juce::Colour (0xff445566));

    // The editor hides the whole dialog.
    const auto image = snapshot (panel);
    EXPECT_EQ (image.getPixelAt (200, 5), mv::theme::darkBackground);
    EXPECT_EQ (image.getPixelAt (5, 630), mv::theme::darkBackground);
}
