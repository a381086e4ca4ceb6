#pragma once

/** A printed page as a baseline JPEG at quality 0.9, encoded as quickly as the page allows.

    An engraved page is mostly paper. The page is encoded with a restart marker after every
    block of 16 by 16 pixels, so that each block is coded on its own, whatever lies before it:
    a block all of one colour is coded the same everywhere, so its bytes are made once and
    copied, and only the blocks that hold music go through the encoder, packed side by side
    into a strip. The result is the very file the library writes for the whole page with a
    restart marker after every block (the same samples, tables and coded blocks), so the
    decoded page is the same as well.

    One encoder serves the pages of one export in turn; any thread, one page at a time.
*/

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace mv::editor
{
class PageJpegEncoder
{
public:
    PageJpegEncoder();
    ~PageJpegEncoder();

    /** The JPEG of the image in the bytes (replacing them); false when it cannot be encoded (an
        invalid image, or a failure of the library). Images that are not the framework's
        three-byte RGB go through its own JPEG writer at the same quality. */
    bool encode (const juce::Image& image, std::vector<uint8_t>& jpeg);

    /** The same as the library alone writes it for the whole image, with a restart marker after
        every block: what encode must give, byte for byte. */
    static bool encodeWhole (const juce::Image& image, std::vector<uint8_t>& jpeg);

private:
    struct Library;
    std::unique_ptr<Library> library;

    /** The coded bytes of a block of one colour (blue, green, red). */
    struct PlainBlock
    {
        std::array<uint8_t, 3> colour;
        std::vector<uint8_t> bytes;
    };
    std::vector<PlainBlock> plainBlocks;

    /** Where a block's coded bytes are: a plain block's, or a span of `coded`. */
    struct Piece
    {
        int plain = -1;
        size_t offset = 0, size = 0;
    };
    std::vector<Piece> pieces;
    std::vector<uint8_t> coded, strip, header;
    std::vector<int> stripBlocks;

    int plainBlockOf (const uint8_t* pattern);
    bool runLibrary (const uint8_t* const* rows, int width, int height);
    bool codeStrip (int width);
};
} // namespace mv::editor
