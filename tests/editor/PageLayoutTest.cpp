// Where systems fall on A4 and US Letter pages, and which system holds a beat.

#include "editor/PageLayout.h"
#include "library/SongFiles.h"
#include "notation/ScoreSpacing.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
Song songOf (int numerator, int denominator, double lengthInBeats, bool pedal = false)
{
    Song song;
    song.setTimeSignature (numerator, denominator);
    if (lengthInBeats > 0.0)
        song.notes.push_back ({ lengthInBeats - 1.0, 1.0, 60, 0, 0, 0, 0 });
    if (pedal)
        song.notes.push_back ({ 0.0, 1.0, 36, 2, 0, 0, 0 });
    return song;
}

std::vector<int> systemsPerPage (const PageLayout& layout)
{
    std::vector<int> counts ((size_t) layout.pageCount, 0);
    for (const auto& box : layout.systems)
        ++counts[(size_t) box.page];
    return counts;
}
} // namespace

TEST (PageLayout, BarsAndSystemsPerPage)
{
    struct Case
    {
        int format, numerator, denominator;
        bool pedal;
        int barsPerSystem, firstPage, laterPages, systemHeight;
    };
    const Case cases[] = {
        { a4Paper, 4, 4, false, 4, 4, 5, 360 },     { a4Paper, 3, 4, false, 5, 4, 5, 360 },
        { a4Paper, 4, 4, true, 4, 3, 3, 520 },      { a4Paper, 3, 4, true, 5, 3, 3, 520 },
        { letterPaper, 4, 4, false, 4, 4, 5, 360 }, { letterPaper, 3, 4, true, 6, 3, 3, 520 },
        { 7, 4, 4, false, 4, 4, 5, 360 }, // any other value is A4
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << c.format << " " << c.numerator << "/" << c.denominator << " pedal " << c.pedal);
        // Music for three pages whatever the case.
        const auto song = songOf (c.numerator, c.denominator, 40.0 * c.barsPerSystem * c.numerator, c.pedal);
        const auto layout = layoutPages (song, c.format, 0.0, false);

        EXPECT_EQ (layout.pageWidth, c.format == letterPaper ? 1700 : 1654);
        EXPECT_EQ (layout.pageHeight, c.format == letterPaper ? 2200 : 2339);
        EXPECT_EQ (layout.barsPerSystem, c.barsPerSystem);
        EXPECT_EQ (layout.systemHeight, c.systemHeight);
        ASSERT_GE (layout.pageCount, 3);
        const auto counts = systemsPerPage (layout);
        EXPECT_EQ (counts[0], c.firstPage);
        for (size_t page = 1; page < counts.size(); ++page)
            EXPECT_EQ (counts[page], c.laterPages);
        EXPECT_EQ (layout.barCount, layout.barsPerSystem * (int) layout.systems.size());
        for (const auto& box : layout.systems)
            EXPECT_EQ (box.height, c.systemHeight);
    }
}

TEST (PageLayout, A4SystemsLieAtTheWorkedPositions)
{
    // 20 bars of 4/4: five systems, one more than the first page holds.
    const auto layout = layoutPages (songOf (4, 4, 80.0), a4Paper, 0.0, false);

    ASSERT_EQ (layout.systems.size(), 9u);
    EXPECT_EQ (layout.pageCount, 2);
    const int expectedY[] = { 280, 666, 1052, 1438, 110, 496, 882, 1268, 1654 };
    for (size_t i = 0; i < 9; ++i)
    {
        const auto& box = layout.systems[i];
        EXPECT_EQ (box.y, expectedY[i]) << i;
        EXPECT_EQ (box.page, i < 4 ? 0 : 1) << i;
        EXPECT_EQ (box.x, 110);
        EXPECT_EQ (box.width, 1434);
        EXPECT_EQ (box.height, 360);
        EXPECT_EQ (box.startBeat, 16.0 * (double) i);
        EXPECT_EQ (box.endBeat, 16.0 * (double) (i + 1));
    }
}

TEST (PageLayout, AnEmptySongFillsTheFirstPage)
{
    const auto layout = layoutPages (Song(), a4Paper, 0.0, false);
    EXPECT_EQ (layout.systems.size(), 4u);
    EXPECT_EQ (layout.barCount, 4 * layout.barsPerSystem);
    EXPECT_EQ (layout.pageCount, 1);

    const PageLayout fresh;
    EXPECT_EQ (fresh.pageWidth, 1654);
    EXPECT_EQ (fresh.systemHeight, 360);
    EXPECT_EQ (fresh.barsPerSystem, 1);
    EXPECT_EQ (fresh.pageCount, 1);
    EXPECT_TRUE (fresh.systems.empty());
}

TEST (PageLayout, ExtremeBarLengths)
{
    // 1/32 gives bars of 0.125 beat, laid out as 0.25.
    const auto short_ = layoutPages (songOf (1, 32, 4.0), a4Paper, 0.0, false);
    EXPECT_EQ (short_.barsPerSystem, 69);
    EXPECT_DOUBLE_EQ (short_.systems[1].startBeat, 69 * 0.25);

    // A bar longer than a line still gives one bar per system.
    const auto long_ = layoutPages (songOf (64, 4, 200.0), a4Paper, 0.0, false);
    EXPECT_EQ (long_.barsPerSystem, 1);
    EXPECT_EQ (long_.systems[0].endBeat, 64.0);
}

TEST (PageLayout, ExtraSystemAndMinimumLength)
{
    // 16 bars fill the first page exactly; one system more opens a second page.
    const auto song = songOf (4, 4, 64.0);
    EXPECT_EQ (layoutPages (song, a4Paper, 0.0, false).pageCount, 1);
    const auto extra = layoutPages (song, a4Paper, 0.0, true);
    EXPECT_EQ (extra.pageCount, 2);
    EXPECT_EQ (extra.systems.size(), 9u);

    // The cursor past the music counts as music.
    EXPECT_EQ (layoutPages (Song(), a4Paper, 64.5, false).pageCount, 2);
    EXPECT_EQ (layoutPages (Song(), a4Paper, std::numeric_limits<double>::quiet_NaN(), false).pageCount, 1);
    EXPECT_GE (layoutPages (Song(), a4Paper, 1.0e300, false).pageCount, 1);
}

TEST (PageLayout, SystemIndexAt)
{
    const auto layout = layoutPages (songOf (4, 4, 80.0), a4Paper, 0.0, false);
    const std::pair<double, int> cases[] = {
        { -3.0, 0 },         { 0.0, 0 },   { 15.999, 0 }, { 16.0, 1 },
        { 16.0 - 1e-10, 1 }, { 143.9, 8 }, { 144.0, 8 },  { 1e9, 8 },
    };
    for (const auto& [beat, index] : cases)
        EXPECT_EQ (systemIndexAt (layout, beat), index) << beat;

    EXPECT_EQ (systemIndexAt (PageLayout(), 0.0), -1);
}

TEST (PageLayout, ShortNotesTakeFewerBarsAndSystemsHoldWholeBars)
{
    // Every shipped piece: systems follow one another from beat 0 on bar lines, the music's
    // systems hold as many whole bars as fit at the beat their music needs, and quarter notes
    // keep the usual count.
    const juce::File library (juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque");
    for (const auto& file : library.findChildFiles (juce::File::findFiles, true, "*.luam"))
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        Song song;
        juce::String error;
        ASSERT_TRUE (loadSongFile (file, song, error)) << error;
        const auto facts = notation::gatherFacts (song);
        const auto layout = layoutPages (song, a4Paper, 0.0, false);
        const double bar = song.beatsPerBar();
        const float step = (float) layout.systemHeight / 44.0f;
        const int fifths = std::min (std::abs (song.keyFifths), 7);
        const float room = (float) (layout.pageWidth - 2 * layout.margin - 12) - 18.0f * step
                           - (fifths > 0 ? (float) fifths * 1.7f * step + 0.6f * step : 0.0f);

        double expectedStart = 0.0;
        for (const auto& system : layout.systems)
        {
            EXPECT_DOUBLE_EQ (system.startBeat, expectedStart);
            const double bars = (system.endBeat - system.startBeat) / bar;
            EXPECT_NEAR (bars, std::round (bars), 1e-9) << "whole bars";
            expectedStart = system.endBeat;
            if (system.startBeat >= song.lengthInBeats())
                continue;
            const float need = notation::neededStepsPerBeat (facts, system.startBeat, system.endBeat);
            if (bars > 1.0)
            {
                EXPECT_LE ((float) (system.endBeat - system.startBeat) * need * step, room + 1e-3f) << "fits";
            }
        }
        EXPECT_GE (layout.systems.back().endBeat, song.lengthInBeats());
    }

    // Sixteenths in 4/4 need 28 steps a beat: one bar a system; quarters keep four.
    Song sixteenths;
    sixteenths.setTimeSignature (4, 4);
    for (int i = 0; i < 64; ++i)
        sixteenths.notes.push_back ({ 0.25 * i, 0.25, 72, 0, 0, 0, 0 });
    const auto dense = layoutPages (sixteenths, a4Paper, 0.0, false);
    EXPECT_DOUBLE_EQ (dense.systems[0].endBeat, 4.0);
    EXPECT_DOUBLE_EQ (dense.systems[3].endBeat, 16.0);
    EXPECT_EQ (dense.barsPerSystem, 4) << "systems beyond the music";
    EXPECT_DOUBLE_EQ (layoutPages (songOf (4, 4, 64.0), a4Paper, 0.0, false).systems[0].endBeat, 16.0);
}
