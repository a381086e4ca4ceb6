// The editor's Luam feature check over a text of about 5 MB holding 100,000 notes: the Luam
// writer's own output (exact note lines with fingers and feet), with a comment line per bar
// making up the rest of the size.
#include "editor/LuamCheck.h"
#include "song/luam/Writer.h"

#include <benchmark/benchmark.h>

namespace
{
const std::string& largeLuamText()
{
    static const std::string text = []
    {
        mv::Song song;
        song.title = "Grand";
        song.setTimeSignature (4, 4);
        song.notes.reserve (100000);
        for (int i = 0; i < 100000; ++i)
        {
            const bool pedal = i % 10 == 9;
            song.notes.push_back ({ (double) (i / 3) * 0.5, 0.5, pedal ? 36 + i % 12 : 55 + i % 24,
                                    pedal ? 2 : i % 2, pedal ? 0 : 1 + i % 5, pedal ? 1 + i % 4 : 0, 0 });
        }

        const auto written = mv::writeLuam (song, { "Banc d'essai" }, "Libre", nullptr).toStdString();

        // One comment line per bar, long enough to bring the whole to 5 MB.
        size_t bars = 0;
        for (auto at = written.find ("\n-- Mesure"); at != std::string::npos;
             at = written.find ("\n-- Mesure", at + 1))
            ++bars;
        const auto missing = written.size() < 5'000'000 ? 5'000'000 - written.size() : 0;
        const auto comment =
            "\n-- " + std::string (std::max<size_t> (missing / std::max<size_t> (bars, 1), 5) - 5, '=');

        std::string padded;
        padded.reserve (written.size() + missing + comment.size() * 2);
        size_t start = 0;
        for (auto at = written.find ("\n-- Mesure"); at != std::string::npos;
             at = written.find ("\n-- Mesure", at + 1))
        {
            padded.append (written, start, at - start);
            padded += comment;
            start = at;
        }
        padded.append (written, start, std::string::npos);
        return padded;
    }();
    return text;
}

void checkLargeLuamText (benchmark::State& state)
{
    const auto& text = largeLuamText();
    for (auto _ : state)
    {
        auto check = mv::editor::checkLuamFeatures (std::string_view (text));
        benchmark::DoNotOptimize (check);
        if (!check.lostSigns.isEmpty())
            state.SkipWithError ("the writer's output should lose nothing");
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    state.counters["megabytes"] = (double) text.size() / 1.0e6;
}
BENCHMARK (checkLargeLuamText)->Unit (benchmark::kMillisecond);
} // namespace
