/*
 * Checks the common entry to page files, images and PDFs alike: which names count as sources,
 * which limits apply, and how a run ends. The run helper passes a file through forEachPage and
 * records the page indices, the error text and the result. With these the tests tell three endings
 * apart: success, a refusal with its message, and a stop or cancel that returns false with no
 * message.
 */
#include "recognition/pages/PageSource.h"
#include "i18n/Utf8.h"
#include "recognition/OmrSource.h"
#include "recognition/PageFixtures.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace
{
struct Run
{
    std::vector<int> indices;
    // Starts with text so that an empty error after a run proves that forEachPage cleared it.
    juce::String error = "not cleared";
    bool ok = true;
};

Run run (const juce::File& file, std::function<bool (int)> goOn = {}, mv::CancelCallback cancel = {},
         const mv::PageOptions& options = {})
{
    Run r;
    r.ok = mv::forEachPage (
        file,
        [&] (const juce::Image& page, int index, int)
        {
            EXPECT_EQ (page.getFormat(), juce::Image::SingleChannel);
            r.indices.push_back (index);
            // With no goOn given, each page is accepted; a false answer ends the run.
            return goOn == nullptr || goOn (index);
        },
        r.error, options, cancel);
    return r;
}

mv::PageOptions smallPdfPages()
{
    mv::PageOptions options;
    options.pdfWidth = 200;
    return options;
}
} // namespace

TEST (PageSource, ImportsUseTheDefaultLimits)
{
    const mv::PageOptions options;
    EXPECT_EQ (options.maxSide, 3000);
    EXPECT_EQ (options.pdfWidth, 2480);
    EXPECT_EQ (options.maxPages, 40);
    EXPECT_EQ (options.maxPixels, 100000000);
    static_assert ((int) mv::OmrSource::printed == 0 && (int) mv::OmrSource::camera == 1);
    static_assert (sizeof (mv::OmrSource) == 1);
}

TEST (PageSource, RefusedFilesGiveTheirMessage)
{
    ScratchFolder scratch;
    const auto missing = scratch.file ("gone.png");
    // 12000 × 9000 is 108 million pixels, over the limit of 100 million. The file holds no more
    // than a header, so the refusal has to come from the size alone, before decoding.
    writeBytes (scratch.file ("huge.png"), pngHeaderOnly (12000, 9000));
    writeBytes (scratch.file ("words.jpg"), "no picture in here");
    writeBytes (scratch.file ("LONG.PDF"), pdfBytes (std::vector<PdfPage> (41)));
    writeTiff (scratch.file ("long.tif"), markedPicture (8, 8), 41);

    const struct
    {
        juce::File file;
        juce::String error;
    } cases[] = {
        { missing, mv::utf8 ("Fichier introuvable : ") + missing.getFullPathName() },
        { scratch.folder, mv::utf8 ("Fichier introuvable : ") + scratch.folder.getFullPathName() },
        { scratch.file ("huge.png"),
          mv::utf8 ("Image trop grande : 12000 × 9000 pixels (100 mégapixels au plus).") },
        { scratch.file ("words.jpg"), mv::utf8 ("Image illisible : words.jpg") },
        { scratch.file ("LONG.PDF"), mv::utf8 ("PDF trop long : 41 pages (40 au plus).") },
        { scratch.file ("long.tif"), mv::utf8 ("Image trop longue : 41 pages (40 au plus).") },
    };
    // The empty index list shows that the page count is checked before the first page is handed
    // over. The folder exists, yet it gets the same message as a missing file.
    for (const auto& c : cases)
    {
        const auto r = run (c.file);
        EXPECT_FALSE (r.ok) << c.file.getFileName();
        EXPECT_TRUE (r.indices.empty());
        EXPECT_EQ (r.error, c.error);
    }
}

TEST (PageSource, StopAndCancelEndWithoutAMessage)
{
    ScratchFolder scratch;
    writeBytes (scratch.file ("five.pdf"),
                pdfBytes (std::vector<PdfPage> (5, PdfPage{ 595.28, 841.89, 0, staffLines() })));
    writeTiff (scratch.file ("five.tiff"), markedPicture (16, 12), 5);

    for (auto* name : { "five.pdf", "five.tiff" })
    {
        const auto file = scratch.file (name);
        // Page 2 is recorded before the answer is false, so the indices include the page that
        // stopped the run.
        auto r = run (
            file, [] (int index) { return index != 2; }, {}, smallPdfPages());
        EXPECT_FALSE (r.ok) << name;
        EXPECT_EQ (r.indices, (std::vector<int>{ 0, 1, 2 })) << name;
        EXPECT_TRUE (r.error.isEmpty()) << name;

        // The cancel turns true while page 1 is handed over: page 2 is never made.
        bool cancelled = false;
        r = run (
            file,
            [&] (int index)
            {
                cancelled = index == 1;
                // Returning true leaves the cancel callback as the one reason to stop.
                return true;
            },
            [&] { return cancelled; }, smallPdfPages());
        EXPECT_FALSE (r.ok) << name;
        EXPECT_EQ (r.indices, (std::vector<int>{ 0, 1 })) << name;
        EXPECT_TRUE (r.error.isEmpty()) << name;

        // The same file without a stop or cancel gives its five pages, so the short lists above
        // are not due to the file.
        r = run (file, {}, {}, smallPdfPages());
        EXPECT_TRUE (r.ok) << name;
        EXPECT_EQ (r.indices.size(), 5u);
        EXPECT_TRUE (r.error.isEmpty());
    }
}

TEST (PageSource, UpperCaseExtensionsAreSourcesAndPdfsAreRendered)
{
    EXPECT_EQ (mv::pageSourceWildcard(),
               "*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.heic;*.heif;*.webp;*.pdf");

    // Case is ignored and only the last extension counts, matched whole: x.pdf.zip is a zip,
    // x.jpgx is not a jpg, and pdf alone has no extension. The files are not created here, so the
    // name decides.
    const struct
    {
        const char* name;
        bool source;
    } names[] = { { "a.pdf", true },      { "SCAN.PDF", true }, { "Photo.JPEG", true }, { "x.HeIc", true },
                  { "x.webp", true },     { "x.tiff", true },   { "x.txt", false },     { "pdf", false },
                  { "x.pdf.zip", false }, { "x.jpgx", false } };
    for (const auto& n : names)
        EXPECT_EQ (mv::isPageSourceFile (juce::File ("/tmp").getChildFile (n.name)), n.source) << n.name;

    ScratchFolder scratch;
    writeBytes (scratch.file ("SCORE.PDF"), pdfBytes ({ { 612, 792, 0, staffLines() } }));
    // The invalid image put in beforehand must be gone afterwards: a count of 1 shows that
    // loadPages replaces the list and does not append.
    std::vector<juce::Image> pages{ juce::Image() };
    juce::String error;
    ASSERT_TRUE (mv::loadPages (scratch.file ("SCORE.PDF"), pages, error)) << error;
    ASSERT_EQ (pages.size(), 1u);
    // At the default width of 2480 the page would be 2480 × 792 / 612 = 3209 high. The limit of
    // 3000 applies instead, which makes the width 3000 × 612 / 792 = 2318.
    EXPECT_EQ (pages[0].getBounds(), juce::Rectangle<int> (0, 0, 2318, 3000));
}
