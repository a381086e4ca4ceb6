#pragma once

/** The order in which the editor keeps a song's notes, and note and song equality.

    The editor keeps notes in one total order so that an index names the same note after any
    edit that does not touch it, and so that undo restores exactly what was there. Pure
    functions; any thread. */

#include "song/Song.h"

namespace mv::editor
{
/** By start, pitch, hand, length, finger, foot, then written accidental, each ascending. */
bool noteLess (const SongNote& a, const SongNote& b);

/** All seven fields equal, the doubles compared exactly. */
bool sameNote (const SongNote& a, const SongNote& b);

/** What the modified state compares: the eight settings, the notes pairwise in list order and
    the marks (beat, text, kind). Instrument, preset, organ events, identifier and the other
    texts are not compared. */
bool sameSong (const Song& a, const Song& b);
} // namespace mv::editor
