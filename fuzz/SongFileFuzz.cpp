// Feeds arbitrary bytes to the song-file opener as a file of each reader's extension, with an
// improvisation-frame companion beside it when the input holds one after a zero byte.

#include "library/SongFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;

    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qp-songfile-fuzz");
        f.createDirectory();
        return f;
    }();

    static const char* const extensions[] = { "mid", "luam", "ktr", "kar" };
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto name = juce::String ("song.") + extensions[data[0] % 4];

    size_t split = 1;
    while (split < size && bytes[split] != 0)
        ++split;

    const auto song = mv::fileNamedIn (folder, name);
    const auto companion = mv::improCompanionOf (song);
    song.replaceWithData (bytes + 1, split - 1);
    if (split < size)
        companion.replaceWithData (bytes + split + 1, size - split - 1);
    else
        companion.deleteFile();

    mv::Song read;
    juce::String error;
    if (mv::loadSongFile (song, read, error))
        (void) read.lengthInBeats();
    return 0;
}
