/*
 * Validates UTF-8 in one forward pass and converts only bytes that passed. Each lead byte fixes
 * the sequence length and the range of its second byte; the index then jumps over the whole
 * sequence.
 */
#include "i18n/Utf8Check.h"

namespace mv
{
bool isWellFormedUtf8 (const char* data, std::size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The allowed range of the second byte is what rules out overlong forms, surrogates
        // and code points above U+10FFFF (the table of well-formed sequences in Unicode 3.9).
        int extra = 0;
        unsigned low = 0x80, high = 0xbf;
        // 0xc0 and 0xc1 are left out because they could only start overlong forms; they end in the
        // final else, as do stray continuation bytes.
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        }
        else
            return false;

        // Checked before any further byte is read: with two bytes left, a three-byte sequence has
        // extra 2 and is refused.
        if (size - i <= static_cast<std::size_t> (extra))
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((bytes[i + static_cast<std::size_t> (k)] & 0xc0) != 0x80)
                return false;
        i += static_cast<std::size_t> (extra) + 1;
    }
    return true;
}

std::optional<juce::String> checkedUtf8 (const char* data, std::size_t size)
{
    // Comes before the null test, so an empty range is valid even with a null pointer.
    if (size == 0)
        return juce::String();
    // The size limit protects the cast to int below.
    if (data == nullptr || size > static_cast<std::size_t> (std::numeric_limits<int>::max())
        || std::memchr (data, 0, size) != nullptr || !isWellFormedUtf8 (data, size))
        return std::nullopt;
    return juce::String::fromUTF8 (data, static_cast<int> (size));
}
} // namespace mv
