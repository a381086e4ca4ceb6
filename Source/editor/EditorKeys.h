#pragma once

/** The pitch a note letter writes in the score editor. The key handling itself is
    EditorDocument::keyPressed (EditorKeys.cpp). Pure function; any thread. */

namespace mv::editor
{
/** The pitch of letter A to G (either case) in the key signature `keyFifths` (a raised B is a
    C above, a lowered C a B below) in the octave nearest `nearPitch`, the lower one on a tie,
    within 0 to 127. -1 for any other character. */
int pitchForLetter (int letter, int nearPitch, int keyFifths);
} // namespace mv::editor
