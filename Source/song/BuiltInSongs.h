#pragma once

/** The five demonstration songs written into the program, so that the song box is never empty
    and a first lesson works without any file. Their identifiers start with "builtin:".

    Built anew on each call, with the titles in the UI language in force at that moment. Any
    thread. */

#include "Song.h"

#include <vector>

namespace mv
{
std::vector<Song> builtInSongs();
} // namespace mv
