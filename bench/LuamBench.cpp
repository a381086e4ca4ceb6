// Throughput of the Luam text layer on a generated file of about 16 MiB, the largest the reader
// accepts, mixing compact lines, exact lines and comments as real files do.
#include "song/LuamSyntax.h"

#include <benchmark/benchmark.h>

namespace
{
const std::string& largeLuamText()
{
    static const std::string text = []
    {
        std::string t = "song { format = 'luam', version = '0.5', title = 'Grand' }\n"
                        "track 'Piano' { instrument = 'piano', staves = 2 }\n";
        for (int bar = 1; t.size() < 16 * 1024 * 1024 - 200; ++bar)
        {
            const auto b = std::to_string (bar);
            t += "-- Mesure " + b + "\n";
            t += "notes(\"" + b
                 + ":1\", \"Piano\", 'mf C4/8 D4 E4 F4 [G4 B4]/4~ [G4 B4] | ', { hand = \"right\" })\n";
            t += "notes(\"" + b
                 + ":1\", \"Piano\", { {0, \"C3\", 6720, finger = 5}, {6720, \"G3\", 13440} }, { hand = "
                   "\"left\" })\n";
        }
        return t;
    }();
    return text;
}

void parseLargeLuamText (benchmark::State& state)
{
    const auto& text = largeLuamText();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::parseLuamText (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK (parseLargeLuamText)->Unit (benchmark::kMillisecond);
} // namespace
