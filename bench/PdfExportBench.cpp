// The PDF export of songs of 10 and of 100 A4 pages: milliseconds per page, and the process's
// peak resident memory after each export, which must stay flat as the page count grows (the
// export keeps one page alive at a time). Then each page of a 100-page export on its own, from
// the moment the page is asked for to the moment the next is (rendered, encoded and written):
// the fewest, median and most milliseconds a page, in the thread's processor time, which a
// loaded machine changes far less than the clock, and by the clock; the first page also loads
// the fonts, so the slowest of the later pages is given as well.
#include "editor/PageLayout.h"
#include "editor/PagePainting.h"
#include "editor/PdfExport.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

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
double threadMilliseconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

void exportPagesEachPage (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    const auto song = songOfPages ((int) state.range (0));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qp-pdf-bench-" + juce::Uuid().toString() + ".pdf");
    std::vector<double> processor, clock;
    for (auto _ : state)
    {
        mv::editor::PdfPageRenderer renderer (song, mv::editor::a4Paper, mv::editor::footerCredit());
        double cpuMark = 0.0, clockMark = 0.0;
        const auto mark = [&]
        {
            const auto cpu = threadMilliseconds(), now = juce::Time::getMillisecondCounterHiRes();
            if (clockMark > 0.0)
            {
                processor.push_back (cpu - cpuMark);
                clock.push_back (now - clockMark);
            }
            cpuMark = cpu;
            clockMark = now;
        };
        juce::String error;
        if (!mv::editor::writePdfPages (
                renderer.pageCount(),
                [&] (int i)
                {
                    mark();
                    return renderer.renderReused (i);
                },
                song.title, file, error))
            state.SkipWithError (error.toRawUTF8());
        mark();
    }
    const auto spread = [&state] (std::vector<double> values, const std::string& name)
    {
        if (values.empty())
            return;
        // The first page also loads the fonts and fills the glyph caches: the slowest page after it.
        state.counters[name + "_max_later"] = *std::max_element (values.begin() + 1, values.end());
        std::sort (values.begin(), values.end());
        state.counters[name + "_min"] = values.front();
        state.counters[name + "_median"] = values[values.size() / 2];
        state.counters[name + "_max"] = values.back();
    };
    spread (processor, "cpu_ms");
    spread (clock, "clock_ms");
    file.deleteFile();
}
} // namespace

BENCHMARK (exportPagesEachPage)->Arg (100)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (exportPages)->Arg (10)->Arg (100)->Unit (benchmark::kMillisecond)->Iterations (1);
