/*
 * Checks a filled song against the size and time limits and returns the message for the first
 * breach found, the note count being tested before any note is read.
 */
#include "SongLimits.h"

#include "i18n/Translation.h"

namespace mv
{
namespace
{
// Written so that a non-number fails too.
bool withinBeats (double beat) { return beat >= -songStartTolerance && beat <= maxSongBeats; }
} // namespace

juce::String songTooLongMessage()
{
    return i18n::translate ("Morceau trop long : au plus 80 000 temps (environ 20 000 mesures).");
}

juce::String tooManyNotesMessage()
{
    return i18n::translate ("Partition trop longue (plus de 100 000 notes).");
}

juce::String checkSongLimits (const Song& song)
{
    if (song.notes.size() > (size_t) maxSongNotes)
        return tooManyNotesMessage();

    // The end is tested apart from the start: 79,999 with length 2 fails. The negated comparisons
    // also reject lengths that are not numbers.
    for (const auto& n : song.notes)
        if (!withinBeats (n.start) || !(n.length >= 0.0) || !(n.start + n.length <= maxSongBeats))
            return songTooLongMessage();

    for (const auto& m : song.marks)
        if (!withinBeats (m.beat))
            return songTooLongMessage();

    for (const auto& e : song.organEvents)
        if (!withinBeats (e.beat))
            return songTooLongMessage();

    return {};
}
} // namespace mv
