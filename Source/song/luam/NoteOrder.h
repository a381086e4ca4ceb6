#pragma once

/** The order of a Luam file's placed notes by tick, then pitch, then their place in the file:
    the order the document reader resolves overlaps in and the song keeps. Any thread. */

#include "Document.h"

#include <vector>

namespace mv
{
/** Indices into a list of placed notes, on pages of their own like the list. */
using LuamNoteOrder = std::vector<size_t, HugePageAllocator<size_t>>;

/** Indices into `notes`, sorted stably by tick and pitch. */
LuamNoteOrder sortedNoteOrder (const LuamPlacedNoteList& notes);
} // namespace mv
