/*
 * Reads a score file into memory and turns raw bytes into valid text. loadScoreFile() keeps the
 * bytes undecoded and only classifies them; decodeScoreText() is a separate step that scans for
 * the first invalid sequence, converts directly if there is none, and otherwise builds a repaired
 * copy from that point on.
 */
#include "ScoreFile.h"

#include "ScoreArchive.h"
#include "core/BoundedFileRead.h"
#include "i18n/Translation.h"

#include <algorithm>
#include <limits>
#include <string>

namespace mv::score
{
namespace
{
juce::String cannotRead (const juce::File& file)
{
    return i18n::translateWithArgs ("Impossible de lire %1", { file.getFullPathName() });
}

/** Length of the valid UTF-8 sequence at `p` (1 to 4 bytes), or 0 when it is not one:
    no overlong forms, no surrogates, nothing above U+10FFFF. */
size_t validSequenceLength (const unsigned char* p, size_t left)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;

    size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf)
        length = 2;
    else if (c >= 0xe0 && c <= 0xef)
    {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // be a surrogate.
        if (c == 0xe0)
            low = 0xa0;
        else if (c == 0xed)
            high = 0x9f;
    }
    else if (c >= 0xf0 && c <= 0xf4)
    {
        length = 4;
        // Likewise F0 needs a second byte of 90 or more, and F4 with one above 8F would pass
        // U+10FFFF.
        if (c == 0xf0)
            low = 0x90;
        else if (c == 0xf4)
            high = 0x8f;
    }
    else
        return 0;

    // The length is tested first, so a sequence cut at the end of the data is never read past.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

juce::String decodeScoreText (const void* bytes, size_t size)
{
    auto* data = static_cast<const unsigned char*> (bytes);
    if (data == nullptr || size == 0)
        return {};
    // Each bad byte can become three, so a third of the int range keeps the final size within an
    // int.
    size = std::min (size, (size_t) std::numeric_limits<int>::max() / 3); // room for the repairs

    if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    // Most files are valid: check first and copy once.
    size_t i = 0;
    while (i < size)
    {
        const auto n = validSequenceLength (data + i, size - i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == size)
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    std::string repaired (reinterpret_cast<const char*> (data), i);
    repaired.reserve (size + 16);
    while (i < size)
    {
        const auto n = validSequenceLength (data + i, size - i);
        if (n == 0)
        {
            repaired += "\xef\xbf\xbd";
            // Only one byte is given up before trying again: E2 82 41 becomes two U+FFFD and then
            // "A".
            ++i;
        }
        else
        {
            repaired.append (reinterpret_cast<const char*> (data + i), n);
            i += n;
        }
    }
    return juce::String::fromUTF8 (repaired.data(), (int) repaired.size());
}

bool loadScoreFile (const juce::File& file, const juce::String& compressedExtension, ScoreFileData& data,
                    juce::String& error)
{
    const auto read = readBoundedFile (file, (size_t) maxScoreBytes);
    if (!read.ok())
    {
        error = cannotRead (file);
        return false;
    }

    data.bytes = juce::MemoryBlock (read.bytes.data(), read.bytes.size());
    data.name = file.getFileNameWithoutExtension();
    const auto* raw = static_cast<const char*> (data.bytes.getData());
    // The substring drops the dot of the extension; the size test must come before the look at the
    // first two bytes.
    data.isArchive = file.getFileExtension().substring (1).equalsIgnoreCase (compressedExtension)
                     || (data.bytes.getSize() >= 2 && raw[0] == 'P' && raw[1] == 'K');
    return true;
}
} // namespace mv::score
