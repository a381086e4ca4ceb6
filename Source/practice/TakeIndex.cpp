/*
 * Keeps a piece folder's list of best takes as a JSON file. Reading drops entries with unusable
 * names or vanished files, orders the rest by score and cuts them to the kept number; writing
 * renders the entries it is given, in their order and without cutting, and replaces the index
 * through a temporary file. takeRank() tells where a new score would stand under the same limit
 * and tie rule as reading.
 */
#include "practice/TakeIndex.h"

#include "practice/TakeFolders.h"
#include "song/CheckedFileWriting.h"

#include <algorithm>

namespace mv
{
namespace
{
constexpr size_t maxKeptTakes = 3;

/** A name the index may give: a plain file of the piece folder, never one outside it. */
bool isUsableFileName (const juce::String& name)
{
    // Refusing a leading dot also excludes "." and "..", which contain no separator.
    return name.isNotEmpty() && !name.containsAnyOf ("/\\:") && !name.startsWithChar ('.');
}

/** The folder's child of that name. Joined by hand: getChildFile would read a name starting
    with "~" as a home folder. */
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

/** Read as an integer and clamped to 0..100, without converting a huge number to int first. */
int scoreOf (const juce::var& value)
{
    if (value.isDouble())
    {
        // Compared while still a double, since converting one beyond int's range is undefined:
        // 1e20 gives 100, 72.9 gives 72 and a negative score 0.
        const double d = value;
        return d >= 100.0 ? 100 : (d > 0.0 ? (int) d : 0);
    }
    return (int) std::clamp ((juce::int64) value, (juce::int64) 0, (juce::int64) 100);
}

/** A JSON string: quotes, backslashes and control characters escaped, everything else
    (non-ASCII letters included) written as UTF-8. */
juce::String jsonString (const juce::String& text)
{
    juce::String out ("\"");
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\t':
                out << "\\t";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\n':
                out << "\\n";
                break;
            default:
                if (c < 32)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out << juce::String::charToString (c);
                break;
        }
    }
    return out + "\"";
}
} // namespace

std::vector<TakeIndexEntry> readTakeIndex (const juce::File& pieceFolder)
{
    std::vector<TakeIndexEntry> entries;

    const auto indexFile = pieceFolder.getChildFile (takeIndexFileName);
    if (!indexFile.existsAsFile())
        return entries;

    const auto json = juce::JSON::parse (indexFile.loadFileAsString());
    // Text that does not parse, or has no "takes" array, ends as a null pointer here and reads
    // like a missing index: no takes.
    const auto* takes = json.getProperty ("takes", {}).getArray();
    if (takes == nullptr)
        return entries;

    for (const auto& element : *takes)
    {
        const auto name = element.getProperty ("file", {}).toString();
        if (!isUsableFileName (name))
            continue;

        const auto file = childOf (pieceFolder, name);
        // A take deleted by hand drops out before the cut below, so it does not use up one of the
        // kept places.
        if (!file.existsAsFile())
            continue;

        TakeIndexEntry entry;
        entry.file = file;
        entry.score = scoreOf (element.getProperty ("score", 0));
        entry.date = juce::Time::fromISO8601 (element.getProperty ("date", {}).toString());
        entries.push_back (entry);
    }

    // Stable, so equal scores keep their order in the file and the earlier entry survives the cut.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const TakeIndexEntry& a, const TakeIndexEntry& b) { return a.score > b.score; });
    if (entries.size() > maxKeptTakes)
        entries.resize (maxKeptTakes);

    return entries;
}

std::vector<TakeIndexEntry> readSongTakes (const juce::File& folder, const Song& song)
{
    return readTakeIndex (songTakesFolder (folder, song));
}

juce::String takeIndexText (const Song& song, const std::vector<TakeIndexEntry>& entries)
{
    juce::String text;
    // Titles and file names go through jsonString(), so a quote or backslash in them cannot break
    // the file.
    text << "{\n"
         << "  \"song\": " << jsonString (song.title) << ",\n"
         << "  \"contentId\": " << jsonString (song.id) << ",\n"
         << "  \"takes\": [";

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        // The comma goes before each entry but the first, which leaves none trailing. The date is
        // written in the ISO 8601 form that readTakeIndex() parses back.
        text << (i == 0 ? "\n" : ",\n") << "    {\n"
             << "      \"file\": " << jsonString (entry.file.getFileName()) << ",\n"
             << "      \"score\": " << juce::String (entry.score) << ",\n"
             << "      \"date\": " << jsonString (entry.date.toISO8601 (true)) << "\n"
             << "    }";
    }

    // Without entries the brackets close on the same line, as "takes": [].
    if (!entries.empty())
        text << "\n  ";

    text << "]\n}";
    return text;
}

bool writeTakeIndex (const juce::File& pieceFolder, const Song& song,
                     const std::vector<TakeIndexEntry>& entries)
{
    // The whole text is written beside the index and then renamed over it, so a failed write
    // returns false and leaves the previous index in place.
    return replaceFileThroughTemporary (pieceFolder.getChildFile (takeIndexFileName),
                                        takeIndexText (song, entries));
}

// Expects the scores in descending order, as readTakeIndex() returns them, and gives a zero-based
// place or -1 when the take is not worth keeping. An equal older score stays ahead: 80 against 90,
// 70 gets place 1, but against 90, 80, 80 it gets -1.
int takeRank (const std::vector<int>& keptScores, int newScore)
{
    int place = 0;
    while (place < (int) keptScores.size() && keptScores[(size_t) place] >= newScore)
        ++place;

    return place < (int) maxKeptTakes ? place : -1;
}
} // namespace mv
