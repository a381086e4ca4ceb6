/*
 * Turns the raw bytes of a token list into an array of lines whose positions serve as ids. The
 * first two bytes decide the route: after a UTF-16 mark the text is rewritten as UTF-8 first,
 * otherwise the bytes go as they are to the same score text decoder. The decoded text is then cut
 * at its line ends in one pass. Nothing is kept between calls.
 */
#include "OmrVocabulary.h"

#include "formats/ScoreFile.h"

#include <string>

namespace mv
{
namespace
{
void appendUtf8 (std::string& out, std::uint32_t c)
{
    // Each branch puts the top bits in a lead byte and six bits in every following byte: U+00E9
    // takes the second branch and gives 0xC3 0xA9.
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

/** UTF-16 after its byte-order mark to UTF-8; unpaired surrogates and a dangling last byte
    become U+FFFD. */
std::string utf16ToUtf8 (const unsigned char* data, std::size_t size, bool bigEndian)
{
    auto unit = [&] (std::size_t i)
    {
        return bigEndian ? (std::uint32_t) ((data[i] << 8) | data[i + 1])
                         : (std::uint32_t) ((data[i + 1] << 8) | data[i]);
    };
    constexpr std::uint32_t replacement = 0xfffd;
    std::string out;
    // A two-byte unit needs at most three bytes in UTF-8, hence the factor of 3/2.
    out.reserve (size * 3 / 2);
    std::size_t i = 0;
    for (; i + 1 < size; i += 2)
    {
        const auto u = unit (i);
        if (u >= 0xd800 && u < 0xdc00 && i + 3 < size)
        {
            const auto low = unit (i + 2);
            if (low >= 0xdc00 && low < 0xe000)
            {
                // For example 0xD834 0xDD1E gives 0x10000 + (0x34 << 10) + 0x11E = U+1D11E. The
                // extra step of 2 skips the low half, which would otherwise be read again as
                // unpaired.
                appendUtf8 (out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
                i += 2;
                continue;
            }
        }
        appendUtf8 (out, (u >= 0xd800 && u < 0xe000) ? replacement : u);
    }
    if (i < size)
        appendUtf8 (out, replacement);
    return out;
}
} // namespace

juce::StringArray readOmrVocabulary (const void* bytes, std::size_t size)
{
    auto* data = static_cast<const unsigned char*> (bytes);
    if (data == nullptr)
        size = 0;

    juce::String text;
    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
    {
        const auto utf8 = utf16ToUtf8 (data + 2, size - 2, data[0] == 0xfe);
        text = score::decodeScoreText (utf8.data(), utf8.size());
    }
    else
    {
        text = score::decodeScoreText (data, size); // drops a UTF-8 byte-order mark too
    }

    // Empty lines inside the text are kept, since dropping one would shift the id of every later
    // token: "a\n\nb\n" gives "a", "", "b", so "b" has id 2.
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto lineStart = p;
    while (!p.isEmpty())
    {
        const auto c = *p;
        if (c == '\n' || c == '\r')
        {
            lines.add (juce::String (lineStart, p));
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            lineStart = p;
        }
        else
        {
            ++p;
        }
    }
    lines.add (juce::String (lineStart, p));
    while (!lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    return lines;
}
} // namespace mv
