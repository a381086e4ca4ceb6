// Page analysis of a 2121 × 3000 page (an A4 page at about 256 dpi) of six grand staves: one
// turned by 1.5 degrees, so that normalisation, skew, rotation and both detectors all work, and
// one bent like a photographed page, where the curved detector wins. The whole analysis, page
// after page in one workspace as the recognition worker runs it, and as a first page in fresh
// memory; then each stage on its own, in memory it reuses, so that their shares can be read
// from the medians.
#include "recognition/analysis/CurvedStaves.h"
#include "recognition/analysis/PageNormalisation.h"
#include "recognition/analysis/SystemDetection.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace
{
constexpr int pageWidth = 2121, pageHeight = 3000;

/** Six grand staves (staff space 20, lines 3 rows thick) with bar lines and note heads, every
    row moved by `shift` at its column. */
mv::GreyMap drawPage (const std::function<double (double)>& shift)
{
    mv::GreyMap page (pageWidth, pageHeight, 235); // slightly grey paper
    auto set = [&] (int x, int y)
    {
        if (x >= 0 && y >= 0 && x < page.width && y < page.height)
            page.at (x, y) = 20;
    };
    const int left = 120, right = pageWidth - 120;
    for (int system = 0; system < 6; ++system)
        for (int staff = 0; staff < 2; ++staff)
        {
            const double top = 140 + system * 470 + staff * 200;
            for (int x = left; x < right; ++x)
                for (int line = 0; line < 5; ++line)
                {
                    const int y0 = (int) std::lround (top + line * 20 + shift (x) - 1.5);
                    for (int y = y0; y < y0 + 3; ++y)
                        set (x, y);
                }
            for (int bar = 0; bar <= 4; ++bar)
            {
                const int x0 = left + bar * (right - left - 3) / 4;
                for (int x = x0; x < x0 + 3; ++x)
                    for (int y = (int) (top + shift (x)); y <= (int) (top + 80 + shift (x)); ++y)
                        set (x, y);
            }
            for (int note = 0; note < 40; ++note)
            {
                const double cx = left + 40 + note * 46, cy = top + (note * 5 % 9) * 10 + shift (cx);
                for (int y = (int) cy - 10; y <= (int) cy + 10; ++y)
                    for (int x = (int) cx - 13; x <= (int) cx + 13; ++x)
                        if ((x - cx) * (x - cx) / 169.0 + (y - cy) * (y - cy) / 100.0 <= 1.0)
                            set (x, y);
                for (int y = (int) (cy - 70); y < (int) cy; ++y) // stem
                    set ((int) cx + 12, y);
            }
        }
    return page;
}

const mv::GreyMap& turnedPage()
{
    static const auto page =
        drawPage ([] (double x) { return (x - pageWidth * 0.5) * std::tan (1.5 * 3.14159265358979 / 180); });
    return page;
}

const mv::GreyMap& bentPage()
{
    static const auto page = drawPage (
        [] (double x)
        {
            const double u = (x - pageWidth * 0.5) / (pageWidth * 0.5);
            return 60 * (1 - u * u); // enough for the straight detector to lose staves
        });
    return page;
}

void withStatistics (benchmark::internal::Benchmark* b)
{
    b->Unit (benchmark::kMillisecond)
        ->Repetitions (15)
        ->ComputeStatistics ("min", [] (const std::vector<double>& v)
                             { return *std::min_element (v.begin(), v.end()); })
        ->ComputeStatistics ("max", [] (const std::vector<double>& v)
                             { return *std::max_element (v.begin(), v.end()); })
        ->ReportAggregatesOnly (true);
}

void wholePage (benchmark::State& state, const mv::GreyMap& (*page)())
{
    const auto image = page().toImage();
    mv::PageWorkspace workspace;
    for (auto _ : state)
    {
        auto analysis = mv::findSystemsOnPage (image, workspace);
        if (analysis.systems.size() != 6)
            state.SkipWithError ("six systems expected");
        benchmark::DoNotOptimize (analysis);
    }
}
BENCHMARK_CAPTURE (wholePage, turned, &turnedPage)->Apply (withStatistics);
BENCHMARK_CAPTURE (wholePage, bent, &bentPage)->Apply (withStatistics);

// Every page in memory of its own, which the system hands out fresh and zeroed, a page fault
// per 4 KB on first use.
void wholePageFreshMemory (benchmark::State& state, const mv::GreyMap& (*page)())
{
    const auto image = page().toImage();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::findSystemsOnPage (image));
}
BENCHMARK_CAPTURE (wholePageFreshMemory, turned, &turnedPage)->Apply (withStatistics);

// The stages of the turned page, in the order the analysis runs them.
void stageImageToMap (benchmark::State& state)
{
    const auto image = turnedPage().toImage();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::GreyMap::fromImage (image));
}
BENCHMARK (stageImageToMap)->Apply (withStatistics);

void stageNormalise (benchmark::State& state)
{
    mv::GreyMap work;
    for (auto _ : state)
    {
        work.pixels = turnedPage().pixels; // into the storage of the last round
        work.width = pageWidth;
        work.height = pageHeight;
        work = mv::normaliseGreyMap (std::move (work));
        benchmark::DoNotOptimize (work.pixels.data());
    }
}
BENCHMARK (stageNormalise)->Apply (withStatistics);

void stageSkew (benchmark::State& state)
{
    const auto clean = mv::normaliseGreyMap (turnedPage());
    mv::GreyMap reduced;
    for (auto _ : state)
    {
        mv::darkestOfBlocks (clean, 3, reduced);
        benchmark::DoNotOptimize (mv::estimateSkew (reduced));
    }
}
BENCHMARK (stageSkew)->Apply (withStatistics);

void stageRotate (benchmark::State& state)
{
    const auto clean = mv::normaliseGreyMap (turnedPage());
    mv::GreyMap turned;
    for (auto _ : state)
    {
        mv::rotateGreyMap (clean, -1.5f, turned);
        benchmark::DoNotOptimize (turned.pixels.data());
    }
}
BENCHMARK (stageRotate)->Apply (withStatistics);

void stageMapToImage (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (turnedPage().toImage());
}
BENCHMARK (stageMapToImage)->Apply (withStatistics);

void stageStraightDetector (benchmark::State& state)
{
    const auto straight = mv::rotateGreyMap (mv::normaliseGreyMap (turnedPage()), -1.5f);
    const auto image = straight.toImage();
    for (auto _ : state)
    {
        std::int32_t count = 0;
        benchmark::DoNotOptimize (mv::findSystemsByRows (straight, image, count));
    }
}
BENCHMARK (stageStraightDetector)->Apply (withStatistics);

void stageCurvedDetector (benchmark::State& state, const mv::GreyMap& (*page)())
{
    const auto clean = mv::normaliseGreyMap (page());
    mv::GreyMap raster;
    for (auto _ : state)
    {
        const auto staves = mv::fitStaves (clean);
        for (size_t i = 0; i + 1 < staves.size(); i += 2)
            benchmark::DoNotOptimize (mv::cropSystem (clean, staves[i], staves[i + 1], raster));
    }
}
BENCHMARK_CAPTURE (stageCurvedDetector, turned, &turnedPage)->Apply (withStatistics);
BENCHMARK_CAPTURE (stageCurvedDetector, bent, &bentPage)->Apply (withStatistics);
} // namespace
