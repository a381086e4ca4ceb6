#pragma once

/** The order of a Luam file's placed notes by tick, then pitch, then their place in the file:
    the order the document reader resolves overlaps in and the song keeps. Any thread. */

#include "LuamDocument.h"

#include <vector>

namespace mv
{
/** Indices into `notes`, sorted stably by tick and pitch. */
std::vector<size_t> sortedNoteOrder (const std::vector<LuamPlacedNote>& notes);
} // namespace mv
