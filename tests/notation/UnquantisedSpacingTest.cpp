// Printed lines of recorded, unquantised music: onsets closer than a thirty-second of a beat
// share a column, and every chord stands in its column, inside its bar and its line. A chord
// a few hundredths of a beat after the last column of a bar was once drawn at a place
// interpolated towards the next bar's first column, past its bar line (past the right edge
// on the last bar of a line).

#include "library/SongFiles.h"
#include "notation/LineSpacing.h"
#include "notation/ScoreEngraving.h"

#include <gtest/gtest.h>

#include <random>

using namespace mv;
using namespace mv::notation;

namespace
{
/** Chords as a keyboard records them: onsets off the grid by up to a twentieth of a beat, a
    second chord struck a hundredth to three hundredths of a beat after many, and the last
    onset of some bars just before the next bar line. */
Song recordedSong (unsigned seed)
{
    Song song;
    song.setTimeSignature (4, 4);
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> jitter (-0.05, 0.05), late (0.008, 0.03);
    std::uniform_int_distribution<int> pitch (48, 84), coin (0, 3);
    for (int bar = 0; bar < 24; ++bar)
        for (int step = 0; step < 8; ++step)
        {
            const double beat = bar * 4.0 + step * 0.5;
            double start = std::max (0.0, beat + jitter (random));
            if (step == 7 && coin (random) == 0)
                start = bar * 4.0 + 4.0 - 0.04; // right before the next bar line
            const int hand = pitch (random) < 60 ? 1 : 0;
            song.notes.push_back ({ start, 0.45, pitch (random), hand, 0, 0, 0 });
            if (coin (random) != 0)
                song.notes.push_back ({ start + late (random), 0.4, pitch (random), hand, 0, 0, 0 });
        }
    song.sort();
    return song;
}

/** Every head that stands outside its bar or past the line's end, as failure messages. */
std::vector<std::string> headsOutside (ScoreEngraving& engraving, int64_t firstBar, int64_t bars, float width)
{
    std::vector<const BarSpacing*> spacings;
    for (auto b = firstBar; b < firstBar + bars; ++b)
        spacings.push_back (&engraving.spacing (b));
    std::vector<std::string> faults;
    for (const bool justify : { true, false })
    {
        const auto line = spaceLine (spacings, width, justify);
        for (auto b = firstBar; b < firstBar + bars; ++b)
        {
            const auto& bar = engraving.bar (b);
            const auto i = (size_t) (b - firstBar);
            const float left = i == 0 ? 0.0f : line.barLines[i - 1];
            const float right = line.barLines[i];
            for (const auto& chord : bar.chords)
            {
                const float x = line.xOf (chord.beat);
                if (x < left || x + size::headWidth > right || x + size::headWidth > line.width)
                    faults.push_back ("bar " + std::to_string (b + 1) + " beat " + std::to_string (chord.beat)
                                      + ": x " + std::to_string (x) + " outside " + std::to_string (left)
                                      + ".." + std::to_string (right));
            }
        }
    }
    return faults;
}
} // namespace

TEST (UnquantisedSpacing, EveryChordStandsInsideItsBarAndLine)
{
    for (const unsigned seed : { 1u, 2u, 3u })
    {
        SCOPED_TRACE (seed);
        const auto song = recordedSong (seed);
        ScoreEngraving engraving;
        engraving.follow (song, 1, {});
        for (int64_t first = 0; first < 24; first += 4)
        {
            std::vector<const BarSpacing*> bars;
            for (auto b = first; b < first + 4; ++b)
                bars.push_back (&engraving.spacing (b));
            for (const float share : { 1.0f, 1.3f, 0.8f })
            {
                const auto faults = headsOutside (engraving, first, 4, naturalWidth (bars) * share);
                EXPECT_TRUE (faults.empty()) << faults.size() << " heads, first " << faults.front();
            }
        }
    }
}

TEST (UnquantisedSpacing, OnsetsSharingAColumnStandAtItsX)
{
    Song song;
    song.setTimeSignature (4, 4);
    song.notes = { { 0.0, 1.0, 60, 0, 0, 0, 0 },
                   { 2.0, 1.0, 64, 0, 0, 0, 0 },
                   { 3.95, 0.05, 67, 0, 0, 0, 0 },
                   { 3.97, 0.03, 48, 1, 0, 0, 0 },
                   { 4.01, 1.0, 72, 0, 0, 0, 0 } };
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    const auto& first = engraving.spacing (0);
    ASSERT_GE (first.columns.size(), 2u);
    EXPECT_DOUBLE_EQ (first.columns.back().firstOnset, 3.95);
    EXPECT_DOUBLE_EQ (first.columns.back().lastOnset, 3.97);
    const auto line = spaceLine ({ &first, &engraving.spacing (1) }, 80.0f, true);
    EXPECT_FLOAT_EQ (line.xOf (3.97), line.xOf (3.95));
    EXPECT_LT (line.xOf (3.97) + size::headWidth, line.barLines[0]);
    // The next bar's first onset, a hundredth late, stands at its bar's first column.
    EXPECT_FLOAT_EQ (line.xOf (4.01), line.xOf (4.0));
}

TEST (UnquantisedSpacing, TheFuzzCorpusMidiFilesKeepTheirChordsInsideTheirBars)
{
    const juce::File corpus (juce::String (QP_SOURCE_DIR) + "/fuzz/corpus/Midi");
    for (const auto& file : corpus.findChildFiles (juce::File::findFiles, false, "*.mid"))
    {
        Song song;
        juce::String error;
        if (!loadSongFile (file, song, error))
            continue;
        SCOPED_TRACE (file.getFileName());
        ScoreEngraving engraving;
        engraving.follow (song, 1, {});
        const auto bars = (int64_t) std::ceil (song.lengthInBeats() / song.beatsPerBar());
        for (int64_t first = 0; first < std::min<int64_t> (bars, 200); first += 3)
        {
            const auto count = std::min<int64_t> (3, bars - first);
            std::vector<const BarSpacing*> spacings;
            for (auto b = first; b < first + count; ++b)
                spacings.push_back (&engraving.spacing (b));
            const auto faults = headsOutside (engraving, first, count, naturalWidth (spacings));
            EXPECT_TRUE (faults.empty()) << faults.size() << " heads, first " << faults.front();
        }
    }
}
