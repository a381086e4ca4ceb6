// The PDF export: the writer's bytes parsed back (header, numbering, cross-reference offsets,
// media boxes, title strings, JPEG streams), its failures, and whole exports checked from the
// outside with poppler's pdfinfo and pdftoppm.

#include "editor/PdfExport.h"

#include "editor/PageLayout.h"
#include "editor/PagePainting.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/SongFiles.h"
#include "look/Theme.h"
#include "views/ScoreView.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace mv;
using namespace mv::editor;

namespace
{
// Owns a folder of its own under the system's temporary directory: made on construction, deleted
// with all it holds on destruction. Declared first in a test, it outlives the objects declared
// after it.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    // Initialised before the constructor's body runs, so createDirectory() already has its path.
    // The random Uuid keeps two runs at the same time from sharing, and deleting, one folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qp-pdf-export-" + juce::Uuid().toString());
};

// Keeps raw bytes with an explicit length, so zero bytes inside JPEG data do not cut the string
// short. A failed read is recorded as a test failure but does not stop the test.
std::string readAll (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

/** A PDF read back through its own cross-reference table. */
struct ParsedPdf
{
    // Starts from the end of the file as a PDF reader does: startxref, then the table, then the
    // trailer. Each early return leaves size at 0 and entries empty, so tests assert on size
    // before they look up an object.
    explicit ParsedPdf (std::string bytes)
        : data (std::move (bytes))
    {
        // The last occurrence counts, because the same bytes could turn up earlier, inside a
        // stream.
        const auto start = data.rfind ("startxref\n");
        if (start == std::string::npos)
            return;
        // 10 is the length of "startxref\n"; the number after it is the byte offset of the table.
        xref = std::stoll (data.substr (start + 10));
        if (data.compare ((size_t) xref, 5, "xref\n") != 0)
            return;
        size_t at = (size_t) xref + 5;
        if (data.compare (at, 2, "0 ") != 0)
            return;
        // The subsection header reads "0 N", so the count starts 2 characters in. It includes
        // entry 0, and parsing stops at the line's end.
        size = std::stoi (data.substr (at + 2));
        at = data.find ('\n', at) + 1;
        // Entries have a fixed width of 20 bytes: ten offset digits, a space, five generation
        // digits, a space, a letter and a two-byte line end. After the loop, `at` stands on the
        // trailer.
        for (int object = 0; object < size; ++object, at += 20)
            entries.push_back (data.substr (at, 20));
        trailer = data.substr (at);
    }

    // The offset is the first ten digits, zero-padded: "0000000015" gives 15. The index is not
    // checked, so the object number must be below size.
    int64_t offsetOf (int object) const { return std::stoll (entries[(size_t) object].substr (0, 10)); }

    /** From "n 0 obj\n" to its "endobj". */
    std::string object (int number) const
    {
        // Trusts the table instead of searching for the object's number, so a wrong offset shows
        // up as wrong text in the comparisons.
        const auto offset = (size_t) offsetOf (number);
        return data.substr (offset, data.find ("endobj", offset) - offset);
    }

    /** The bytes of an object's stream, by its /Length. */
    std::string stream (int number) const
    {
        const auto offset = (size_t) offsetOf (number);
        // 8 is the length of "/Length " and, below, 7 that of "stream\n". Cutting by the declared
        // length, not at "endstream", lets the stream hold any bytes and puts the declared length
        // itself to the test.
        const auto lengthAt = data.find ("/Length ", offset) + 8;
        const auto length = (size_t) std::stoll (data.substr (lengthAt));
        const auto begin = data.find ("stream\n", lengthAt) + 7;
        return data.substr (begin, length);
    }

    std::string data;
    // Stays -1 when no startxref line was found.
    int64_t xref = -1;
    int size = 0;
    std::vector<std::string> entries;
    std::string trailer;
};

// One flat colour without an alpha channel, so a page can be recognised again from a single pixel
// after JPEG compression.
juce::Image plainPage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Two one-beat notes on every beat of 4/4, so 40 bars make 320 notes. With 0 bars the song keeps
// its title and has no notes, which is the one-page case of the export test.
Song songWithNotes (int bars)
{
    Song song;
    song.title = "Valse";
    song.setTimeSignature (4, 4);
    for (int i = 0; i < bars * 4; ++i)
    {
        // Pitches cycle through 60 to 71 here and 48 to 54 below; the different cycle lengths, 12
        // and 7, keep the two lines from repeating together.
        song.notes.push_back ({ (double) i, 1.0, 60 + (i % 12), 0, 0, 0, 0 });
        song.notes.push_back ({ (double) i, 1.0, 48 + (i % 7), 1, 0, 0, 0 });
    }
    return song;
}

// Relies on `which` printing the path of a tool it finds. Where `which` itself cannot be started
// the answer is false, and the test that asked is skipped.
bool toolAvailable (const char* name)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray{ "which", name }) && which.readAllProcessOutput().isNotEmpty();
}

/** Runs a tool; its standard output, or empty when it fails. */
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start (command))
        return {};
    // Reading to the end of the output comes first: it lets the tool finish writing, so the exit
    // code is asked for once its work is done.
    const auto output = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? output : juce::String();
}

/** A binary PPM (P6) as an image. */
juce::Image readPpm (const juce::File& file)
{
    const auto bytes = readAll (file);
    std::istringstream in (bytes);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that happen to look like blanks.
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0)
        return {};
    juce::Image image (juce::Image::RGB, width, height, false);
    // The stream's position is now the offset of the first pixel. Rows follow each other from the
    // top without padding, three bytes a pixel, so one pointer walks through the whole image.
    const auto* pixels = reinterpret_cast<const uint8_t*> (bytes.data() + (size_t) in.tellg());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixels += 3)
            image.setPixelAt (x, y, juce::Colour (pixels[0], pixels[1], pixels[2]));
    return image;
}

/** Pixels below the brightness: 0.5 for dark ink, higher to count the muted greys too. */
int darkPixels (const juce::Image& image, juce::Rectangle<int> area, float below = 0.5f)
{
    int count = 0;
    // Outside an image getPixelAt() gives transparent black, whose brightness is 0, so an area
    // reaching over the edge would otherwise count as ink.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() < below ? 1 : 0;
    return count;
}
} // namespace

// Text strings are UTF-16 big-endian in hexadecimal after the byte order mark FEFF, so "Ab"
// becomes 0041 0062. Lengths go from 200 pixels per inch to 72 points per inch: 1654 x 72 / 200 =
// 595.44.
TEST (PdfWriter, TextStringsAndPoints)
{
    const struct
    {
        juce::String text;
        const char* expected;
    } strings[] = {
        { {}, "<FEFF>" },
        { "Ab", "<FEFF00410062>" },
        { utf8 ("é♩"), "<FEFF00E92669>" },
        { utf8 ("𝄞"), "<FEFFD834DD1E>" }, // U+1D11E as a surrogate pair
    };
    for (const auto& c : strings)
        EXPECT_EQ (pdfTextString (c.text), c.expected) << c.text;

    EXPECT_EQ (pdfPoints (1654), "595.44");
    EXPECT_EQ (pdfPoints (2339), "842.04");
    EXPECT_EQ (pdfPoints (1700), "612.00");
    EXPECT_EQ (pdfPoints (2200), "792.00");
    EXPECT_EQ (pdfPoints (1), "0.36");
}

// Objects 1 to 3 are the catalogue, the page tree and the information. Each page then takes three:
// page, contents, image. Page i has 3i + 4, 3i + 5 and 3i + 6, so the second page is object 7.
// Counting entry 0, the table holds 3 x pages + 4 entries: 7 for one page, 10 for two.
TEST (PdfWriter, NumbersObjectsAndPointsEveryOffsetAtItsObject)
{
    Scratch scratch;
    for (int pages : { 1, 2 })
    {
        SCOPED_TRACE (pages);
        const auto file = scratch.folder.getChildFile ("p" + juce::String (pages) + ".pdf");
        std::vector<juce::Image> images;
        // White first, then black, so images written in the wrong order would be noticed when they
        // are decoded below.
        for (int i = 0; i < pages; ++i)
            images.push_back (plainPage (1654, 2339, i == 0 ? juce::Colours::white : juce::Colours::black));

        juce::String error;
        ASSERT_TRUE (writePdf (images, utf8 ("Valse 𝄞"), file, error)) << error;
        const ParsedPdf pdf (readAll (file));

        // The comment line of four bytes above 127 marks the file as binary for programs that
        // would otherwise treat it as text.
        EXPECT_EQ (pdf.data.substr (0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        EXPECT_EQ (pdf.data.substr (pdf.data.size() - 6), "%%EOF\n");
        ASSERT_EQ (pdf.size, 3 * pages + 4);
        // Entry 0 is no real object: it heads the list of free entries, with the generation 65535
        // the format prescribes.
        EXPECT_EQ (pdf.entries[0], "0000000000 65535 f \n");
        EXPECT_EQ (pdf.trailer, "trailer\n<< /Size " + std::to_string (3 * pages + 4)
                                    + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string (pdf.xref)
                                    + "\n%%EOF\n");
        for (int object = 1; object < pdf.size; ++object)
        {
            EXPECT_EQ (pdf.entries[(size_t) object].substr (10), " 00000 n \n");
            // 7 is the length of " 0 obj\n", so the comparison covers the whole opening line and
            // the offset must be exact to the byte.
            EXPECT_EQ (pdf.data.substr ((size_t) pdf.offsetOf (object), std::to_string (object).size() + 7),
                       std::to_string (object) + " 0 obj\n")
                << "object " << object;
        }

        EXPECT_EQ (pdf.object (1), "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n");
        EXPECT_EQ (pdf.object (2), pages == 1
                                       ? "2 0 obj\n<< /Type /Pages /Count 1 /Kids [ 4 0 R ] >>\n"
                                       : "2 0 obj\n<< /Type /Pages /Count 2 /Kids [ 4 0 R 7 0 R ] >>\n");
        EXPECT_EQ (pdf.object (3), "3 0 obj\n<< /Title <FEFF00560061006C007300650020D834DD1E> /Producer "
                                       + pdfTextString ("Quenbrel Piano").toStdString() + " >>\n");

        for (int i = 0; i < pages; ++i)
        {
            EXPECT_EQ (
                pdf.object (3 * i + 4),
                std::to_string (3 * i + 4)
                    + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.44 842.04] /Resources << "
                      "/XObject << /Im0 "
                    + std::to_string (3 * i + 6) + " 0 R >> >> /Contents " + std::to_string (3 * i + 5)
                    + " 0 R >>\n");
            // An image is drawn in a unit square; the matrix stretches it to the page's full size
            // in points. q and Q keep that scaling from leaking out.
            EXPECT_EQ (pdf.stream (3 * i + 5), "q 595.44 0 0 842.04 0 0 cm /Im0 Do Q\n");
            EXPECT_NE (pdf.object (3 * i + 6).find ("/Width 1654 /Height 2339 /ColorSpace /DeviceRGB "
                                                    "/BitsPerComponent 8 /Filter /DCTDecode"),
                       std::string::npos);

            // Decoding the extracted bytes checks the offset, the declared length and the JPEG
            // data together.
            const auto jpeg = pdf.stream (3 * i + 6);
            const auto decoded = juce::ImageFileFormat::loadFrom (jpeg.data(), jpeg.size());
            ASSERT_TRUE (decoded.isValid());
            EXPECT_EQ (decoded.getWidth(), 1654);
            EXPECT_EQ (decoded.getHeight(), 2339);
            const auto centre = decoded.getPixelAt (800, 1100);
            // JPEG is lossy, so the centre is compared with mid-brightness and not with an exact
            // colour.
            EXPECT_EQ (centre.getBrightness() > 0.5f, i == 0);
            // Each stream ends right before its closing line.
            const auto after = pdf.data.find (jpeg, (size_t) pdf.offsetOf (3 * i + 6)) + jpeg.size();
            EXPECT_EQ (pdf.data.substr (after, 11), "\nendstream\n");
        }
    }
}

// The writer is given no paper format: the media box follows from the image, 1700 x 0.36 = 612 and
// 2200 x 0.36 = 792. An empty title is still written, as a lone byte order mark.
TEST (PdfWriter, LetterMediaBoxAndEmptyTitle)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("lettre.pdf");
    juce::String error;
    ASSERT_TRUE (writePdf ({ plainPage (1700, 2200, juce::Colours::white) }, {}, file, error)) << error;
    const ParsedPdf pdf (readAll (file));
    ASSERT_EQ (pdf.size, 7);
    EXPECT_NE (pdf.object (4).find ("/MediaBox [0 0 612.00 792.00]"), std::string::npos);
    EXPECT_NE (pdf.object (3).find ("/Title <FEFF> /Producer"), std::string::npos);
}

// The target holds a known text beforehand; every failure must return false, set its translated
// message and leave that text as it was.
TEST (PdfWriter, FailuresWriteNothingAndKeepTheFormerFile)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("garde.pdf");
    ASSERT_TRUE (file.replaceWithText ("ancien"));
    juce::String error;

    EXPECT_FALSE (writePdf ({}, "Valse", file, error));
    EXPECT_EQ (error, i18n::translate ("Aucune page à écrire."));

    // The first page is valid and the second is a null image, so the failure comes from a page in
    // the middle of the list and not from an empty list.
    EXPECT_FALSE (
        writePdf ({ plainPage (20, 20, juce::Colours::white), juce::Image() }, "Valse", file, error));
    EXPECT_EQ (error, i18n::translate ("Impossible de compresser une page en JPEG."));
    EXPECT_EQ (file.loadFileAsString(), "ancien");

    // A file where the target's folder should be: the temporary cannot be created.
    const auto blocked = file.getChildFile ("dessous.pdf");
    EXPECT_FALSE (writePdf ({ plainPage (20, 20, juce::Colours::white) }, "Valse", blocked, error));
    EXPECT_EQ (error, i18n::translateWithArgs ("Impossible d'écrire %1", { blocked.getFullPathName() }));
    EXPECT_EQ (file.loadFileAsString(), "ancien");
    // The one entry left is the former file itself, so no temporary stays behind after any of the
    // three failures.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PdfWriter, AsksForEachPageOnlyWhenItIsWritten)
{
    // The export keeps one page alive at a time: the page source is called in order, once per
    // page, and the previous image is gone when the next is asked for.
    Scratch scratch;
    std::vector<int> asked;
    juce::Image previous;
    juce::String error;
    ASSERT_TRUE (writePdfPages (
        3,
        [&] (int i)
        {
            asked.push_back (i);
            // `previous` holds one reference itself, so a count above 1 means the writer still
            // keeps the last page. On the first call it is a null image and the check passes.
            EXPECT_FALSE (previous.isValid() && previous.getReferenceCount() > 1);
            auto image = plainPage (40, 40, juce::Colours::white);
            // Copying a juce::Image shares its pixels and raises the count, which is what lets the
            // next call see who else holds them.
            previous = image;
            return image;
        },
        "Valse", scratch.folder.getChildFile ("trois.pdf"), error))
        << error;
    EXPECT_EQ (asked, (std::vector<int>{ 0, 1, 2 }));
}

// A song without notes still gets one page with staves. The page is drawn at the layout's own
// scale, so the layout's boxes are used on its pixels unchanged.
TEST (PdfExport, RenderedPagesShowPaperInkSystemsAndPageNumber)
{
    ASSERT_TRUE (ScoreView::clefTypefaceAvailable()) << "FreeSerif missing (fonts-freefont-ttf)";
    Song empty;
    empty.title = "Valse";
    const auto pages = renderPages (empty, a4Paper, footerCredit());
    ASSERT_EQ (pages.size(), 1u);
    const auto layout = layoutPages (empty, a4Paper, 0.0, false);
    ASSERT_FALSE (layout.systems.empty());
    const auto& page = pages[0];
    EXPECT_EQ (page.getWidth(), 1654);
    EXPECT_EQ (page.getHeight(), 2339);
    EXPECT_EQ (page.getPixelAt (20, 20), theme::paper);
    EXPECT_GT (darkPixels (page, { layout.margin, layout.margin, layout.pageWidth - 2 * layout.margin, 80 }),
               200)
        << "title";
    const auto& first = layout.systems.front();
    EXPECT_GT (darkPixels (page, { first.x, first.y, first.width, first.height }), 1000) << "staves";
    const auto& last = layout.systems.back();
    EXPECT_GT (darkPixels (page, { last.x, last.y, last.width, last.height }), 1000) << "last system";
}

// Checks the export with an independent reader. Without poppler the test is skipped, not failed.
TEST (PdfExport, PopplerReadsPagesSizesAndInk)
{
    if (!toolAvailable ("pdfinfo") || !toolAvailable ("pdftoppm"))
        GTEST_SKIP() << "poppler-utils missing";
    ASSERT_TRUE (ScoreView::clefTypefaceAvailable());

    Scratch scratch;
    const struct
    {
        int format, bars;
        const char* size;
    } cases[] = { { a4Paper, 0, "595.44 x 842.04 pts" }, { letterPaper, 40, "612 x 792 pts" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        const auto song = songWithNotes (c.bars);
        const auto layout = layoutPages (song, c.format, 0.0, false);
        const auto file = scratch.folder.getChildFile ("export" + juce::String (c.format) + ".pdf");
        juce::String error;
        int pageCount = -1;
        ASSERT_TRUE (exportPdf (song, file, error, &pageCount, c.format, footerCredit())) << error;
        EXPECT_EQ (pageCount, layout.pageCount);
        // Holds both ways: the empty song must fit one page, and the 40 bars must need more than
        // one.
        EXPECT_EQ (c.bars == 0, pageCount == 1);

        const auto info = run ({ "pdfinfo", file.getFullPathName() });
        const auto field = [&info] (const char* name) {
            return info.fromFirstOccurrenceOf (name, false, false)
                .upToFirstOccurrenceOf ("\n", false, false)
                .trim();
        };
        EXPECT_EQ (field ("Pages:"), juce::String (pageCount));
        // Only the beginning is compared, since pdfinfo may add the paper's name after the size.
        EXPECT_TRUE (field ("Page size:").startsWith (c.size)) << info;
        EXPECT_EQ (field ("Title:"), "Valse");

        // 40 pixels per inch: a fifth of the layout's 200.
        const auto prefix = scratch.folder.getChildFile ("page" + juce::String (c.format));
        run ({ "pdftoppm", "-r", "40", "-f", "1", "-l", "1", file.getFullPathName(),
               prefix.getFullPathName() });
        // pdftoppm adds the page number to the prefix, padded according to the number of pages,
        // hence the wildcard.
        const auto ppm = scratch.folder.findChildFiles (juce::File::findFiles, false,
                                                        "page" + juce::String (c.format) + "*.ppm");
        ASSERT_EQ (ppm.size(), 1);
        const auto image = readPpm (ppm[0]);
        // 1654 / 5 is 330 in whole numbers while the exact width is 330.8, so one pixel of
        // difference is allowed for rounding.
        ASSERT_NEAR (image.getWidth(), layout.pageWidth / 5, 1);

        const auto paper = image.getPixelAt (3, 3);
        EXPECT_NEAR (paper.getRed(), theme::paper.getRed(), 6);
        EXPECT_NEAR (paper.getGreen(), theme::paper.getGreen(), 6);
        EXPECT_NEAR (paper.getBlue(), theme::paper.getBlue(), 6);

        // Rounds outwards, so ink on a box's edge is not lost: a right edge at 308.8 becomes 309.
        const auto fifth = [] (juce::Rectangle<int> r)
        { return (r.toFloat() / 5.0f).getSmallestIntegerContainer(); };
        const int margin = layout.margin, content = layout.pageWidth - 2 * margin;
        EXPECT_GT (darkPixels (image, fifth ({ margin, margin, content, 80 })), 5) << "title block";
        const auto& system = layout.systems.front();
        // At a fifth of the size thin staff lines blend with the paper into greys, so the limit is
        // 0.8 here instead of 0.5.
        EXPECT_GT (darkPixels (image, fifth ({ system.x, system.y, system.width, system.height }), 0.8f), 150)
            << "system";
        if (pageCount == 1)
        {
            const auto footerTop = layout.pageHeight - layout.footerHeight / 2 - margin;
            EXPECT_GT (darkPixels (image, fifth ({ margin + content - 120, footerTop, 120, 30 }), 0.8f), 4)
                << "1 / 1";
        }
    }
}

TEST (PdfExport, ShippedPiecesPrintTheirBarsSystemBySystem)
{
    // Für Elise, The Entertainer and the Bach prelude, kept beside the tests (view-snapshots)
    // to be looked at: every page is written, and the first system holds the first bars of the
    // song with their music.
    ASSERT_TRUE (ScoreView::clefTypefaceAvailable());
    const juce::File library (juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque/morceaux");
    for (const auto* name :
         { "beethoven-lettre-a-elise", "joplin-the-entertainer", "bach-prelude-do-majeur" })
    {
        SCOPED_TRACE (name);
        Song song;
        juce::String error;
        ASSERT_TRUE (loadSongFile (library.getChildFile (juce::String (name) + ".luam"), song, error))
            << error;
        const auto file =
            viewtest::snapshotFolder().getChildFile (juce::String ("PdfExport.") + name + ".pdf");
        file.getParentDirectory().createDirectory();
        int pageCount = 0;
        ASSERT_TRUE (exportPdf (song, file, error, &pageCount, a4Paper, footerCredit())) << error;
        // Must use the same song and format as the export, or the page counts and boxes would not
        // describe the same pages.
        const auto layout = layoutPages (song, a4Paper, 0.0, false);
        EXPECT_EQ (pageCount, layout.pageCount);
        const auto& first = layout.systems.front();
        EXPECT_EQ (first.startBeat, 0.0);
        EXPECT_GE (first.endBeat, song.beatsPerBar());
        // Drawn again from the song, not read back from the PDF. The copied image shares the
        // pixels, so it stays valid after the temporary list of pages is gone.
        const auto page = renderPages (song, a4Paper, footerCredit()).front();
        // The middle third leaves out the clefs at the left, whose ink would be there even without
        // any notes.
        EXPECT_GT (darkPixels (page, { first.x + first.width / 3, first.y, first.width / 3, first.height }),
                   500)
            << "music in the middle of the first system";
    }
}
