/*
 * Builds song collections from texts embedded in the executable. builtInCollections hands two
 * fixed tables to readEmbeddedCollection, which looks up each resource, sorts what it finds by
 * file name and parses it into songs. The titles come from titleFromResourceName, which splits a
 * file name into a number and words, so renaming a listed file changes both its place and its
 * title.
 */
#include "SongCollections.h"

#include "i18n/EmbeddedResources.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "song/luam/Reader.h"

#include <algorithm>

namespace mv
{
namespace
{
// Entry i here belongs to entry i of courseResources: the file name gives order and title, the
// resource name finds the data. Add or move entries in both tables together.
constexpr const char* courseFiles[] = { "01-StartWithMiddleC.luam",   "02-ChordOfCMajor.luam",
                                        "03-UpAndDown.luam",          "04-ClairDeLaLune.luam",
                                        "05-ChordOfFMajor.luam",      "06-DownAndUp.luam",
                                        "07-IntervalsRightHand.luam", "08-IntervalsLeftHand.luam" };
constexpr const char* courseResources[] = { "_01StartWithMiddleC_luam",   "_02ChordOfCMajor_luam",
                                            "_03UpAndDown_luam",          "_04ClairDeLaLune_luam",
                                            "_05ChordOfFMajor_luam",      "_06DownAndUp_luam",
                                            "_07IntervalsRightHand_luam", "_08IntervalsLeftHand_luam" };

constexpr const char* traditionalFiles[] = { "02-LavendersBlue.luam", "03-SkipToMyLou.luam",
                                             "04-FrereJacques.luam",  "05-ScarboroughFair.luam",
                                             "06-Greensleeves.luam",  "07-AmazingGrace.luam" };
constexpr const char* traditionalResources[] = { "_02LavendersBlue_luam", "_03SkipToMyLou_luam",
                                                 "_04FrereJacques_luam",  "_05ScarboroughFair_luam",
                                                 "_06Greensleeves_luam",  "_07AmazingGrace_luam" };

// Catches a missing entry at compile time, but not two entries in a different order.
static_assert (std::size (courseFiles) == std::size (courseResources));
static_assert (std::size (traditionalFiles) == std::size (traditionalResources));

bool isAsciiDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}
} // namespace

juce::String titleFromResourceName (const juce::String& fileName)
{
    auto text = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;

    juce::String number;
    // Only digits before the first dash make a number: "01-UpAndDown" gives "01" and "UpAndDown",
    // while "Ave-Maria" keeps its dash.
    if (const auto dash = text.indexOfChar ('-'); dash > 0 && isAsciiDigits (text.substring (0, dash)))
    {
        number = text.substring (0, dash);
        text = text.substring (dash + 1);
    }

    text = text.replaceCharacter ('_', ' ');

    juce::String name;
    const auto length = text.length();
    for (int i = 0; i < length; ++i)
    {
        const auto c = text[i];
        // The locale-free case tests: "ÉcoleÉté" splits the same way in any process.
        if (i > 0 && text::isUpperCase (c))
        {
            const auto before = text[i - 1];
            const auto after = text[i + 1]; // 0 past the end
            // A space goes before a capital that follows a small letter, or that ends a run of
            // capitals and starts a word. In "ChordOfCMajor" the M follows the capital C but
            // precedes "a", giving "Chord Of C Major"; "ABCSong" gives "ABC Song".
            if (text::isLowerCase (before) || (text::isUpperCase (before) && text::isLowerCase (after)))
                name << ' ';
        }
        name << c;
    }

    name = text::trim (name);
    return number.isNotEmpty() ? number + ". " + name : name;
}

SongCollection readEmbeddedCollection (const char* frenchName, int fileCount,
                                       const char* const* resourceNames, const char* const* fileNames,
                                       const ResourceLookup& lookup)
{
    // Holds only a pointer to the embedded bytes, so the lookup's data must stay valid until the
    // songs are read.
    struct Found
    {
        juce::String fileName;
        const char* data;
        int size;
    };

    std::vector<Found> found;
    for (int i = 0; i < fileCount; ++i)
    {
        int size = 0;
        // An empty lookup would throw if called, so it is treated as finding nothing.
        if (const auto* data = lookup ? lookup (resourceNames[i], size) : nullptr;
            data != nullptr && size >= 0)
            found.push_back ({ juce::String::fromUTF8 (fileNames[i]), data, size });
    }

    // The comparison is by text, so the order relies on numbers of equal width: "10-" would come
    // before "2-".
    std::sort (found.begin(), found.end(),
               [] (const Found& a, const Found& b) { return a.fileName.compare (b.fileName) < 0; });

    SongCollection collection;
    collection.name = i18n::translate (frenchName);

    for (const auto& resource : found)
    {
        Song song;
        juce::String error;
        const auto title = titleFromResourceName (resource.fileName);
        if (readLuamData (resource.data, (size_t) resource.size, title, song, error))
        {
            // Set again after reading, so the title from the file name holds whatever the reader
            // stored.
            song.title = title;
            collection.songs.push_back (std::move (song));
        }
    }
    return collection;
}

std::vector<SongCollection> builtInCollections()
{
    std::vector<SongCollection> collections;
    collections.push_back (readEmbeddedCollection (MV_TRANSLATABLE ("Cours débutant"),
                                                   (int) std::size (courseFiles), courseResources,
                                                   courseFiles, CourseSongsData::getNamedResource));
    collections.push_back (readEmbeddedCollection (MV_TRANSLATABLE ("Morceaux traditionnels"),
                                                   (int) std::size (traditionalFiles), traditionalResources,
                                                   traditionalFiles, TraditionalSongsData::getNamedResource));
    return collections;
}
} // namespace mv
