/*
 * Checks two pages of the settings dialog, the one for chord options and the one for score
 * options. The tests build a panel or a bare page from a record, reach its lists and toggles
 * through accessors, act on them with the shared helpers, and compare item ids, bounds and
 * reported records. The chord page is looked up among the tabs of a panel and reports through the
 * panel's callbacks, while the score page is also built alone with its own change function. A
 * panel's callbacks are installed after it is built, so the counts start from a finished dialog.
 */
#include "SettingsTestSupport.h"

#include "settings/ChordsPage.h"
#include "settings/ScorePage.h"

using namespace settingstest;

namespace
{
// Returns the first tab whose own content is a Page, or null. Only the direct content of a tab is
// cast, so a page wrapped in another component is not found. A tab without content is passed over,
// because dynamic_cast of null gives null. Callers assert the result before using it.
template <typename Page>
Page* findPage (mv::SettingsPanel& panel)
{
    for (int i = 0; i < panel.tabs().getNumTabs(); ++i)
        if (auto* page = dynamic_cast<Page*> (panel.tabs().getTabContentComponent (i)))
            return page;
    return nullptr;
}

using Chords = mv::SettingsPanel::ChordsPage;
} // namespace

TEST (ChordsPage, OpensOnTheItemsOfTheRecordWithoutReporting)
{
    struct Case
    {
        int writing, source, step, gridPerLine;
        int writingItem, sourceItem, stepItem, gridItem;
    };
    // Item ids are the stored value plus one, because a ComboBox keeps id 0 for no selection. In
    // the last row writing 7 and source -1 have no item and fall back to item 1, while step 3
    // selects item 4. The grid is held to 2 to 8, so 12 shows 8 and 1 shows 2.
    const Case cases[] = {
        { 0, 0, 0, 4, 1, 1, 1, 4 },
        { 1, 1, 1, 12, 2, 2, 2, 8 },
        { 2, 2, 2, 1, 3, 3, 3, 2 },
        { 7, -1, 3, 8, 1, 1, 4, 8 },
    };
    for (const auto& c : cases)
    {
        mv::SettingsPanel::Values values;
        values.chordOptions.writing = (mv::ChordWriting) c.writing;
        values.chordOptions.source = (mv::ChordSource) c.source;
        values.chordOptions.step = (mv::ChordStep) c.step;
        values.chordOptions.gridPerLine = c.gridPerLine;
        mv::SettingsPanel panel (values);
        Reports reports;
        reports.install (panel);
        auto* page = findPage<Chords> (panel);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->writingList().getSelectedId(), c.writingItem) << c.writing;
        EXPECT_EQ (page->sourceList().getSelectedId(), c.sourceItem) << c.source;
        EXPECT_EQ (page->stepList().getSelectedId(), c.stepItem) << c.step;
        EXPECT_EQ (page->gridPerLineList().getSelectedId(), c.gridItem) << c.gridPerLine;
        EXPECT_EQ (page->gridPerLineList().getText(), juce::String (c.gridItem));
        // Change notifications can arrive as posted messages, so the queue has to run before a
        // count of zero proves anything.
        pump();
        EXPECT_EQ (reports.total(), 0) << reports.summary();
    }
}

TEST (ChordsPage, EveryChangeReportsTheWholeRecord)
{
    mv::SettingsPanel::Values values;
    values.chordOptions.writing = mv::ChordWriting::code;
    values.chordOptions.step = mv::ChordStep::beat;
    values.chordOptions.bass = false;
    // The list cannot show 12 and displays 8, yet the record must go on carrying 12.
    values.chordOptions.gridPerLine = 12;
    values.chordOptions.gridPercent = true;
    mv::SettingsPanel panel (values);
    std::vector<mv::ChordOptions> seen;
    panel.onChordOptionsChanged = [&] (const mv::ChordOptions& o) { seen.push_back (o); };
    auto* page = findPage<Chords> (panel);
    ASSERT_NE (page, nullptr);

    // The vocabulary toggle changes the vocabulary alone; the grid value 12 is kept until picked.
    click (page->simpleToggle());
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_EQ (seen.size(), 1u);
    auto expected = values.chordOptions;
    expected.vocabulary = 1;
    // Compares field by field, so a field added to ChordOptions has to be added here too, or a
    // wrong value in it would go unnoticed.
    const auto same = [] (const mv::ChordOptions& a, const mv::ChordOptions& b)
    {
        return a.writing == b.writing && a.source == b.source && a.step == b.step
               && a.vocabulary == b.vocabulary && a.bass == b.bass && a.gridPerLine == b.gridPerLine
               && a.gridPercent == b.gridPercent;
    };
    EXPECT_TRUE (same (seen.back(), expected));

    struct Step
    {
        std::function<void()> act;
        std::function<void (mv::ChordOptions&)> change;
    };
    // A ComboBox sends nothing when the item it already shows is picked again, so the order
    // matters: writing starts at code, then goes to item 3 and to item 1, and both are real
    // changes.
    const std::vector<Step> steps = {
        { [&] { choose (page->writingList(), 3); }, [] (auto& o) { o.writing = mv::ChordWriting::off; } },
        { [&] { choose (page->writingList(), 1); }, [] (auto& o) { o.writing = mv::ChordWriting::name; } },
        { [&] { choose (page->sourceList(), 3); }, [] (auto& o) { o.source = mv::ChordSource::notes; } },
        { [&] { choose (page->stepList(), 1); }, [] (auto& o) { o.step = mv::ChordStep::automatic; } },
        { [&] { choose (page->stepList(), 3); }, [] (auto& o) { o.step = mv::ChordStep::half; } },
        { [&] { click (page->bassToggle()); }, [] (auto& o) { o.bass = true; } },
        { [&] { choose (page->gridPerLineList(), 7); }, [] (auto& o) { o.gridPerLine = 7; } },
        { [&] { click (page->percentToggle()); }, [] (auto& o) { o.gridPercent = false; } },
        { [&] { click (page->simpleToggle()); }, [] (auto& o) { o.vocabulary = 0; } },
    };
    // The expected record accumulates over the steps, so each comparison also covers the fields
    // the step must leave alone. The grid value stays 12 through step 5 and becomes 7 at step 6.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        steps[i].act();
        steps[i].change (expected);
        // The toggle before the loop made the first report, so step 0 brings the count to 2. An
        // exact count catches a missing report as well as a double one.
        ASSERT_EQ (seen.size(), i + 2) << "step " << i;
        EXPECT_TRUE (same (seen.back(), expected)) << "step " << i;
    }
}

TEST (ChordsPage, LaysOutItsRowsFromTheTop)
{
    mv::SettingsPanel panel ({});
    auto* page = findPage<Chords> (panel);
    ASSERT_NE (page, nullptr);
    // Margins of 20 on both sides leave 420 of the 460 pixels. The grid label takes 170 of them,
    // which puts its list at x 190.
    page->setBounds (0, 0, 460, 520);
    EXPECT_EQ (page->writingList().getBounds(), juce::Rectangle<int> (20, 42, 420, 30));
    EXPECT_EQ (page->stepList().getBounds(), juce::Rectangle<int> (20, 178, 420, 30));
    EXPECT_EQ (page->simpleToggle().getBounds(), juce::Rectangle<int> (20, 218, 420, 28));
    EXPECT_EQ (page->gridHeading().getBounds(), juce::Rectangle<int> (20, 296, 420, 24));
    EXPECT_EQ (page->gridPerLineLabel().getBounds(), juce::Rectangle<int> (20, 326, 170, 30));
    EXPECT_EQ (page->gridPerLineList().getBounds(), juce::Rectangle<int> (190, 326, 90, 30));
    EXPECT_EQ (page->noteLabel().getBounds(), juce::Rectangle<int> (20, 400, 420, 40));

    // Narrow: the label takes half, the list what it can.
    page->setBounds (0, 0, 200, 520);
    // 200 less the margins is 160, and half of that is 80. The list gets the remaining 80 instead
    // of its usual 90.
    EXPECT_EQ (page->gridPerLineLabel().getWidth(), 80);
    EXPECT_EQ (page->gridPerLineList().getWidth(), 80);
}

TEST (ScorePage, OpensOnTheRecordAndReportsAFreshOneAfterEachChoice)
{
    struct Case
    {
        mv::solfege::ScoreOptions initial;
        std::array<int, 3> items;
    };
    // The last record holds 2 and -1, for which the lists have no item, so both rows open on item
    // 1.
    const Case cases[] = {
        { { 0, 0, false }, { 1, 1, 1 } },
        { { 1, 1, true }, { 2, 2, 2 } },
        { { 2, -1, false }, { 1, 1, 1 } },
    };
    for (const auto& c : cases)
    {
        std::vector<mv::solfege::ScoreOptions> seen;
        mv::solfege::ScorePage page (c.initial, [&] (const auto& o) { seen.push_back (o); });
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ (page.list (row).getSelectedId(), c.items[(size_t) row]) << row;
        EXPECT_TRUE (seen.empty());
    }

    std::vector<mv::solfege::ScoreOptions> seen;
    mv::solfege::ScorePage page ({}, [&] (const auto& o) { seen.push_back (o); });
    // The rows are changed out of order and the first one twice, so a report built from anything
    // but the current state of all three rows would differ from the expected sequence.
    choose (page.list (0), 2);
    choose (page.list (2), 2);
    choose (page.list (1), 2);
    choose (page.list (0), 1);
    const std::vector<mv::solfege::ScoreOptions> expected = {
        { 1, 0, false }, { 1, 0, true }, { 1, 1, true }, { 0, 1, true }
    };
    EXPECT_EQ (seen, expected);
}

TEST (ScorePage, WithoutAChangeFunctionTheListsStillChange)
{
    // Calling an empty std::function throws, so the page has to test it before reporting.
    mv::solfege::ScorePage page ({}, {});
    choose (page.list (1), 2);
    EXPECT_EQ (page.list (1).getSelectedId(), 2);
    EXPECT_EQ (page.options().namesPlace, 1);

    // The dialog forwards to its callback, and an empty callback is skipped.
    mv::SettingsPanel panel ({});
    auto* score = findPage<mv::solfege::ScorePage> (panel);
    ASSERT_NE (score, nullptr);
    // Made before the callbacks are installed, so it must not appear in the total of 1 below.
    choose (score->list (2), 2);
    Reports reports;
    reports.install (panel);
    choose (score->list (0), 2);
    EXPECT_EQ (reports.count ("onScoreOptionsChanged"), 1);
    EXPECT_EQ (reports.total(), 1);
}

TEST (ScorePage, RowsAndNoteFollowTheLayout)
{
    mv::solfege::ScorePage page ({}, {});
    page.setBounds (0, 0, 460, 400);
    for (int row = 0; row < 3; ++row)
    {
        // Rows are 40 apart, at y 14, 54 and 94, and the note follows at 140.
        EXPECT_EQ (page.rowLabel (row).getBounds(), juce::Rectangle<int> (20, 14 + 40 * row, 170, 30));
        EXPECT_EQ (page.list (row).getBounds(), juce::Rectangle<int> (190, 14 + 40 * row, 250, 30));
    }
    EXPECT_EQ (page.noteLabel().getBounds(), juce::Rectangle<int> (20, 140, 420, 60));
    page.setBounds (0, 0, 100, 400);
    // 100 less the two margins is 60, shared equally by label and list.
    EXPECT_EQ (page.rowLabel (0).getWidth(), 30);
    EXPECT_EQ (page.list (0).getWidth(), 30);
}
