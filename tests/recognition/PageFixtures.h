#pragma once

// Fixtures for the page source tests, all made here: headers written byte by byte, pictures
// encoded with JUCE, libpng, libtiff, libwebp and libheif, PDFs written by hand.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace pagetest
{
/** A folder with a random name, removed with everything in it. */
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder;
};

/** White picture with a black block over the left half of its top third: any turn or mirror
    moves the block, so where it lands tells the orientation. */
juce::Image markedPicture (int width, int height);

/** Whether a grey page shows markedPicture's block where it belongs (dark inside, light
    well outside it). */
bool showsMark (const juce::Image& page);

/** The grey byte at (x, y) of a single-channel image. */
int greyAt (const juce::Image& page, int x, int y);

void writeBytes (const juce::File& file, const std::string& bytes);
juce::MemoryBlock pngBytes (const juce::Image& image);
juce::MemoryBlock jpegBytes (const juce::Image& image);

/** JPEG bytes with an EXIF segment holding `orientation` inserted after the start marker. */
juce::MemoryBlock withExifOrientation (const juce::MemoryBlock& jpeg, int orientation,
                                       bool bigEndian = false);

/** The stored picture that shows `upright` once turned by EXIF `orientation`. */
juce::Image storedForOrientation (const juce::Image& upright, int orientation);

/** A plain grey PNG of one value, written row by row with libpng (fast at any size). */
void writeFlatGreyPng (const juce::File& file, int width, int height, int value);

/** The first 24 bytes of a PNG claiming the given size (nothing after its header chunk). */
std::string pngHeaderOnly (juce::uint32 width, juce::uint32 height);

/** A GIF of the picture's grey levels, LZW written without compression, rows optionally in
    interlaced order. `screenWidth` and `screenHeight` override the logical screen (0: the
    picture's size). */
std::string gifBytes (const juce::Image& picture, int screenWidth = 0, int screenHeight = 0,
                      bool interlaced = false);

/** BMP of the picture: 1, 8, 24 or 32 bits (32 with bit fields and an alpha mask, fully
    opaque), bottom-up or top-down. */
std::string bmpBytes (const juce::Image& picture, int bitsPerPixel, bool topDown);

/** A multi-page TIFF of `pages` copies of the picture (RGB, one strip per 16 rows). */
void writeTiff (const juce::File& file, const juce::Image& picture, int pages);

void writeWebp (const juce::File& file, const juce::Image& picture);
void writeHeif (const juce::File& file, const juce::Image& picture);

struct PdfPage
{
    double width = 595.28, height = 841.89;
    int rotate = 0;
    std::string content; // page description operators
};

/** A PDF 1.4 file with the pages, its cross-reference table computed. */
std::string pdfBytes (const std::vector<PdfPage>& pages);

/** Five horizontal staff lines 1 point thick across an A4 page, the first at 700 points up. */
std::string staffLines();

/** `qpdf --encrypt` of the PDF with a user password: true when it ran. */
bool encryptPdf (const juce::File& in, const juce::File& out);
} // namespace pagetest
