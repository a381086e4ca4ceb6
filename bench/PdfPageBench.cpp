// The first page of an A4 vector score taken to a 300-dpi grey image (2480 pixels across):
// through our PDF path, and through `pdftoppm -r 300 -gray` on the same file, each timed from
// opening the file to the grey image. Both run in one executable, so the medians compare.
// Then every page of a score through the page source of score recognition (its pages drawn in
// a process of their own, reduced to 3000 pixels at most) against pdftoppm drawing the same
// pages at the same size, in processor time (this process and the children it waited for):
// five pages of the vector score, or the PDF named by QP_PDF_BENCH_FILE.
#include "recognition/pages/PageSource.h"
#include "recognition/pages/PdfPages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace
{
/** An A4 page of twelve grand staves with bar lines, note heads (filled curves), stems and
    beams: the kind of vector drawing a score PDF holds. */
std::string scoreContent()
{
    std::string c = "0 0 0 RG 0 0 0 rg 0.8 w\n";
    char line[160];
    for (int system = 0; system < 6; ++system)
    {
        for (int staff = 0; staff < 2; ++staff)
        {
            const double top = 790 - system * 128 - staff * 48;
            for (int i = 0; i < 5; ++i)
            {
                std::snprintf (line, sizeof (line), "50 %.2f m 545 %.2f l S\n", top - 6.0 * i, top - 6.0 * i);
                c += line;
            }
            for (int bar = 0; bar <= 4; ++bar)
            {
                const double x = 50 + bar * 123.75;
                std::snprintf (line, sizeof (line), "%.2f %.2f m %.2f %.2f l S\n", x, top, x, top - 24);
                c += line;
            }
            for (int note = 0; note < 32; ++note)
            {
                const double x = 62 + note * 15.2, y = top - 3.0 * ((note * 5 + system) % 9);
                // A note head as four Bézier curves, then its stem.
                std::snprintf (
                    line, sizeof (line),
                    "%.2f %.2f m %.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c f\n",
                    x - 3.5, y, x - 3.5, y + 3.2, x + 3.5, y + 3.2, x + 3.5, y, x + 3.5, y - 3.2, x - 3.5,
                    y - 3.2, x - 3.5, y);
                c += line;
                std::snprintf (line, sizeof (line), "%.2f %.2f m %.2f %.2f l S\n", x + 3.3, y, x + 3.3,
                               y + 20);
                c += line;
            }
        }
    }
    return c;
}

std::string scorePdf (int pages = 1)
{
    const auto content = scoreContent();
    std::string kids;
    for (int page = 0; page < pages; ++page)
        kids += std::to_string (4 + page) + " 0 R ";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string (pages) + " >>",
        "<< /Length " + std::to_string (content.size()) + " >>\nstream\n" + content + "\nendstream"
    };
    for (int page = 0; page < pages; ++page)
        objects.push_back ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << >> "
                           "/Contents 3 0 R >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back (pdf.size());
        pdf += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    pdf += "xref\n0 " + std::to_string (objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets)
    {
        char entry[24];
        std::snprintf (entry, sizeof (entry), "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size " + std::to_string (objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string (xref) + "\n%%EOF\n";
}

const juce::File& scoreFile()
{
    static const juce::File file = []
    {
        auto f = juce::File::createTempFile ("score.pdf");
        const auto pdf = scorePdf();
        f.replaceWithData (pdf.data(), pdf.size());
        return f;
    }();
    return file;
}

void ourPdfPath (benchmark::State& state)
{
    mv::PageOptions options;
    options.pdfWidth = 2480;
    options.maxSide = 4000; // no reduction: the whole 300-dpi page
    for (auto _ : state)
    {
        juce::String error;
        juce::Image page;
        mv::forEachPdfPage (scoreFile(),
                            [&page] (const juce::Image& image, int, int)
                            {
                                page = image;
                                return false; // the first page only
                            },
                            error, options, {});
        if (!page.isValid())
            state.SkipWithError ("no page");
        state.counters["width"] = page.getWidth();
        state.counters["height"] = page.getHeight();
        benchmark::DoNotOptimize (page);
    }
}

void pdftoppmPath (benchmark::State& state)
{
    const auto out = juce::File::createTempFile ("pdftoppm");
    for (auto _ : state)
    {
        juce::ChildProcess process;
        if (!process.start (juce::StringArray{ "pdftoppm", "-r", "300", "-gray", "-f", "1", "-l", "1",
                                               "-singlefile", scoreFile().getFullPathName(),
                                               out.getFullPathName() }))
            state.SkipWithError ("pdftoppm could not start");
        process.waitForProcessToFinish (60000);
    }
    out.withFileExtension ("pgm").deleteFile();
}

/** The score of every-page runs: QP_PDF_BENCH_FILE, or five pages of the vector score. */
const juce::File& manyPagesFile()
{
    static const juce::File file = []
    {
        if (const auto* named = std::getenv ("QP_PDF_BENCH_FILE"); named != nullptr && *named != 0)
            return juce::File (juce::String::fromUTF8 (named));
        auto f = juce::File::createTempFile ("score5.pdf");
        const auto pdf = scorePdf (5);
        f.replaceWithData (pdf.data(), pdf.size());
        return f;
    }();
    return file;
}

/** Processor seconds of this process and of the children it has waited for. */
double processorSeconds()
{
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    rusage self{}, children{};
    getrusage (RUSAGE_SELF, &self);
    getrusage (RUSAGE_CHILDREN, &children);
    return seconds (self.ru_utime) + seconds (self.ru_stime) + seconds (children.ru_utime)
           + seconds (children.ru_stime);
}

/** The size of the first page, as the page source delivers it. */
juce::Point<int> deliveredSize()
{
    static const juce::Point<int> size = []
    {
        juce::Point<int> first;
        juce::String error;
        mv::forEachPage (
            manyPagesFile(),
            [&first] (const juce::Image& image, int, int)
            {
                first = { image.getWidth(), image.getHeight() };
                return false;
            },
            error);
        return first;
    }();
    return size;
}

void pageSourceEveryPage (benchmark::State& state)
{
    const auto& file = manyPagesFile();
    int pages = 0;
    double processor = 0.0;
    for (auto _ : state)
    {
        const auto before = processorSeconds();
        juce::String error;
        pages = 0;
        if (!mv::forEachPage (
                file,
                [&pages] (const juce::Image& image, int, int)
                {
                    pages += image.isValid() ? 1 : 0;
                    return true;
                },
                error))
            state.SkipWithError (error.toRawUTF8());
        processor += processorSeconds() - before;
    }
    state.counters["pages"] = pages;
    state.counters["cpu_ms"] = 1000.0 * processor / (double) state.iterations();
}

void pdftoppmEveryPage (benchmark::State& state)
{
    const auto size = deliveredSize();
    const auto out = juce::File::createTempFile ("pdftoppm-all");
    double processor = 0.0;
    for (auto _ : state)
    {
        const auto before = processorSeconds();
        juce::ChildProcess process;
        if (!process.start (juce::StringArray{ "pdftoppm", "-gray", "-scale-to-x", juce::String (size.x),
                                               "-scale-to-y", juce::String (size.y),
                                               manyPagesFile().getFullPathName(), out.getFullPathName() }))
            state.SkipWithError ("pdftoppm could not start");
        process.waitForProcessToFinish (120000);
        processor += processorSeconds() - before;
    }
    for (const auto& page :
         out.getParentDirectory().findChildFiles (juce::File::findFiles, false, out.getFileName() + "-*.pgm"))
        page.deleteFile();
    out.deleteFile();
    state.counters["width"] = size.x;
    state.counters["height"] = size.y;
    state.counters["cpu_ms"] = 1000.0 * processor / (double) state.iterations();
}

double minimum (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }
double maximum (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); }
} // namespace

BENCHMARK (ourPdfPath)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1)
    ->Repetitions (25)
    ->ComputeStatistics ("min", minimum)
    ->ComputeStatistics ("max", maximum)
    ->ReportAggregatesOnly (true);
BENCHMARK (pdftoppmPath)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1)
    ->Repetitions (25)
    ->ComputeStatistics ("min", minimum)
    ->ComputeStatistics ("max", maximum)
    ->ReportAggregatesOnly (true);
BENCHMARK (pageSourceEveryPage)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1)
    ->Repetitions (9)
    ->ComputeStatistics ("min", minimum)
    ->ComputeStatistics ("max", maximum)
    ->ReportAggregatesOnly (true);
BENCHMARK (pdftoppmEveryPage)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1)
    ->Repetitions (9)
    ->ComputeStatistics ("min", minimum)
    ->ComputeStatistics ("max", maximum)
    ->ReportAggregatesOnly (true);
