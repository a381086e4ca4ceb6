#pragma once

/** What is wrong with a song, one line per kind of problem, for the library's checks of the
    files it lists and opens. The lines are diagnostics and are not translated. Pure; any
    thread. */

#include "song/Song.h"

#include <juce_core/juce_core.h>

namespace mv
{
/** In this order, each only when it applies: "aucune note"; "tempo <t>" outside 10..400 or not
    finite; "<n> note(s) hors de 0 à 127"; "<n> note(s) au temps ou à la durée invalide";
    "durée de <m> min" for a song longer than an hour. Empty for a sound song. */
juce::StringArray songProblems (const Song& song);
} // namespace mv
