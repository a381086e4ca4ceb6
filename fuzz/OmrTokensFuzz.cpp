// Fuzz entry for the token text the reading model emits, turned into MusicXML: any tokens
// (their words come from the model's vocabulary file) must give a well-formed document that
// the MusicXML reader reads into a song within the limits or refuses with a message; never a
// crash, a sanitizer report (no integer overflow) or unbounded work. The input is the title,
// a byte 0x1D, then the systems separated by bytes 0x1E.
#include "formats/ImportXml.h"
#include "formats/MusicXmlReader.h"
#include "formats/ParseFailure.h"
#include "formats/ScoreFile.h"
#include "recognition/model/TokensToMusicXml.h"
#include "song/SongLimits.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool localeSet = std::setlocale (LC_CTYPE, "C.UTF-8") != nullptr;
    (void) localeSet;

    const auto text = mv::score::decodeScoreText (data, size);
    juce::String title;
    auto rest = text;
    if (const int mark = text.indexOfChar ((juce::juce_wchar) 0x1d); mark >= 0)
    {
        title = text.substring (0, mark);
        rest = text.substring (mark + 1);
    }
    juce::StringArray systems;
    systems.addTokens (rest, juce::String::charToString ((juce::juce_wchar) 0x1e), "");

    mv::OmrStats stats;
    const auto xml = mv::tokensToMusicXml (systems, title, &stats);
    // What the conversion writes passes the guarded parse every reader uses.
    bool wellFormed = false;
    try
    {
        wellFormed = mv::score::parseXml (xml).root != nullptr;
    }
    catch (const mv::score::ParseFailure&)
    {
    }
    catch (const mv::score::XmlTooLarge&)
    {
        wellFormed = true; // well-formed, only larger than a score can be: the reader refuses it below
    }
    if (!wellFormed || stats.measures < 0 || stats.notes < 0 || stats.skippedTokens < 0)
        std::abort();

    mv::Song song;
    juce::String error;
    const bool ok = mv::score::readMusicXmlText (xml, "fuzz", song, error);
    if (ok ? mv::checkSongLimits (song).isNotEmpty() : error.isEmpty())
        std::abort();
    return 0;
}
