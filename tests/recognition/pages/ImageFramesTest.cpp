/*
 * Checks how image files of several formats become upright grey pages, and how oversized, overlong
 * or damaged files are refused. Most tests write a small file into a scratch folder, read it
 * through readPages, and compare the pages, the page numbers and the exact French message.
 * Wherever a refusal is read this way, the list of pages must be empty as well, so no page may go
 * out before the limits are checked. One test calls the frame decoder directly for its
 * "recognised" answer.
 */
#include "recognition/pages/ImageFrames.h"
#include "i18n/Utf8.h"
#include "recognition/PageFixtures.h"
#include "recognition/pages/PageSource.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace
{
// Everything one read produced, kept together so that a test can check the pages, their numbering
// and the error after the call has returned.
struct Delivered
{
    std::vector<juce::Image> pages;
    std::vector<int> indices, counts;
    juce::String error;
    bool ok = false;
};

// Runs mv::forEachPage to its end and records each call. The three lists grow together, so entry i
// of each belongs to the same page. On a refusal ok is false and error holds the message.
Delivered readPages (const juce::File& file, const mv::PageOptions& options = {})
{
    Delivered d;
    d.ok = mv::forEachPage (
        file,
        [&d] (const juce::Image& page, int index, int count)
        {
            d.pages.push_back (page);
            d.indices.push_back (index);
            d.counts.push_back (count);
            return true;
        },
        d.error, options);
    return d;
}

// Takes the length from the array type, less the closing zero, so zero bytes inside the literal
// survive. Building a std::string from the pointer alone would cut "RIFF\x10\0..." after five
// bytes.
template <size_t N>
std::string bin (const char (&text)[N])
{
    return std::string (text, N - 1);
}

/** The JPEG claiming a sample precision of 7 bits, which no decoder accepts. */
std::string withBadPrecision (const juce::MemoryBlock& jpeg)
{
    std::string b (static_cast<const char*> (jpeg.getData()), jpeg.getSize());
    // FF C0 opens a baseline frame header; two marker bytes and two length bytes come before the
    // precision, hence the 4. The JPEG passed in must be a baseline one for the marker to be
    // found.
    b[b.find ("\xFF\xC0") + 4] = 7;
    return b;
}

// The name appears in failure messages, while fileName sets the extension on disk, which need not
// match what write puts in the file.
struct FormatCase
{
    const char* name;
    const char* fileName;
    std::function<void (const juce::File&, const juce::Image&)> write;
};
} // namespace

TEST (ImageFrames, EachFormatGivesOneUprightGreyPage)
{
    // Two adapters turn an encoder into a function that writes a file: this one for encoders
    // returning a memory block, textWriter for those returning a std::string. The encoder is
    // captured by value because the parameter is gone once the adapter returns.
    const auto bytesWriter = [] (auto encode)
    {
        return [encode] (const juce::File& f, const juce::Image& p)
        {
            const auto b = encode (p);
            writeBytes (f, std::string (static_cast<const char*> (b.getData()), b.getSize()));
        };
    };
    const auto textWriter = [] (auto encode)
    { return [encode] (const juce::File& f, const juce::Image& p) { writeBytes (f, encode (p)); }; };

    const FormatCase cases[] = {
        { "png", "page.png", bytesWriter ([] (const juce::Image& p) { return pngBytes (p); }) },
        { "jpeg", "page.jpg", bytesWriter ([] (const juce::Image& p) { return jpegBytes (p); }) },
        { "gif", "page.gif", textWriter ([] (const juce::Image& p) { return gifBytes (p); }) },
        { "gif interlaced", "page.gif",
          textWriter ([] (const juce::Image& p) { return gifBytes (p, 0, 0, true); }) },
        { "bmp 24 bits bottom-up", "page.bmp",
          textWriter ([] (const juce::Image& p) { return bmpBytes (p, 24, false); }) },
        { "bmp 8 bits top-down", "page.bmp",
          textWriter ([] (const juce::Image& p) { return bmpBytes (p, 8, true); }) },
        { "bmp 1 bit", "page.bmp",
          textWriter ([] (const juce::Image& p) { return bmpBytes (p, 1, false); }) },
        { "bmp 32 bits with masks", "page.bmp",
          textWriter ([] (const juce::Image& p) { return bmpBytes (p, 32, false); }) },
        { "tiff", "page.tif", [] (const juce::File& f, const juce::Image& p) { writeTiff (f, p, 1); } },
        { "webp", "page.webp", [] (const juce::File& f, const juce::Image& p) { writeWebp (f, p); } },
        { "heif", "page.heic", [] (const juce::File& f, const juce::Image& p) { writeHeif (f, p); } },
        // The format is told by content: a PNG named like a JPEG still reads.
        { "png named .JPG", "PAGE.JPG", bytesWriter ([] (const juce::Image& p) { return pngBytes (p); }) },
    };

    ScratchFolder scratch;
    const auto picture = markedPicture (96, 64);
    // Each file is read before the next is written, as several cases share a name such as
    // page.bmp.
    for (const auto& c : cases)
    {
        const auto file = scratch.file (c.fileName);
        c.write (file, picture);
        const auto d = readPages (file);
        ASSERT_TRUE (d.ok) << c.name << ": " << d.error;
        ASSERT_EQ (d.pages.size(), 1u) << c.name;
        EXPECT_TRUE (d.error.isEmpty()) << c.name;
        // Unequal sides reveal a quarter turn, but a mirrored or upside-down page would still
        // measure 96 x 64. The mark checked next covers that.
        EXPECT_EQ (d.pages[0].getBounds(), picture.getBounds()) << c.name;
        EXPECT_TRUE (showsMark (d.pages[0])) << c.name;
        EXPECT_EQ (d.indices[0], 0);
        EXPECT_EQ (d.counts[0], 1);
    }
}

TEST (ImageFrames, ExifOrientationsAreDeliveredUpright)
{
    const auto upright = markedPicture (48, 32);
    ScratchFolder scratch;
    // The eight values EXIF defines: 1 is upright, the others mirror or turn the picture. From 5
    // to 8 width and height change places, so the 48 x 32 bounds are only right if the turn was
    // undone.
    for (int orientation = 1; orientation <= 8; ++orientation)
    {
        const auto file = scratch.file ("turned" + juce::String (orientation) + ".jpg");
        // The pixels are first stored the way a camera with this orientation would store them,
        // then tagged, so that applying the tag must give back the upright picture.
        const auto jpeg =
            withExifOrientation (jpegBytes (storedForOrientation (upright, orientation)), orientation);
        file.replaceWithData (jpeg.getData(), jpeg.getSize());
        const auto d = readPages (file);
        ASSERT_TRUE (d.ok) << orientation << ": " << d.error;
        ASSERT_EQ (d.pages.size(), 1u);
        EXPECT_EQ (d.pages[0].getBounds(), upright.getBounds()) << orientation;
        EXPECT_TRUE (showsMark (d.pages[0])) << orientation;
    }
}

TEST (ImageFrames, LargePhotosAreReducedAndTurnedScansKeepTheirSize)
{
    ScratchFolder scratch;
    const auto photo = jpegBytes (markedPicture (4032, 3024));
    scratch.file ("photo.jpg").replaceWithData (photo.getData(), photo.getSize());
    // The same pixels with only the tag changed, so the two photos may differ in nothing but the
    // turn.
    const auto turned = withExifOrientation (photo, 6);
    scratch.file ("turned.jpg").replaceWithData (turned.getData(), turned.getSize());
    writeBytes (scratch.file ("scan.png"),
                []
                {
                    const auto b = pngBytes (markedPicture (1200, 800));
                    return std::string (static_cast<const char*> (b.getData()), b.getSize());
                }());

    const struct
    {
        const char* file;
        // The longer side is brought down to 3000 and the other follows: 3024 * 3000 / 4032 =
        // 2250. Orientation 6 swaps the two results. The scan is below the limit and is not
        // enlarged.
        int width, height;
    } cases[] = { { "photo.jpg", 3000, 2250 }, { "turned.jpg", 2250, 3000 }, { "scan.png", 1200, 800 } };
    for (const auto& c : cases)
    {
        const auto d = readPages (scratch.file (c.file));
        ASSERT_TRUE (d.ok) << c.file << ": " << d.error;
        ASSERT_EQ (d.pages.size(), 1u);
        EXPECT_EQ (d.pages[0].getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)) << c.file;
        // Pages arrive with one grey channel, even from a colour JPEG.
        EXPECT_EQ (d.pages[0].getFormat(), juce::Image::SingleChannel);
    }
    // The reduced photo keeps its mark (in the upright picture: the turned one shows the
    // stored block turned a quarter clockwise, at its top right).
    EXPECT_TRUE (showsMark (readPages (scratch.file ("photo.jpg")).pages[0]));
}

TEST (ImageFrames, PixelBudgetIsCheckedOnTheHeaderBeforeDecoding)
{
    ScratchFolder scratch;
    // Only a header: refused by its size alone.
    writeBytes (scratch.file ("huge.png"), pngHeaderOnly (12000, 9000));
    // 12000 * 9000 is 108 million pixels, over the default limit of 100 million. With no pixel
    // data in the file, a decoder that started first would report damage instead of the size.
    auto d = readPages (scratch.file ("huge.png"));
    EXPECT_FALSE (d.ok);
    EXPECT_EQ (d.error, mv::utf8 ("Image trop grande : 12000 × 9000 pixels (100 mégapixels au plus)."));
    EXPECT_TRUE (d.pages.empty());

    // Exactly 100000000 pixels pass and come out at 3000 × 3000.
    writeFlatGreyPng (scratch.file ("square.png"), 10000, 10000, 90);
    // The limit itself is allowed; only more than that is refused.
    d = readPages (scratch.file ("square.png"));
    ASSERT_TRUE (d.ok) << d.error;
    ASSERT_EQ (d.pages.size(), 1u);
    EXPECT_EQ (d.pages[0].getBounds(), juce::Rectangle<int> (0, 0, 3000, 3000));
    // The last corner is the pixel most likely to mix in something from beyond the edge when the
    // picture is reduced; it has to keep the flat grey of 90.
    EXPECT_EQ (greyAt (d.pages[0], 2999, 2999), 90);

    // The decoders check every frame too, the ones the header probe does not read included.
    mv::PageOptions small;
    // Below the 100 * 60 = 6000 pixels of the picture. The message counts in whole megapixels, so
    // a limit of 5000 pixels reads as 0 there.
    small.maxPixels = 5000;
    const auto picture = markedPicture (100, 60);
    writeTiff (scratch.file ("big.tif"), picture, 1);
    writeWebp (scratch.file ("big.webp"), picture);
    writeBytes (scratch.file ("big.bmp"), bmpBytes (picture, 24, false));
    // A GIF whose first image is far larger than its logical screen.
    writeBytes (scratch.file ("big.gif"), gifBytes (picture, 2, 2));
    for (auto* name : { "big.tif", "big.webp", "big.bmp", "big.gif" })
    {
        d = readPages (scratch.file (name), small);
        EXPECT_FALSE (d.ok) << name;
        EXPECT_TRUE (d.pages.empty()) << name;
        // The size in the message is that of the frame, 100 x 60, for the GIF too, whose logical
        // screen is only 2 x 2.
        EXPECT_EQ (d.error, mv::utf8 ("Image trop grande : 100 × 60 pixels (0 mégapixels au plus).")) << name;
    }
}

TEST (ImageFrames, TransparentPartsBecomeWhite)
{
    // Cleared to transparent black: a reader that simply dropped the alpha channel would turn the
    // empty parts black, not white.
    juce::Image picture (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colours::black);
        g.fillRect (0, 0, 20, 10);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (30, 20, 10, 10);
    }
    ScratchFolder scratch;
    const auto png = pngBytes (picture);
    scratch.file ("clear.png").replaceWithData (png.getData(), png.getSize());
    writeWebp (scratch.file ("clear.webp"), picture);
    for (auto* name : { "clear.png", "clear.webp" })
    {
        const auto d = readPages (scratch.file (name));
        ASSERT_TRUE (d.ok) << name << ": " << d.error;
        // One point in each kind of area: opaque black stays 0, the untouched part becomes 255,
        // and half-transparent black over white gives about 127.5, hence the tolerance of 1.
        EXPECT_EQ (greyAt (d.pages[0], 5, 5), 0) << name;
        EXPECT_EQ (greyAt (d.pages[0], 25, 5), 255) << name;
        EXPECT_NEAR (greyAt (d.pages[0], 35, 25), 128, 1) << name;
    }
}

TEST (ImageFrames, TiffDirectoriesArePagesUpToTheLimit)
{
    ScratchFolder scratch;
    const auto picture = markedPicture (24, 18);
    // One file at the default limit of 40 pages and one just past it; the second name also tries
    // the longer extension in capitals.
    writeTiff (scratch.file ("forty.tif"), picture, 40);
    writeTiff (scratch.file ("forty-one.TIFF"), picture, 41);

    auto d = readPages (scratch.file ("forty.tif"));
    ASSERT_TRUE (d.ok) << d.error;
    ASSERT_EQ (d.pages.size(), 40u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ (d.indices[(size_t) i], i);
        // The total is already right on the first page, so the directories must be counted before
        // any page is delivered.
        EXPECT_EQ (d.counts[(size_t) i], 40);
    }
    EXPECT_TRUE (showsMark (d.pages[39]));

    d = readPages (scratch.file ("forty-one.TIFF"));
    EXPECT_FALSE (d.ok);
    // An overlong file is refused whole instead of giving its first 40 pages.
    EXPECT_TRUE (d.pages.empty());
    EXPECT_EQ (d.error, mv::utf8 ("Image trop longue : 41 pages (40 au plus)."));
}

TEST (ImageFrames, DamagedFilesAreRefusedWithAMessage)
{
    ScratchFolder scratch;
    const auto png = pngBytes (markedPicture (64, 48));
    const std::string pngText (static_cast<const char*> (png.getData()), png.getSize());
    const auto tiffFile = scratch.file ("whole.tif");
    writeTiff (tiffFile, markedPicture (64, 48), 1);
    juce::MemoryBlock tiff;
    // Read back from disk to get the bytes, which are then cut to the first 200; the whole file
    // has to be longer than that.
    tiffFile.loadFileAsData (tiff);

    const struct
    {
        const char* name;
        std::string bytes;
        // Only the start is compared, since the rest of a message may hold a decoder's own
        // wording. Files that no decoder could use are named in the message, as with notes.png,
        // while a failure inside a decoder gives the format or the reason in brackets.
        const char* errorStart;
    } cases[] = {
        { "notes.png", "these are not pixels at all", "Image illisible : notes.png" },
        { "cut.png", pngText.substr (0, pngText.size() / 2), "Image illisible (PNG: " },
        { "seven-bits.jpg", withBadPrecision (jpegBytes (markedPicture (64, 48))),
          "Image illisible (JPEG: " },
        { "cut.webp", bin ("RIFF\x10\0\0\0WEBPVP8 \x04\0\0\0abcd"), "Image illisible (WebP" },
        { "cut.tif", std::string (static_cast<const char*> (tiff.getData()), 200), "Image illisible (" },
        { "rle.bmp",
          []
          {
              auto b = bmpBytes (markedPicture (8, 8), 8, false);
              // Byte 30 is the low byte of the compression field in a BMP header: 14 bytes of file
              // header plus 16. The value 1 stands for run-length coding, and the message repeats
              // it.
              b[30] = 1;
              return b;
          }(),
          "Image illisible (BMP: compression 1" },
        { "empty.gif", bin ("GIF89a\x04\0\x03\0\0\0\0;"), "Image illisible : empty.gif" },
    };
    for (const auto& c : cases)
    {
        writeBytes (scratch.file (c.name), c.bytes);
        const auto d = readPages (scratch.file (c.name));
        EXPECT_FALSE (d.ok) << c.name;
        EXPECT_TRUE (d.pages.empty()) << c.name;
        EXPECT_TRUE (d.error.startsWith (mv::utf8 (c.errorStart))) << c.name << ": " << d.error;
    }
}

TEST (ImageFrames, DecoderReportsWhetherItRecognisedTheFile)
{
    // "recognised" tells the page source not to try another loader after a refusal.
    ScratchFolder scratch;
    writeTiff (scratch.file ("many.tif"), markedPicture (8, 8), 3);
    writeBytes (scratch.file ("unknown.png"), "plain text");

    mv::PageOptions two;
    // Three directories against a limit of two make a file that is recognised as an image and
    // still refused.
    two.maxPages = 2;
    juce::String error;
    bool recognised = false;
    EXPECT_FALSE (mv::decodeImageFrames (scratch.file ("many.tif"), {}, error, two, {}, recognised));
    EXPECT_TRUE (recognised);
    EXPECT_EQ (error, mv::utf8 ("Image trop longue : 3 pages (2 au plus)."));

    // The first call left a message here. The second must add none, because an unknown file is not
    // an error at this level. The flag is still true from before, so the false below has to come
    // from this call.
    error.clear();
    EXPECT_FALSE (mv::decodeImageFrames (scratch.file ("unknown.png"), {}, error, {}, {}, recognised));
    EXPECT_FALSE (recognised);
    EXPECT_TRUE (error.isEmpty());
}

TEST (ImageFrames, InterlacedGifRowsLandInPlace)
{
    // Every row its own grey: rows read in the wrong pass order show up at once.
    juce::Image ramp (juce::Image::RGB, 5, 61, false);
    // Row y gets grey 4 * y, up to 240 for row 60, which stays within a byte. Neighbours differ by
    // 4, so with the tolerance of 1 below even a shift by one row is noticed.
    for (int y = 0; y < 61; ++y)
        ramp.clear ({ 0, y, 5, 1 }, juce::Colour::greyLevel ((float) (4 * y) / 255.0f));
    ScratchFolder scratch;
    writeBytes (scratch.file ("ramp.gif"), gifBytes (ramp, 0, 0, true));
    const auto d = readPages (scratch.file ("ramp.gif"));
    ASSERT_TRUE (d.ok) << d.error;
    for (int y = 0; y < 61; ++y)
        ASSERT_NEAR (greyAt (d.pages[0], 2, y), 4 * y, 1) << y;
}
