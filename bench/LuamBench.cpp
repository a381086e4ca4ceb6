// Throughput of the Luam text layer on a generated file of about 16 MiB, the largest the reader
// accepts, mixing compact lines, exact lines and comments as real files do; and the whole reader
// on a file of 100,000 notes.
#include "song/LuamReader.h"
#include "song/LuamSyntax.h"

#include <benchmark/benchmark.h>

namespace
{
/** Bars of eight notes (six in a compact line, two in exact lines) until the text nears
    maxBytes or the notes would pass maxNotes. */
std::string generateLuamText (size_t maxBytes, int maxNotes)
{
    std::string t = "song { format = 'luam', version = '0.5', title = 'Grand' }\n"
                    "track 'Piano' { instrument = 'piano', staves = 2 }\n";
    for (int bar = 1; t.size() < maxBytes - 200 && bar * 8 <= maxNotes; ++bar)
    {
        const auto b = std::to_string (bar);
        t += "-- Mesure " + b + "\n";
        t += "notes(\"" + b
             + ":1\", \"Piano\", 'mf C4/8 D4 E4 F4 [G4 B4]/4~ [G4 B4] | ', { hand = \"right\" })\n";
        t += "notes(\"" + b
             + ":1\", \"Piano\", { {0, \"C3\", 6720, finger = 5}, {6720, \"G3\", 13440} }, "
               "{ hand = \"left\" })\n";
    }
    return t;
}

const std::string& largeLuamText()
{
    static const std::string text = generateLuamText (mv::maxLuamFileBytes, 1 << 30);
    return text;
}

void lexLargeLuamText (benchmark::State& state)
{
    const auto& text = largeLuamText();
    for (auto _ : state)
    {
        size_t count = 0;
        for (mv::LuamLexer lexer (text); lexer.next().kind != mv::LuamToken::Kind::end;)
            ++count;
        benchmark::DoNotOptimize (count);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK (lexLargeLuamText)->Unit (benchmark::kMillisecond);

void parseLargeLuamText (benchmark::State& state)
{
    const auto& text = largeLuamText();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::parseLuamText (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK (parseLargeLuamText)->Unit (benchmark::kMillisecond);

// The whole reader on a file of 100,000 notes, the most a song may hold.
void readHundredThousandNotes (benchmark::State& state)
{
    static const std::string text = generateLuamText (mv::maxLuamFileBytes, 100000);
    for (auto _ : state)
    {
        mv::Song song;
        juce::String error;
        if (!mv::readLuamData (text.data(), text.size(), "Grand", song, error) || song.notes.size() < 99990)
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (song);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK (readHundredThousandNotes)->Unit (benchmark::kMillisecond);
} // namespace
