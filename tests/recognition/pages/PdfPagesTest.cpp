#include "recognition/pages/PdfPages.h"
#include "i18n/Utf8.h"
#include "recognition/PageFixtures.h"
#include "recognition/pages/PageSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace pagetest;

namespace
{
struct Rendered
{
    std::vector<juce::Image> pages;
    std::vector<int> counts;
    juce::String error;
    bool ok = false;
};

Rendered render (const std::string& pdf, const mv::PageOptions& options = {})
{
    Rendered r;
    r.ok = mv::forEachPdfPageInData (pdf.data(), pdf.size(),
                                     [&r] (const juce::Image& page, int index, int count)
                                     {
                                         EXPECT_EQ (index, (int) r.pages.size());
                                         r.pages.push_back (page);
                                         r.counts.push_back (count);
                                         return true;
                                     },
                                     r.error, options, {});
    return r;
}

/** The first row from the top, in column x, darker than 128. */
int firstDarkRow (const juce::Image& page, int x)
{
    for (int y = 0; y < page.getHeight(); ++y)
        if (greyAt (page, x, y) < 128)
            return y;
    return -1;
}
} // namespace

TEST (PdfPages, PixelSizesFollowThePageShape)
{
    const struct
    {
        double width, height;
        int pdfWidth, maxSide, w, h;
    } cases[] = {
        { 595.28, 841.89, 2480, 3000, 2121, 3000 }, // A4
        { 595, 842, 2480, 3000, 2120, 3000 },
        { 612, 792, 2480, 3000, 2318, 3000 },       // US Letter
        { 841.89, 595.28, 2480, 3000, 2480, 1754 }, // A4 landscape
        { 0, 842, 2480, 3000, 2121, 3000 },         // no width: taken as 1.414
        { -5, 842, 2480, 3000, 2121, 3000 },
        { 595.28, 841.89, 2480, 4000, 2480, 3507 }, // the 300-dpi rendering
        { 100, 0.01, 2480, 3000, 2480, 1 },
    };
    for (const auto& c : cases)
    {
        mv::PageOptions options;
        options.pdfWidth = c.pdfWidth;
        options.maxSide = c.maxSide;
        EXPECT_EQ (mv::pdfPagePixelSize (c.width, c.height, options), juce::Point<int> (c.w, c.h))
            << c.width << " x " << c.height;
    }
}

TEST (PdfPages, PagesAreRenderedAtTheirSizeWithRotationApplied)
{
    const auto lines = staffLines();
    const auto r = render (pdfBytes ({ { 595.28, 841.89, 0, lines },
                                       { 612, 792, 0, lines },
                                       { 841.89, 595.28, 0, lines },
                                       { 595.28, 841.89, 90, lines } }));
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_EQ (r.pages.size(), 4u);
    EXPECT_EQ (r.counts[0], 4);

    const juce::Rectangle<int> sizes[] = {
        { 0, 0, 2121, 3000 }, { 0, 0, 2318, 3000 }, { 0, 0, 2480, 1754 }, { 0, 0, 2480, 1754 }
    };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (r.pages[i].getBounds(), sizes[i]) << i;
        EXPECT_EQ (r.pages[i].getFormat(), juce::Image::SingleChannel);
    }

    // A4 at 3000 / 841.89 pixels per point: the top line at 700 points up lies about 504 rows
    // down, and the page is white elsewhere.
    const auto& a4 = r.pages[0];
    const int top = firstDarkRow (a4, 1000);
    EXPECT_NEAR (top, (841.89 - 700) * 3000 / 841.89, 3);
    EXPECT_EQ (greyAt (a4, 1000, 100), 255);
    EXPECT_EQ (greyAt (a4, 100, top), 255); // left of the lines

    // A page turned a quarter clockwise: its top goes to the right, so the lines run down
    // the page, the top one about 418 columns from the right edge.
    const auto& turned = r.pages[3];
    int left = -1, right = -1;
    for (int x = 0; x < 2480; ++x)
        if (greyAt (turned, x, 877) < 128)
        {
            left = left < 0 ? x : left;
            right = x;
        }
    EXPECT_NEAR (right, 2480 - (841.89 - 700) * 2480 / 841.89, 3);
    EXPECT_NEAR (left, 2480 - (841.89 - 668) * 2480 / 841.89, 3);
}

TEST (PdfPages, PagesDrawnApartArriveAsDrawnHere)
{
    // The drawing process hands its rows over in pieces: every byte must land where a drawing
    // in this process puts it, on rows padded in memory (an odd width), on a page taller than
    // the one before it and on a shorter one.
    const auto content = staffLines() + "0.7 w 20 20 m 575 820 l S 30 800 m 560 40 l S\n"
                         + "0.2 0 0 0.2 300 400 cm 0 0 m 100 300 200 -100 300 200 c f\n";
    const auto pdf = pdfBytes ({ { 595.28, 841.89, 0, content },
                                 { 300, 400, 0, content },
                                 { 612, 792, 0, content },
                                 { 841.89, 595.28, 0, content } });
    mv::PageOptions apart;
    apart.pdfWidth = 1203;
    auto here = apart;
    here.pdfPageMilliseconds = 0;
    here.pdfPageBytes = 0;
    const auto drawnApart = render (pdf, apart);
    const auto drawnHere = render (pdf, here);
    ASSERT_TRUE (drawnApart.ok) << drawnApart.error;
    ASSERT_EQ (drawnApart.pages.size(), 4u);
    ASSERT_EQ (drawnHere.pages.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& a = drawnApart.pages[i];
        const auto& b = drawnHere.pages[i];
        ASSERT_EQ (a.getBounds(), b.getBounds()) << i;
        EXPECT_EQ (a.getWidth(), 1203);
        const juce::Image::BitmapData rowsA (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData rowsB (b, juce::Image::BitmapData::readOnly);
        int differing = 0, dark = 0;
        for (int y = 0; y < a.getHeight(); ++y)
        {
            differing += std::memcmp (rowsA.getLinePointer (y), rowsB.getLinePointer (y), 1203) != 0;
            for (int x = 0; x < 1203; ++x)
                dark += rowsA.getLinePointer (y)[x] < 128;
        }
        EXPECT_EQ (differing, 0) << "page " << i;
        EXPECT_GT (dark, 1000) << "page " << i;
    }
}

TEST (PdfPages, ColoursBecomeGreyWithinOneLevelOfThePageWeights)
{
    // poppler makes the grey itself; each colour must land within one level of
    // 0.299 r + 0.587 g + 0.114 b.
    const struct
    {
        double r, g, b;
    } colours[] = { { 1, 0, 0 }, { 0, 1, 0 },       { 0, 0, 1 },       { 1, 0, 1 },       { 0, 1, 1 },
                    { 1, 1, 0 }, { 0.5, 0.5, 0.5 }, { 0.2, 0.6, 0.9 }, { 0.9, 0.3, 0.1 }, { 1, 1, 1 } };
    const int count = (int) std::size (colours);
    std::string content;
    for (int i = 0; i < count; ++i)
        content += juce::String::formatted ("%.3f %.3f %.3f rg %d 0 10 10 re f\n", colours[i].r, colours[i].g,
                                            colours[i].b, 10 * i)
                       .toStdString();
    mv::PageOptions options;
    options.pdfWidth = 10 * count * 4;
    const auto r = render (pdfBytes ({ { 10.0 * count, 10, 0, content } }), options);
    ASSERT_TRUE (r.ok) << r.error;
    const auto& page = r.pages[0];
    ASSERT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 40 * count, 40));
    for (int i = 0; i < count; ++i)
    {
        const auto& c = colours[i];
        const auto expected = std::round ((0.299 * c.r + 0.587 * c.g + 0.114 * c.b) * 255);
        EXPECT_NEAR (greyAt (page, 40 * i + 20, 20), expected, 1.0) << c.r << " " << c.g << " " << c.b;
    }
}

TEST (PdfPages, RefusalsCarryTheirMessages)
{
    ScratchFolder scratch;
    const auto plain = scratch.file ("plain.pdf");
    writeBytes (plain, pdfBytes ({ { 595.28, 841.89, 0, staffLines() } }));
    const auto locked = scratch.file ("locked.pdf");
    ASSERT_TRUE (encryptPdf (plain, locked)) << "qpdf is needed to make the protected fixture";
    juce::MemoryBlock lockedBytes;
    locked.loadFileAsData (lockedBytes);

    const struct
    {
        const char* name;
        std::string pdf;
        juce::String error;
    } cases[] = {
        { "41 pages", pdfBytes (std::vector<PdfPage> (41)),
          mv::utf8 ("PDF trop long : 41 pages (40 au plus).") },
        { "no page", pdfBytes ({}), mv::utf8 ("Ce PDF n'a aucune page.") },
        { "password", std::string (static_cast<const char*> (lockedBytes.getData()), lockedBytes.getSize()),
          mv::utf8 ("Ce PDF est protégé par un mot de passe.") },
    };
    for (const auto& c : cases)
    {
        const auto r = render (c.pdf);
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_TRUE (r.pages.empty()) << c.name;
        EXPECT_EQ (r.error, c.error) << c.name;
    }

    const auto r = render ("%PDF-1.4\nthis is no PDF at all\n");
    EXPECT_FALSE (r.ok);
    EXPECT_TRUE (r.error.startsWith ("PDF illisible (")) << r.error;

    // Forty pages are allowed.
    const auto forty = render (pdfBytes (std::vector<PdfPage> (40)),
                               []
                               {
                                   mv::PageOptions o;
                                   o.pdfWidth = 100;
                                   return o;
                               }());
    EXPECT_TRUE (forty.ok) << forty.error;
    EXPECT_EQ (forty.pages.size(), 40u);
}

TEST (PdfPages, APageOverItsDrawingBudgetIsLeftOutAndTheOthersRead)
{
    // One path of 300,000 segments zigzagging across the page: poppler's one stroke of it
    // takes half a minute and nearly 2 GB even this small (a million, minutes and more), which
    // once held the whole import.
    std::string zigzag = "0.1 w 100 100 m\n";
    for (int i = 0; i < 300000; ++i)
        zigzag +=
            std::to_string (i % 2 == 0 ? 500 : 100) + " " + std::to_string (100 + (i * 37) % 600) + " l\n";
    zigzag += "S\n";
    const PdfPage plain{ 595.28, 841.89, 0, staffLines() };
    const PdfPage heavy{ 595.28, 841.89, 0, zigzag };

    mv::PageOptions options;
    options.pdfWidth = 300;
    options.pdfPageMilliseconds = 3000;
    juce::StringArray leftOut;
    Rendered r;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto pdf = pdfBytes ({ plain, heavy, plain });
    r.ok = mv::forEachPdfPageInData (
        pdf.data(), pdf.size(),
        [&r] (const juce::Image& page, int index, int)
        {
            r.counts.push_back (index);
            r.pages.push_back (page);
            return true;
        },
        r.error, options, {}, &leftOut);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 60000.0); // not the minutes of the drawing
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.counts, (std::vector<int>{ 0, 2 }));
    ASSERT_EQ (r.pages.size(), 2u);
    EXPECT_EQ (firstDarkRow (r.pages[1], 150),
               firstDarkRow (render (pdfBytes ({ plain }), options).pages[0], 150));
    EXPECT_EQ (leftOut,
               juce::StringArray (mv::utf8 ("Page 2 du PDF trop lourde à dessiner : laissée de côté.")));

    // Over the memory a page may take, and a file whose every page is left out.
    options.pdfPageMilliseconds = 60000;
    options.pdfPageBytes = 16 << 20;
    const auto alone = render (pdfBytes ({ heavy }), options);
    EXPECT_FALSE (alone.ok);
    EXPECT_TRUE (alone.pages.empty());
    EXPECT_EQ (alone.error, mv::utf8 ("Page 1 du PDF trop lourde à dessiner : laissée de côté."));
}

TEST (PdfPages, TwoWorkersRenderAtOnce)
{
    // poppler is serialised inside; two threads must both finish with the same pages.
    const auto pdf = pdfBytes (std::vector<PdfPage> (6, PdfPage{ 595.28, 841.89, 0, staffLines() }));
    mv::PageOptions options;
    options.pdfWidth = 600;
    std::vector<int> tops[2];
    std::thread workers[2];
    std::atomic<int> running{ 0 };
    for (int t = 0; t < 2; ++t)
        workers[t] = std::thread (
            [&, t]
            {
                // Both threads set up before either reads: a drawing process forked while the
                // other thread was still starting could inherit the address sanitizer's allocator
                // locked for good (the C library's allocator is safe across a fork, the
                // sanitizer's is not).
                for (++running; running < 2;)
                    std::this_thread::yield();
                juce::String error;
                mv::forEachPdfPageInData (pdf.data(), pdf.size(),
                                          [&] (const juce::Image& page, int, int)
                                          {
                                              tops[t].push_back (firstDarkRow (page, 300));
                                              return true;
                                          },
                                          error, options, {});
            });
    for (auto& w : workers)
        w.join();
    ASSERT_EQ (tops[0].size(), 6u);
    EXPECT_EQ (tops[0], tops[1]);
}
