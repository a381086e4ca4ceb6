#pragma once

/** The one step that turns an ImportedScore into a song, shared by both score readers.

    1. Parts and hands: the first keyboard part with notes and two or more staves, else the
       first part with notes and two or more staves, is read by staff (1 right, 2 left, 3 the
       pedals when the part has a pedal staff, others left out); else the first two parts with
       notes are the right and the left hand; a single one is split at middle C (60 and above
       right).
    2. The measures of all parts are merged per index (longest length, repeat flags, endings).
    3. Repeats are played out (unrollRepeats).
    4. Notes of the chosen parts and marks of every part are laid on one time line; a mark of
       the same kind and text within 0.000001 beat in the same pass over a measure is placed
       once (chord symbols written in several parts); at most 100,000 marks.
    5. Notes are sorted by start (stable), ties joined per part, staff, voice and written pitch
       (a tie no note of its voice continues may be taken up by another voice on the same key);
       the joined note sounds at the pitch of its first piece, even where an octave line
       starts or ends inside the tie. A note that the other hand strikes while it is held
       sounds until the strike and keeps its whole length as written (NotesAsWritten.h).
    6. A pickup (first measure shorter than a bar) is moved so the first full bar starts on a
       bar line.
    7. The song limits are checked, then the song is normalised and sorted.

    Failures raise ParseFailure with a translated message: the reader's message for a score
    without notes, mv::songTooLongMessage() past 80,000 beats, "Partition trop longue (plus de
    100 000 notes, reprises comprises)." past 100,000 played notes, or the song limits'
    message. Works only on its arguments; any thread. */

#include "ImportedScore.h"

namespace mv::score
{
/** The finished song (title, tempo, metre, key, notes, marks; other fields at their defaults;
    the reader sets the composer). `noNotesMessage` is the reader's translated message. */
Song flattenImportedScore (const ImportedScore& score, const juce::String& title,
                           const juce::String& noNotesMessage);
} // namespace mv::score
