// The first page of an A4 vector score taken to a 300-dpi grey image (2480 pixels across):
// through our PDF path, and through `pdftoppm -r 300 -gray` on the same file, each timed from
// opening the file to the grey image. Both run in one executable, so the medians compare.
#include "recognition/PdfPages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

std::string scorePdf()
{
    const auto content = scoreContent();
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string (content.size()) + " >>\nstream\n" + content + "\nendstream"
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back (pdf.size());
        pdf += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (auto offset : offsets)
    {
        char entry[24];
        std::snprintf (entry, sizeof (entry), "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string (xref) + "\n%%EOF\n";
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
