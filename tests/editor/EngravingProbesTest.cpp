// Probes of the printed engraving as a pianist reads it: the brace that joins the two staves of
// every system (printed pages, the paged view's systems, the editor's line) with the opening bar
// line through both, and how pages are filled (the Bach prelude, its first 16 bars read from a
// MIDI file, no last page holding a short system the pages before could take).

#include "editor/Brace.h"
#include "editor/EditorView.h"
#include "editor/PageLayout.h"
#include "editor/PagePainting.h"
#include "editor/PdfExport.h"
#include "formats/MidiFileWriter.h"
#include "library/SongFiles.h"
#include "song/midi/Import.h"
#include "views/ScoreView.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
Song shippedPiece (const char* name)
{
    Song song;
    juce::String error;
    const auto file =
        juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque/morceaux").getChildFile (name);
    EXPECT_TRUE (loadSongFile (file, song, error)) << error;
    return song;
}

bool dark (juce::Colour c) { return c.getPerceivedBrightness() < 0.5f; }

bool anyDark (const juce::Image& image, int y, int fromX, int toX)
{
    for (int x = std::max (fromX, 0); x < std::min (toX, image.getWidth()); ++x)
        if (dark (image.getPixelAt (x, y)))
            return true;
    return false;
}

/** Where a system's staves stand in an image: its step, the treble's top line, the bass's
    bottom line and the x of its opening bar line. */
struct Staves
{
    float step, top, bassBottom, staffLeft;
};

/** The brace: ink in its column on every row from the treble's top line to the bass's bottom
    line (but the thin tips), nothing in it more than a staff space beyond; the opening bar line
    through both staves. */
void expectBrace (const juce::Image& image, const Staves& at, const juce::String& where)
{
    SCOPED_TRACE (where.toStdString());
    const float s = at.step;
    const int left = (int) std::floor (at.staffLeft - (braceAir + braceWidth + 0.3f) * s);
    const int right = (int) std::ceil (at.staffLeft - 0.2f * s);
    juce::String missing;
    for (int y = (int) (at.top + 0.6f * s); y < (int) (at.bassBottom - 0.6f * s); ++y)
        if (!anyDark (image, y, left, right))
            missing << y << " ";
    EXPECT_TRUE (missing.isEmpty()) << "rows of the brace without ink: " << missing << "(" << at.top << " to "
                                    << at.bassBottom << ")";
    for (const float y : { at.top - 2.5f * s, at.bassBottom + 2.5f * s })
        if (y >= 0.0f && y < (float) image.getHeight())
        {
            EXPECT_FALSE (anyDark (image, (int) y, left, right)) << "ink beyond the staves at " << y;
        }
    int barLineGaps = 0;
    for (int y = (int) at.top + 1; y < (int) at.bassBottom - 1; ++y)
        barLineGaps += anyDark (image, y, (int) at.staffLeft, (int) at.staffLeft + 3) ? 0 : 1;
    EXPECT_EQ (barLineGaps, 0) << "rows the opening bar line misses";
}

Staves stavesOf (const EditorView::LayoutMetrics& m, juce::Point<int> origin = {})
{
    return { m.step, (float) origin.y + m.trebleBottom - 8.0f * m.step, (float) origin.y + m.bassBottom,
             (float) origin.x + m.staffLeft };
}
} // namespace

TEST (EngravingProbes, EveryPianoSystemHasItsBrace)
{
    ASSERT_TRUE (ScoreView::clefTypefaceAvailable()) << "FreeSerif missing (fonts-freefont-ttf)";
    const auto song = shippedPiece ("bach-prelude-do-majeur.luam");

    // Every system of the printed pages, where the layout puts it.
    const auto layout = layoutPages (song, a4Paper, 0.0, false);
    const auto pages = renderPages (song, a4Paper, {});
    ASSERT_EQ (pages.size(), (size_t) layout.pageCount);
    for (size_t i = 0; i < layout.systems.size(); ++i)
    {
        const auto& box = layout.systems[i];
        const float s = (float) box.height / box.staves.rows;
        expectBrace (pages[(size_t) box.page],
                     { s, (float) box.y + (box.staves.bottoms[0] - 8.0f) * s,
                       (float) box.y + box.staves.bottoms[1] * s, (float) box.x + (2.0f + braceRoom) * s },
                     "printed system " + juce::String ((int) i));
    }

    // A system of the paged view and the editor's line, at a small and a large staff.
    for (const int height : { 200, 600 })
    {
        EditorDocument document;
        document.loadSong (song, {});
        EditorView view (document);
        view.setBounds (0, 0, 1200, height);
        expectBrace (viewtest::snapshotAndKeep (view, "-line-" + juce::String (height)),
                     stavesOf (view.layoutMetrics()), "line " + juce::String (height));
        view.setRange (12.0, 24.0);
        expectBrace (viewtest::snapshotAndKeep (view, "-range-" + juce::String (height)),
                     stavesOf (view.layoutMetrics()), "range " + juce::String (height));
    }

    // With a pedal staff the brace joins the hands' staves alone; the bar line goes on down.
    auto organ = viewtest::songOf ({ { 0, 1, 65 }, { 0, 1, 48, 1 }, { 0, 1, 43, 2 } });
    EditorDocument document;
    document.loadSong (organ, {});
    EditorView view (document);
    view.setBounds (0, 0, 1000, 640);
    const auto image = viewtest::snapshotAndKeep (view, "-pedal");
    const auto m = view.layoutMetrics();
    expectBrace (image, stavesOf (m), "pedal");
    const int left = (int) (m.staffLeft - (braceAir + braceWidth + 0.3f) * m.step);
    EXPECT_FALSE (
        anyDark (image, (int) (m.pedalBottom - 4.0f * m.step), left, (int) (m.staffLeft - 0.2f * m.step)));
    EXPECT_TRUE (
        anyDark (image, (int) (m.pedalBottom - 4.0f * m.step), (int) m.staffLeft, (int) m.staffLeft + 3));
}

TEST (EngravingProbes, PagesAreFilledAsAnEngraverFillsThem)
{
    const auto perPage = [] (const Song& song, const PageLayout& layout)
    {
        const double end = std::ceil (song.lengthInBeats() / song.beatsPerBar() - 1e-6) * song.beatsPerBar();
        std::vector<int> counts;
        std::vector<int> bars;
        for (const auto& box : layout.systems)
            if (box.startBeat < end - 1e-9)
            {
                counts.resize ((size_t) box.page + 1);
                ++counts.back();
                bars.push_back ((int) std::lround ((box.endBeat - box.startBeat) / song.beatsPerBar()));
            }
        return std::pair{ counts, bars };
    };

    // The prelude: two pages, six systems at least on the first (below the title block).
    const auto prelude = shippedPiece ("bach-prelude-do-majeur.luam");
    const auto [preludePages, preludeBars] = perPage (prelude, layoutPages (prelude, a4Paper, 0.0, false));
    EXPECT_EQ (preludePages.size(), 2u);
    EXPECT_GE (preludePages.front(), 6);

    // Its first 16 bars through a MIDI file: one page, at the bars a system the file's own
    // notes give.
    Song sixteen = prelude;
    sixteen.notes.erase (std::remove_if (sixteen.notes.begin(), sixteen.notes.end(),
                                         [] (const SongNote& note) { return note.start >= 64.0 - 1e-9; }),
                         sixteen.notes.end());
    const auto midi = songToMidiFile (sixteen, nullptr, {});
    Song read;
    juce::String error;
    ASSERT_TRUE (songFromMidi (midi, "prelude.mid", read, error)) << error;
    ASSERT_NEAR (read.lengthInBeats(), 64.0, 0.5);
    const auto [readPages, readBars] = perPage (read, layoutPages (read, a4Paper, 0.0, false));
    EXPECT_EQ (readPages.size(), 1u);
    EXPECT_EQ (readBars, perPage (sixteen, layoutPages (sixteen, a4Paper, 0.0, false)).second);

    // Systems of the music on a page that would leave a lone short system for the next page
    // are packed onto the pages before it; the room of full pages is spread over their height.
    for (const auto* name : { "bach-prelude-do-majeur.luam", "petzold-menuet-sol-majeur.luam" })
    {
        SCOPED_TRACE (name);
        const auto song = shippedPiece (name);
        const auto layout = layoutPages (song, a4Paper, 0.0, false);
        const auto [counts, bars] = perPage (song, layout);
        if (counts.size() >= 2)
        {
            EXPECT_FALSE (counts.back() == 1 && bars.back() < bars[bars.size() - 2]) << "a lone short system";
        }
    }
}

TEST (EngravingProbes, ChordRowStandsAboveTheTrebleAndInsideItsSystem)
{
    // A C6 (four steps above the staff) under a chord symbol: the row rises above its head, and
    // the system is tall enough to hold the row; a system without marks keeps its least room.
    auto song = viewtest::songOf ({ { 0, 2, 84 }, { 4, 2, 84 }, { 8, 2, 84 } });
    song.marks.push_back ({ 0.0, "Am7", SongMark::chordSymbol });
    song.setTimeSignature (2, 4);
    const auto layout = layoutPages (song, a4Paper, 0.0, false);
    ASSERT_GE (layout.systems.size(), 1u);
    const auto& box = layout.systems.front();
    ASSERT_LT (box.startBeat, 1.0);
    const float head = 12.0f + 1.0f; // C6's head reaches a step above its position
    const float rowBottom = markRowBottom (head);
    EXPECT_GE (rowBottom, head + 1.0f - 1e-4f);
    EXPECT_GE (box.staves.bottoms[0] - 8.0f, rowBottom + markRowHeight - 8.0f) << "the row inside the box";

    auto without = song;
    without.marks.clear();
    const auto plain = layoutPages (without, a4Paper, 0.0, false);
    EXPECT_LT (plain.systems.front().staves.bottoms[0], box.staves.bottoms[0]);
}
