/*
 * Turns a song into page images and wraps those images in a PDF. exportPdf builds a
 * PdfPageRenderer, which owns a document, a view and a page layout, and gives writePdfPages a
 * callback that paints page i when it is asked for; writePdf feeds the same writer from finished
 * images. The bytes go through a PdfStream, whose running count gives pdfObjectHeader the offsets
 * for the cross-reference table at the end. Bytes sent to the output around that PdfStream would
 * therefore shift the offsets and spoil the table.
 */
#include "PdfExport.h"

#include "EditorDocument.h"
#include "EditorView.h"
#include "PageJpeg.h"
#include "PageLayout.h"
#include "PagePainting.h"

#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "song/CheckedFileWriting.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace mv::editor
{
void PdfStream::write (const void* data, size_t size)
{
    // An empty write leaves the state alone, so an empty string needs no check by the caller.
    if (!ok || size == 0)
        return;
    ok = out.write (data, size);
    written += (int64_t) size;
}

void PdfStream::writeNumber (int64_t value)
{
    // The longest int64_t takes 20 characters, 19 digits and a sign. to_chars adds no terminator,
    // so the length comes from the pointer it returns.
    char digits[24];
    const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
    write (digits, (size_t) (end - digits));
}

void pdfObjectHeader (PdfStream& pdf, int objectNumber)
{
    // Object numbers index the table directly, so object 1 makes it two entries long; entry 0
    // stays 0 for the free entry.
    if ((size_t) objectNumber >= pdf.offsets.size())
        pdf.offsets.resize ((size_t) objectNumber + 1, 0);
    // Taken before the number is written: the cross-reference table has to point at the first
    // digit of "n 0 obj".
    pdf.offsets[(size_t) objectNumber] = pdf.written;
    pdf.writeNumber (objectNumber);
    pdf.write (" 0 obj\n");
}

juce::String pdfTextString (const juce::String& text)
{
    juce::String hex ("<FEFF");
    // Padding to four digits keeps the units apart in the hex string: é is written 00E9, not E9.
    const auto unit = [&hex] (uint32_t value)
    { hex << juce::String::toHexString ((int) value).paddedLeft ('0', 4).toUpperCase(); };

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        if (c > 0xFFFF)
        {
            // The 20 bits left after subtracting 0x10000 are split in two halves of ten. U+1D11E
            // leaves 0xD11E, whose halves are 0x34 and 0x11E, which gives D834 DD1E.
            unit (0xD800 + ((c - 0x10000) >> 10));
            unit (0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
        {
            unit (c);
        }
    }
    return hex + ">";
}

juce::String pdfPoints (int pixels)
{
    // pixels * 72 / 200 is pixels * 0.36: whole hundredths, so the two decimals are exact.
    const auto hundredths = (int64_t) pixels * 36;
    // 1653 pixels make 59508 hundredths, written "595.08"; without the padding that would read
    // 595.8.
    return juce::String (hundredths / 100) + "." + juce::String (hundredths % 100).paddedLeft ('0', 2);
}

//==============================================================================
PdfPageRenderer::PdfPageRenderer (const Song& song, int pageFormat, const juce::String& footerText)
    : document (std::make_unique<EditorDocument>())
    , footer (footerText)
{
    // The song has to be in the document before the view is built on it, and the view's engraving
    // is what the layout below is computed from.
    document->loadSong (song, {});
    view = std::make_unique<EditorView> (*document);
    // These settings come before layoutPages because noteWriting is passed to the engraving: pages
    // laid out with one writing and drawn with another would not match.
    view->showNoteNames = false;
    view->noteWriting = NoteWriting::solfege;
    view->onLaidPaper = true;
    // The pages are laid out from the engraving the systems are drawn from.
    layout = std::make_unique<PageLayout> (
        layoutPages (document->song, pageFormat, 0.0, false,
                     EditorView::follow (*view->engraving, *document, view->noteWriting)));
    // The width between the margins and the common system height are a starting size; paintInto
    // sets the size again for each system.
    view->setSize (layout->pageWidth - 2 * layout->margin, layout->systemHeight);
    // The beat from which paintInto leaves systems off the page.
    musicEnd = document->song.lengthInBeats();
}

// Defined here because the header merely forward-declares the types held by the unique_ptr
// members, and deleting them needs the full types. The view is declared after the document it
// refers to, so it is destroyed first.
PdfPageRenderer::~PdfPageRenderer() = default;

int PdfPageRenderer::pageCount() const { return layout->pageCount; }

juce::Image PdfPageRenderer::render (int pageIndex)
{
    // A new image for each call, so the caller may keep the result while other pages are rendered.
    juce::Image page (juce::Image::RGB, layout->pageWidth, layout->pageHeight, true);
    paintInto (page, pageIndex);
    return page;
}

juce::Image PdfPageRenderer::renderReused (int pageIndex)
{
    // Made on the first call and kept, which works because the layout gives one size to the pages.
    // The returned juce::Image shares its pixels with this member, so the next call paints over
    // what the caller still holds.
    if (!reused.isValid())
        reused = juce::Image (juce::Image::RGB, layout->pageWidth, layout->pageHeight, true);
    paintInto (reused, pageIndex);
    return reused;
}

namespace
{
/** The image's first rows in one opaque colour but for the boxes, which are drawn over whole.
    The framework's fill writes an RGB image pixel by pixel unless the colour is a grey; here one
    row is laid and copied, around the boxes, onto the others. */
void layPaperAround (juce::Image& image, juce::Colour colour, const std::vector<juce::Rectangle<int>>& boxes,
                     int rows = std::numeric_limits<int>::max())
{
    // The default for rows is the largest int, which this cuts down to the whole image.
    rows = std::min (rows, image.getHeight());
    if (rows <= 0)
        return;
    const juce::Image::BitmapData pixels (image, 0, 0, image.getWidth(), rows,
                                          juce::Image::BitmapData::readWrite);
    // The row copies below need packed three-byte pixels. With another format or stride the
    // graphics context fills the rows instead, boxes included, and whatever is drawn in the boxes
    // later covers that.
    if (image.getFormat() != juce::Image::RGB || pixels.pixelStride != 3)
    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRect (0, 0, image.getWidth(), rows);
        return;
    }
    // PixelRGB holds its bytes in the order the platform's RGB images use, so the copies need not
    // know that order.
    juce::PixelRGB pixel;
    pixel.set (colour.getPixelARGB());
    const auto width = image.getWidth();
    std::vector<uint8_t> row ((size_t) width * 3);
    for (int x = 0; x < width; ++x)
        std::memcpy (row.data() + 3 * x, &pixel, 3);
    for (int y = 0; y < rows; ++y)
    {
        auto* line = pixels.getLinePointer (y);
        // Only the first box the row meets is left as it is (the boxes of a page lie one under
        // the other); the rest of the row is laid.
        const auto box =
            std::find_if (boxes.begin(), boxes.end(),
                          [y] (const juce::Rectangle<int>& b) { return y >= b.getY() && y < b.getBottom(); });
        if (box == boxes.end())
        {
            std::memcpy (line, row.data(), row.size());
            continue;
        }
        // Clamped to the image, with right at least left, so neither copy below gets a negative
        // length. In a row 10 pixels wide with a box from 2 to 8, the first copy writes 6 bytes
        // and the second writes 6 bytes from byte 24.
        const auto left = std::clamp (box->getX(), 0, width),
                   right = std::clamp (box->getRight(), left, width);
        std::memcpy (line, row.data(), (size_t) left * 3);
        std::memcpy (line + (size_t) right * 3, row.data(), (size_t) (width - right) * 3);
    }
}
} // namespace

// Paints one page over whatever the image held before: paper first, then the page's own elements,
// then its systems. The binary search relies on the layout listing its systems in page order.
void PdfPageRenderer::paintInto (juce::Image& page, int pageIndex)
{
    // The systems of this page, in reading order: found by binary search, not by walking the
    // whole layout for every page. A printed score ends with its music: systems after it stay
    // off the page (an empty song still shows its empty staves).
    const auto first = std::lower_bound (layout->systems.begin(), layout->systems.end(), pageIndex,
                                         [] (const SystemBox& box, int page) { return box.page < page; });
    auto last = first;
    // With music ending at beat 16, a system starting at 12 is kept and one starting at 16 ends
    // the loop. The small tolerance drops a system whose start falls just short of the end through
    // rounding.
    while (last != layout->systems.end() && last->page == pageIndex
           && !(musicEnd > 0.0 && last->startBeat >= musicEnd - 1e-9))
        ++last;

    // Paper around the systems: each system covers its own box.
    std::vector<juce::Rectangle<int>> boxes;
    for (auto system = first; system != last; ++system)
        boxes.push_back ({ system->x, system->y, system->width, system->height });
    layPaperAround (page, theme::paper, boxes);
    juce::Graphics g (page);
    paintPage (g, *layout, document->song, pageIndex, footer);

    for (auto system = first; system != last; ++system)
    {
        // One view serves all the systems, so its size and its range of beats and staves must both
        // be set before it is painted.
        view->setSize (system->width, system->height);
        view->setPrintRange (system->startBeat, system->endBeat, system->staves);
        // Each system is drawn into one image kept for them all, as tall as the tallest, on paper
        // laid there for it, then copied onto the page: drawn where the view's own coordinates
        // are the image's, its pixels are those of the paged view, to the last shade of an edge.
        if (!systemImage.isValid() || systemImage.getWidth() != system->width
            || systemImage.getHeight() < system->height)
            systemImage = juce::Image (juce::Image::RGB, system->width,
                                       std::max (system->height, layout->systemHeight), true);
        // Lays paper on this system's rows alone. What a taller system left further down stays in
        // the image, and the clip and the cut below keep it off the page.
        layPaperAround (systemImage, theme::paper, {}, system->height);
        {
            // The inner block ends this graphics context before the image is read for the copy.
            juce::Graphics drawn (systemImage);
            drawn.reduceClipRegion (0, 0, system->width, system->height);
            view->paintEntireComponent (drawn, true);
        }
        // The clipped image is a view onto the same pixels, so cutting it to the system's height
        // costs no extra copy.
        g.drawImageAt (systemImage.getClippedImage ({ 0, 0, system->width, system->height }), system->x,
                       system->y);
    }
}

std::vector<juce::Image> renderPages (const Song& song, int pageFormat, const juce::String& footerText)
{
    PdfPageRenderer renderer (song, pageFormat, footerText);
    std::vector<juce::Image> pages;
    // Uses render, not renderReused: images from the latter share their pixels, so the whole
    // vector would show the last page.
    for (int i = 0; i < renderer.pageCount(); ++i)
        pages.push_back (renderer.render (i));
    return pages;
}

//==============================================================================
bool writePdfPages (int pageCount, const std::function<juce::Image (int)>& pageImage,
                    const juce::String& title, const juce::File& file, juce::String& error)
{
    if (pageCount <= 0)
    {
        error = i18n::translate ("Aucune page à écrire.");
        return false;
    }

    // Set from inside the callback, because replaceFileThroughTemporary reports just success or
    // failure and the two causes get different messages.
    bool jpegFailed = false;
    const auto written = replaceFileThroughTemporary (
        file,
        [&] (juce::OutputStream& out)
        {
            PdfStream pdf (out);
            // Objects 1 to 3 are the catalog, the page tree and the information; page i then takes
            // 3i + 4 for the page, 3i + 5 for its content and 3i + 6 for its image. Two pages make
            // 9 objects, the second page using 7, 8 and 9.
            const int objectCount = 3 * pageCount + 3;

            // The second line is a PDF comment with four bytes above 127, which tells programs
            // that the file is binary.
            pdf.write ("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");

            pdfObjectHeader (pdf, 1);
            pdf.write ("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");

            pdfObjectHeader (pdf, 2);
            pdf.write ("<< /Type /Pages /Count ");
            pdf.writeNumber (pageCount);
            pdf.write (" /Kids [");
            // The fixed numbering lets the page tree name its pages before they exist.
            for (int i = 0; i < pageCount; ++i)
            {
                pdf.write (" ");
                pdf.writeNumber (3 * i + 4);
                pdf.write (" 0 R");
            }
            pdf.write (" ] >>\nendobj\n");

            pdfObjectHeader (pdf, 3);
            pdf.write ("<< /Title ");
            pdf.write (pdfTextString (title).toStdString());
            pdf.write (" /Producer ");
            pdf.write (pdfTextString (productName).toStdString());
            pdf.write (" >>\nendobj\n");

            std::string width, height;
            PageJpegEncoder encoder;
            std::vector<uint8_t> jpeg;
            for (int i = 0; i < pageCount && pdf.ok; ++i)
            {
                int pixelWidth = 0, pixelHeight = 0;
                {
                    // Only this page's pixels live while it is encoded.
                    const auto image = pageImage (i);
                    if (!encoder.encode (image, jpeg))
                    {
                        jpegFailed = true;
                        return false;
                    }
                    pixelWidth = image.getWidth();
                    pixelHeight = image.getHeight();
                    // The first page sets the box for the whole document; an image of another size
                    // would be stretched to fit it.
                    if (i == 0)
                    {
                        width = pdfPoints (pixelWidth).toStdString();
                        height = pdfPoints (pixelHeight).toStdString();
                    }
                }

                pdfObjectHeader (pdf, 3 * i + 4);
                pdf.write ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
                pdf.write (width);
                pdf.write (" ");
                pdf.write (height);
                pdf.write ("] /Resources << /XObject << /Im0 ");
                pdf.writeNumber (3 * i + 6);
                pdf.write (" 0 R >> >> /Contents ");
                pdf.writeNumber (3 * i + 5);
                pdf.write (" 0 R >>\nendobj\n");

                // An image is drawn into a unit square, so the matrix scales that square to the
                // page. For 1654 by 2339 pixels this reads "q 595.44 0 0 842.04 0 0 cm /Im0 Do Q".
                const auto content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
                pdfObjectHeader (pdf, 3 * i + 5);
                pdf.write ("<< /Length ");
                pdf.writeNumber ((int64_t) content.size());
                pdf.write (" >>\nstream\n");
                pdf.write (content);
                pdf.write ("endstream\nendobj\n");

                pdfObjectHeader (pdf, 3 * i + 6);
                pdf.write ("<< /Type /XObject /Subtype /Image /Width ");
                pdf.writeNumber (pixelWidth);
                pdf.write (" /Height ");
                pdf.writeNumber (pixelHeight);
                pdf.write (" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ");
                // Counts the JPEG bytes alone; the line break written before "endstream" is not
                // part of the data.
                pdf.writeNumber ((int64_t) jpeg.size());
                pdf.write (" >>\nstream\n");
                pdf.write (jpeg.data(), jpeg.size());
                pdf.write ("\nendstream\nendobj\n");
            }

            // Noted before "xref" is written, because startxref must give the byte where that word
            // begins.
            const auto crossReference = pdf.written;
            pdf.write ("xref\n0 ");
            pdf.writeNumber (objectCount + 1);
            pdf.write ("\n0000000000 65535 f \n");
            for (int object = 1; object <= objectCount; ++object)
            {
                // A cross-reference entry is exactly 20 bytes long, ending in a space and a line
                // feed, since readers find entries by multiplication. The digits are filled from
                // the right: offset 1234 becomes 0000001234.
                char entry[] = "0000000000 00000 n \n";
                auto offset = pdf.offsets[(size_t) object];
                for (int digit = 9; digit >= 0; --digit, offset /= 10)
                    entry[digit] = (char) ('0' + offset % 10);
                pdf.write (entry, 20);
            }

            pdf.write ("trailer\n<< /Size ");
            pdf.writeNumber (objectCount + 1);
            pdf.write (" /Root 1 0 R /Info 3 0 R >>\nstartxref\n");
            pdf.writeNumber (crossReference);
            pdf.write ("\n%%EOF\n");
            return pdf.ok;
        });

    if (written)
        return true;

    error = jpegFailed ? i18n::translate ("Impossible de compresser une page en JPEG.")
                       : i18n::translateWithArgs ("Impossible d'écrire %1", { file.getFullPathName() });
    return false;
}

bool writePdf (const std::vector<juce::Image>& pages, const juce::String& title, const juce::File& file,
               juce::String& error)
{
    // Returning a juce::Image copies a handle, not the pixels.
    return writePdfPages ((int) pages.size(), [&pages] (int i) { return pages[(size_t) i]; }, title, file,
                          error);
}

bool exportPdf (const Song& song, const juce::File& file, juce::String& error, int* pageCount, int pageFormat,
                const juce::String& footerText)
{
    PdfPageRenderer renderer (song, pageFormat, footerText);
    // Stored before anything is written, so the caller gets the count even when the export fails.
    if (pageCount != nullptr)
        *pageCount = renderer.pageCount();
    // One reused image is enough because writePdfPages encodes a page before it asks for the next.
    return writePdfPages (
        renderer.pageCount(), [&renderer] (int i) { return renderer.renderReused (i); }, song.title, file,
        error);
}
} // namespace mv::editor
