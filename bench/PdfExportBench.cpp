// The PDF export of songs of 10 and of 100 A4 pages: milliseconds per page, and the process's
// peak resident memory after each export, which must stay flat as the page count grows (the
// export keeps one page alive at a time).
#include "editor/PageLayout.h"
#include "editor/PagePainting.h"
#include "editor/PdfExport.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <string>

namespace
{
/** Peak resident memory of the process so far, in MiB (VmHWM). */
double peakResidentMiB()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return 0.0;
}

mv::Song songOfBars (int bars)
{
    mv::Song song;
    song.title = "Étude";
    song.setTimeSignature (4, 4);
    for (int beat = 0; beat < bars * 4; ++beat)
    {
        for (int pitch : { 60, 64, 67 })
            song.notes.push_back ({ (double) beat, 1.0, pitch + beat % 5, 0, 0, 0, 0 });
        song.notes.push_back ({ (double) beat, 1.0, 43 + beat % 7, 1, 0, 0, 0 });
    }
    song.sort();
    return song;
}

/** A song whose A4 layout has exactly that many pages (the fewest bars that reach it). */
mv::Song songOfPages (int pages)
{
    int low = 1, high = 1;
    while (mv::editor::layoutPages (songOfBars (high), mv::editor::a4Paper, 0.0, false).pageCount < pages)
        high *= 2;
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (mv::editor::layoutPages (songOfBars (mid), mv::editor::a4Paper, 0.0, false).pageCount < pages)
            low = mid + 1;
        else
            high = mid;
    }
    return songOfBars (low);
}

void exportPages (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    const auto pages = (int) state.range (0);
    const auto song = songOfPages (pages);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qp-pdf-bench-" + juce::Uuid().toString() + ".pdf");
    int written = 0;
    double milliseconds = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        if (!mv::editor::exportPdf (song, file, error, &written, mv::editor::a4Paper,
                                    mv::editor::footerCredit()))
            state.SkipWithError (error.toRawUTF8());
        milliseconds += juce::Time::getMillisecondCounterHiRes() - start;
    }
    state.counters["pages"] = written;
    state.counters["ms_per_page"] = milliseconds / ((double) written * (double) state.iterations());
    state.counters["peak_MiB"] = peakResidentMiB();
    state.counters["file_MiB"] = (double) file.getSize() / (1024.0 * 1024.0);
    file.deleteFile();
}
} // namespace

BENCHMARK (exportPages)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond)->Iterations (1);
