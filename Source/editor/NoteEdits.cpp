/*
 * Turns a selection or a stretch of beats into lists of notes to take out and put in, and passes
 * them to makeNoteEditAction, which may still return none. Edits that alter notes one at a time go
 * through mapSelectedNotes, while writing notes or a rest first empties a stretch of one hand with
 * clearRange. The lists hold copies, so the song stays untouched until the action is performed.
 * Searches by beat rely on the notes being sorted by start, and a note must not be listed for
 * removal twice, or performing the action can fail.
 */
#include "NoteEdits.h"

#include "NoteOrder.h"

#include "i18n/Translation.h"
#include "song/Accidentals.h"

#include <algorithm>
#include <unordered_set>

namespace mv::editor
{
namespace
{
// In beats: starts closer than this count as the same beat, so 1.9999999 is treated as 2.
constexpr double tolerance = 1e-6;

/** Index of the first note starting at or after `beat` (the notes are in note order, so by start). */
size_t firstStartingFrom (const Song& song, double beat)
{
    return (size_t) (std::partition_point (song.notes.begin(), song.notes.end(),
                                           [beat] (const SongNote& n) { return n.start < beat; })
                     - song.notes.begin());
}

// Length is left out: a short and a long note of one pitch and hand on the same beat match.
bool soundsFromSameBeat (const SongNote& a, const SongNote& b)
{
    return a.hand == b.hand && a.pitch == b.pitch && std::abs (a.start - b.start) < tolerance;
}

void append (NoteChanges& into, const NoteChanges& from)
{
    into.removed.insert (into.removed.end(), from.removed.begin(), from.removed.end());
    into.added.insert (into.added.end(), from.added.begin(), from.added.end());
}

/** The selection's valid indices, each once, in selection order. */
std::vector<size_t> selectedIndices (const Song& song, const Selection& selection)
{
    std::vector<size_t> indices;
    std::unordered_set<uint64_t> seen;
    // The range is tested on the 64-bit value, before it is narrowed to size_t. Dropping repeats
    // matters because replaceNotes looks for a separate note for each entry to remove.
    for (auto index : selection)
        if (index < song.notes.size() && seen.insert (index).second)
            indices.push_back ((size_t) index);
    return indices;
}
} // namespace

// Clearing 2 to 4 shortens a note at 1 of length 2 to length 1, and removes a note at 3 even if it
// lasts until 8. A note from 1 to 7 is cut at 2 and its part after 4 is not kept. An empty,
// reversed or NaN range gives no changes.
NoteChanges clearRange (const Song& song, int hand, double from, double to)
{
    NoteChanges changes;
    if (!(to > from + tolerance))
        return changes;

    // Notes starting at or after to - tolerance are left alone: only those before can matter.
    const auto end = firstStartingFrom (song, to - tolerance);
    // The scan starts at the first note, not at `from`: the order says nothing about ends, so a
    // long early note may still sound into the range.
    for (size_t i = 0; i < end; ++i)
    {
        const auto& note = song.notes[i];
        if (note.hand != hand)
            continue;

        if (note.start >= from - tolerance)
        {
            changes.removed.push_back (note);
        }
        else if (note.start + note.length > from + tolerance)
        {
            auto shortened = note;
            // Above 0, since this branch is reached only when the note starts before `from` by
            // more than the tolerance.
            shortened.length = from - note.start;
            shortened.writtenLength = 0.0; // written as it now sounds
            changes.removed.push_back (note);
            changes.added.push_back (shortened);
        }
    }
    return changes;
}

std::vector<SongNote> selectedNotes (const Song& song, const Selection& selection)
{
    std::vector<SongNote> notes;
    for (auto index : selectedIndices (song, selection))
        notes.push_back (song.notes[index]);
    return notes;
}

std::unique_ptr<NoteEditAction> mapSelectedNotes (Song& song, const Selection& selection,
                                                  const char* untranslatedName,
                                                  const std::function<SongNote (SongNote)>& change)
{
    NoteChanges changes;
    for (const auto& note : selectedNotes (song, selection))
    {
        // sameNote ignores writtenLength, so a change to that field alone counts as no change.
        const auto changed = change (note);
        if (sameNote (changed, note))
            continue;
        changes.removed.push_back (note);
        changes.added.push_back (changed);
    }
    return makeNoteEditAction (song, std::move (changes), untranslatedName);
}

std::vector<int> writtenAccidentalsFor (int pitch)
{
    std::vector<int> choices;
    for (int accidental : { 0, 1, -1, 2, -2 })
    {
        // The natural is the pitch with the accidental taken back off: for 62, +2 leads to 60 and
        // -2 to 64, both white keys, while +1 and -1 land on black ones. At 127, -2 would need 129
        // and drops out, leaving 0 and +2.
        const auto natural = (long long) pitch - accidental;
        if (natural >= 0 && natural <= 127 && !isBlackKey ((int) natural))
            choices.push_back (accidental);
    }
    return choices;
}

//==============================================================================
std::unique_ptr<NoteEditAction> makeWriteNoteAction (Song& song, const std::vector<SongNote>& notes, int mode)
{
    NoteChanges changes;

    if (mode == 1)
    {
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];
            // Earlier entries of the list count as well, so a note given twice is added once.
            bool present =
                std::any_of (notes.begin(), notes.begin() + (std::ptrdiff_t) i,
                             [&] (const SongNote& earlier) { return soundsFromSameBeat (earlier, note); });

            // Only the song's notes within the tolerance of this start are visited, and the loop
            // ends at the first match.
            for (auto j = firstStartingFrom (song, note.start - tolerance);
                 !present && j < song.notes.size() && song.notes[j].start < note.start + tolerance; ++j)
                present = soundsFromSameBeat (song.notes[j], note);

            if (!present)
                changes.added.push_back (note);
        }
        return makeNoteEditAction (song, std::move (changes), MV_TRANSLATABLE ("Ajouter à l'accord"));
    }

    // Each hand is kept once, because clearing the same hand twice would list its notes for
    // removal twice.
    std::vector<int> hands;
    for (const auto& note : notes)
        if (std::find (hands.begin(), hands.end(), note.hand) == hands.end())
            hands.push_back (note.hand);

    for (auto hand : hands)
    {
        // The range is worked out per hand: right-hand notes from 4 to 5 and from 4 to 6 clear 4
        // to 6, and a longer left-hand note does not widen that.
        double from = 0.0, to = 0.0;
        bool first = true;
        for (const auto& note : notes)
        {
            if (note.hand != hand)
                continue;
            from = first ? note.start : std::min (from, note.start);
            to = first ? note.start + note.length : std::max (to, note.start + note.length);
            first = false;
        }
        append (changes, clearRange (song, hand, from, to));
    }

    changes.added.insert (changes.added.end(), notes.begin(), notes.end());
    return makeNoteEditAction (song, std::move (changes), MV_TRANSLATABLE ("Écrire une note"));
}

std::unique_ptr<NoteEditAction> makeWriteRestAction (Song& song, int hand, double start, double length)
{
    // No rest is stored: the silence is the gap clearRange leaves, so a hand already silent there
    // yields no action.
    return makeNoteEditAction (song, clearRange (song, hand, start, start + length),
                               MV_TRANSLATABLE ("Écrire un silence"));
}

std::unique_ptr<NoteEditAction> makeDeleteAction (Song& song, const Selection& selection)
{
    return makeNoteEditAction (song, { selectedNotes (song, selection), {} }, MV_TRANSLATABLE ("Effacer"));
}

std::unique_ptr<NoteEditAction> makeTransposeAction (Song& song, const Selection& selection, int semitones)
{
    if (semitones == 0)
        return {};

    // One note too high refuses the whole edit: 120 moved up by 12 would be 132. The sum is taken
    // in 64 bits so that a huge interval cannot overflow.
    for (const auto& note : selectedNotes (song, selection))
        if ((long long) note.pitch + semitones >= 128)
            return {};

    // The remainder of -12 is 0 as well, so this holds for octaves in both directions.
    const bool octaves = semitones % 12 == 0;
    return mapSelectedNotes (
        song, selection,
        octaves ? MV_TRANSLATABLE ("Changer d'octave") : MV_TRANSLATABLE ("Changer la hauteur"),
        [semitones, octaves] (SongNote note)
        {
            // Far below 0 stays far below 0: the action check refuses it.
            note.pitch = (int32_t) std::max ((long long) note.pitch + semitones, -1LL);
            // Up from 60 to 61 is written as a sharp (+1), down from 62 to 61 as a flat (-1), and
            // a white key gets 0.
            if (!octaves)
                note.spelling = (int8_t) (isBlackKey (note.pitch) ? (semitones < 0 ? -1 : 1) : 0);
            return note;
        });
}

std::unique_ptr<NoteEditAction> makeDurationAction (Song& song, const Selection& selection, double length)
{
    if (!(length > tolerance))
        return {};

    const auto indices = selectedIndices (song, selection);
    const std::unordered_set<size_t> selected (indices.begin(), indices.end());
    // Two selected notes can cover the same later note; this set lets it be removed only once.
    std::unordered_set<size_t> swallowed;

    NoteChanges changes;
    for (auto index : indices)
    {
        const auto note = song.notes[index];
        // A note that already has this exact length stays as it is and swallows nothing.
        if (note.length == length)
            continue;

        auto changed = note;
        changed.length = length;
        changed.writtenLength = 0.0; // written as it now sounds
        changes.removed.push_back (note);
        changes.added.push_back (changed);

        if (length <= note.length)
            continue;

        // The longer note covers the later notes of its hand that start inside it.
        for (auto j = firstStartingFrom (song, note.start);
             j < song.notes.size() && song.notes[j].start < note.start + length - tolerance; ++j)
        {
            // Lengthening a note at 0 to 2 beats removes an unselected note of its hand at 1, but
            // keeps those at 0 and at 2. A note that already overlapped the old length goes too.
            // The insertion comes last in the test so that only notes passing the others are
            // recorded.
            const auto& other = song.notes[j];
            if (other.hand == note.hand && other.start > note.start + tolerance && selected.count (j) == 0
                && swallowed.insert (j).second)
                changes.removed.push_back (other);
        }
    }

    return makeNoteEditAction (song, std::move (changes), MV_TRANSLATABLE ("Changer la durée"));
}

std::unique_ptr<NoteEditAction> makeHandAction (Song& song, const Selection& selection, int hand)
{
    // Checked here because makeNoteEditAction does not look at the hand.
    if (hand < 0 || hand > 2)
        return {};

    return mapSelectedNotes (song, selection, MV_TRANSLATABLE ("Changer de main"),
                             [hand] (SongNote note)
                             {
                                 note.hand = hand;
                                 return note;
                             });
}

std::unique_ptr<NoteEditAction> makeFingeringAction (Song& song, const Selection& selection, int finger)
{
    if (finger < 0 || finger > 5)
        return {};

    return mapSelectedNotes (song, selection, MV_TRANSLATABLE ("Doigté"),
                             [finger] (SongNote note)
                             {
                                 note.finger = finger;
                                 return note;
                             });
}

std::unique_ptr<NoteEditAction> makeRespellAction (Song& song, const Selection& selection)
{
    const auto keyFifths = song.keyFifths;
    return mapSelectedNotes (song, selection, MV_TRANSLATABLE ("Orthographe"),
                             [keyFifths] (SongNote note)
                             {
                                 const auto choices = writtenAccidentalsFor (note.pitch);
                                 if (choices.empty())
                                     return note;

                                 // The cycle starts from the alteration noteAlteration gives in
                                 // this key. For a C sharp, +1 leads to -1, -1 to +2, and +2 back
                                 // to +1; an alteration that is not among the choices also goes to
                                 // the first.
                                 const auto current = noteAlteration (note, keyFifths, NoteWriting::solfege);
                                 auto at = std::find (choices.begin(), choices.end(), current);
                                 const auto next = (at == choices.end() || at + 1 == choices.end())
                                                       ? choices.front()
                                                       : *(at + 1);
                                 note.spelling = (int8_t) next;
                                 return note;
                             });
}
} // namespace mv::editor
