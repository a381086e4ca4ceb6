#include "Grid.h"

#include "NoteSearch.h"
#include "Recognition.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

namespace mv
{
namespace
{
constexpr double tolerance = 0.000001;
constexpr int maxBeatSegments = 64;
constexpr size_t barsForThreads = 512; // fewer bars are read on the calling thread alone
constexpr size_t maxThreads = 4;
constexpr size_t barsPerRun = 64; // bars a thread takes at a time
const char* const noChord = "N.C.";

struct Segment
{
    double from, to;
};

/** Quarter beats per beat of the time signature's denominator (a denominator below 2 counts
    as 1). */
double beatUnit (int denominator) { return 4.0 / (denominator < 2 ? 1.0 : (double) denominator); }

/** The spans of a bar, into `segments` (which keeps its room from bar to bar). */
void segmentsOfBar (std::vector<Segment>& segments, double start, double length, ChordStep step,
                    int numerator, int denominator)
{
    const auto unit = beatUnit (denominator);
    segments.clear();

    if (step == ChordStep::beat)
    {
        for (int k = 0; k * unit < length - tolerance && k < maxBeatSegments; ++k)
            segments.push_back ({ start + k * unit, start + std::min ((k + 1) * unit, length) });
        return;
    }

    if (step != ChordStep::bar && numerator % 2 == 0 && std::abs (length - numerator * unit) <= tolerance)
    {
        segments.push_back ({ start, start + length / 2.0 });
        segments.push_back ({ start + length / 2.0, start + length });
        return;
    }

    segments.push_back ({ start, start + length });
}

/** Two halves of a bar heard as one chord: the same chord over the same bass, one a triad and
    the other its seventh chord. The bar is named once, by the fuller of the two. */
const RecognisedChord* oneChordOf (const RecognisedChord& a, const RecognisedChord& b)
{
    if (a.root < 0 || b.root < 0 || a.root != b.root || a.bass != b.bass)
        return nullptr;
    const auto shared = a.tones & b.tones;
    if (shared == a.tones)
        return &b;
    if (shared == b.tones)
        return &a;
    return nullptr;
}

/** The notes sounding in [from, to) of `notes` (sorted by start), looking back `behind` beats for
    notes held into it. */
template <typename Visit>
void forNotesSounding (const std::vector<SongNote>& notes, double from, double to, double behind,
                       Visit&& visit)
{
    thread_local NoteCursor cursor;
    auto it = firstNoteFrom (notes, from - behind, cursor);
    for (; it != notes.end() && it->start < to - tolerance; ++it)
        if (it->start + it->length > from + tolerance)
            visit (*it);
}

/** How the lowest voice moves through a bar of `beats` beats of `unit` quarters. */
struct BarBass
{
    bool movesOnEveryBeat = false; // a new lowest note of another class struck on every beat
    bool lineAlone = false;        // nothing but that bass, a note a beat, outlining its chords
};

BarBass bassOfBar (const std::vector<SongNote>& notes, double barStart, int beats, double unit,
                   std::vector<const SongNote*>& lowest)
{
    constexpr double heldFor = 16.0; // beats a note held into the bar is looked back for
    BarBass result;
    lowest.assign ((size_t) beats, nullptr);
    for (int k = 0; k < beats; ++k)
    {
        // The cheap test first: a note struck on every beat.
        const auto t = barStart + k * unit;
        thread_local NoteCursor cursor;
        auto it = firstNoteFrom (notes, t - tolerance, cursor);
        for (; it != notes.end() && it->start <= t + tolerance; ++it)
            if (lowest[(size_t) k] == nullptr || it->pitch < lowest[(size_t) k]->pitch)
                lowest[(size_t) k] = &*it;
        if (lowest[(size_t) k] == nullptr)
            return result;
        if (k > 0)
        {
            // A bass held from the beat before under the new note is no move.
            const auto* previous = lowest[(size_t) k - 1];
            if (previous->pitch % 12 == lowest[(size_t) k]->pitch % 12
                || (previous->start + previous->length > t + tolerance
                    && previous->pitch < lowest[(size_t) k]->pitch))
                return result;
        }
    }
    // Each of them the lowest note sounding on its beat.
    const auto barEnd = barStart + beats * unit;
    bool alone = true;
    bool moved = true;
    forNotesSounding (
        notes, barStart, barEnd, heldFor,
        [&] (const SongNote& n)
        {
            const auto first =
                (int) std::floor ((std::max (n.start, barStart) - barStart) / unit + tolerance);
            const auto last = (int) std::ceil ((n.start + n.length - barStart) / unit - tolerance);
            for (int k = std::max (0, first); k < std::min (beats, last); ++k)
            {
                const auto* low = lowest[(size_t) k];
                if (&n != low && n.start < barStart + k * unit + tolerance
                    && n.start + n.length > barStart + k * unit + tolerance && n.pitch < low->pitch)
                    moved = false;
            }
            const bool ownBeat =
                std::any_of (lowest.begin(), lowest.end(), [&] (const SongNote* low) { return low == &n; });
            if (!ownBeat || std::abs (n.length - unit) > tolerance)
                alone = false;
        });
    if (!moved)
        return result;
    result.movesOnEveryBeat = true;

    // A bass line alone in the left hand, a note a beat, that leaps more than it steps and whose
    // notes are not those of one chord (an arpeggio): a ground bass, each note its own chord.
    int leaps = 0;
    uint16_t classes = 0;
    for (int k = 0; k < beats; ++k)
    {
        const auto* low = lowest[(size_t) k];
        alone = alone && low->hand == 1 && low->pitch < 60;
        classes |= (uint16_t) (1u << (low->pitch % 12));
        if (k > 0 && std::abs (low->pitch - lowest[(size_t) k - 1]->pitch) >= 3)
            ++leaps;
    }
    bool oneTriad = false;
    for (int root = 0; root < 12 && !oneTriad; ++root)
        for (auto third : { 3, 4 })
        {
            const auto triad =
                (uint16_t) ((1u << root) | (1u << ((root + third) % 12)) | (1u << ((root + 7) % 12)));
            oneTriad = oneTriad || (classes & ~triad) == 0;
        }
    result.lineAlone = alone && !oneTriad && 2 * leaps >= beats - 1;
    return result;
}

/** Two chords heard as one harmony: the same root and tones, whatever their basses. */
bool sameHarmony (const RecognisedChord& a, const RecognisedChord& b)
{
    return a.root >= 0 && a.root == b.root && a.tones == b.tones;
}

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

/** The bar's chords from where each starts, a chord repeated not written again. */
bool addCells (ChordGrid::Bar& bar, const std::vector<RecognisedChord>& chords,
               const std::vector<Segment>& spans)
{
    bool any = false;
    bar.cells.reserve (bar.cells.size() + chords.size());
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto& symbol = chords[i].symbol;
        if (symbol.isEmpty())
            continue;
        if (!bar.cells.empty() && bar.cells.back().symbol == symbol)
            continue;
        bar.cells.push_back ({ spans[i].from, symbol, false });
        any = true;
    }
    return any;
}

bool recogniseBars (ChordGrid& grid, const Song& song, const ChordOptions& options)
{
    const auto numerator = song.timeSignatureNumerator();
    const auto denominator = song.timeSignatureDenominator();
    const auto beat = beatUnit (denominator);
    const auto key = keyOfSong (song.notes, song.keyFifths);
    const auto outsideKey = notesOutsideKey (key, song.notes);
    // Every span looks back only as far as the longest note: most songs hold no note for long.
    double longestNote = 0.0;
    for (const auto& n : song.notes)
        longestNote = std::max (longestNote, n.length);

    // What a bar is read with, kept from one bar to the next by the thread reading them.
    struct BarScratch
    {
        std::vector<Segment> segments, candidateSpans, beats;
        std::vector<RecognisedChord> candidates, perBeat;
        std::vector<const SongNote*> lowest;
    };

    // A bar is recognised apart from every other: true when it was given a chord.
    const auto recogniseBar = [&] (ChordGrid::Bar& bar, BarScratch& scratch)
    {
        const ChordContext context{
            bar.start, bar.length, beat, numerator % 2 == 0, longestNote, &outsideKey
        };
        const auto recognise = [&] (const Segment& s, const RecognisedChord* before = nullptr)
        {
            return recogniseChordInBar (song.notes, key, s.from, s.to, context, options.vocabulary,
                                        options.bass, before);
        };

        auto& segments = scratch.segments;
        segmentsOfBar (segments, bar.start, bar.length, options.step, numerator, denominator);
        auto& candidateSpans = scratch.candidateSpans;
        candidateSpans = segments;
        auto& candidates = scratch.candidates;
        candidates.clear();

        // A bass and a harmony changing on every beat of a bar of four beats or more (a ground
        // such as a canon's): a chord a beat.
        if (options.step == ChordStep::automatic && segments.size() == 2 && numerator >= 4
            && numerator % 3 != 0)
            if (const auto barBass = bassOfBar (song.notes, bar.start, numerator, beat, scratch.lowest);
                barBass.movesOnEveryBeat && std::abs (bar.length - numerator * beat) <= tolerance)
            {
                auto& beats = scratch.beats;
                segmentsOfBar (beats, bar.start, bar.length, ChordStep::beat, numerator, denominator);
                auto& perBeat = scratch.perBeat;
                perBeat.clear();
                for (const auto& s : beats)
                {
                    // Each beat of a ground names the key's triad on its bass when that holds the
                    // beat's notes (F# A over F# is F#m there, not D/F#).
                    auto chord = recogniseChordOnBass (song.notes, key, s.from, s.to, context,
                                                       options.vocabulary, options.bass, barBass.lineAlone);
                    perBeat.push_back (chord.root >= 0 || barBass.lineAlone ? chord : recognise (s));
                    if (perBeat.back().symbol.isEmpty()
                        || (perBeat.size() > 1 && sameHarmony (perBeat.back(), perBeat[perBeat.size() - 2])))
                        break;
                }
                if (perBeat.size() == beats.size() && perBeat.back().symbol.isNotEmpty()
                    && !(perBeat.size() > 1 && sameHarmony (perBeat.back(), perBeat[perBeat.size() - 2])))
                {
                    return addCells (bar, perBeat, beats);
                }
            }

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
            else if (const auto& first = candidates[0], &second = candidates[1];
                     second.bassLeaves && first.bass == first.root && first.root == second.root
                     && second.bass >= 0 && (first.tones & (1u << second.bass)) != 0
                     && ((first.tones & second.tones) == first.tones
                         || (first.tones & second.tones) == second.tones))
            {
                // A stride or Alberti bass leaping to a tone of the same chord and back: the chord
                // of the bar, not an inversion on its weak half; named whole when the weak half
                // adds its seventh.
                auto chord = (second.tones & ~first.tones) == 0 ? first : recognise (whole);
                if (chord.root == first.root && chord.bass == first.bass)
                {
                    candidates = { chord };
                    candidateSpans = { whole };
                }
            }
        }
        return addCells (bar, candidates, candidateSpans);
    };
    // The grid is rebuilt while the learner waits, for songs of thousands of bars: a long song's
    // bars are shared among a few threads, each taking the next run of bars when done with its
    // last, so a thread the machine leaves waiting holds back no more than one run.
    const auto bars = grid.bars.size();
    const auto cores = (size_t) std::max (1u, std::thread::hardware_concurrency());
    const auto parts = bars >= barsForThreads ? std::min (maxThreads, cores) : (size_t) 1;
    const auto runs = (bars + barsPerRun - 1) / barsPerRun;
    std::atomic<size_t> nextRun{ 0 };
    const auto recogniseRuns = [&]
    {
        bool any = false;
        BarScratch scratch;
        for (auto run = nextRun.fetch_add (1, std::memory_order_relaxed); run < runs;
             run = nextRun.fetch_add (1, std::memory_order_relaxed))
            for (auto i = run * barsPerRun; i < std::min (bars, (run + 1) * barsPerRun); ++i)
                any = recogniseBar (grid.bars[i], scratch) || any;
        return any;
    };
    std::vector<uint8_t> given (parts, 0);
    std::vector<std::thread> workers;
    for (size_t part = 1; part < parts; ++part)
    {
        try
        {
            workers.emplace_back ([&given, &recogniseRuns, part] { given[part] = recogniseRuns() ? 1 : 0; });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the threads there are take its runs.
        }
    }
    given[0] = recogniseRuns() ? 1 : 0;
    for (auto& worker : workers)
        worker.join();
    return std::find (given.begin(), given.end(), 1) != given.end();
}
} // namespace

int ChordGrid::barAt (double beat) const
{
    const auto after = std::upper_bound (bars.begin(), bars.end(), beat + tolerance,
                                         [] (double b, const Bar& bar) { return b < bar.start; });
    if (after == bars.begin())
        return -1;
    return (int) std::distance (bars.begin(), after) - 1;
}

std::vector<ChordGrid::Cell> ChordGrid::chordChanges() const
{
    std::vector<Cell> changes;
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
