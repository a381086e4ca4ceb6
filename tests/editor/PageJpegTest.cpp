// The page JPEG: blocks of one colour copied from earlier pages and blocks of music coded in a
// strip, spliced between restart markers, must give the library's own file for the whole page,
// and the page must decode to the pixels the framework's JPEG writer gives.

#include "editor/PageJpeg.h"

#include "editor/PageLayout.h"
#include "editor/PagePainting.h"
#include "editor/PdfExport.h"
#include "library/SongFiles.h"
#include "views/ScoreView.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
juce::Image decode (const std::vector<uint8_t>& jpeg)
{
    return juce::ImageFileFormat::loadFrom (jpeg.data(), jpeg.size()).convertedToFormat (juce::Image::RGB);
}

juce::Image frameworkDecode (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat format;
    format.setQuality (0.9f);
    EXPECT_TRUE (format.writeImageToStream (image, stream));
    return juce::ImageFileFormat::loadFrom (stream.getData(), stream.getDataSize())
        .convertedToFormat (juce::Image::RGB);
}

/** Pixels that differ in any channel. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += std::memcmp (pa.getPixelPointer (x, y), pb.getPixelPointer (x, y), 3) != 0 ? 1 : 0;
    return count;
}

/** Blocks of one colour, of another, with a dot, cut short on the right and at the bottom (or
    not): more than eight blocks, so that the restart markers wrap. */
juce::Image stripedImage (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colour (0xfffbf9f4));
    image.clear ({ 0, 32, width, 16 }, juce::Colour (0xff23262e));
    image.clear ({ 0, 80, width, 48 }, juce::Colour (0xff23262e));
    image.setPixelAt (width - 1, 40, juce::Colours::red);
    image.setPixelAt (3, 150, juce::Colours::blue);
    image.clear ({ 0, height - 3, width / 2, 3 }, juce::Colours::green);
    return image;
}
} // namespace

TEST (PageJpeg, SplicedBlocksAreTheLibrarysFileAndTheFrameworksPixels)
{
    ASSERT_TRUE (ScoreView::clefTypefaceAvailable()) << "FreeSerif missing (fonts-freefont-ttf)";
    Song song;
    juce::String error;
    const juce::File piece (juce::String (QP_SOURCE_DIR)
                            + "/Resources/Bibliotheque/morceaux/bach-prelude-do-majeur.luam");
    ASSERT_TRUE (loadSongFile (piece, song, error)) << error;
    auto pages = renderPages (song, a4Paper, footerCredit());
    ASSERT_GE (pages.size(), 2u);
    pages.resize (2);
    for (const auto& [width, height] :
         { std::pair{ 37, 16 * 11 + 5 }, std::pair{ 64, 16 * 9 }, std::pair{ 5, 3 } })
        pages.push_back (stripedImage (width, height));

    // One encoder for them all, as an export has: blocks made for one page serve the next.
    PageJpegEncoder encoder;
    for (const auto& page : pages)
    {
        SCOPED_TRACE (juce::String (page.getWidth()) + " x " + juce::String (page.getHeight()));
        std::vector<uint8_t> spliced, whole;
        ASSERT_TRUE (encoder.encode (page, spliced));
        ASSERT_TRUE (PageJpegEncoder::encodeWhole (page, whole));
        EXPECT_TRUE (spliced == whole) << spliced.size() << " bytes against " << whole.size();
        EXPECT_EQ (differingPixels (decode (spliced), frameworkDecode (page)), 0);
    }

    std::vector<uint8_t> none;
    EXPECT_FALSE (encoder.encode ({}, none));
}
