// Fuzz entry for the MusicXML reader: any bytes read both as MusicXML text and as a compressed
// archive must end in a song within the song limits or a message, never in a crash, a sanitizer
// report or unbounded work.
#include "formats/MusicXmlReader.h"
#include "formats/ScoreFile.h"
#include "song/SongLimits.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool ok, const mv::Song& song, const juce::String& error)
{
    // A success must give a song within the limits, a failure a message: anything else is a fault.
    if (ok ? mv::checkSongLimits (song).isNotEmpty() : error.isEmpty())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The program runs with a UTF-8 character type; the framework's white space and letter
    // tests depend on it.
    static const bool localeSet = std::setlocale (LC_CTYPE, "C.UTF-8") != nullptr;
    (void) localeSet;

    {
        mv::Song song;
        juce::String error;
        const bool ok =
            mv::score::readMusicXmlText (mv::score::decodeScoreText (data, size), "fuzz", song, error);
        check (ok, song, error);
    }
    {
        mv::Song song;
        juce::String error;
        const bool ok = mv::score::readMxlBytes (data, size, "fuzz", song, error);
        check (ok, song, error);
    }
    return 0;
}
