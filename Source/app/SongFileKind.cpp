/*
 * Names the kind of a song file from its extension alone, without reading the content. Case is
 * ignored, so "Song.MID" is MIDI, and an unlisted or missing extension counts as MusicXML.
 */
#include "SongFileKind.h"

#include "i18n/Translation.h"

namespace mv
{
juce::String songFileKindTitle (const juce::File& file)
{
    const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    const auto among = [&extension] (const char* list)
    { return juce::StringArray::fromTokens (list, ";", {}).contains (extension); };

    if (among ("mid;midi;kar"))
        return i18n::translate ("Fichier MIDI");
    if (among ("ktr;luam;luamusic"))
        return i18n::translate ("Fichier Luam");
    if (among ("mscx;mscz"))
        return i18n::translate ("Fichier MuseScore");
    return i18n::translate ("Fichier MusicXML");
}
} // namespace mv
