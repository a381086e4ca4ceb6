#include "SongFileKind.h"

#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"

namespace mv
{
juce::String songFileKindTitle (const juce::File& file)
{
    // Never the framework's lower case, which follows the locale ("MIDI" is "mıdı" in Turkish).
    const auto extension = text::toLowerCase (file.getFileExtension().trimCharactersAtStart ("."));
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
