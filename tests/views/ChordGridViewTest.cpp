#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/Theme.h"
#include "text/ScriptText.h"
#include "views/ChordGridView.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace viewtest;

namespace
{
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, 8))
                ++count;
    return count;
}

/** 4/4 bars; each bar's cells as (beat within the bar, symbol). */
ChordGrid gridOf (std::initializer_list<std::vector<std::pair<double, const char*>>> bars,
                  int origin = ChordGrid::fromMarks)
{
    ChordGrid grid;
    grid.origin = origin;
    double start = 0.0;
    for (const auto& cells : bars)
    {
        ChordGrid::Bar bar;
        bar.start = start;
        bar.length = 4.0;
        for (const auto& [beat, symbol] : cells)
            bar.cells.push_back ({ start + beat, symbol, false });
        grid.bars.push_back (bar);
        start += 4.0;
    }
    return grid;
}

ChordGrid barsOf (int count)
{
    ChordGrid grid;
    grid.origin = ChordGrid::fromMarks;
    for (int b = 0; b < count; ++b)
        grid.bars.push_back ({ 4.0 * b, 4.0, { { 4.0 * b, b % 2 == 0 ? "C" : "G", false } } });
    return grid;
}

struct ChordGridViewTest : ::testing::Test
{
    Lesson lesson;
    ChordGridView view{ &lesson };

    void SetUp() override
    {
        i18n::setLanguage ("fr");
        view.options.writing = ChordWriting::code;
        view.setSize (1280, 560);
    }

    /** Paints as the ticks do until the glide ends (a tiny image: only the easing matters). */
    void settle()
    {
        juce::Image image (juce::Image::ARGB, 1, 1, true);
        for (int i = 0; i < 200 && view.scrollRow != (float) view.targetRow(); ++i)
        {
            juce::Graphics g (image);
            view.paint (g);
        }
    }
};

TEST_F (ChordGridViewTest, MessageInsteadOfTheGridAndHeaderByOrigin)
{
    struct Case
    {
        ChordWriting writing;
        int origin, bars;
        const char* message;
    };
    const Case cases[] = {
        { ChordWriting::off, ChordGrid::fromMarks, 4, "Accords masqués (Paramètres > Accords)." },
        { ChordWriting::name, ChordGrid::noChords, 4, "Pas d'accord reconnu dans ce morceau." },
        { ChordWriting::name, ChordGrid::fromNotes, 0, "Pas d'accord reconnu dans ce morceau." },
        { ChordWriting::code, ChordGrid::fromMarks, 4, "" },
    };
    for (const auto& c : cases)
    {
        view.options.writing = c.writing;
        view.grid = barsOf (c.bars);
        view.grid.origin = c.origin;
        EXPECT_EQ (view.message(), utf8 (c.message));
    }

    view.grid.origin = ChordGrid::fromMarks;
    EXPECT_EQ (view.header(), "Accords du morceau");
    view.grid.origin = ChordGrid::fromNotes;
    EXPECT_EQ (view.header(), utf8 ("Accords reconnus d'après les notes"));

    // The message replaces everything: no bar line is drawn.
    view.options.writing = ChordWriting::off;
    const auto image = snapshotAndKeep (view);
    EXPECT_GT (pixelsNear (image, { 16, 12, 1248, 536 }, theme::mutedInk), 20);
    EXPECT_EQ (pixelsNear (image, { 16, 54, 1248, 494 }, theme::ink), 0);
}

TEST_F (ChordGridViewTest, LayoutClampsBarsPerLineAndRowHeight)
{
    struct Case
    {
        int perLine, height;
        int expectedPerLine;
        float expectedRow;
    };
    const Case cases[] = {
        { 0, 560, 1, 110.0f }, { -3, 560, 1, 110.0f }, { 9, 560, 8, 110.0f },
        { 4, 400, 4, 83.5f },  { 4, 80, 4, 56.0f }, // rows area of 14 px still gets 56 px rows
    };
    view.grid = barsOf (40);
    for (const auto& c : cases)
    {
        view.options.gridPerLine = c.perLine;
        view.setSize (1280, c.height);
        const auto layout = view.layout();
        EXPECT_EQ (layout.barsPerLine, c.expectedPerLine);
        EXPECT_FLOAT_EQ (layout.rowHeight, c.expectedRow);
        EXPECT_FLOAT_EQ (layout.cellWidth, 1248.0f / (float) c.expectedPerLine);
    }
}

TEST_F (ChordGridViewTest, ScrollsToTheLineAboveTheCurrentOne)
{
    view.grid = barsOf (40); // 10 lines of 4; 4 lines of 110 px in view
    struct Case
    {
        double position;
        int target;
    };
    const Case cases[] = {
        { -4.0, 0 },     // before the first bar: the top line
        { 2 * 4.0, 0 },  // on the first line
        { 9 * 4.0, 1 },  // third line: the second one first
        { 25 * 4.0, 5 }, // line 6
        { 39 * 4.0, 6 }, // the last line: no empty space below it
        { 400.0, 6 },    // after the end: the last bar
        { 0.0, 0 },      // back to the start: glides back to the top
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        lesson.position = c.position;
        EXPECT_EQ (view.targetRow(), c.target);
        settle();
        EXPECT_FLOAT_EQ (view.scrollRow, (float) c.target);
    }

    // A very short view keeps its first line at the start.
    view.setSize (1280, 80);
    lesson.position = 0.0;
    EXPECT_EQ (view.targetRow(), 0);
}

TEST_F (ChordGridViewTest, RepeatSignOnlyWithTheOptionAndSmallerFontForThreeChords)
{
    view.grid = gridOf ({ { { 0.0, "C" } },
                          { { 0.0, "C" } },
                          {},
                          { { 0.0, "C" } },
                          { { 0.0, "G" }, { 2.0, "C" } },
                          { { 0.0, "Dm" }, { 1.0, "G" }, { 2.0, "C" } } });
    struct Case
    {
        int bar;
        bool percent;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { 0, true, { "C" } },      { 1, true, { "%" } },
        { 1, false, { "C" } },     { 2, true, {} },
        { 3, true, { "%" } }, // the previous bar with chords counts
        { 4, true, { "G", "C" } }, { 5, true, { "Dm", "G", "C" } },
    };
    for (const auto& c : cases)
    {
        view.options.gridPercent = c.percent;
        EXPECT_EQ (view.barTexts (c.bar), c.expected) << c.bar;
    }

    const float base = view.layout().chordFontSize;
    EXPECT_FLOAT_EQ (base, std::min (312.0f * 0.22f, 110.0f * 0.42f));
    EXPECT_FLOAT_EQ (view.labelHeight(), base) << "short labels keep the layout's size";
}

TEST_F (ChordGridViewTest, OneLabelTooWideMakesEveryLabelOfTheGridSmaller)
{
    view.grid =
        gridOf ({ { { 0.0, "C" }, { 2.0, "G" } }, { { 0.0, "Em/G" }, { 2.0, "C" } }, { { 0.0, "C" } } });
    view.options.gridPerLine = 8;
    const float base = view.layout().chordFontSize, slot = (view.layout().cellWidth - 8.0f) / 2.0f;
    const float height = view.labelHeight();
    ASSERT_LT (ChordGridView::oneLineHeight ("Em/G", slot, base), base)
        << "the fixture needs a label too wide";
    EXPECT_LT (height, base);
    EXPECT_GE (height, std::max (ChordGridView::readableLabel, base * 0.6f) - 1e-3f);
    // The same height for the short labels: one size for the whole grid.
    EXPECT_EQ (ChordGridView::fitLabel ("C", slot, 100.0f, height).height, height);
    const auto wide = ChordGridView::fitLabel ("Em/G", slot, 100.0f, height);
    for (const auto& line : wide.lines)
        EXPECT_LE (mv::text::lineWidth (juce::Font (wide.height, juce::Font::bold), line), slot - 8.0f);
}

TEST_F (ChordGridViewTest, CurrentBarTintedAndCurrentChordInAccent)
{
    view.grid =
        gridOf ({ { { 0.0, "C" }, { 2.0, "G" } }, { { 0.0, "Am" }, { 2.0, "F" } }, { { 0.0, "C" } } });
    lesson.position = 4.0 + 2.5; // second bar, its second chord
    ASSERT_EQ (view.currentBar(), 1);
    EXPECT_EQ (view.currentCell (1), 1);
    EXPECT_EQ (view.currentCell (0), -1);
    settle();
    const auto image = snapshotAndKeep (view);

    // Bar 1 spans x 328..640, y 54..154; its slots are 152 px wide from x 332.
    EXPECT_COLOUR_NEAR (pixel (image, 336, 150), over (theme::paper, theme::accent.withAlpha (0.12f)));
    EXPECT_COLOUR_NEAR (pixel (image, 30, 150), theme::paper); // the first bar is not tinted
    EXPECT_COLOUR_NEAR (pixel (image, 639, 100), theme::ink);  // its right bar line
    EXPECT_GT (pixelsNear (image, { 484, 54, 152, 100 }, theme::accent), 20);
    EXPECT_EQ (pixelsNear (image, { 332, 54, 152, 100 }, theme::accent), 0);
    EXPECT_GT (pixelsNear (image, { 332, 54, 152, 100 }, theme::ink), 20);
}
} // namespace

TEST (ChordGridLabels, HalfCellLabelsShrinkOrWrapAndAreNeverCut)
{
    // Two chords to a bar, eight bars to a line, in a wide and a narrow view: each label fits its
    // slot on one or two lines at its full width (never condensed), so that nothing overlaps its
    // neighbour and nothing ends in "…".
    const char* labels[] = {
        "C", "F#m7b5/C#", "Bbmaj7(#11)", "Sol", "Fa# min 7", "Si bémol majeur septième"
    };
    for (const float viewWidth : { 1280.0f, 800.0f, 520.0f })
    {
        const float cell = (viewWidth - 32.0f) / 8.0f, slot = (cell - 8.0f) / 2.0f;
        const float base = std::min (cell * 0.22f, 110.0f * 0.42f);
        for (const auto* text : labels)
        {
            const auto label = utf8 (text);
            SCOPED_TRACE (label + " in " + juce::String (slot) + " px");
            const auto fit = ChordGridView::fitLabel (label, slot, 100.0f, base);
            ASSERT_GE (fit.lines.size(), 1);
            ASSERT_LE (fit.lines.size(), 2);
            EXPECT_LE (fit.height, base);
            EXPECT_GT (fit.height, 0.0f);
            EXPECT_EQ (fit.lines.joinIntoString ("").removeCharacters (" "), label.removeCharacters (" "))
                << "every letter kept";
            for (const auto& line : fit.lines)
                EXPECT_LE (mv::text::lineWidth (juce::Font (fit.height, juce::Font::bold), line),
                           slot - 8.0f);
        }
    }
}
