// Where systems fall on A4 and US Letter pages, which system holds a beat, and the same layout
// after edits from the engraving and layout kept.

#include "editor/PageLayout.h"
#include "editor/Brace.h"
#include "library/SongFiles.h"
#include "notation/LineSpacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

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
        song.notes.push_back ({ 0.0, 1.0, 48, 2, 0, 0, 0 }); // C3, inside the pedal staff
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

TEST (PageLayout, PagesHoldSystemsOfAPianoEdition)
{
    // Staves about 7 mm high (8 steps at 200 pixels an inch), the systems one under another,
    // each with the comfortable room when nothing asks to pack them (bars beyond the music).
    struct Case
    {
        int format;
        bool pedal;
        int systemHeight, firstPage, laterPages;
    };
    const Case cases[] = {
        { a4Paper, false, 303, 6, 6 },    { a4Paper, true, 441, 4, 4 }, { letterPaper, false, 303, 5, 6 },
        { letterPaper, true, 441, 3, 4 }, { 7, false, 303, 6, 6 }, // any other value is A4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.format << " pedal " << c.pedal);
        // Empty bars far on: several pages whatever the case.
        const auto layout = layoutPages (songOf (4, 4, 0.0, c.pedal), c.format, 2000.0, false);
        EXPECT_EQ (layout.pageWidth, c.format == letterPaper ? 1700 : 1654);
        EXPECT_EQ (layout.pageHeight, c.format == letterPaper ? 2200 : 2339);
        EXPECT_EQ (layout.systemHeight, c.systemHeight);
        const float staffMillimetres =
            8.0f * (float) c.systemHeight / (c.pedal ? 64.0f : 44.0f) / 200.0f * 25.4f;
        EXPECT_NEAR (staffMillimetres, 7.0f, 0.1f);

        ASSERT_GE (layout.pageCount, 3);
        const auto counts = systemsPerPage (layout);
        EXPECT_EQ (counts[0], c.firstPage);
        for (size_t page = 1; page < counts.size(); ++page)
            EXPECT_EQ (counts[page], c.laterPages);
        for (size_t i = 0; i < layout.systems.size(); ++i)
        {
            const auto& box = layout.systems[i];
            const auto onPage = (int) i - (box.page == 0 ? 0 : c.firstPage + (box.page - 1) * c.laterPages);
            const int top = layout.margin + (box.page == 0 ? layout.headerHeight : 0);
            if (onPage == 0)
            {
                EXPECT_EQ (box.y, top) << i;
            }
            else
            {
                const auto& above = layout.systems[i - 1];
                EXPECT_GE (box.y, above.y + above.height + layout.systemGap) << i << " below the one above";
            }
            // The staves from margin to margin, the brace hanging into the left margin.
            const int overhang = (int) std::lround (braceRoom * pageStep);
            EXPECT_EQ (box.x, layout.margin - overhang);
            EXPECT_EQ (box.width, layout.pageWidth - 2 * layout.margin + overhang);
            EXPECT_EQ (box.height, c.systemHeight);
            EXPECT_LE (box.y + box.height, layout.pageHeight - layout.margin - layout.footerHeight)
                << "above the footer";
        }

        // Pages full of music are spread down to the footer; packed tighter than the
        // comfortable room when that saves pages, never below the least room.
        const auto music = layoutPages (songOf (4, 4, 2000.0, c.pedal), c.format, 0.0, false);
        const auto least = (int) std::ceil ((float) c.systemHeight - 6.0f * pageStep - 1e-3f);
        ASSERT_GE (music.pageCount, 3);
        for (const auto& box : music.systems)
        {
            EXPECT_GE (box.height, least);
            EXPECT_LE (box.height, c.systemHeight);
        }
        for (int page = 0; page + 1 < music.pageCount; ++page)
        {
            const auto last = std::find_if (music.systems.rbegin(), music.systems.rend(),
                                            [page] (const SystemBox& box) { return box.page == page; });
            EXPECT_EQ (last->y + last->height, music.pageHeight - music.margin - music.footerHeight) << page;
        }
    }
}

TEST (PageLayout, AnEmptySongFillsTheFirstPage)
{
    const auto layout = layoutPages (Song(), a4Paper, 0.0, false);
    EXPECT_EQ (layout.systems.size(), 6u);
    EXPECT_EQ (layout.barsPerSystem, 5) << "bars of 4/4 at the narrowest beat";
    EXPECT_EQ (layout.barCount, 6 * layout.barsPerSystem);
    EXPECT_EQ (layout.pageCount, 1);

    const PageLayout fresh;
    EXPECT_EQ (fresh.pageWidth, 1654);
    EXPECT_EQ (fresh.systemHeight, 303);
    EXPECT_EQ (fresh.barsPerSystem, 1);
    EXPECT_EQ (fresh.pageCount, 1);
    EXPECT_TRUE (fresh.systems.empty());
}

TEST (PageLayout, ExtremeBarLengths)
{
    // 1/32 gives bars of 0.125 beat, laid out as 0.25.
    const auto short_ = layoutPages (songOf (1, 32, 4.0), a4Paper, 0.0, false);
    for (const auto& system : short_.systems)
    {
        const double bars = (system.endBeat - system.startBeat) / 0.25;
        EXPECT_NEAR (bars, std::round (bars), 1e-9);
    }
    EXPECT_GE (short_.systems.back().endBeat, 4.0);

    // A bar longer than a line (sixteenths all through 64/4) still gives one bar per system.
    Song wide;
    wide.setTimeSignature (64, 4);
    for (int i = 0; i < 512; ++i)
        wide.notes.push_back ({ 0.25 * i, 0.25, 72, 0, 0, 0, 0 });
    const auto long_ = layoutPages (wide, a4Paper, 0.0, false);
    EXPECT_EQ (long_.barsPerSystem, 1);
    EXPECT_EQ (long_.systems[0].endBeat, 64.0);
    EXPECT_EQ (long_.systems[1].endBeat, 128.0);
}

TEST (PageLayout, ExtraSystemAndMinimumLength)
{
    // Six systems fill the first page; one system more opens a second page.
    Song empty;
    const auto full = layoutPages (empty, a4Paper, 6 * 20.0, false);
    EXPECT_EQ (full.pageCount, 1);
    const auto extra = layoutPages (empty, a4Paper, 6 * 20.0, true);
    EXPECT_EQ (extra.pageCount, 2);
    EXPECT_EQ (extra.systems.size(), 12u);

    // The cursor past the music counts as music.
    EXPECT_EQ (layoutPages (Song(), a4Paper, 6 * 20.0 + 0.5, false).pageCount, 2);
    EXPECT_EQ (layoutPages (Song(), a4Paper, std::numeric_limits<double>::quiet_NaN(), false).pageCount, 1);
    EXPECT_GE (layoutPages (Song(), a4Paper, 1.0e300, false).pageCount, 1);
}

TEST (PageLayout, SystemIndexAt)
{
    // Empty systems of five 4/4 bars: 20 beats each.
    const auto layout = layoutPages (Song(), a4Paper, 0.0, false);
    const std::pair<double, int> cases[] = {
        { -3.0, 0 },         { 0.0, 0 },   { 19.999, 0 }, { 20.0, 1 },
        { 20.0 - 1e-10, 1 }, { 119.9, 5 }, { 120.0, 5 },  { 1e9, 5 },
    };
    for (const auto& [beat, index] : cases)
        EXPECT_EQ (systemIndexAt (layout, beat), index) << beat;

    EXPECT_EQ (systemIndexAt (PageLayout(), 0.0), -1);
}

TEST (PageLayout, ShippedPiecesFillSystemsWithWholeBarsAtNaturalSpacing)
{
    // Every shipped piece: systems follow one another from beat 0 on bar lines; a system of the
    // music holds the bars that fit at natural spacing and would not take the next; the last
    // ends with the music and is no lone bar unless that bar fills it. The Bach prelude (35 bars
    // of sixteenths) takes at most 3 pages at 3 bars or more a system; a piece whose shortest
    // note is an eighth sets at least 4 bars of 4/4 or 6 of 3/4 a system.
    const juce::File library (juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque");
    for (const auto& file : library.findChildFiles (juce::File::findFiles, true, "*.luam"))
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        Song song;
        juce::String error;
        ASSERT_TRUE (loadSongFile (file, song, error)) << error;
        notation::ScoreEngraving engraving;
        engraving.follow (song, 0, { NoteWriting::solfege, true });
        const auto layout = layoutPages (song, a4Paper, 0.0, false, engraving);
        const double bar = song.beatsPerBar();
        const double end = std::ceil (song.lengthInBeats() / bar - 1e-6) * bar;
        const float step = (float) layout.systemHeight / 44.0f;
        const auto width = (float) layout.systems.front().width;

        double shortest = 1.0e9;
        for (size_t i = 1; i < song.notes.size(); ++i)
            if (song.notes[i].start > song.notes[i - 1].start + 1e-6)
                shortest = std::min (shortest, song.notes[i].start - song.notes[i - 1].start);

        std::vector<int> counts;
        double expectedStart = 0.0;
        for (size_t i = 0; i < layout.systems.size(); ++i)
        {
            const auto& system = layout.systems[i];
            EXPECT_DOUBLE_EQ (system.startBeat, expectedStart);
            expectedStart = system.endBeat;
            if (system.startBeat >= end - 1e-9)
                continue;
            const auto first = (int64_t) std::llround (system.startBeat / bar);
            const auto count = (int) std::llround ((system.endBeat - system.startBeat) / bar);
            EXPECT_NEAR ((system.endBeat - system.startBeat) / bar, count, 1e-9) << "whole bars";
            counts.push_back (count);
            std::vector<const notation::BarSpacing*> bars;
            for (int b = 0; b < count; ++b)
                bars.push_back (&engraving.spacing (first + b));
            // The staves stand as far apart as their music reaches: nothing of the bass rises
            // into the treble staff, nothing of the treble hangs into the bass staff.
            const float gap = system.staves.bottoms[1] - 8.0f - system.staves.bottoms[0];
            for (int b = 0; b < count; ++b)
            {
                const auto& engraved = engraving.bar (first + b);
                const auto clear = [&] (int staff, const notation::StepBox& box, const char* what)
                {
                    if (staff == 0)
                    {
                        EXPECT_LT (-box.bottom, gap) << what << " of bar " << first + b + 1;
                    }
                    else if (staff == 1)
                    {
                        EXPECT_LT (box.top - 8.0f, gap) << what << " of bar " << first + b + 1;
                    }
                };
                for (const auto& chord : engraved.chords)
                    clear (chord.staff, chord.extent, "a chord");
                for (const auto& rest : engraved.rests)
                    if (rest.atBeat)
                        clear (rest.staff, rest.box(), "a rest");
            }
            const float room = systemMusicWidth (song, width, step, i == 0);
            if (count > 1)
            {
                EXPECT_LE (notation::naturalWidth (bars), room) << "system " << i << " fits";
            }
            const bool last = system.endBeat >= end - 1e-9;
            if (!last && i + 2 < layout.systems.size() && layout.systems[i + 2].startBeat < end - 1e-9)
            {
                bars.push_back (&engraving.spacing (first + count));
                EXPECT_GT (notation::naturalWidth (bars), room) << "system " << i << " takes the next bar";
            }
            if (last)
            {
                EXPECT_DOUBLE_EQ (system.endBeat, end) << "ends with the music";
                if (count < 2)
                {
                    EXPECT_TRUE (counts.size() == 1 || notation::naturalWidth (bars) >= 0.5f * room);
                }
            }
        }
        ASSERT_FALSE (counts.empty());
        if (file.getFileName() == "bach-prelude-do-majeur.luam")
        {
            EXPECT_EQ (std::accumulate (counts.begin(), counts.end(), 0), 35);
            EXPECT_LE (layout.pageCount, 3);
            EXPECT_GE (*std::min_element (counts.begin(), counts.end() - 1), 3);
        }
        if (shortest >= 0.5 - 1e-6 && counts.size() > 1 && (bar == 4.0 || bar == 3.0))
        {
            EXPECT_GE (*std::min_element (counts.begin(), counts.end() - 1), bar == 4.0 ? 4 : 6);
        }
    }
}

TEST (PageLayout, AnEditedSongIsEngravedAndLaidOutAsAfresh)
{
    // The paged view follows every edit with one engraving and the memory of its last layout,
    // re-engraving and respacing only what the edit reaches. After each edit of a table, and of
    // a run of random ones, the facts, every bar, its spacing and the whole layout must equal
    // those made from scratch.
    Song song;
    juce::String error;
    ASSERT_TRUE (
        loadSongFile (juce::File (juce::String (QP_SOURCE_DIR)
                                  + "/Resources/Bibliotheque/morceaux/beethoven-lettre-a-elise.luam"),
                      song, error))
        << error;
    const notation::EngravingOptions options{ NoteWriting::solfege, true };
    notation::ScoreEngraving engraving;
    PageLayoutMemory memory;
    std::uint64_t revision = 1;

    const auto check = [&] (const std::string& what)
    {
        SCOPED_TRACE (what);
        engraving.follow (song, ++revision, options);
        const auto laidOut = layoutPages (song, a4Paper, 0.0, true, engraving, &memory);
        notation::ScoreEngraving fresh;
        fresh.follow (song, 1, options);
        const auto expected = layoutPages (song, a4Paper, 0.0, true, fresh);

        EXPECT_TRUE (engraving.facts() == fresh.facts()) << "the facts";
        const auto bars = expected.barCount;
        for (int64_t b = 0; b < bars; ++b)
        {
            // Spacing first: asking for a bar afterwards must not change it.
            EXPECT_TRUE (engraving.spacing (b) == fresh.spacing (b)) << "the spacing of bar " << b;
            EXPECT_TRUE (engraving.bar (b) == fresh.bar (b)) << "bar " << b;
        }
        ASSERT_EQ (laidOut.systems.size(), expected.systems.size());
        EXPECT_EQ (laidOut.pageCount, expected.pageCount);
        EXPECT_EQ (laidOut.barCount, expected.barCount);
        for (size_t i = 0; i < expected.systems.size(); ++i)
        {
            const auto& a = laidOut.systems[i];
            const auto& b = expected.systems[i];
            EXPECT_TRUE (a.page == b.page && a.y == b.y && a.height == b.height && a.startBeat == b.startBeat
                         && a.endBeat == b.endBeat && a.staves == b.staves)
                << "system " << i;
        }
    };
    check ("as loaded");

    // The first note from that fraction of the song on.
    const double end = song.lengthInBeats();
    const auto noteNear = [&] (double fraction)
    {
        const auto found =
            (size_t) (std::lower_bound (song.notes.begin(), song.notes.end(), fraction * end,
                                        [] (const SongNote& n, double b) { return n.start < b; })
                      - song.notes.begin());
        return std::min (found, song.notes.size() - 1);
    };
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Edit> edits{
        { "a pitch raised a semitone", [&] { song.notes[noteNear (0.2)].pitch += 1; } },
        { "a note held over two bar lines",
          [&] { song.notes[noteNear (0.3)].length = 2.0 * song.beatsPerBar() + 0.5; } },
        { "a note written in the middle",
          [&]
          {
              song.notes.push_back ({ std::floor (0.4 * end) + 0.25, 0.25, 73, 0, 0, 0, 0 });
              song.sort();
          } },
        { "a note taken out",
          [&] { song.notes.erase (song.notes.begin() + (std::ptrdiff_t) noteNear (0.6)); } },
        { "a bar emptied",
          [&]
          {
              const auto bar = song.beatsPerBar();
              std::erase_if (song.notes,
                             [&] (const SongNote& n) { return n.start >= 5 * bar && n.start < 6 * bar; });
          } },
        { "a note moved to another bar",
          [&]
          {
              song.notes[noteNear (0.1)].start += 5.5;
              song.sort();
          } },
        { "a note in the last bar taken out", [&] { song.notes.pop_back(); } },
        { "a note well past the end",
          [&] {
              song.notes.push_back ({ end + 13.0, 1.0, 48, 1, 0, 0, 0 });
          } },
        { "the song ends where it did", [&] { song.notes.pop_back(); } },
        { "a pedal note",
          [&] {
              song.notes.insert (song.notes.begin(), { 0.0, 2.0, 36, 2, 0, 0, 0 });
          } },
        { "no pedal note", [&] { song.notes.erase (song.notes.begin()); } },
        { "a fingering", [&] { song.notes[noteNear (0.7)].finger = 3; } },
        { "another metre", [&] { song.setTimeSignature (6, 8); } },
        { "a triplet squeezed in",
          [&]
          {
              for (int k = 0; k < 3; ++k)
                  song.notes.push_back ({ std::floor (0.5 * end) + k / 3.0, 1.0 / 3.0, 76 + k, 0, 0, 0, 0 });
              song.sort();
          } },
    };
    for (const auto& edit : edits)
    {
        edit.apply();
        check (edit.what);
    }

    // Random edits: each a pitch, a length, a note removed or one added, anywhere.
    std::mt19937 random (111);
    for (int round = 0; round < 30; ++round)
    {
        const auto length = song.lengthInBeats();
        const auto at = (size_t) (random() % song.notes.size());
        switch (random() % 4)
        {
            case 0:
                song.notes[at].pitch = 40 + (int) (random() % 45);
                break;
            case 1:
                song.notes[at].length = 0.25 * (double) (1 + random() % 24);
                break;
            case 2:
                song.notes.erase (song.notes.begin() + (std::ptrdiff_t) at);
                break;
            default:
                song.notes.push_back (
                    { std::floor (std::uniform_real_distribution<double> (0.0, length) (random) * 4.0) / 4.0,
                      0.5, 50 + (int) (random() % 30), (int) (random() % 2), 0, 0, 0 });
                song.sort();
        }
        check ("random edit " + std::to_string (round));
    }
}
