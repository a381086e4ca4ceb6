/*
 * Tests the display page of the settings dialog together with the two components it shows, the
 * palette strip and the help bubble. Most tests open a panel from a set of values, install
 * recording callbacks, act on a control and compare what was reported with what the page shows.
 * Layout is checked in exact pixels, including the shift when the custom palette brings in an
 * extra button. The strip and the bubble are also drawn alone into images and sampled at single
 * points. One test switches the program-wide note names and relies on a guard to switch them back.
 */
#include "SettingsTestSupport.h"

#include "i18n/NoteNames.h"
#include "look/Theme.h"
#include "settings/DisplayPage.h"
#include "settings/HelpBubble.h"
#include "views/KeyColours.h"

using namespace settingstest;

namespace
{
using Page = mv::SettingsPanel::DisplayPage;

// The comparison is exact and case-sensitive, so "Hands" is not "hands". An unknown id gives -1,
// which must not be used as an index.
int indexOf (const char* id)
{
    const auto& table = mv::keycolours::palettes();
    for (size_t i = 0; i < table.size(); ++i)
        if (juce::String (table[i].id) == id)
            return (int) i;
    return -1;
}

/** Letter names for the length of a test, switched back after. */
struct LetterNamesRestored
{
    ~LetterNamesRestored() { mv::i18n::setNoteLetters (false); }
};
} // namespace

TEST (DisplayPage, PaletteListHoldsTheGroupsAndTheirMembersInOrder)
{
    mv::SettingsPanel panel ({});
    auto& list = panel.displayPage()->paletteList();

    // (heading, item id) in menu order.
    std::vector<std::pair<juce::String, int>> menu;
    for (juce::PopupMenu::MenuItemIterator it (*list.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        // Headings keep their text, while choosable items get an empty string, so the two kinds
        // can be told apart by the first member.
        menu.emplace_back (item.isSectionHeader ? item.text : juce::String(), item.itemID);
    }

    const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
        { "Par main, par doigt, unie", { "hands", "fingers", "plain" } },
        { "Par note, conventions actuelles",
          { "rainbow", "rainbow-red", "degrees", "colourblind", "shapes", "tubes" } },
        { "Par note, cercles", { "wheel", "fifths" } },
        { "Par note, historiques",
          { "scriabin", "castel", "newton", "field", "jameson", "seemann", "rimington", "bishop",
            "helmholtz" } },
        { "Personnalisée", { "custom" } },
    };
    // Runs over headings and items alike and is compared with the menu size at the end, so an
    // extra entry after the last group would be noticed. Five headings and 21 palettes make 26
    // entries.
    size_t at = 0;
    for (const auto& [heading, members] : expected)
    {
        ASSERT_LT (at, menu.size());
        EXPECT_EQ (menu[at].first, juce::String::fromUTF8 (heading));
        EXPECT_EQ (menu[at].second, 0) << "a heading cannot be chosen";
        ++at;
        for (const char* id : members)
        {
            // Fatal on failure, since the next lines read the menu at this index.
            ASSERT_LT (at, menu.size());
            EXPECT_EQ (menu[at].second, indexOf (id) + 1) << id;
            EXPECT_EQ (list.getItemText (list.indexOfItemId (menu[at].second)),
                       mv::keycolours::palettes()[(size_t) indexOf (id)].name());
            ++at;
        }
    }
    EXPECT_EQ (at, menu.size());
    // A ComboBox does not count section headings: 3 + 6 + 2 + 9 + 1 = 21.
    EXPECT_EQ (list.getNumItems(), 21);
}

TEST (DisplayPage, PaletteIdSelectsItsPaletteAndAnUnknownOneRainbowSilently)
{
    // Pairs of requested id and shown id. An empty id, an unknown one and one in the wrong case
    // all fall back to rainbow.
    const std::pair<const char*, const char*> cases[] = {
        { "", "rainbow" },    { "nonsense", "rainbow" }, { "Hands", "rainbow" },
        { "hands", "hands" }, { "bishop", "bishop" },
    };
    for (const auto& [asked, shown] : cases)
    {
        SCOPED_TRACE (asked);
        mv::SettingsPanel::Values values;
        values.paletteId = asked;
        mv::SettingsPanel panel (values);
        Reports reports;
        reports.install (panel);
        // Runs any posted notification, so that the zero reports checked below also cover late
        // ones.
        pump();
        auto& page = *panel.displayPage();
        EXPECT_EQ (page.paletteList().getSelectedId(), indexOf (shown) + 1);
        EXPECT_EQ (juce::String (page.strip().getPalette().id), shown);
        EXPECT_EQ (page.bubble().getText(), mv::keycolours::paletteDescription (shown));
        EXPECT_FALSE (page.editColoursButton().isVisible());
        EXPECT_EQ (reports.total(), 0) << reports.summary();
    }
}

TEST (DisplayPage, CustomPaletteShowsItsButtonAndMovesTheControlsBelow)
{
    mv::SettingsPanel panel ({});
    Reports reports;
    reports.install (panel);
    auto& page = *panel.displayPage();

    // Everything under the place of the extra button. The components are owned by the page, and
    // these are only pointers used to compare positions.
    const std::vector<juce::Component*> below = {
        &page.noteNamesToggle(), &page.rowLabel (0),    &page.noteWritingList(), &page.rowLabel (1),
        &page.notationList(),    &page.rowLabel (2),    &page.editorViewList(),  &page.rowLabel (3),
        &page.editorPaperList(), &page.fingersToggle(), &page.funModeToggle(),
    };
    const std::vector<juce::Component*> above = { &page.heading(), &page.paletteList(), &page.strip(),
                                                  &page.bubble() };
    // Only the y positions matter, since the button shifts the rows downwards and leaves their x
    // alone.
    auto tops = [] (const std::vector<juce::Component*>& components)
    {
        std::vector<int> y;
        for (auto* c : components)
            y.push_back (c->getY());
        return y;
    };
    const auto belowBefore = tops (below);
    const auto aboveBefore = tops (above);

    choose (page.paletteList(), indexOf ("custom") + 1);
    EXPECT_EQ (reports.count ("onPaletteChanged"), 1);
    EXPECT_EQ (reports.palette, "custom");
    ASSERT_TRUE (page.editColoursButton().isVisible());
    EXPECT_EQ (page.editColoursButton().getButtonText(), juce::String::fromUTF8 ("Modifier mes couleurs…"));
    // The bubble ends at 156 + 96 = 252, so the button sits 10 below it. Its height of 30 and a
    // gap of 10 make up the 40 by which the rows move.
    EXPECT_EQ (page.editColoursButton().getBounds(), juce::Rectangle<int> (20, 262, 220, 30));
    EXPECT_EQ (tops (above), aboveBefore);
    const auto belowAfter = tops (below);
    for (size_t i = 0; i < below.size(); ++i)
        EXPECT_EQ (belowAfter[i], belowBefore[i] + 40) << i;
    // Nothing is cut off at the bottom of the dialog.
    EXPECT_LE (page.funModeToggle().getBottom(), page.getHeight() - 14);

    // Leaving the custom palette must undo the shift completely, or the rows would creep down with
    // each change of palette.
    choose (page.paletteList(), indexOf ("fifths") + 1);
    EXPECT_EQ (reports.palette, "fifths");
    EXPECT_FALSE (page.editColoursButton().isVisible());
    EXPECT_EQ (tops (below), belowBefore);
    EXPECT_EQ (panel.getHeight(), 640);
    // One report for each of the two choices. Showing and hiding the button reports nothing.
    EXPECT_EQ (reports.total(), 2) << reports.summary();
}

TEST (DisplayPage, RowsFollowTheLayout)
{
    mv::SettingsPanel panel ({});
    auto& page = *panel.displayPage();
    // Below the tab bar, in the scroller that holds the page.
    EXPECT_EQ (panel.tabs().getLocalArea (&page, page.getLocalBounds()),
               juce::Rectangle<int> (0, 34, 460, 536));
    EXPECT_EQ (page.heading().getBounds(), juce::Rectangle<int> (20, 14, 420, 24));
    EXPECT_EQ (page.paletteList().getBounds(), juce::Rectangle<int> (20, 44, 420, 32));
    EXPECT_EQ (page.strip().getBounds(), juce::Rectangle<int> (20, 88, 420, 58));
    EXPECT_EQ (page.bubble().getBounds(), juce::Rectangle<int> (20, 156, 420, 96));
    EXPECT_EQ (page.noteNamesToggle().getBounds(), juce::Rectangle<int> (20, 272, 420, 28));
    // Labels are 36 apart: 306, 342, 378 and 414. The paper list therefore shares y 414 with the
    // last label, and the first toggle under them follows at 450.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (page.rowLabel (row).getBounds(), juce::Rectangle<int> (20, 306 + 36 * row, 170, 30))
            << row;
    EXPECT_EQ (page.editorPaperList().getBounds(), juce::Rectangle<int> (190, 414, 250, 30));
    EXPECT_EQ (page.fingersToggle().getBounds(), juce::Rectangle<int> (20, 450, 420, 28));
    EXPECT_EQ (page.funModeToggle().getBounds(), juce::Rectangle<int> (20, 484, 420, 28));

    // A narrow page: labels take half the width.
    page.setSize (200, 536);
    EXPECT_EQ (page.rowLabel (0).getWidth(), 80);
    EXPECT_EQ (page.noteWritingList().getWidth(), 80);
}

TEST (DisplayPage, NotationInLettersRenamesTheStripAtOnce)
{
    // Declared before the panel, so the names are switched back only after the panel has been
    // destroyed.
    LetterNamesRestored restore;
    mv::SettingsPanel::Values values;
    values.paletteId = "wheel"; // twelve named notes
    mv::SettingsPanel panel (values);
    Reports reports;
    reports.install (panel);
    // As the main screen does: switch the program's note names.
    panel.onNoteLettersChanged = [&] (bool letters)
    {
        ++reports.calls["onNoteLettersChanged"];
        mv::i18n::setNoteLetters (letters);
    };
    auto& page = *panel.displayPage();
    EXPECT_EQ (page.notationList().getItemText (0),
               juce::String::fromUTF8 ("Comme la langue : Do Ré Mi Fa Sol La Si"));
    EXPECT_EQ (page.notationList().getItemText (1), "Lettres : C D E F G A B");

    // Taken before the switch, as the reference for the pixel comparison.
    const auto before = snapshot (page.strip());
    choose (page.notationList(), 2);
    EXPECT_EQ (reports.count ("onNoteLettersChanged"), 1);
    // This only proves that the names changed. The pixel comparison after it proves that the strip
    // shows them.
    EXPECT_EQ (mv::keycolours::legendEntries (page.strip().getPalette())[0].label, "C");
    const auto after = snapshot (page.strip());
    // Counts differing pixels instead of looking for particular letters, which keeps the test
    // independent of the font. The limit of 50 asks for more than a stray pixel.
    int changed = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 50) << "the labels were not redrawn";
}

TEST (DisplayPage, EachControlReportsItsValueThroughItsOwnCallback)
{
    // One control per case: the action, the name of the callback it must reach, and a check of the
    // value that arrived.
    struct Case
    {
        const char* what;
        std::function<void (Page&)> act;
        const char* callback;
        std::function<void (const Reports&)> check;
    };
    // The boolean callbacks all leave their value in the same flag. The name of the callback is
    // therefore checked as well, since the flag alone cannot tell which control reported. For the
    // view list, item 2 is the continuous line and reports false.
    const Case cases[] = {
        { "note names off", [] (Page& p) { click (p.noteNamesToggle()); }, "onShowNoteNamesChanged",
          [] (const Reports& r) { EXPECT_FALSE (r.flag); } },
        { "fingers off", [] (Page& p) { click (p.fingersToggle()); }, "onShowFingersChanged",
          [] (const Reports& r) { EXPECT_FALSE (r.flag); } },
        { "celebration off", [] (Page& p) { click (p.funModeToggle()); }, "onFunModeChanged",
          [] (const Reports& r) { EXPECT_FALSE (r.flag); } },
        { "solfege", [] (Page& p) { choose (p.noteWritingList(), 2); }, "onNoteWritingChanged",
          [] (const Reports& r) { EXPECT_EQ (r.writing, mv::NoteWriting::solfege); } },
        { "letters", [] (Page& p) { choose (p.notationList(), 2); }, "onNoteLettersChanged",
          [] (const Reports& r) { EXPECT_TRUE (r.flag); } },
        { "continuous line", [] (Page& p) { choose (p.editorViewList(), 2); }, "onEditorViewChanged",
          [] (const Reports& r) { EXPECT_FALSE (r.flag); } },
        { "US Letter", [] (Page& p) { choose (p.editorPaperList(), 2); }, "onEditorPaperChanged",
          [] (const Reports& r) { EXPECT_TRUE (r.flag); } },
        { "hands palette", [] (Page& p) { choose (p.paletteList(), indexOf ("hands") + 1); },
          "onPaletteChanged", [] (const Reports& r) { EXPECT_EQ (r.palette, "hands"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new panel for each case, so the total of 1 also shows that no other callback fired.
        mv::SettingsPanel panel ({});
        Reports reports;
        reports.install (panel);
        c.act (*panel.displayPage());
        EXPECT_EQ (reports.count (c.callback), 1);
        EXPECT_EQ (reports.total(), 1) << reports.summary();
        c.check (reports);
    }

    // The reverse values, from a page opened with the other states.
    mv::SettingsPanel::Values values;
    // Starts from the states opposite to those above, because picking the item already shown would
    // report nothing.
    values.showNoteNames = false;
    values.noteWriting = mv::NoteWriting::solfege;
    values.editorPaged = false;
    values.editorLetter = true;
    mv::SettingsPanel panel (values);
    Reports reports;
    reports.install (panel);
    auto& page = *panel.displayPage();
    EXPECT_EQ (page.noteWritingList().getSelectedId(), 2);
    EXPECT_EQ (page.editorViewList().getSelectedId(), 2);
    EXPECT_EQ (page.editorPaperList().getSelectedId(), 2);
    click (page.noteNamesToggle());
    // The flag holds the latest boolean report only, so each check has to follow its own action
    // directly.
    EXPECT_TRUE (reports.flag);
    choose (page.noteWritingList(), 1);
    EXPECT_EQ (reports.writing, mv::NoteWriting::simple);
    choose (page.editorViewList(), 1);
    EXPECT_TRUE (reports.flag);
    choose (page.editorPaperList(), 1);
    EXPECT_FALSE (reports.flag);
    EXPECT_EQ (reports.total(), 4) << reports.summary();

    // With no callbacks installed, the controls still change on screen.
    mv::SettingsPanel bare ({});
    click (bare.displayPage()->funModeToggle());
    choose (bare.displayPage()->paletteList(), indexOf ("custom") + 1);
    EXPECT_FALSE (bare.displayPage()->funModeToggle().getToggleState());
    EXPECT_TRUE (bare.displayPage()->editColoursButton().isVisible());
}

TEST (DisplayPage, EditColoursButtonOpensTheEditorWithTheStoredMode)
{
    // The custom colours are global, so this guard is created before the panel and outlives it.
    FreshCustomColours fresh;
    mv::SettingsPanel::Values values;
    values.paletteId = "custom";
    mv::SettingsPanel panel (values);
    Reports reports;
    reports.install (panel);
    click (panel.displayPage()->editColoursButton());
    EXPECT_TRUE (panel.customEditor().isVisible());
    // Opening the editor is navigation and changes no colour, so nothing may be reported.
    EXPECT_EQ (reports.total(), 0) << reports.summary();
}

TEST (PaletteStrip, SwatchGeometryByCount)
{
    struct Case
    {
        int count;
        bool hands;
        float gap, radius, label;
    };
    // The size steps down between 8 and 9 swatches: gaps go from 6 to 3, corners from 6 to 4 and
    // labels from 15 to 11.5. Hands get a slightly taller label of 16.
    const Case cases[] = {
        { 2, true, 6.0f, 6.0f, 16.0f },   { 3, true, 6.0f, 6.0f, 16.0f },  { 5, false, 6.0f, 6.0f, 15.0f },
        { 7, false, 6.0f, 6.0f, 15.0f },  { 8, false, 6.0f, 6.0f, 15.0f }, { 9, false, 3.0f, 4.0f, 11.5f },
        { 12, false, 3.0f, 4.0f, 11.5f },
    };
    // The origin is not zero, so geometry that forgot to add the offset of the bounds would fail.
    // The right edge is 10 + 420 = 430.
    const juce::Rectangle<float> bounds (10.0f, 20.0f, 420.0f, 58.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        const auto first = mv::PaletteStrip::swatchGeometry (bounds, 0, c.count, c.hands);
        const auto second = mv::PaletteStrip::swatchGeometry (bounds, 1, c.count, c.hands);
        const auto last = mv::PaletteStrip::swatchGeometry (bounds, c.count - 1, c.count, c.hands);
        EXPECT_FLOAT_EQ (first.area.getX(), 10.0f);
        EXPECT_FLOAT_EQ (second.area.getX() - first.area.getRight(), c.gap);
        // The last edge is a sum of many float widths and gaps, so a small rounding error is
        // allowed.
        EXPECT_NEAR (last.area.getRight(), 430.0f, 0.001f);
        EXPECT_FLOAT_EQ (first.area.getHeight(), 58.0f);
        EXPECT_FLOAT_EQ (first.cornerRadius, c.radius);
        EXPECT_FLOAT_EQ (first.labelHeight, c.label);
    }
}

TEST (PaletteStrip, PaintsEachEntryInItsColour)
{
    // Palettes of different kinds, so that the strip is checked with differing entries and swatch
    // sizes.
    for (const char* id : { "hands", "rainbow", "wheel", "fingers", "degrees" })
    {
        SCOPED_TRACE (id);
        const auto& palette = *mv::keycolours::findPalette (id);
        mv::PaletteStrip strip;
        strip.setBounds (0, 0, 420, 58);
        strip.setPalette (palette);
        const auto image = snapshot (strip);
        const auto entries = mv::keycolours::legendEntries (palette);
        // The flag changes the geometry, so it must match the palette for the sample points to
        // fall on the swatches.
        const bool hands = palette.kind == mv::keycolours::PaletteKind::hands;
        for (int i = 0; i < (int) entries.size(); ++i)
        {
            const auto swatch =
                mv::PaletteStrip::swatchGeometry ({ 0, 0, 420, 58 }, i, (int) entries.size(), hands);
            // Above the label, inside the outline.
            const auto colour = image.getPixelAt ((int) swatch.area.getCentreX(), 8);
            EXPECT_EQ (colour, entries[(size_t) i].colour) << i;
        }
        // The gap between two swatches stays empty.
        const auto a = mv::PaletteStrip::swatchGeometry ({ 0, 0, 420, 58 }, 0, (int) entries.size(), hands);
        // One pixel past the first swatch is still inside the gap, whether that is 3 or 6 wide.
        // Zero alpha means the strip paints no background of its own.
        EXPECT_EQ (image.getPixelAt ((int) a.area.getRight() + 1, 29).getAlpha(), 0);
    }
}

TEST (HelpBubble, PaintsTheLightenedBackgroundAndAMutedOutline)
{
    mv::HelpBubble bubble;
    bubble.setBounds (0, 0, 300, 96);
    bubble.setText ("Texte");
    const auto image = snapshot (bubble);
    const auto fill = mv::theme::darkBackground.brighter (0.1f);
    // Works out brighter(0.1) by hand for red: 0x1d is 29, 226 / 1.1 is about 205.5, and 255 less
    // that is cut to 49.
    EXPECT_EQ (fill.getRed(), (juce::uint8) (255 - (255 - 0x1d) / 1.1f));
    // Close to the bottom edge, below the single line of text, so the sample meets the bare fill.
    EXPECT_EQ (image.getPixelAt (150, 90), fill);
    EXPECT_EQ (mv::HelpBubble::fillColour(), fill);
    // The 1 px outline along the top edge, half a pixel in.
    const auto edge = image.getPixelAt (150, 0);
    // The blended value of the outline depends on how it is smoothed, so the test asks only that
    // it differs from the fill and is not fully transparent.
    EXPECT_NE (edge, fill);
    EXPECT_GT (edge.getAlpha(), 0);
}
