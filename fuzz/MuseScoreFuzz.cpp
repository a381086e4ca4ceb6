// Fuzz entry for the MuseScore reader: data beginning "PK" is read as a ".mscz" archive, any
// other as ".mscx" text, as the file loader does. Every input must end in a song or a message,
// never in a crash, a sanitizer report or unbounded work.
#include "formats/MuseScoreFile.h"
#include "formats/ScoreFile.h"

#include <clocale>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The program runs with a UTF-8 character type; the framework's white space and letter
    // tests depend on it.
    static const bool localeSet = std::setlocale (LC_CTYPE, "C.UTF-8") != nullptr;
    (void) localeSet;

    mv::Song song;
    juce::String error;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K')
        (void) mv::score::readMuseScoreArchive (data, size, "fuzz", song, error);
    else
        (void) mv::score::readMuseScoreText (mv::score::decodeScoreText (data, size), "fuzz", song, error);
    return 0;
}
