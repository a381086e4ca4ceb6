#pragma once

/** Which organ sound a song asks for, if any: the main screen asks when it loads a song, and
    an organ song then imposes its instrument and registration on the learner. */

#include "song/Song.h"

#include <functional>
#include <optional>

namespace mv::organ
{
/** Catalogue row of an instrument identifier, or -1 when it names no row of the organ family. */
using OrganRowFunction = std::function<int (const juce::String& identifier)>;

/** The instrument catalogue as an OrganRowFunction. Reads static data: any thread. */
OrganRowFunction pianoSoundCatalog();

/** The organ row the song is played with, or nothing when it is not an organ song. A song is
    an organ song when its track names the instrument "organ", its preset or any preset change
    names an organ row, or it has pedal notes. The row is the song's preset, else the first
    preset change at the very start that names no manual, else the church organ "fonds8". */
std::optional<int> songOrganRow (const Song& song, const OrganRowFunction& row);
} // namespace mv::organ
