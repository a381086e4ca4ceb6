#pragma once

/** The edited song as a PDF file that looks like the paged view: every page of the page layout
    rendered into an image (the title block, footer and page number through paintPage, each
    system through an editor view restricted to its beats) and written as a minimal PDF 1.4,
    one JPEG image per page at quality 0.9 (PageJpeg.h: a restart marker after every block, so
    that the blocks of plain paper are coded once for the whole export).

    A page at 200 pixels per inch is about 11.6 MB of pixels, and a long song has a thousand
    pages: the export renders, encodes and writes one page at a time into a temporary file
    beside the target, so only the current page's image and JPEG are alive, and renames the
    temporary over the target only when everything was written. A failed export keeps the
    former file. Byte offsets are counted as they are written, numbers printed without the C
    locale.

    Message thread (the rendering uses components, fonts and translations); the writing alone,
    writePdf with images already made, runs on any thread.
*/

#include "song/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace mv::editor
{
class EditorDocument;
class EditorView;
struct PageLayout;

/** Where a PDF is being written: the stream, the bytes written so far and the offset of every
    object (index = object number; 0 is the free entry). A failed write of the stream is kept
    in `ok`; later writes are skipped. */
struct PdfStream
{
    explicit PdfStream (juce::OutputStream& stream)
        : out (stream)
    {
    }

    void write (const void* data, size_t size);
    void write (std::string_view text) { write (text.data(), text.size()); }
    void writeNumber (int64_t value);

    juce::OutputStream& out;
    int64_t written = 0;
    std::vector<int64_t> offsets;
    bool ok = true;
};

/** Records the current byte offset as that object's offset (growing the offset table as
    needed) and writes "n 0 obj\n". */
void pdfObjectHeader (PdfStream& pdf, int objectNumber);

/** The text as a PDF hexadecimal string in UTF-16 big-endian after a byte-order mark:
    "<FEFF...>", upper-case digits, surrogate pairs beyond the basic plane. */
juce::String pdfTextString (const juce::String& text);

/** A page size in pixels at 200 per inch as PDF points with exactly two decimals: 1654 gives
    "595.44", 1700 "612.00". */
juce::String pdfPoints (int pixels);

/** Renders the pages of one song, one at a time: the layout, a temporary document holding the
    song and a printing editor view (no note names, written accidentals) sized to one system. */
class PdfPageRenderer
{
public:
    PdfPageRenderer (const Song& song, int pageFormat, const juce::String& footerText);
    ~PdfPageRenderer();

    int pageCount() const;
    /** An RGB image of the page's pixel size: paper, paintPage, then the systems of the page. */
    juce::Image render (int pageIndex);
    /** The same drawn into one image kept by the renderer and returned each time: no page-sized
        allocation per page. The previous page's content is gone after the next call. */
    juce::Image renderReused (int pageIndex);

private:
    void paintInto (juce::Image& page, int pageIndex);

    juce::Image reused, systemImage;
    double musicEnd = 0.0;
    std::unique_ptr<PageLayout> layout;
    std::unique_ptr<EditorDocument> document;
    std::unique_ptr<EditorView> view;
    juce::String footer;
};

/** Every page rendered; for small songs and tests (the export itself streams). */
std::vector<juce::Image> renderPages (const Song& song, int pageFormat, const juce::String& footerText);

/** Writes the PDF of pageCount pages, asking pageImage for each in order just before it is
    encoded; the media box comes from the first page's size. Fails with "Aucune page à écrire."
    for no page, "Impossible de compresser une page en JPEG." for an image that cannot be
    encoded (no file is written then), "Impossible d'écrire %1" when the file cannot be
    replaced; the former file then stays as it was. */
bool writePdfPages (int pageCount, const std::function<juce::Image (int)>& pageImage,
                    const juce::String& title, const juce::File& file, juce::String& error);

/** The same from images already rendered. */
bool writePdf (const std::vector<juce::Image>& pages, const juce::String& title, const juce::File& file,
               juce::String& error);

/** Renders and writes the song, page by page, with its title; stores the number of pages in
    pageCount when one is asked for. */
bool exportPdf (const Song& song, const juce::File& file, juce::String& error, int* pageCount, int pageFormat,
                const juce::String& footerText);
} // namespace mv::editor
