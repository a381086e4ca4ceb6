/*
 * Separates two questions about a song: whether it is an organ song at all, and which catalogue
 * row it starts with. The lookup is passed in as a function, and -1 means no organ row throughout.
 */
#include "app/mainscreen/SongOrganRow.h"

#include "sound/InstrumentCatalogue.h"

namespace mv::organ
{
OrganRowFunction pianoSoundCatalog()
{
    return [] (const juce::String& identifier)
    {
        const auto index = instruments::indexOf (identifier.toStdString());
        const auto* row = instruments::rowAt (index);
        return row != nullptr && row->family == instruments::organFamily ? index : -1;
    };
}

std::optional<int> songOrganRow (const Song& song, const OrganRowFunction& row)
{
    const auto rowOf = [&row] (const juce::String& identifier) { return row ? row (identifier) : -1; };

    int result = rowOf (song.preset);
    bool anyPreset = false;
    for (const auto& event : song.organEvents)
    {
        if (event.kind != OrganEvent::presetChange)
            continue;
        const int eventRow = rowOf (event.preset);
        anyPreset = anyPreset || eventRow >= 0;
        // Only a change at the start may set the row. A first organ preset at beat 16 sets just
        // anyPreset, so the song counts as organ but starts on "fonds8".
        if (result < 0 && eventRow >= 0 && event.beat <= 1e-9 && event.manual.isEmpty())
            result = eventRow;
    }

    if (song.instrument == "organ" || result >= 0 || anyPreset || song.hasPedalNotes())
        return result >= 0 ? result : rowOf ("fonds8");
    return std::nullopt;
}
} // namespace mv::organ
