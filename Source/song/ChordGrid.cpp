/*
 * Lays a song out in bars of equal length and fills them with chord symbols, taken from its chord
 * marks or recognised from its notes. buildChordGrid creates the bars first, since both ways of
 * filling only append cells to existing bars, then runs one of them and records in origin where
 * the symbols came from. Recognition cuts each bar into segments, names them and merges halves
 * that agree. barAt and chordChanges read the finished grid and rely on its bars being in time
 * order. Positions are in quarter beats, compared with a small tolerance.
 */
#include "ChordGrid.h"

#include "ChordRecognition.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
constexpr double tolerance = 0.000001;
// Limits the work on a bar with a very long metre: beats past the 64th get no segment.
constexpr int maxBeatSegments = 64;
// Ends the running chord without starting another: it is shown in its own bar but never carried
// into the next.
const char* const noChord = "N.C.";

struct Segment
{
    double from, to;
};

/** Quarter beats per beat of the time signature's denominator (a denominator below 2 counts
    as 1). */
double beatUnit (int denominator) { return 4.0 / (denominator < 2 ? 1.0 : (double) denominator); }

std::vector<Segment> segmentsOfBar (double start, double length, ChordStep step, int numerator,
                                    int denominator)
{
    const auto unit = beatUnit (denominator);

    if (step == ChordStep::beat)
    {
        std::vector<Segment> segments;
        // Each edge is computed from k, so rounding does not build up, and the last segment is
        // clipped to the bar. A 3/8 bar of length 1.5 gives [0, 0.5), [0.5, 1) and [1, 1.5); the
        // tolerance keeps a rounding remainder from adding a sliver.
        for (int k = 0; k * unit < length - tolerance && k < maxBeatSegments; ++k)
            segments.push_back ({ start + k * unit, start + std::min ((k + 1) * unit, length) });
        return segments;
    }

    // Halving needs an even number of beats that really fill the bar: 4/4 from beat 8 gives [8,
    // 10) and [10, 12), while 3/4 stays whole.
    if (step != ChordStep::bar && numerator % 2 == 0 && std::abs (length - numerator * unit) <= tolerance)
        return { { start, start + length / 2.0 }, { start + length / 2.0, start + length } };

    return { { start, start + length } };
}

/** Two halves of a bar heard as one chord: the same chord over the same bass, one a triad and
    the other its seventh chord. The bar is named once, by the fuller of the two. */
const RecognisedChord* oneChordOf (const RecognisedChord& a, const RecognisedChord& b)
{
    if (a.root < 0 || b.root < 0 || a.root != b.root || a.bass != b.bass)
        return nullptr;
    // For C E G against C E G Bb the shared tones equal the triad, so the seventh chord is
    // returned. C E G and C Eb G share only C and G: neither holds the other, and nullptr keeps
    // the halves apart.
    const auto shared = a.tones & b.tones;
    if (shared == a.tones)
        return &b;
    if (shared == b.tones)
        return &a;
    return nullptr;
}

// Expects the marks in beat order, as next only moves forward across the bars. With 4-beat bars, C
// at 0 and G at 6 give C in bar 0, a carried C at 4 and G at 6 in bar 1, then a carried G in bar
// 2.
void placeChordMarks (ChordGrid& grid, const std::vector<const SongMark*>& marks, bool bass)
{
    juce::String running;
    size_t next = 0;

    for (auto& bar : grid.bars)
    {
        const bool markAtStart = next < marks.size() && marks[next]->beat <= bar.start + tolerance;
        if (running.isNotEmpty() && !markAtStart)
            bar.cells.push_back ({ bar.start, running, true });

        const auto end = bar.start + bar.length;
        // A mark within the tolerance of the bar's end is left to the next bar, where std::max
        // moves it onto the barline.
        for (; next < marks.size() && marks[next]->beat < end - tolerance; ++next)
        {
            auto symbol = marks[next]->text.trim();
            if (!bass && symbol.indexOfChar ('/') > 0)
                symbol = symbol.upToFirstOccurrenceOf ("/", false, false);

            bar.cells.push_back ({ std::max (marks[next]->beat, bar.start), symbol, false });
            running = symbol == noChord ? juce::String() : symbol;
        }
    }
}

bool recogniseBars (ChordGrid& grid, const Song& song, const ChordOptions& options)
{
    const auto numerator = song.timeSignatureNumerator();
    const auto denominator = song.timeSignatureDenominator();
    const auto beat = beatUnit (denominator);
    const auto key = keyOfSong (song.notes, song.keyFifths);

    bool anyCell = false;
    for (auto& bar : grid.bars)
    {
        const ChordContext context{ bar.start, bar.length, beat, numerator % 2 == 0 };
        const auto recognise = [&] (const Segment& s, const RecognisedChord* before = nullptr)
        {
            return recogniseChordInBar (song.notes, key, s.from, s.to, context, options.vocabulary,
                                        options.bass, before);
        };

        const auto segments = segmentsOfBar (bar.start, bar.length, options.step, numerator, denominator);
        // Runs parallel to candidates: a merge must replace both, since the last loop takes each
        // symbol's start from the span of the same index.
        std::vector<Segment> candidateSpans = segments;
        std::vector<RecognisedChord> candidates;
        for (const auto& s : segments)
        {
            // A second half is heard after the first: it may only carry the first half's chord on.
            const bool secondHalf =
                segments.size() == 2 && options.step != ChordStep::beat && !candidates.empty();
            candidates.push_back (
                recognise (s, secondHalf && candidates[0].root >= 0 ? &candidates[0] : nullptr));
        }

        if (options.step == ChordStep::automatic && candidates.size() == 2)
        {
            // Halves heard alike are one chord; a half heard empty (a pickup, a line, a rest) leaves
            // the bar to be heard whole.
            const Segment whole{ bar.start, bar.start + bar.length };
            if (candidates[0].symbol.isNotEmpty() && candidates[0].symbol == candidates[1].symbol)
            {
                candidates.pop_back();
                candidateSpans = { whole };
            }
            else if (candidates[0].symbol.isEmpty() || candidates[1].symbol.isEmpty())
            {
                // If the whole bar has no chord either, a half that was named keeps its own place.
                auto chord = recognise (whole);
                if (chord.symbol.isNotEmpty())
                {
                    candidates = { chord };
                    candidateSpans = { whole };
                }
            }
            else if (const auto* fuller = oneChordOf (candidates[0], candidates[1]))
            {
                candidates = { *fuller };
                candidateSpans = { whole };
            }
        }

        for (size_t i = 0; i < candidates.size(); ++i)
        {
            const auto& symbol = candidates[i].symbol;
            if (symbol.isEmpty())
                continue;
            // Compared within this bar only: beats heard as C, C, G, G give two cells, while the
            // next bar writes its chord again even when unchanged.
            if (!bar.cells.empty() && bar.cells.back().symbol == symbol)
                continue;
            bar.cells.push_back ({ candidateSpans[i].from, symbol, false });
            anyCell = true;
        }
    }
    return anyCell;
}
} // namespace

int ChordGrid::barAt (double beat) const
{
    // Finds the first bar starting after the beat and steps back one. With 4-beat bars, 3.9999995
    // already counts as bar 1; a beat past the end gives the last bar.
    const auto after = std::upper_bound (bars.begin(), bars.end(), beat + tolerance,
                                         [] (double b, const Bar& bar) { return b < bar.start; });
    if (after == bars.begin())
        return -1;
    return (int) std::distance (bars.begin(), after) - 1;
}

std::vector<ChordGrid::Cell> ChordGrid::chordChanges() const
{
    std::vector<Cell> changes;
    // N.C. clears this, so C, N.C., C yields three changes, while a C carried over a barline
    // yields none.
    juce::String running;
    for (const auto& bar : bars)
    {
        for (const auto& cell : bar.cells)
        {
            if (cell.symbol == running)
                continue;
            running = cell.symbol == noChord ? juce::String() : cell.symbol;
            if (cell.carried && cell.symbol.isEmpty())
                continue;
            changes.push_back (cell);
        }
    }
    return changes;
}

ChordGrid buildChordGrid (const Song& song, const ChordOptions& options)
{
    ChordGrid grid;
    const auto barLength = song.beatsPerBar();
    // The negated comparison refuses NaN along with zero and negative lengths, which the division
    // below could not take.
    if (!(barLength > 0.0))
        return grid;

    std::vector<const SongMark*> chordMarks;
    for (const auto& mark : song.marks)
        if (mark.kind == SongMark::chordSymbol && mark.beat >= -tolerance)
            chordMarks.push_back (&mark);

    auto end = song.lengthInBeats();
    for (const auto* mark : chordMarks)
        end = std::max (end, mark->beat + tolerance);

    // Clamped as a double first: a damaged song may give a huge or non-numeric bar count.
    const auto wanted = std::ceil (end / barLength - tolerance);
    const auto barCount = wanted > 0.0 ? (int) std::min (wanted, (double) ChordGrid::maxBars) : 0;

    grid.bars.resize ((size_t) barCount);
    for (int i = 0; i < barCount; ++i)
    {
        grid.bars[(size_t) i].start = i * barLength;
        grid.bars[(size_t) i].length = barLength;
    }

    // A source of file keeps to the marks even when there are none, and the grid then reports
    // noChords; automatic turns to the notes instead.
    const bool useMarks = options.source == ChordSource::file
                          || (options.source == ChordSource::automatic && !chordMarks.empty());
    if (useMarks)
    {
        placeChordMarks (grid, chordMarks, options.bass);
        grid.origin = chordMarks.empty() ? ChordGrid::noChords : ChordGrid::fromMarks;
    }
    else
    {
        grid.origin = recogniseBars (grid, song, options) ? ChordGrid::fromNotes : ChordGrid::noChords;
    }
    return grid;
}
} // namespace mv
