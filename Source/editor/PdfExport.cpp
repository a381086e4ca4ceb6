#include "PdfExport.h"

#include "EditorDocument.h"
#include "EditorView.h"
#include "PageLayout.h"
#include "PagePainting.h"

#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "song/CheckedFileWriting.h"

#include <algorithm>
#include <charconv>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace mv::editor
{
void PdfStream::write (const void* data, size_t size)
{
    if (!ok || size == 0)
        return;
    ok = out.write (data, size);
    written += (int64_t) size;
}

void PdfStream::writeNumber (int64_t value)
{
    char digits[24];
    const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
    write (digits, (size_t) (end - digits));
}

void pdfObjectHeader (PdfStream& pdf, int objectNumber)
{
    if ((size_t) objectNumber >= pdf.offsets.size())
        pdf.offsets.resize ((size_t) objectNumber + 1, 0);
    pdf.offsets[(size_t) objectNumber] = pdf.written;
    pdf.writeNumber (objectNumber);
    pdf.write (" 0 obj\n");
}

juce::String pdfTextString (const juce::String& text)
{
    juce::String hex ("<FEFF");
    const auto unit = [&hex] (uint32_t value)
    { hex << juce::String::toHexString ((int) value).paddedLeft ('0', 4).toUpperCase(); };

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        if (c > 0xFFFF)
        {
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
    return juce::String (hundredths / 100) + "." + juce::String (hundredths % 100).paddedLeft ('0', 2);
}

//==============================================================================
PdfPageRenderer::PdfPageRenderer (const Song& song, int pageFormat, const juce::String& footerText)
    : document (std::make_unique<EditorDocument>())
    , footer (footerText)
{
    document->loadSong (song, {});
    view = std::make_unique<EditorView> (*document);
    view->showNoteNames = false;
    view->noteWriting = NoteWriting::solfege;
    // The pages are laid out from the engraving the systems are drawn from.
    layout = std::make_unique<PageLayout> (
        layoutPages (document->song, pageFormat, 0.0, false,
                     EditorView::follow (*view->engraving, *document, view->noteWriting)));
    view->setSize (layout->pageWidth - 2 * layout->margin, layout->systemHeight);
}

PdfPageRenderer::~PdfPageRenderer() = default;

int PdfPageRenderer::pageCount() const { return layout->pageCount; }

juce::Image PdfPageRenderer::render (int pageIndex)
{
    juce::Image page (juce::Image::RGB, layout->pageWidth, layout->pageHeight, true);
    paintInto (page, pageIndex);
    return page;
}

juce::Image PdfPageRenderer::renderReused (int pageIndex)
{
    if (!reused.isValid())
        reused = juce::Image (juce::Image::RGB, layout->pageWidth, layout->pageHeight, true);
    paintInto (reused, pageIndex);
    return reused;
}

void PdfPageRenderer::paintInto (juce::Image& page, int pageIndex)
{
    juce::Graphics g (page);
    g.fillAll (theme::paper);
    paintPage (g, *layout, document->song, pageIndex, footer);

    // The systems of this page, in reading order: found by binary search, not by walking the
    // whole layout for every page.
    auto system = std::lower_bound (layout->systems.begin(), layout->systems.end(), pageIndex,
                                    [] (const SystemBox& box, int page) { return box.page < page; });
    // A printed score ends with its music: systems after it stay off the page (an empty song
    // still shows its empty staves).
    const double end = document->song.lengthInBeats();
    for (; system != layout->systems.end() && system->page == pageIndex; ++system)
    {
        if (end > 0.0 && system->startBeat >= end - 1e-9)
            break;
        view->setSize (system->width, system->height);
        view->setPrintRange (system->startBeat, system->endBeat, system->staves);
        // Each system is drawn into one image kept for them all, as tall as the tallest, then
        // copied onto the page: the view fills its whole area, so nothing of an earlier system
        // shows, and no system-sized image is made and cleared for every system.
        if (!systemImage.isValid() || systemImage.getWidth() != system->width
            || systemImage.getHeight() < system->height)
            systemImage = juce::Image (juce::Image::RGB, system->width,
                                       std::max (system->height, layout->systemHeight), true);
        {
            juce::Graphics drawn (systemImage);
            drawn.reduceClipRegion (0, 0, system->width, system->height);
            view->paintEntireComponent (drawn, true);
        }
        g.drawImageAt (systemImage.getClippedImage ({ 0, 0, system->width, system->height }), system->x,
                       system->y);
    }
}

std::vector<juce::Image> renderPages (const Song& song, int pageFormat, const juce::String& footerText)
{
    PdfPageRenderer renderer (song, pageFormat, footerText);
    std::vector<juce::Image> pages;
    for (int i = 0; i < renderer.pageCount(); ++i)
        pages.push_back (renderer.render (i));
    return pages;
}

//==============================================================================
namespace
{
struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void failJpeg (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegFailure*> (info->err)->jump, 1); }

void quietJpeg (j_common_ptr) {}

/** The page as JUCE's JPEG writer encodes it at quality 0.9 (the same library, settings and
    bytes), its rows handed to the encoder as they lie in the image instead of copied pixel by
    pixel into another order first. */
bool encodeJpeg (const juce::Image& image, juce::MemoryOutputStream& jpeg)
{
    if (!image.isValid())
        return false;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The framework's RGB pixels lie blue, green, red in memory on this platform; any other
    // layout goes through its own writer.
    juce::PixelRGB probe;
    probe.setARGB (255, 1, 2, 3);
    const auto* order = reinterpret_cast<const juce::uint8*> (&probe);
    if (image.getFormat() != juce::Image::RGB || pixels.pixelStride != 3 || order[0] != 3 || order[2] != 1)
    {
        juce::JPEGImageFormat format;
        format.setQuality (0.9f);
        return format.writeImageToStream (image, jpeg) && jpeg.getDataSize() > 0;
    }

    struct Output
    {
        unsigned char* bytes = nullptr;
        unsigned long size = 0;
    } output;
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error (&failure.manager);
    failure.manager.error_exit = failJpeg;
    failure.manager.output_message = quietJpeg;
    if (setjmp (failure.jump) != 0)
    {
        jpeg_destroy_compress (&info);
        std::free (output.bytes);
        return false;
    }
    jpeg_create_compress (&info);
    jpeg_mem_dest (&info, &output.bytes, &output.size);
    info.image_width = (JDIMENSION) image.getWidth();
    info.image_height = (JDIMENSION) image.getHeight();
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // In the framework's order: the header fields set before the defaults, which reset them.
    info.write_JFIF_header = 1;
    info.X_density = 72;
    info.Y_density = 72;
    jpeg_set_defaults (&info);
    info.dct_method = JDCT_FLOAT;
    info.optimize_coding = 1;
    jpeg_set_quality (&info, 90, TRUE);
    jpeg_start_compress (&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = pixels.getLinePointer ((int) info.next_scanline);
        jpeg_write_scanlines (&info, &row, 1);
    }
    jpeg_finish_compress (&info);
    const bool written = output.size > 0 && jpeg.write (output.bytes, output.size);
    jpeg_destroy_compress (&info);
    std::free (output.bytes);
    return written;
}
} // namespace

bool writePdfPages (int pageCount, const std::function<juce::Image (int)>& pageImage,
                    const juce::String& title, const juce::File& file, juce::String& error)
{
    if (pageCount <= 0)
    {
        error = i18n::translate ("Aucune page à écrire.");
        return false;
    }

    bool jpegFailed = false;
    const auto written = replaceFileThroughTemporary (
        file,
        [&] (juce::OutputStream& out)
        {
            PdfStream pdf (out);
            const int objectCount = 3 * pageCount + 3;

            pdf.write ("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");

            pdfObjectHeader (pdf, 1);
            pdf.write ("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");

            pdfObjectHeader (pdf, 2);
            pdf.write ("<< /Type /Pages /Count ");
            pdf.writeNumber (pageCount);
            pdf.write (" /Kids [");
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
            for (int i = 0; i < pageCount && pdf.ok; ++i)
            {
                juce::MemoryOutputStream jpeg;
                int pixelWidth = 0, pixelHeight = 0;
                {
                    // Only this page's pixels live while it is encoded.
                    const auto image = pageImage (i);
                    if (!encodeJpeg (image, jpeg))
                    {
                        jpegFailed = true;
                        return false;
                    }
                    pixelWidth = image.getWidth();
                    pixelHeight = image.getHeight();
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
                pdf.writeNumber ((int64_t) jpeg.getDataSize());
                pdf.write (" >>\nstream\n");
                pdf.write (jpeg.getData(), jpeg.getDataSize());
                pdf.write ("\nendstream\nendobj\n");
            }

            const auto crossReference = pdf.written;
            pdf.write ("xref\n0 ");
            pdf.writeNumber (objectCount + 1);
            pdf.write ("\n0000000000 65535 f \n");
            for (int object = 1; object <= objectCount; ++object)
            {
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
    return writePdfPages ((int) pages.size(), [&pages] (int i) { return pages[(size_t) i]; }, title, file,
                          error);
}

bool exportPdf (const Song& song, const juce::File& file, juce::String& error, int* pageCount, int pageFormat,
                const juce::String& footerText)
{
    PdfPageRenderer renderer (song, pageFormat, footerText);
    if (pageCount != nullptr)
        *pageCount = renderer.pageCount();
    return writePdfPages (
        renderer.pageCount(), [&renderer] (int i) { return renderer.renderReused (i); }, song.title, file,
        error);
}
} // namespace mv::editor
