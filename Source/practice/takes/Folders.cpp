/*
 * Turns a piece and a time into paths under the documents folder, and recognises the file names
 * made here. A piece's folder name is computed afresh from its title and a hash at each call, so
 * changing the slug or the hash would leave earlier takes in folders that are no longer looked up.
 * The name check mirrors the pattern the naming writes, and the two must change together.
 */
#include "practice/takes/Folders.h"

#include "i18n/ProductName.h"

#include <cstdint>
#include <cwctype>

namespace mv
{
namespace
{
constexpr int maxSlugTitleLength = 40;

juce::String hashDigits (const juce::String& text)
{
    // Unsigned, so a long text wraps modulo 2^64 instead of overflowing.
    uint64_t hash = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        hash = hash * 101u + (uint64_t) p.getAndAdvance();

    return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16).substring (0, 8);
}

bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
} // namespace

juce::File takesFolder (const juce::File& documentsFolder)
{
    return documentsFolder.getChildFile (productName).getChildFile ("Mes prises");
}

juce::String songFileSlug (const Song& song)
{
    juce::String slug;
    bool lastWasDash = false;

    const auto title = song.title.trim();
    for (auto p = title.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (std::iswalnum ((wint_t) c))
        {
            slug << juce::String::charToString (c);
            lastWasDash = false;
        }
        else if (!lastWasDash)
        {
            // One dash for a whole run: "A  (b)" becomes "A-b-" here and "A-b" once trimmed.
            slug << "-";
            lastWasDash = true;
        }
    }

    slug = slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-").substring (0, maxSlugTitleLength);
    if (slug.isEmpty())
        slug = "morceau";

    return slug + "-" + hashDigits (song.id.isNotEmpty() ? song.id : song.title);
}

juce::File songTakesFolder (const juce::File& folder, const Song& song)
{
    return folder.getChildFile (songFileSlug (song));
}

juce::File newTakeFile (const juce::File& pieceFolder, juce::Time time)
{
    const auto stem = "prise-" + time.formatted ("%Y%m%d-%H%M%S");
    auto file = pieceFolder.getChildFile (stem + ".luam");

    // Counts from 2 because the name without a counter is the first.
    for (int n = 2; file.exists(); ++n)
        file = pieceFolder.getChildFile (stem + "-" + juce::String (n) + ".luam");

    return file;
}

bool isTakeFileName (const juce::String& name)
{
    // prise-YYYYMMDD-HHMMSS.luam or prise-YYYYMMDD-HHMMSS-N.luam
    if (!name.startsWith ("prise-") || !name.endsWith (".luam"))
        return false;

    // Drops "prise-" and ".luam": "prise-20260301-170509-2.luam" leaves "20260301-170509-2".
    const auto middle = name.substring (6, name.length() - 5);
    if (middle.length() < 15 || middle[8] != '-')
        return false;

    for (int i = 0; i < 15; ++i)
        if (i != 8 && !isAsciiDigit (middle[i]))
            return false;

    if (middle.length() == 15)
        return true;

    // At least 16 characters here, so index 15 exists; a dash with nothing after it is refused.
    const auto counter = middle.substring (16);
    return middle[15] == '-' && counter.isNotEmpty() && counter.containsOnly ("0123456789");
}
} // namespace mv
