#include "CheckedUtf8.h"

namespace mv
{
namespace
{
/** The length a sequence led by b0 must have and the allowed range of its second byte; 0
    when b0 leads no sequence. */
size_t expectedLength (unsigned char b0, unsigned char& low, unsigned char& high) noexcept
{
    low = 0x80;
    high = 0xBF;
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return 2;
    if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        if (b0 == 0xE0)
            low = 0xA0; // overlong below U+0800
        else if (b0 == 0xED)
            high = 0x9F; // surrogates U+D800..U+DFFF
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        if (b0 == 0xF0)
            low = 0x90; // overlong below U+10000
        else if (b0 == 0xF4)
            high = 0x8F; // past U+10FFFF
        return 4;
    }
    return 0;
}

/** How many bytes at the start of bytes could begin a well-formed sequence (at least 1). */
size_t wellFormedPrefix (std::string_view bytes) noexcept
{
    unsigned char low = 0, high = 0;
    const auto length = expectedLength ((unsigned char) bytes[0], low, high);
    size_t count = 1;
    if (length < 2 || bytes.size() < 2)
        return count;
    const auto b1 = (unsigned char) bytes[1];
    if (b1 < low || b1 > high)
        return count;
    ++count;
    while (count < length && count < bytes.size() && ((unsigned char) bytes[count] & 0xC0) == 0x80)
        ++count;
    return count;
}
} // namespace

size_t utf8SequenceLength (std::string_view bytes) noexcept
{
    if (bytes.empty())
        return 0;
    unsigned char low = 0, high = 0;
    const auto length = expectedLength ((unsigned char) bytes[0], low, high);
    if (length == 0 || bytes.size() < length)
        return 0;
    if (length == 1)
        return 1;
    const auto b1 = (unsigned char) bytes[1];
    if (b1 < low || b1 > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (((unsigned char) bytes[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

bool isValidUtf8 (std::string_view bytes) noexcept
{
    size_t i = 0;
    while (i < bytes.size())
    {
        // ASCII runs are the common case.
        if ((unsigned char) bytes[i] < 0x80)
        {
            ++i;
            continue;
        }
        const auto length = utf8SequenceLength (bytes.substr (i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string repairedUtf8 (std::string_view bytes)
{
    std::string out;
    out.reserve (bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        const auto length = utf8SequenceLength (bytes.substr (i));
        if (length > 0)
        {
            out.append (bytes.data() + i, length);
            i += length;
            continue;
        }

        // A truncated sequence gives one replacement character, a stray byte one each.
        out.append (utf8Replacement);
        i += wellFormedPrefix (bytes.substr (i));
    }
    return out;
}

juce::String stringFromUtf8 (std::string_view bytes)
{
    // juce::String counts bytes in an int; a longer text is cut at a character boundary.
    if (bytes.size() > (size_t) INT32_MAX)
    {
        size_t cut = INT32_MAX;
        while (cut > 0 && ((unsigned char) bytes[cut] & 0xC0) == 0x80)
            --cut;
        bytes = bytes.substr (0, cut);
    }

    if (isValidUtf8 (bytes))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    const auto fixed = repairedUtf8 (bytes);
    return juce::String::fromUTF8 (fixed.data(), (int) std::min (fixed.size(), (size_t) INT32_MAX));
}
} // namespace mv
