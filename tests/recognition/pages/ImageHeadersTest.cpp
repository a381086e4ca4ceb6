/*
 * Builds small image files byte by byte and checks the width, height and orientation that the
 * header readers take from them. The helpers write numbers in the byte order each format uses, and
 * the header builders join them. One table drives the probe through memory streams, then a JPEG
 * and a whole bitmap go through files, the bitmap as far as the page loader. The second test
 * covers the EXIF orientation alone.
 */
#include "recognition/pages/ImageHeaders.h"
#include "recognition/PageFixtures.h"
#include "recognition/pages/PageSource.h"

#include <gtest/gtest.h>

namespace
{
std::string le16 (int v) { return { (char) (v & 0xFF), (char) ((v >> 8) & 0xFF) }; }
std::string le32 (juce::int32 v)
{
    // Going through unsigned keeps sign bits out of the shifts: -480 becomes 0xFFFFFE20 and is
    // written as 20 FE FF FF.
    const auto u = (juce::uint32) v;
    return { (char) (u & 0xFF), (char) ((u >> 8) & 0xFF), (char) ((u >> 16) & 0xFF), (char) (u >> 24) };
}
std::string be16 (int v) { return { (char) ((v >> 8) & 0xFF), (char) (v & 0xFF) }; }

std::string gifHeader (int w, int h) { return "GIF89a" + le16 (w) + le16 (h) + std::string (3, '\0'); }

std::string bmpHeader (juce::int32 w, juce::int32 h, juce::int32 infoSize = 40)
{
    // The pixels are announced at 54 = 14 + 40. infoSize changes only the stored number, so an odd
    // value leaves the later fields where they are.
    return "BM" + le32 (0) + le32 (0) + le32 (54) + le32 (infoSize) + le32 (w) + le32 (h) + le16 (1)
           + le16 (24);
}

/** The 12-byte core header of OS/2: 16-bit sizes, then planes and bits per pixel. */
std::string os2BmpHeader (int w, int h)
{
    // The pixels start at 26 = 14 + 12, exactly where this string ends, so rows can be appended to
    // it directly.
    return "BM" + le32 (0) + le32 (0) + le32 (26) + le32 (12) + le16 (w) + le16 (h) + le16 (1) + le16 (24);
}

std::string segment (int marker, const std::string& payload)
{
    // The stored length counts its own two bytes but not the marker: a payload of 14 gives 16.
    return std::string{ (char) 0xFF, (char) marker } + be16 ((int) payload.size() + 2) + payload;
}

/** SOI, an APP0 and an APP1 of 40 bytes, then the frame header: the size lies past byte 32. */
std::string jpegHeader (int w, int h, const std::string& beforeFrame = {})
{
    // The explicit lengths keep the zero bytes inside the literals. SOI takes 2 bytes, APP0 18 and
    // APP1 44, so with beforeFrame empty the height, stored before the width, is at byte 69.
    return std::string ("\xFF\xD8", 2) + segment (0xE0, std::string ("JFIF\0\1\1\0\0\1\0\1\0\0", 14))
           + segment (0xE1, std::string (40, 'x')) + beforeFrame
           + segment (0xC0,
                      std::string ("\x08", 1) + be16 (h) + be16 (w) + std::string ("\x03\x01\x22\x00", 4));
}

struct ProbeCase
{
    const char* name;
    std::string bytes;
    bool ok;
    int width, height;
};
} // namespace

TEST (ImageHeaders, ProbesReadTheSizeOfEachFormat)
{
    // Sizes beyond int are capped at 2147483647: a PNG width of 0x80000001, or a BMP height of
    // -2147483648, which has no positive int. The cut PNG loses just the last byte of its height.
    // A JPEG segment length of 1 is impossible, as the length includes its own two bytes.
    const ProbeCase cases[] = {
        { "png", pagetest::pngHeaderOnly (12000, 9000), true, 12000, 9000 },
        { "png with the top bit set", pagetest::pngHeaderOnly (0x80000001u, 10), true, 2147483647, 10 },
        { "png with a zero side", pagetest::pngHeaderOnly (0, 10), false, 0, 0 },
        { "png cut before its height", pagetest::pngHeaderOnly (10, 10).substr (0, 23), false, 0, 0 },
        { "gif", gifHeader (320, 200), true, 320, 200 },
        { "bmp bottom-up", bmpHeader (640, 480), true, 640, 480 },
        { "bmp top-down", bmpHeader (640, -480), true, 640, 480 },
        { "bmp with the OS/2 core header", os2BmpHeader (100, 80), true, 100, 80 },
        { "bmp with a header no reader knows", bmpHeader (640, 480, 20), false, 0, 0 },
        { "bmp with the most negative height", bmpHeader (2, std::numeric_limits<juce::int32>::min()), true,
          2, 2147483647 },
        { "jpeg after two application segments", jpegHeader (640, 480), true, 640, 480 },
        { "jpeg with fill bytes and restart markers",
          jpegHeader (640, 480, std::string ("\xFF\xFF\xFF\xD0", 4)), true, 640, 480 },
        { "jpeg with tables before its progressive frame",
          std::string ("\xFF\xD8", 2) + segment (0xC4, std::string (20, '\0'))
              + segment (0xC2, std::string ("\x08", 1) + be16 (3024) + be16 (4032) + "\x01\x01\x11\x00"),
          true, 4032, 3024 },
        { "jpeg without a frame", std::string ("\xFF\xD8", 2) + segment (0xE0, "abc") + segment (0xD9, ""),
          false, 0, 0 },
        { "jpeg with a length of one", std::string ("\xFF\xD8\xFF\xE0\x00\x01", 6) + std::string (40, '\0'),
          false, 0, 0 },
        { "jpeg broken by data between segments", std::string ("\xFF\xD8", 2) + "garbage", false, 0, 0 },
        { "text", "just some words that are long enough to be read", false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream stream (c.bytes.data(), c.bytes.size(), false);
        // The -1 shows that the probe writes both sizes even when it fails, where zeros are
        // expected.
        int w = -1, h = -1;
        EXPECT_EQ (mv::probeImageHeader (stream, w, h), c.ok) << c.name;
        EXPECT_EQ (w, c.width) << c.name;
        EXPECT_EQ (h, c.height) << c.name;
    }

    // The same through a file; a missing file reads nothing.
    pagetest::ScratchFolder scratch;
    pagetest::writeBytes (scratch.file ("a.jpg"), jpegHeader (640, 480));
    int w = -1, h = -1;
    EXPECT_TRUE (mv::probeImageSize (scratch.file ("a.jpg"), w, h));
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (640, 480));
    // w and h still hold 640 and 480 here, so the zeros below prove a reset.
    EXPECT_FALSE (mv::probeImageSize (scratch.file ("none.png"), w, h));
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (0, 0));

    // An OS/2 bitmap's 16-bit sizes read as 32-bit ones made a picture of 8 × 8 pixels
    // "too large" before any decoder saw it.
    auto os2 = os2BmpHeader (8, 8);
    for (int row = 0; row < 8; ++row)
        os2 += std::string (24, row < 4 ? '\0' : '\xff');
    pagetest::writeBytes (scratch.file ("os2.bmp"), os2);
    std::vector<juce::Image> pages;
    juce::String error;
    // The bytes 08 00 08 00 taken as one 32-bit width would be 524296.
    ASSERT_TRUE (mv::loadPages (scratch.file ("os2.bmp"), pages, error)) << error;
    ASSERT_EQ (pages.size(), 1u);
    EXPECT_EQ (pages[0].getBounds(), juce::Rectangle<int> (8, 8));
}

TEST (ImageHeaders, JpegOrientationComesFromTheExifSegment)
{
    const auto plain = pagetest::jpegBytes (pagetest::markedPicture (16, 8));
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (bool bigEndian : { false, true })
        {
            const auto jpeg = pagetest::withExifOrientation (plain, orientation, bigEndian);
            juce::MemoryInputStream stream (jpeg, false);
            mv::JpegHeader header;
            ASSERT_TRUE (mv::readJpegHeader (stream, header));
            EXPECT_EQ (header.orientation, orientation) << bigEndian;
            // The size stays as stored, even for orientations 5 to 8, which swap the sides on
            // display.
            EXPECT_EQ (juce::Point<int> (header.width, header.height), juce::Point<int> (16, 8));
        }

    // Values outside 1..8 and cut or foreign segments count as upright.
    const auto nine = pagetest::withExifOrientation (plain, 9);
    juce::MemoryInputStream stream (nine, false);
    mv::JpegHeader header;
    ASSERT_TRUE (mv::readJpegHeader (stream, header));
    EXPECT_EQ (header.orientation, 1);
    // The directory at offset 8 announces nine entries, but the data ends right after the first
    // tag, 0x0112.
    const juce::uint8 cut[] = { 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0, 0x12, 0x01 };
    EXPECT_EQ (mv::exifOrientation (cut, sizeof (cut)), 1);
    // The directory offset 0xFFFFFFFF lies far past the end, and adding to it in 32 bits would
    // wrap around.
    const juce::uint8 farIfd[] = { 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0xFF };
    EXPECT_EQ (mv::exifOrientation (farIfd, sizeof (farIfd)), 1);
}
