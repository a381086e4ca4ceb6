// Score import: the shared flattening at the note and measure limits, marks of one crowded
// measure, and the guarded XML parse of a large document.
#include "formats/ImportXml.h"
#include "formats/ScoreFlattening.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace mv::score;

/** 20,000 measures of 2 beats on two staves. The first half of every eight-measure group is
    repeated and holds 3 notes per measure, the rest 4, with a tie across each bar line of
    the unrepeated half: exactly 100,000 notes once the repeats are played out. */
ImportedScore scoreAtTheLimits()
{
    ImportedScore score;
    score.measureLength = 2.0;
    score.beatsPerBar = 2;
    ImportedPart part;
    part.staves = 2;
    part.hasNotes = true;
    part.measures.resize (20000);

    for (size_t i = 0; i < part.measures.size(); ++i)
    {
        auto& m = part.measures[i];
        m.length = 2.0;
        const auto inGroup = i % 8;
        const bool repeated = inGroup < 4;
        m.repeatStart = inGroup == 0;
        m.repeatEnd = inGroup == 3;

        const auto add = [&m] (double start, double length, int pitch, int staff, bool tieStart, bool tieStop)
        {
            ImportedNote n;
            n.start = start;
            n.length = length;
            n.pitch = pitch;
            n.staff = staff;
            n.tieStart = tieStart;
            n.tieStop = tieStop;
            m.notes.push_back (n);
        };

        add (0.0, 1.0, 60 + (int) (i % 12), 1, false, false);
        add (1.0, 1.0, 64 + (int) (i % 5), 1, false, false);
        if (repeated)
        {
            add (0.0, 2.0, 48 - (int) (i % 7), 2, false, false);
        }
        else
        {
            // The left hand holds its note over the bar line inside the unrepeated half.
            add (0.0, 1.0, 43, 2, false, inGroup > 4);
            add (1.0, 1.0, 43, 2, inGroup < 7, false);
        }
    }
    score.parts.push_back (std::move (part));
    return score;
}

void flattenAtTheLimits (benchmark::State& state)
{
    const auto score = scoreAtTheLimits();
    for (auto _ : state)
        benchmark::DoNotOptimize (flattenImportedScore (score, "Bench", "none"));
}
BENCHMARK (flattenAtTheLimits)->Unit (benchmark::kMillisecond);

void flattenDuplicateChordSymbols (benchmark::State& state)
{
    ImportedScore score;
    ImportedPart part;
    part.hasNotes = true;
    part.measures.resize (1);
    part.measures[0].notes.push_back ({});
    part.measures[0].notes[0].length = 1.0;
    part.measures[0].marks.assign (99999, mv::SongMark{ 0.0, "C7", mv::SongMark::chordSymbol });
    score.parts.push_back (std::move (part));

    for (auto _ : state)
        benchmark::DoNotOptimize (flattenImportedScore (score, "Bench", "none"));
}
BENCHMARK (flattenDuplicateChordSymbols)->Unit (benchmark::kMillisecond);

/** A MusicXML-like document of 20,000 measures of four notes (about 9 MB). */
juce::String largeDocument()
{
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE score-partwise PUBLIC "
           "\"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\">\n"
           "<score-partwise version=\"4.0\"><part id=\"P1\">\n";
    for (int m = 0; m < 20000; ++m)
    {
        out << "<measure number=\"" << (m + 1) << "\">";
        for (int n = 0; n < 4; ++n)
            out << "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>"
                   "<type>quarter</type><notations><technical><fingering>1</fingering></technical>"
                   "</notations></note>\n";
        out << "</measure>\n";
    }
    out << "</part></score-partwise>\n";
    return out.toString();
}

void nestingScanOfALargeDocument (benchmark::State& state)
{
    const auto text = largeDocument();
    const std::string_view view (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto _ : state)
        benchmark::DoNotOptimize (xmlNestingDepth (view, maxXmlNesting));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) view.size());
}
BENCHMARK (nestingScanOfALargeDocument)->Unit (benchmark::kMillisecond);

void guardedParseOfALargeDocument (benchmark::State& state)
{
    const auto text = largeDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize (parseXml (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
BENCHMARK (guardedParseOfALargeDocument)->Unit (benchmark::kMillisecond);
} // namespace
