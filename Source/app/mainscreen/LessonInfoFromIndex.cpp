/*
 * Completes a song with the texts of an index entry that names its file. The search climbs from
 * the song's folder and hands each readable index to the matching step, which compares path
 * endings and fills the song at the first match. Paths are compared with forward slashes and
 * without case, so an index written on one system works on another.
 */
#include "LessonInfoFromIndex.h"

#include "i18n/TextCharacters.h"
#include "library/LibraryIndexJson.h"

#include <cmath>

namespace mv
{
namespace
{
juce::String slashed (const juce::String& path) { return path.replaceCharacter ('\\', '/'); }

bool endsWithIgnoringCase (const juce::String& text, const juce::String& end)
{
    // Not the framework's comparison, whose case folding follows the process locale.
    return text::toLowerCase (text).endsWith (text::toLowerCase (end));
}

// The added "/" makes the match start at a whole name: "unit1/a.mid" names "/music/unit1/a.mid"
// but not "/music/unit2/a.mid", and "a.mid" does not name "ba.mid".
bool entryNames (const juce::String& path, const juce::String& entryFile)
{
    const auto file = slashed (entryFile);
    if (file.isEmpty())
        return false;
    const auto name = file.fromLastOccurrenceOf ("/", false, false);
    return endsWithIgnoringCase (path, "/" + name) && endsWithIgnoringCase (path, "/" + file);
}

// A missing member or one that is not text gives an empty string, so a number is not turned into
// text.
juce::String textOf (const juce::var& entry, const char* member)
{
    const auto& value = entry[member];
    return value.isString() ? value.toString() : juce::String();
}

int levelOf (const juce::var& entry)
{
    const auto& value = entry["level"];
    if (value.isInt() || value.isInt64() || value.isBool())
        return (int) value;
    if (value.isDouble())
    {
        // A level written as 2.0 is still the integer 2; anything out of range means none.
        const double level = (double) value;
        // The range is checked before the cast because converting an oversized double to int is
        // undefined; 2.7 becomes 2.
        return std::isfinite (level) && std::abs (level) < 1.0e6 ? (int) level : 0;
    }
    return 0;
}
} // namespace

bool lessonInfoFromExercises (const juce::var& index, const juce::String& songPath, Song& song)
{
    const auto* exercises = index["exercises"].getArray();
    if (exercises == nullptr)
        return false;

    const auto path = slashed (songPath);
    for (const auto& entry : *exercises)
    {
        if (!entry.isObject() || !entryNames (path, textOf (entry, "file")))
            continue;

        const auto prompt = textOf (entry, "prompt");
        // From here all five fields are overwritten, so a member the entry lacks clears the song's
        // own value.
        song.instructions = prompt.isNotEmpty() ? prompt : textOf (entry, "instructions");
        song.subtitle = textOf (entry, "subtitle");
        song.levelText = textOf (entry, "levelText");
        song.level = levelOf (entry);
        song.hands = textOf (entry, "hands");
        return true;
    }
    return false;
}

bool lessonInfoFromIndex (const juce::File& songFile, Song& song)
{
    auto folder = songFile.getParentDirectory();
    for (int depth = 0; depth < 3; ++depth)
    {
        if (!folder.isDirectory())
            break;

        const auto indexFile = folder.getChildFile ("index.json");
        juce::var index;
        if (indexFile.existsAsFile() && readIndexJson (indexFile, index)
            && lessonInfoFromExercises (index, songFile.getFullPathName(), song))
            return true;

        // The parent of a root folder is the root itself, which ends the climb early.
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            break;
        folder = parent;
    }
    return false;
}
} // namespace mv
