/*
 * Builds the status text by appending to one string in reading order, each part skipped when its
 * state has nothing to show.
 */
#include "MidiKeyboardStatus.h"

#include "i18n/Translation.h"
#include "look/MirroredLayout.h"

namespace mv
{
juce::String midiKeyboardStatus (const DeviceStatus& status)
{
    juce::String text;
    for (const auto& line : status.lines)
        if (line.isNotEmpty())
            text << line << "      ";
    // Without an input hub the text ends after the notices, still carrying the last one's trailing
    // spaces.
    if (!status.hasInput)
        return text;

    text << (status.inputNames.isEmpty()
                 ? i18n::translate ("Aucun clavier MIDI : joue à la souris ou au clavier du PC")
                 : i18n::translate ("Clavier : ") + status.inputNames.joinIntoString (", "));
    // Inputs A and B with output P, unmirrored, give "Clavier : A, B   → P".
    if (status.toPiano)
        // Keyboard to piano, in the reading direction.
        text << "   "
             << i18n::translate (layout::mirrored() ? MV_TRANSLATABLE ("← ") : MV_TRANSLATABLE ("→ "))
             << (status.outputName.isNotEmpty() ? status.outputName
                                                : i18n::translate ("(pas de sortie MIDI vers le piano)"));
    return text;
}
} // namespace mv
