#pragma once

/** Saving a take among the three best of its piece.

    The main screen calls saveTake() at the end of a scored piece with the song from
    TakeRecorder::toSong(), and shows the outcome. The take is written as a Luam file in the
    piece's folder, entered in its index "prises.json", and the take it pushes out of the
    three best is deleted. Every file is written through a temporary file, so a failure
    leaves the former takes and index as they were.

    Message thread; files are written synchronously.
*/

#include "practice/takes/Index.h"

namespace mv
{
/** Returns the new take's place among the kept takes (0, 1 or 2), or -1 when it is not
    among the three best or has no notes (nothing written, no error), or when a file could
    not be written (then `error` says which, in French). */
int saveTake (const juce::File& takesFolder, const Song& piece, const Song& take, int score,
              juce::Time savedAt, juce::String& error);
} // namespace mv
