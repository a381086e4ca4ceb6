#pragma once

/** The kind of a song file as the learner knows it, named by its extension: the title of the
    box that reports a file that could not be opened. Any thread. */

#include <juce_core/juce_core.h>

namespace mv
{
/** "Fichier MIDI" (mid, midi, kar), "Fichier Luam" (ktr, luam, luamusic), "Fichier MuseScore"
    (mscx, mscz), "Fichier MusicXML" for any other extension; case ignored, translated. */
juce::String songFileKindTitle (const juce::File& file);
} // namespace mv
