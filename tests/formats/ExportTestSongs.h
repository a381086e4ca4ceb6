#pragma once

/** Small songs and helpers shared by the export writers' tests. */

#include "song/Song.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <ostream>

namespace juce
{
/** Loss lists print as their lines in failure messages. */
inline void PrintTo (const StringArray& lines, std::ostream* out)
{
    *out << "[" << lines.joinIntoString (" | ") << "]";
}
} // namespace juce

namespace exporttest
{
inline mv::SongNote note (double start, double length, int pitch, int hand = 0)
{
    mv::SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    return n;
}

inline mv::Song songOf (std::vector<mv::SongNote> notes, int numerator = 4, int denominator = 4)
{
    mv::Song song;
    song.setTimeSignature (numerator, denominator);
    song.notes = std::move (notes);
    song.sort();
    return song;
}

/** A folder of its own under the system's temporary folder, removed afterwards. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("qp-export-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace exporttest
