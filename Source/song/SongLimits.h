#pragma once

/** The limits every song read into the program must respect: at most 100,000 notes, and every
    note (its end included), mark and organ event between -0.000001 and 80,000 beats.
    Readers call checkSongLimits() on the song they filled before handing it over. Any thread. */

#include "Song.h"

namespace mv
{
inline constexpr int maxSongNotes = 100000;
inline constexpr double maxSongBeats = 80000.0;
inline constexpr double songStartTolerance = 0.000001;

/** Empty when the song lies within the limits, else the translated message to show. */
juce::String checkSongLimits (const Song& song);

/** "Morceau trop long : ..." translated; the readers also use it for positions past the limit. */
juce::String songTooLongMessage();

/** "Partition trop longue (plus de 100 000 notes)." translated. */
juce::String tooManyNotesMessage();
} // namespace mv
