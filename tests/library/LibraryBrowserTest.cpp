// The library browser driven through its own operations, headless: list content and order,
// layout by child bounds, chips, row and detail texts, the edit button and the opening route.

#include "BrowserTestSupport.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/LibraryPieceTexts.h"
#include "library/PublicDomainLicence.h"
#include "look/Theme.h"

using namespace mv;
using namespace browsertest;

namespace
{
// The expected texts are French, and the language is process-wide, so a test that switches to
// English must not leave it behind.
struct LibraryBrowserTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
    void TearDown() override { i18n::setLanguage ("fr"); }
};

// A small catalogue: two starters of different levels, a piece without a level, and an
// exercise.
Library smallLibrary()
{
    // Tests name pieces by their index here: Sonate 0, Menuet 1, Gavotte 2, Nocturne 3, Gamme de
    // do 4. Changing the order or a level changes the expected lists and callback indexes below.
    return libraryOf ({
        { "Sonate", "Mozart", 5.0, true, "quenbrel", "classique" },
        { "Menuet", "Bach", 2.0, true, "quenbrel", "baroque" },
        { "Gavotte", "Bach", 5.0, true, "quenbrel", "baroque" },
        { "Nocturne", "Chopin", 0.0, false, "quenbrel", "romantique" },
        { "Gamme de do", "", 1.0, false, "quenbrel", "", true },
    });
}
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    // Two steps of difference per channel are allowed, enough for the rounding when a translucent
    // tint is blended.
    const auto close = [] (int a, int b) { return std::abs (a - b) <= 2; };
    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
}
} // namespace

TEST_F (LibraryBrowserTest, EmptyLibrary)
{
    for (const bool withHook : { false, true })
    {
        // Declared before the browser, so the hooks outlive it and are in place while it is built.
        ScopedHooks hooks (withHook);
        Library library = libraryOf ({});
        int opened = 0;
        LibraryBrowser browser (library, [&opened] (int, bool, std::vector<int>) { ++opened; });
        LibraryBrowserProbe probe{ browser };

        EXPECT_EQ (browser.getNumRows(), 0);
        EXPECT_EQ (probe.list().getSelectedRow(), -1);
        // Checked through the translation and as a literal: the first alone would also accept a
        // wrong plural rule, as both sides would share it.
        EXPECT_EQ (probe.count().getText(), i18n::translatePlural (0, "%1 partition", "%1 partitions"));
        EXPECT_EQ (probe.count().getText(), "0 partition"); // French counts 0 as singular
        for (auto* button : { &probe.play(), &probe.listen(), &probe.edit(), &probe.remove() })
            EXPECT_FALSE (button->isEnabled()) << button->getButtonText();
        EXPECT_TRUE (probe.detail().getText().isEmpty());
        EXPECT_EQ (probe.edit().isVisible(), withHook);
        EXPECT_EQ (probe.collection().getSelectedId(), 1) << "no starter: everything";
        EXPECT_FALSE (probe.import().isVisible()) << "no reading model installed";
        EXPECT_FALSE (probe.newScore().isVisible());
        EXPECT_EQ (browser.getWidth(), 1060);
        EXPECT_EQ (browser.getHeight(), 660);

        // Nothing happens for rows that do not exist.
        browser.openRow (0, false);
        // No row is selected, so there is no piece to hand to the editor, even when the hook is
        // set.
        browser.editSelected();
        EXPECT_EQ (opened, 0);
        EXPECT_TRUE (hooks.edited.empty());
    }
}

TEST_F (LibraryBrowserTest, FirstStepsOnlyWithAStarterAndEasiestFirst)
{
    Library library = smallLibrary();
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };

    // "Pour commencer": the starters and the beginner exercise, easiest first although the
    // composer sort is shown; pieces of one level stay in composer order (Bach before Mozart).
    EXPECT_EQ (probe.collection().getSelectedId(), 5);
    // The sort list keeps showing its own choice here, although this collection is ordered by
    // level.
    EXPECT_EQ (probe.sort().getSelectedId(), 1);
    // The levels run 1, 2, 5, 5. Nocturne is missing because it is neither a starter nor an
    // exercise, which leaves 4 of the 5 pieces.
    EXPECT_EQ (shownTitles (browser, library), "Gamme de do|Menuet|Gavotte|Sonate");
    EXPECT_EQ (probe.count().getText(), "4 partitions");

    // Everything by composer: pieces with a composer first.
    probe.collection().setSelectedId (1, juce::sendNotificationSync);
    // Within one composer the title decides, so Bach's Gavotte comes before his Menuet. The
    // exercise has no composer and goes last.
    EXPECT_EQ (shownTitles (browser, library), "Gavotte|Menuet|Nocturne|Sonate|Gamme de do");

    // Easiest first: pieces without a level last, pieces of one level in the library's order.
    probe.sort().setSelectedId (2, juce::sendNotificationSync);
    // Sonate and Gavotte are both level 5 and keep their library indexes 0 and 2, the reverse of
    // their order in "Pour commencer". Nocturne's level 0 means no level, so it does not count as
    // the easiest.
    EXPECT_EQ (shownTitles (browser, library), "Gamme de do|Menuet|Sonate|Gavotte|Nocturne");

    // Collection 2 holds the pieces without the exercises, 3 the exercises alone and 4 the
    // learner's own, of which there are none. The order is still easiest first, from the sort
    // chosen above.
    for (const auto& [id, expected] : std::vector<std::pair<int, juce::String>>{
             { 2, "Menuet|Sonate|Gavotte|Nocturne" }, { 3, "Gamme de do" }, { 4, "" } })
    {
        // The synchronous notification refills the list before the next line reads it.
        probe.collection().setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (shownTitles (browser, library), expected) << "collection " << id;
    }

    Library noStarter = libraryOf ({ { "Nocturne", "Chopin", 4.0 } });
    LibraryBrowser other (noStarter, {});
    // A library that has pieces but no starter also opens on everything, just like an empty one.
    EXPECT_EQ (LibraryBrowserProbe{ other }.collection().getSelectedId(), 1);
}

TEST_F (LibraryBrowserTest, SearchTextAndClearButton)
{
    Library library = smallLibrary();
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    probe.collection().setSelectedId (1, juce::sendNotificationSync);

    EXPECT_FALSE (probe.clearSearch().isVisible());
    probe.search().setText ("bach", juce::sendNotification);
    // Gives the change of text time to reach the browser before the list is read.
    pump();
    EXPECT_TRUE (probe.clearSearch().isVisible());
    // Case is ignored and the composer is searched as well: "bach" is in neither title.
    EXPECT_EQ (shownTitles (browser, library), "Gavotte|Menuet");
    // The list was refilled, and the first match is selected so that the buttons have a piece to
    // act on.
    EXPECT_EQ (probe.list().getSelectedRow(), 0);
    EXPECT_EQ (probe.search().getTextToShowWhenEmpty(),
               utf8 ("Rechercher : titre, auteur, époque, style, type…"));

    probe.clearSearch().triggerClick();
    // triggerClick only posts the click, so the field is still full until messages have run.
    pump();
    EXPECT_TRUE (probe.search().getText().isEmpty());
    EXPECT_FALSE (probe.clearSearch().isVisible());
    // All five pieces are back, because the test chose the collection of everything at its start.
    EXPECT_EQ (browser.getNumRows(), 5);
}

// Child bounds at the widths where the layout changes. Width 620 is the dialog's smallest;
// from 828 (706 left in the top row) the collection and sort lists join the search field; the
// facet lists share one row from 1020, where each still gets 120 pixels, and two rows below.
TEST_F (LibraryBrowserTest, LayoutAtItsBreakpoints)
{
    // With the hook set the edit button is shown and takes its place in the bottom row, which the
    // sums below count on.
    ScopedHooks hooks (true);
    Library library = smallLibrary();
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };

    struct Case
    {
        int width;
        bool oneTopRow;
        bool oneFacetRow;
    };
    // Each breakpoint is tested on both sides. At 828 the inner width is 804, and 804 - 98 leaves
    // the 706 needed for one top row. At 1020 a facet unit is (996 - 36) / 8 = 120, while at 1019
    // it would be 119, so the facets take two rows.
    for (const auto& c : { Case{ 620, false, false }, Case{ 827, false, false }, Case{ 828, true, false },
                           Case{ 1019, true, false }, Case{ 1020, true, true }, Case{ 1060, true, true } })
    {
        SCOPED_TRACE (c.width);
        browser.setSize (c.width, 660);
        const int inner = c.width - 24;
        const int right = c.width - 12;

        EXPECT_EQ (probe.close().getBounds(), juce::Rectangle<int> (right - 90, 12, 90, 30));
        // Holds the top of the next row as the checks go down the window: a margin of 12, a row of
        // 30 and a gap of 6 make 48.
        int y = 48;
        if (c.oneTopRow)
        {
            EXPECT_EQ (probe.sort().getBounds(), juce::Rectangle<int> (right - 98 - 180, 12, 180, 30));
            EXPECT_EQ (probe.collection().getBounds(),
                       juce::Rectangle<int> (right - 98 - 188 - 190, 12, 190, 30));
            // 98 is the close button with its gap of 8, and 386 is the two lists with theirs, 190
            // + 8 + 180 + 8. At width 828 the search field keeps 804 - 98 - 386 = 320 pixels.
            EXPECT_EQ (probe.search().getBounds(), juce::Rectangle<int> (12, 12, inner - 98 - 386, 30));
        }
        else
        {
            // Halves are rounded down and the sort list takes what is left, so no pixel is lost at
            // odd widths. At 827 the inner width is 803: the collection gets 397 and the sort 398.
            const int half = (inner - 8) / 2;
            EXPECT_EQ (probe.search().getBounds(), juce::Rectangle<int> (12, 12, inner - 98, 30));
            EXPECT_EQ (probe.collection().getBounds(), juce::Rectangle<int> (12, 48, half, 30));
            EXPECT_EQ (probe.sort().getBounds(),
                       juce::Rectangle<int> (12 + half + 8, 48, inner - half - 8, 30));
            // One more row of 30 and its gap of 6.
            y += 36;
        }
        EXPECT_EQ (probe.clearSearch().getBounds(),
                   juce::Rectangle<int> (probe.search().getRight() - 30, 12, 30, 30));

        // The index of a facet list is the value of its FacetKind, with the composer at 0, so a
        // new kind changes this count and the row sums below.
        ASSERT_EQ (probe.facetCount(), 7);
        if (c.oneFacetRow)
        {
            // Seven facet lists in one row, the composer list twice as wide.
            const int unit = (inner - 36) / 8;
            // Six gaps of 6 make the 36, and the composer list counts as two of the 8 units. At
            // 1060 a unit is (1036 - 36) / 8 = 125, and the composer list is 250 wide.
            EXPECT_GE (unit, 120);
            EXPECT_EQ (probe.facet (0).getBounds(), juce::Rectangle<int> (12, y, 2 * unit, 28));
            for (int i = 1; i < 7; ++i)
                EXPECT_EQ (probe.facet (i).getBounds(),
                           juce::Rectangle<int> (12 + 2 * unit + 6 + (i - 1) * (unit + 6), y, unit, 28))
                    << "facet " << i;
            y += 34;
        }
        else
        {
            // Four, then three, sharing each row equally.
            for (int i = 0; i < 7; ++i)
            {
                const int k = i < 4 ? 4 : 3, column = i < 4 ? i : i - 4;
                // The same as inner - 6 * (k - 1), the width without the gaps, shared by k lists.
                // At width 620 the inner width is 596: four lists get 578 / 4 = 144 each and three
                // get 584 / 3 = 194, both rounded down.
                const int boxWidth = (inner - 6 * k + 6) / k;
                EXPECT_EQ (
                    probe.facet (i).getBounds(),
                    juce::Rectangle<int> (12 + column * (boxWidth + 6), i < 4 ? y : y + 34, boxWidth, 28))
                    << "facet " << i;
            }
            // Two rows of 28, each with a gap of 6.
            y += 68;
        }

        // Toolbar: remove under close, then the add buttons; the count gets the rest.
        EXPECT_EQ (probe.remove().getBounds(), juce::Rectangle<int> (right - 90, y, 90, 28));
        EXPECT_EQ (probe.addFolder().getBounds(), juce::Rectangle<int> (right - 98 - 170, y, 170, 28));
        EXPECT_EQ (probe.addFiles().getBounds(), juce::Rectangle<int> (right - 98 - 178 - 170, y, 170, 28));
        // 348 is the two add buttons with the gap between them, 170 + 8 + 170. At width 620 the
        // count is left with 596 - 98 - 348 = 150 pixels.
        EXPECT_EQ (probe.count().getBounds(), juce::Rectangle<int> (12, y, inner - 98 - 348, 28));
        y += 34;

        // Bottom: play, listen and edit centred in their slices; details on the left.
        const int bottom = 660 - 12 - 78;
        // The bottom strip is 78 high and the buttons 34, so 22 pixels above and below centre
        // them.
        EXPECT_EQ (probe.play().getBounds(), juce::Rectangle<int> (right - 170, bottom + 22, 170, 34));
        EXPECT_EQ (probe.listen().getBounds(),
                   juce::Rectangle<int> (right - 178 - 110, bottom + 22, 110, 34));
        EXPECT_TRUE (probe.edit().isVisible());
        EXPECT_EQ (probe.edit().getBounds(), juce::Rectangle<int> (right - 300 - 170, bottom + 22, 170, 34));
        // The details end 12 pixels before the edit button: 170 + 8 + 110 + 12 + 170 reaches its
        // left edge, and 12 more make 482.
        EXPECT_EQ (probe.detail().getBounds(), juce::Rectangle<int> (12, bottom, inner - 482, 78));
        // The list takes all the height in between, less a gap of 8 above the strip. At 1060 by
        // 660, y is 116 and the strip starts at 570, so the list is 446 high.
        EXPECT_EQ (probe.list().getBounds(), juce::Rectangle<int> (12, y, inner, bottom - 8 - y));
    }
}

TEST_F (LibraryBrowserTest, ChipsFollowTheChosenValues)
{
    Library library = smallLibrary();
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    browser.setSize (1060, 660);
    probe.collection().setSelectedId (1, juce::sendNotificationSync);

    const int era = (int) FacetKind::era;
    auto& eraBox = probe.facet (era);
    const auto& values = probe.facetValues (era);
    // The exercise has no era and adds no empty value to the list.
    ASSERT_EQ (values.joinIntoString ("|"), "baroque|classique|romantique");
    // Item 0 is the "all" entry, so item n has id n + 1 and stands for values[n - 1]. Baroque is
    // values[0], item 1 and id 2.
    EXPECT_EQ (eraBox.getItemText (0), facetAllLabel (FacetKind::era));
    // The number counts the pieces with this value: Menuet and Gavotte.
    EXPECT_EQ (eraBox.getItemText (1), facetLabel (FacetKind::era, "baroque") + " (2)");
    EXPECT_EQ (eraBox.getItemId (1), 2);

    // The same value twice: one chip.
    eraBox.setSelectedId (2, juce::sendNotificationSync);
    // The value has already been chosen through the list; choosing it again by a direct call must
    // not add it twice.
    browser.selectFacetValue (era, "baroque");
    ASSERT_EQ (probe.chips().size(), 1u);
    EXPECT_EQ (probe.chips()[0]->getButtonText(), facetLabel (FacetKind::era, "baroque") + utf8 ("  ✕"));
    EXPECT_EQ (probe.chips()[0]->getTooltip(), "Retirer ce filtre");
    EXPECT_TRUE (probe.clearFilters().isVisible());
    EXPECT_EQ (shownTitles (browser, library), "Gavotte|Menuet");

    // A second value of the same kind: a second chip, and either value matches.
    eraBox.setSelectedId (4, juce::sendNotificationSync);
    ASSERT_EQ (probe.chips().size(), 2u);
    // Id 4 is romantique, which brings in Nocturne beside the two baroque pieces. If both values
    // had to match, the list would be empty.
    EXPECT_EQ (browser.getNumRows(), 3);

    // A chip of an earlier kind comes first; chips sit in a row above the toolbar, each as
    // wide as its text needs on a button 26 high plus 16, 6 apart.
    browser.selectFacetValue ((int) FacetKind::composer, "Bach");
    const auto chips = probe.chips();
    ASSERT_EQ (chips.size(), 3u);
    EXPECT_EQ (chips[0]->getButtonText(), utf8 ("Bach  ✕"));
    // Each chip starts where the one before ended plus the gap, so an error in one width shows up
    // in every later chip.
    int x = 12;
    for (auto* chip : chips)
    {
        EXPECT_EQ (chip->getBounds(),
                   juce::Rectangle<int> (x, 82, chip->getBestWidthForHeight (26) + 16, 26));
        x = chip->getRight() + 6;
    }
    // The right edge is 1060 - 12 = 1048. The button keeps its fixed width there while the chips
    // grow from the left.
    EXPECT_EQ (probe.clearFilters().getBounds(), juce::Rectangle<int> (1048 - 150, 82, 150, 26));
    // The chip row pushes the toolbar down by 26 + 6, from 82 to 114.
    EXPECT_EQ (probe.remove().getY(), 114);

    // A collection, a sort or a search never clears the chosen values.
    probe.collection().setSelectedId (2, juce::sendNotificationSync);
    probe.sort().setSelectedId (2, juce::sendNotificationSync);
    probe.search().setText ("g", juce::sendNotification);
    pump();
    // Only the number of chips matters here: the list itself may well be shorter under these
    // choices.
    EXPECT_EQ (probe.chips().size(), 3u);
    probe.search().setText ({}, juce::sendNotification);
    pump();

    // Removing the "romantique" chip goes through the message queue; the era list still shows
    // the removed value, so choosing it again changes nothing until another item was chosen.
    chips[2]->triggerClick();
    pump();
    // The chips are asked for again, because the vector taken earlier still has a pointer for the
    // removed one.
    ASSERT_EQ (probe.chips().size(), 2u);
    EXPECT_EQ (eraBox.getSelectedId(), 4);
    eraBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (probe.chips().size(), 2u);
    eraBox.setSelectedId (1, juce::sendNotificationSync); // "all" changes nothing either
    EXPECT_EQ (probe.chips().size(), 2u);
    eraBox.setSelectedId (4, juce::sendNotificationSync);
    // The value returns only now, because passing through "all" made the last choice a real change
    // of the list.
    EXPECT_EQ (probe.chips().size(), 3u);

    probe.clearFilters().triggerClick();
    pump();
    EXPECT_TRUE (probe.chips().empty());
    EXPECT_FALSE (probe.clearFilters().isVisible());
    // With no chips left their row takes no height, and the toolbar is back at 82.
    EXPECT_EQ (probe.remove().getY(), 82);
}

TEST_F (LibraryBrowserTest, ChipRemovalAfterTheBrowserWentDoesNothing)
{
    Library library = smallLibrary();
    auto browser = std::make_unique<LibraryBrowser> (library, nullptr);
    browser->selectFacetValue ((int) FacetKind::era, "baroque");
    LibraryBrowserProbe{ *browser }.chips()[0]->triggerClick(); // posts the click
    pump (5);
    // The short pump lets the click run, and the browser is then deleted before the remaining
    // messages are delivered. A removal still in the queue must find that out; the test passes if
    // the last pump does not crash.
    browser.reset();
    pump();
    SUCCEED();
}

TEST_F (LibraryBrowserTest, RowSideTexts)
{
    // Covers each form of the side text: a source that is not named in the row (pdmx), an unknown
    // one shown by its identifier, a known one by its name, and the learner's own folder. Level 0
    // adds no level text.
    Library library = libraryOf ({
        { "A", "", 5.0, false, "pdmx" },
        { "B", "", 0.0, false, "pdmx" },
        { "C", "", 2.0, false, "inconnu" },
        { "D", "", 8.0, false, "quenbrel" },
        { "E", "", 0.0, false, "mes-partitions", "", false, true },
    });
    // Levels fall into three bands: 2.0 gives "1", 5.0 gives "2" and 8.0 gives "3". Source and
    // level are separated by three spaces, which disappear when either is missing.
    const juce::String cases[] = { facetLabel (FacetKind::level, "2"),
                                   {},
                                   "inconnu   " + facetLabel (FacetKind::level, "1"),
                                   "Quenbrel   " + facetLabel (FacetKind::level, "3"),
                                   "Mes partitions" };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (pieceRowSideText (library, library.pieces[i]), cases[i]) << library.pieces[i].title;
    // The expected texts come from facetLabel itself, so this one literal makes sure that it
    // returned a label and not just the identifier.
    EXPECT_EQ (cases[0], utf8 ("Intermédiaire"));
}

TEST_F (LibraryBrowserTest, DetailTexts)
{
    auto piece = [] (double level, bool exercise)
    {
        LibraryPiece p;
        p.level = level;
        p.exercise = exercise;
        return p;
    };
    // Only an exercise on a whole level gets a step within its band of three: 3 is Débutant 3, 5
    // is Intermédiaire 2 and 9 is Avancé 3. 5.5 has no step, 10 lies beyond the last one, and
    // level 0 gives no text. 3.0000001 still counts as 3, so the comparison needs a small
    // tolerance.
    const std::tuple<double, bool, const char*> cases[] = {
        { 5.0, true, "Intermédiaire 2" },
        { 5.0, false, "Intermédiaire" },
        { 5.5, true, "Intermédiaire" },
        { 5.5, false, "Intermédiaire" },
        { 1.0, true, "Débutant 1" },
        { 9.0, true, "Avancé 3" },
        { 0.0, true, "" },
        { 10.0, true, "Avancé" },
        { 3.0000001, true, "Débutant 3" },
    };
    for (const auto& [level, exercise, expected] : cases)
        EXPECT_EQ (pieceDetailText (piece (level, exercise)), utf8 (expected)) << level << " " << exercise;

    LibraryPiece full;
    full.subtitle = "Premier mouvement";
    full.instructions = "Lentement.";
    full.era = "baroque";
    full.century = 18;
    full.types = { "menuet" };
    full.country = "FR";
    full.level = 2.0;
    full.license = "cc0";
    full.attribution = "Quelqu'un";
    // Subtitle and instructions get a line each, and the facet labels share the last one in this
    // fixed order. Licence and attribution are set as well but must not appear. The piece is no
    // exercise, so level 2.0 reads Débutant without a step.
    EXPECT_EQ (pieceDetailText (full),
               "Premier mouvement\nLentement.\n"
                   + juce::StringArray (juce::Array<juce::String>{ facetLabel (FacetKind::era, "baroque"),
                                                                   facetLabel (FacetKind::century, "18"),
                                                                   facetLabel (FacetKind::form, "menuet"),
                                                                   facetLabel (FacetKind::country, "FR"),
                                                                   utf8 ("Débutant") })
                         .joinIntoString (utf8 (" · ")));

    // The catalogue's French texts read in the learner's language, pieces and exercises alike.
    ASSERT_TRUE (i18n::setLanguage ("en"));
    // The piece keeps its French text and is translated when the details are made, so the same
    // data serves every language.
    for (const bool exercise : { false, true })
    {
        LibraryPiece theme;
        theme.subtitle = utf8 ("Le thème");
        theme.exercise = exercise;
        EXPECT_EQ (pieceDetailText (theme), "The theme") << exercise;
    }
    ASSERT_TRUE (i18n::setLanguage ("fr"));

    // The selected row's details land in the label.
    Library library = smallLibrary();
    LibraryBrowser browser (library, {});
    // Gamme de do, index 4, is the first row of "Pour commencer" and is therefore selected as soon
    // as the browser opens.
    EXPECT_EQ (LibraryBrowserProbe{ browser }.detail().getText(), pieceDetailText (library.pieces[4]));
}

TEST_F (LibraryBrowserTest, LicenceAndTheEditButton)
{
    // Spaces and line ends around the text and upper or lower case do not matter, but the wording
    // has to match: "cc0 2.0" and "public-domain" are refused. An empty licence is not taken as
    // public domain.
    const std::pair<const char*, bool> licences[] = {
        { " CC0-1.0 ", true },       { "cc0", true },        { "CC0 1.0", true },  { "Domaine public", true },
        { "Public Domain\n", true }, { "CC BY 4.0", false }, { "cc0 2.0", false }, { "", false },
        { "public-domain", false },
    };
    for (const auto& [text, free] : licences)
        EXPECT_EQ (isPublicDomainLicence (text), free) << '"' << text << '"';

    ScopedHooks hooks (true);
    // All three have level 2.0, so sorting by level leaves a tie and row 0, 1 and 2 are the pieces
    // with the same index.
    Library library = libraryOf ({
        { "Libre", "", 2.0, false, "quenbrel", "", false, false, " CC0-1.0 " },
        { "Attribution", "", 2.0, false, "quenbrel", "", false, false, "CC BY 4.0" },
        { "Mien", "", 2.0, false, "mes-partitions", "", false, true, "" },
    });
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    probe.sort().setSelectedId (2, juce::sendNotificationSync); // list order = library order

    struct Expect
    {
        bool visible;
        const char* text;
        const char* tooltip;
    };
    // The text and tooltip are set even for the second piece, whose button is hidden, because its
    // licence does not allow an edited copy.
    const Expect expected[] = {
        { true, "Copier et modifier",
          "La bibliothèque livrée ne change pas : une copie modifiée est rangée dans Mes partitions" },
        { false, "Copier et modifier",
          "La bibliothèque livrée ne change pas : une copie modifiée est rangée dans Mes partitions" },
        { true, "Modifier", "Corriger cette partition de Mes partitions dans l'éditeur" },
    };
    for (int row = 0; row < 3; ++row)
    {
        probe.list().selectRow (row);
        EXPECT_EQ (probe.edit().isVisible(), expected[row].visible) << row;
        EXPECT_EQ (probe.edit().getButtonText(), utf8 (expected[row].text)) << row;
        EXPECT_EQ (probe.edit().getTooltip(), utf8 (expected[row].tooltip)) << row;
        // Removal depends on whose file it is, not on the licence: the public domain piece in row
        // 0 cannot be removed either.
        EXPECT_EQ (probe.remove().isEnabled(), row == 2) << "only the learner's own files";
        browser.editSelected();
    }
    // The attribution piece was never handed to the editor, even by a direct call.
    EXPECT_EQ (hooks.edited, std::vector<int> ({ 0, 2 }));
}

TEST_F (LibraryBrowserTest, OpeningCallsBackWithIndexFlagAndOrder)
{
    Library library = smallLibrary();
    struct Call
    {
        int index;
        bool listen;
        std::vector<int> order;
    };
    std::vector<Call> calls;
    LibraryBrowser browser (library,
                            [&calls] (int index, bool listen, std::vector<int> order) {
                                calls.push_back ({ index, listen, std::move (order) });
                            });
    LibraryBrowserProbe probe{ browser };
    const auto order = browser.shownRows();
    // These are library indexes in list order: Gamme de do, Menuet, Gavotte, Sonate. Row numbers
    // and indexes differ, so the checks below can tell whether a row was translated; only rows 1
    // and 2 happen to have equal ones.
    ASSERT_EQ (order, std::vector<int> ({ 4, 1, 2, 0 }));

    browser.openRow (2, true);
    probe.list().selectRow (1);
    probe.play().triggerClick();
    probe.listen().triggerClick();
    // Both clicks have to be delivered before the return key is simulated, or the calls would be
    // recorded in another order.
    pump();
    // Row 3 is Sonate, index 0. The return key opens it without listening, as the play button
    // does.
    browser.returnKeyPressed (3);
    // There are four rows, so 4 is just past the end; together with -1 it must be ignored, which
    // leaves four calls.
    browser.openRow (4, false);
    browser.openRow (-1, false);

    ASSERT_EQ (calls.size(), 4u);
    const std::pair<int, bool> expected[] = { { 2, true }, { 1, false }, { 1, true }, { 0, false } };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ (calls[i].index, expected[i].first) << i;
        EXPECT_EQ (calls[i].listen, expected[i].second) << i;
        // Every call carries the whole list as shown, not only the piece that was opened.
        EXPECT_EQ (calls[i].order, order) << i;
    }
}

TEST_F (LibraryBrowserTest, NewScoreButtonFollowsItsHook)
{
    // The two hooks are independent: here the editor hook is missing and the one for new scores is
    // set.
    ScopedHooks hooks (false, true);
    Library library = smallLibrary();
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    EXPECT_TRUE (probe.newScore().isVisible());
    EXPECT_FALSE (probe.edit().isVisible());
    // The button stands 8 pixels left of the add buttons, at 1048 - 98 - 348 - 8 - 170 = 424.
    EXPECT_EQ (probe.newScore().getBounds(), juce::Rectangle<int> (1048 - 98 - 348 - 8 - 170, 82, 170, 28));
    probe.newScore().triggerClick();
    pump();
    EXPECT_EQ (hooks.created, 1);
}

// The colours a learner sees, at the browser's own size: the panel around the widgets, the
// tint of the selected row and the list's paper below the last row.
TEST_F (LibraryBrowserTest, SnapshotColours)
{
    Library library = smallLibrary();
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    // Drawn into an image, so no window or screen is needed. At scale 1 a component coordinate is
    // also a pixel coordinate.
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1060);

    const auto list = probe.list().getBounds();
    // Column 4 is inside the margin of 12, where no widget is drawn.
    EXPECT_TRUE (near (image.getPixelAt (4, 300), theme::panelBackground));
    // Rows are 26 high, so 13 is the middle of the first, selected row, and 3 pixels from the edge
    // is beside its text. The expected colour is the accent at 18 percent over the paper.
    EXPECT_TRUE (near (image.getPixelAt (list.getX() + 3, list.getY() + 13),
                       theme::paper.overlaidWith (theme::accent.withAlpha (0.18f))));
    // The four rows end at 104, so this point is 40 pixels below the last one.
    EXPECT_TRUE (near (image.getPixelAt (list.getX() + 3, list.getY() + 26 * 4 + 40), theme::paper));
}

// The shipped library with a learner's folder, in French and English at the dialog's largest
// and smallest sizes, with two chips chosen: kept as PNG files beside the test executable
// ("view-snapshots") for looking at; probed at the flat colours.
TEST_F (LibraryBrowserTest, ShippedLibrarySnapshots)
{
    const juce::File shipped (juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque");
    const juce::TemporaryFile scoresHolder;
    const auto scores = scoresHolder.getFile();
    // The temporary path becomes a folder, and the course pieces are copied into a subfolder of
    // it. They play the part of the learner's own files while the source tree stays unchanged.
    ASSERT_TRUE (scores.getChildFile ("Valses").createDirectory());
    const juce::File course (juce::String (QP_SOURCE_DIR) + "/Resources/songs/course");
    for (const auto& file : course.findChildFiles (juce::File::findFiles, false, "*.luam"))
        ASSERT_TRUE (file.copyFileTo (scores.getChildFile ("Valses").getChildFile (file.getFileName())));

    for (const auto* language : { "fr", "en" })
        for (const auto& size : { juce::Point<int> (1060, 660), juce::Point<int> (620, 400) })
        {
            // Set before the library and the browser are made, so no text built in the previous
            // language can get into the picture.
            ASSERT_TRUE (i18n::setLanguage (language));
            Library library;
            juce::String error;
            ASSERT_TRUE (Library::load (shipped, library, error)) << error;
            // Adds the learner's pieces to the freshly loaded library; without it only the shipped
            // ones would be listed.
            library.rescanUserScores (scores);

            ScopedHooks hooks (true, true);
            LibraryBrowser browser (library, {});
            LibraryBrowserProbe probe{ browser };
            browser.setSize (size.x, size.y);
            probe.collection().setSelectedId (1, juce::sendNotificationSync);
            browser.selectFacetValue ((int) FacetKind::level, "1");
            browser.selectFacetValue ((int) FacetKind::country, "FR");
            // The two chosen values must leave at least one piece, or there would be no selected
            // row to probe below.
            ASSERT_GT (browser.getNumRows(), 0);
            // The expected text is translated too, so the check holds in both languages whatever
            // the number of pieces.
            EXPECT_EQ (probe.count().getText(),
                       i18n::translatePlural (browser.getNumRows(), "%1 partition", "%1 partitions"));

            const auto image = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
            const auto name = "LibraryBrowserTest.Shipped-" + juce::String (language) + "-"
                              + juce::String (size.x) + "x" + juce::String (size.y) + ".png";
            const auto target = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                    .getSiblingFile ("view-snapshots")
                                    .getChildFile (name);
            target.getParentDirectory().createDirectory();
            // FileOutputStream appends to a file that exists, so a picture from an earlier run has
            // to go first or the new one would be written after it.
            target.deleteFile();
            juce::FileOutputStream out (target);
            juce::PNGImageFormat png;
            EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << name;

            const auto list = probe.list().getBounds();
            EXPECT_TRUE (near (image.getPixelAt (4, size.y / 2), theme::panelBackground)) << name;
            // The same point in the first row as in the test above; it holds at every size because
            // it is measured from the list's own corner.
            EXPECT_TRUE (near (image.getPixelAt (list.getX() + 3, list.getY() + 13),
                               theme::paper.overlaidWith (theme::accent.withAlpha (0.18f))))
                << name;
            // The paper can only be probed if at least 10 pixels or so stay free below the last
            // row: 3 rows need 3 * 26 + 10 = 88, so the list must be higher than that. The probe 4
            // pixels above the bottom then lies below every row.
            if (browser.getNumRows() * 26 + 10 < list.getHeight())
            {
                EXPECT_TRUE (near (image.getPixelAt (list.getX() + 3, list.getBottom() - 4), theme::paper))
                    << name;
            }
        }
}
