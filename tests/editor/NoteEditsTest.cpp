// Note and settings edits of the editor document: what each edit changes, what it selects,
// what its undo restores, the edits it refuses, and the value-based note replacement.

#include "editor/NoteEdits.h"
#include "editor/EditorDocument.h"
#include "editor/NoteOrder.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <random>

using namespace mv;
using namespace mv::editor;

namespace
{
// Fields not given keep SongNote's defaults, so notes built here differ only in what a test names.
// Spelling 0 means unspelt, -1 a flat and 1 a sharp.
SongNote note (double start, double length, int pitch, int hand = 0, int spelling = 0)
{
    SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    n.spelling = (int8_t) spelling;
    return n;
}

// A document loaded with a 4/4 song, with nothing to undo yet. The tests use `document` directly;
// its selection holds indices into the song's notes, so an edit that adds or removes notes can
// change which note an index means.
struct Doc
{
    explicit Doc (std::vector<SongNote> notes, int keyFifths = 0)
    {
        Song song;
        song.setTimeSignature (4, 4);
        song.keyFifths = keyFifths;
        song.notes = std::move (notes);
        document.loadSong (song, {});
    }

    /** Selects the song's notes equal to these. */
    void select (const std::vector<SongNote>& notes) { document.selectNotes (notes); }

    // Resolves the selected indices to note values, so a test can say which notes are selected
    // without knowing where an edit placed them.
    std::vector<SongNote> selected() const { return selectedNotes (document.song, document.selection); }

    EditorDocument document;
};

// Compares in order, so it also checks the sorting of the song's notes. The size is asserted first
// to keep the loop inside both lists; a failed ASSERT leaves only this helper, and the calling
// test goes on.
void expectNotes (const std::vector<SongNote>& actual, const std::vector<SongNote>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE (sameNote (actual[i], expected[i]))
            << "note " << i << ": start " << actual[i].start << " length " << actual[i].length << " pitch "
            << actual[i].pitch << " spelling " << (int) actual[i].spelling;
}

juce::String undoName (const EditorDocument& d) { return d.undoManager.getUndoDescription(); }
} // namespace

TEST (NoteEdits, WritingOverALongNoteShortensItSelectsBothAndUndoRestoresIt)
{
    Doc doc ({ note (1, 3, 64) });
    auto& d = doc.document;
    d.cursor = 2.0;
    const auto changes = d.changeCount;

    // The old note sounds from beat 1 to 4 and the cursor is at 2, so it is cut to one beat and
    // the new one-beat note starts where it now ends. The cursor then moves to 3, ready for the
    // next note.
    ASSERT_TRUE (d.writeNote (67, 0));
    expectNotes (d.song.notes, { note (1, 1, 64), note (2, 1, 67) });
    expectNotes (doc.selected(), { note (1, 1, 64), note (2, 1, 67) });
    EXPECT_DOUBLE_EQ (d.cursor, 3.0);
    EXPECT_EQ (undoName (d), utf8 ("Écrire une note"));
    EXPECT_GT (d.changeCount, changes);

    // One undo takes back both the new note and the shortening, and selects the restored note
    // rather than leaving indices from the edited song.
    ASSERT_TRUE (d.undo());
    expectNotes (d.song.notes, { note (1, 3, 64) });
    expectNotes (doc.selected(), { note (1, 3, 64) });

    ASSERT_TRUE (d.redo());
    expectNotes (d.song.notes, { note (1, 1, 64), note (2, 1, 67) });
    EXPECT_EQ (d.selection.size(), 2u);
}

TEST (NoteEdits, ChordsAddOnlyNewPitchesOfTheHand)
{
    Doc doc ({ note (0, 1, 60), note (0, 1, 64, 1) });
    auto& d = doc.document;

    // Same hand and pitch from the same beat (within 1e-6): nothing to add, no undo step.
    d.cursor = 0.0000005;
    // The second argument is not the hand: 1 adds to the chord at the cursor, 0 writes a note and
    // moves on. The note goes to the document's current hand, here 0, which already has a 60 at
    // this beat.
    EXPECT_FALSE (d.writeNote (60, 1));
    EXPECT_FALSE (d.undoManager.canUndo());

    // The other hand's pitch is free in this hand; the cursor stays at the chord.
    d.cursor = 0.0;
    // Pitch 64 exists at beat 0 only in hand 1, so hand 0 may take it too. Only the added note is
    // selected.
    ASSERT_TRUE (d.writeNote (64, 1));
    EXPECT_EQ (d.song.notes.size(), 3u);
    EXPECT_DOUBLE_EQ (d.cursor, 0.0);
    EXPECT_EQ (undoName (d), utf8 ("Ajouter à l'accord"));
    expectNotes (doc.selected(), { note (0, 1, 64) });

    // Twice the same pitch in one list adds it once.
    auto action = makeWriteNoteAction (d.song, { note (0, 1, 67), note (0, 1, 67) }, 1);
    // The action is inspected without being performed. Duplicates within the given list are
    // dropped while it is built, not only those already in the song.
    ASSERT_NE (action, nullptr);
    EXPECT_EQ (action->added.size(), 1u);
}

TEST (NoteEdits, RestsEndAtBeat80000)
{
    Doc doc ({ note (79999, 1, 60), note (79999, 1, 48, 1) });
    auto& d = doc.document;
    d.selection = { 0 };

    d.cursor = 79999.5;
    // A one-beat rest from 79999.5 would end at 80000.5, past the limit. The refusal leaves
    // cursor, notes and selection as they were.
    EXPECT_FALSE (d.writeRest());
    EXPECT_DOUBLE_EQ (d.cursor, 79999.5);
    EXPECT_EQ (d.song.notes.size(), 2u);
    EXPECT_EQ (d.selection.size(), 1u);

    d.cursor = 79999.0;
    // This rest ends exactly at 80000, which is allowed. It clears the current hand only, so the
    // note of hand 1 at the same beat stays.
    EXPECT_TRUE (d.writeRest());
    EXPECT_DOUBLE_EQ (d.cursor, 80000.0);
    expectNotes (d.song.notes, { note (79999, 1, 48, 1) });
    EXPECT_TRUE (d.selection.empty());
    EXPECT_EQ (undoName (d), utf8 ("Écrire un silence"));

    // Nothing to clear still writes the rest: the cursor moves on, no undo step.
    d.undoManager.clearUndoHistory();
    d.cursor = 10.0;
    EXPECT_TRUE (d.writeRest());
    EXPECT_DOUBLE_EQ (d.cursor, 11.0);
    EXPECT_FALSE (d.undoManager.canUndo());
}

// Whole octaves keep the spelling; any other step spells black keys anew, sharp when moving up and
// flat when moving down, and leaves white keys unspelt.
TEST (NoteEdits, TranspositionSpellsMovedNotesAndKeepsOctaveSpelling)
{
    struct Case
    {
        SongNote before;
        int semitones;
        bool done;
        int pitch;
        // Read only when the move is done; a refused move is expected to keep the spelling the
        // note had before.
        int spelling;
        const char* name;
    };
    const Case cases[] = {
        { note (0, 1, 62), 1, true, 63, 1, "Changer la hauteur" },        // D up: D sharp
        { note (0, 1, 62), -1, true, 61, -1, "Changer la hauteur" },      // D down: D flat
        { note (0, 1, 61, 0, -1), 12, true, 73, -1, "Changer d'octave" }, // D flat stays D flat
        { note (0, 1, 61, 0, -1), -24, true, 37, -1, "Changer d'octave" },
        { note (0, 1, 61, 0, -1), 1, true, 62, 0, "Changer la hauteur" }, // a white key: unspelt
        { note (0, 1, 120), 12, false, 120, 0, "" },                      // would reach 132
        { note (0, 1, 127), 1, false, 127, 0, "" },
        { note (0, 1, 5), -12, false, 5, 0, "" },
        { note (0, 1, 60), 0, false, 60, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        // The second note, in the other hand and unselected, comes later, so the note under test
        // stays at index 0 before and after the move.
        Doc doc ({ c.before, note (4, 1, 40, 1) });
        auto& d = doc.document;
        d.selection = { 0 };

        EXPECT_EQ (d.transposeSelection (c.semitones), c.done);
        EXPECT_EQ (d.song.notes[0].pitch, c.pitch);
        EXPECT_EQ (d.song.notes[0].spelling, c.done ? c.spelling : c.before.spelling);
        // A refused move must leave no undo step, otherwise the user would undo something that
        // never happened.
        EXPECT_EQ (d.undoManager.canUndo(), c.done);
        if (c.done)
        {
            EXPECT_EQ (undoName (d), utf8 (c.name));
            EXPECT_EQ (d.selection, std::vector<uint64_t>{ 0 });
        }
    }

    // One note too high refuses the whole selection.
    Doc doc ({ note (0, 1, 60), note (1, 1, 120) });
    // 60 could rise to 72, but 120 would reach 132, above the highest pitch of 127. Moving only
    // the first would change the interval between them, so neither moves.
    doc.document.selection = { 0, 1 };
    EXPECT_FALSE (doc.document.transposeSelection (12));
    EXPECT_EQ (doc.document.song.notes[0].pitch, 60);
}

TEST (NoteEdits, ALongerNoteSwallowsTheLaterNotesOfItsHandOnly)
{
    const std::vector<SongNote> notes{ note (0, 1, 60), note (0, 1, 64), note (1, 1, 50, 1), note (1, 1, 62),
                                       note (2, 1, 64), note (3, 1, 65), note (4, 1, 67) };
    Doc doc (notes);
    auto& d = doc.document;
    doc.select ({ note (0, 1, 60) });

    // The note now covers beats 0 to 4 and removes those of its hand that start inside it, at 1, 2
    // and 3. The 64 starting with it is a chord note and stays, as do the other hand's note and
    // the one at beat 4, where the new length ends.
    ASSERT_TRUE (d.setSelectionDuration (4.0));
    expectNotes (d.song.notes, { note (0, 4, 60), note (0, 1, 64), note (1, 1, 50, 1), note (4, 1, 67) });
    expectNotes (doc.selected(), { note (0, 4, 60) });
    EXPECT_EQ (undoName (d), utf8 ("Changer la durée"));

    ASSERT_TRUE (d.undo());
    expectNotes (d.song.notes, notes);
    // Undo selects what it put back: the quarter and the three swallowed notes.
    EXPECT_EQ (d.selection, (std::vector<uint64_t>{ 0, 3, 4, 5 }));

    // Shorter leaves a gap; the same length or no length is refused.
    doc.select ({ note (2, 1, 64) });
    // Shortening does not pull later notes forward, so the count is unchanged.
    ASSERT_TRUE (d.setSelectionDuration (0.5));
    EXPECT_EQ (d.song.notes.size(), notes.size());
    EXPECT_FALSE (d.setSelectionDuration (0.5));
    EXPECT_FALSE (d.setSelectionDuration (0.0));
    // A tiny positive length counts as none, so an edit cannot leave a note too short to see or
    // hear.
    EXPECT_FALSE (d.setSelectionDuration (1e-7));
}

TEST (NoteEdits, RespellingCyclesThroughEverySpelling)
{
    Doc doc ({ note (0, 1, 61) });
    auto& d = doc.document;
    d.selection = { 0 };

    // The choices for pitch 61 are C sharp, D flat and B double sharp. The unspelt note acts as
    // the first of them, so the steps give -1, 2, 1 and then -1 again.
    for (int expected : { -1, 2, 1, -1 })
    {
        ASSERT_TRUE (d.respellSelection());
        EXPECT_EQ (d.song.notes[0].spelling, expected);
        EXPECT_EQ (d.selection, std::vector<uint64_t>{ 0 });
    }
    EXPECT_EQ (undoName (d), utf8 ("Orthographe"));

    // A C moves to B sharp: C, B sharp, D double flat.
    Doc white ({ note (0, 1, 60) });
    white.document.selection = { 0 };
    ASSERT_TRUE (white.document.respellSelection());
    EXPECT_EQ (white.document.song.notes[0].spelling, 1);

    EXPECT_EQ (writtenAccidentalsFor (60), (std::vector<int>{ 0, 1, -2 }));
    EXPECT_EQ (writtenAccidentalsFor (61), (std::vector<int>{ 1, -1, 2 }));
    // B sharp would need the B one semitone below pitch 0, which does not exist, so the lowest C
    // has only two spellings.
    EXPECT_EQ (writtenAccidentalsFor (0), (std::vector<int>{ 0, -2 }));
}

TEST (NoteEdits, FingeringHandAndDeletion)
{
    Doc doc ({ note (0, 1, 60), note (1, 1, 62) });
    auto& d = doc.document;
    d.selection = { 0 };

    // Fingers run from 1 to 5 and 0 removes the fingering. Values outside that range are refused,
    // and so is a removal that would change nothing.
    EXPECT_FALSE (d.setSelectionFingering (6));
    EXPECT_FALSE (d.setSelectionFingering (-1));
    EXPECT_FALSE (d.setSelectionFingering (0)); // no fingering to remove
    ASSERT_TRUE (d.setSelectionFingering (3));
    EXPECT_EQ (undoName (d), utf8 ("Doigté"));
    ASSERT_TRUE (d.setSelectionFingering (0));
    EXPECT_EQ (d.song.notes[0].finger, 0);
    // Setting and removing the finger are separate steps, so one undo brings back finger 3, not
    // the unfingered note.
    ASSERT_TRUE (d.undo());
    EXPECT_EQ (d.song.notes[0].finger, 3);

    ASSERT_TRUE (d.setSelectionHand (1));
    EXPECT_EQ (d.song.notes[0].hand, 1);
    EXPECT_EQ (undoName (d), utf8 ("Changer de main"));
    EXPECT_FALSE (d.setSelectionHand (1));

    d.selection = { 0, 1 };
    ASSERT_TRUE (d.deleteSelection());
    EXPECT_TRUE (d.song.notes.empty());
    EXPECT_TRUE (d.selection.empty());
    EXPECT_EQ (undoName (d), utf8 ("Effacer"));
    // The deletion emptied the selection, so there is nothing left to delete and no second undo
    // step is made.
    EXPECT_FALSE (d.deleteSelection());

    ASSERT_TRUE (d.undo());
    EXPECT_EQ (d.song.notes.size(), 2u);
    EXPECT_EQ (d.selection, (std::vector<uint64_t>{ 0, 1 }));
}

TEST (NoteEdits, SettingsAreOneUndoStepAndRefuseBadValues)
{
    Doc doc ({});
    auto& d = doc.document;
    // Settings are compared as a whole value, which lets the test check every field after undo and
    // redo at once.
    const auto original = settingsOf (d.song);

    auto zeroTempo = original;
    zeroTempo.tempo = 0.0;
    EXPECT_FALSE (d.applySettings (zeroTempo));
    auto noBeats = original;
    noBeats.beatsPerBar = 0;
    EXPECT_FALSE (d.applySettings (noBeats));
    // Applying what the song already has is refused, so confirming unchanged settings adds no undo
    // step.
    EXPECT_FALSE (d.applySettings (original));
    EXPECT_FALSE (d.undoManager.canUndo());

    auto changed = original.withTimeSignature (3, 4);
    changed.title = "Valse";
    changed.tempo = 120.0;
    const auto changes = d.changeCount;
    ASSERT_TRUE (d.applySettings (changed));
    EXPECT_TRUE (settingsOf (d.song) == changed);
    EXPECT_EQ (undoName (d), utf8 ("Réglages du morceau"));
    // Metre, title and tempo all changed, yet the count rises by exactly one: listeners of the
    // counter see a single edit.
    EXPECT_EQ (d.changeCount, changes + 1);

    ASSERT_TRUE (d.undo());
    EXPECT_TRUE (settingsOf (d.song) == original);
    // With nothing left after one undo, all three changes are shown to have been in the same step.
    EXPECT_FALSE (d.undoManager.canUndo());
    ASSERT_TRUE (d.redo());
    EXPECT_TRUE (settingsOf (d.song) == changed);
}

TEST (NoteEdits, AFailedActionKeepsSongAndHistoryIncludingRedo)
{
    Doc doc ({ note (0, 1, 60) });
    auto& d = doc.document;
    d.cursor = 1.0;
    ASSERT_TRUE (d.writeNote (62, 0));
    ASSERT_TRUE (d.writeNote (64, 0));
    // Leaves one step to undo and one to redo, so the refused actions below could damage either
    // side of the history.
    ASSERT_TRUE (d.undo());
    ASSERT_TRUE (d.undoManager.canRedo());

    const auto before = d.song;
    const auto selection = d.selection;
    // The action replaces a note the song does not have. Building it succeeds because its values
    // are within the limits; the missing note is found only when it is performed.
    auto stale = makeNoteEditAction (d.song, { { note (9, 1, 70) }, { note (9, 1, 72) } }, "Effacer");
    ASSERT_NE (stale, nullptr);
    EXPECT_FALSE (d.perform (std::move (stale)));
    EXPECT_FALSE (d.perform (std::unique_ptr<NoteEditAction>()));

    EXPECT_TRUE (sameSong (d.song, before));
    EXPECT_EQ (d.selection, selection);
    // A new edit normally discards the steps that could be redone, so a refused one must be
    // stopped before that happens.
    EXPECT_TRUE (d.undoManager.canRedo());
    EXPECT_EQ (d.undoManager.getRedoDescription(), utf8 ("Écrire une note"));
    ASSERT_TRUE (d.redo());
    EXPECT_EQ (d.song.notes.size(), 3u);
}

TEST (NoteEdits, ReplacingNotesFindsThemByValueAndKeepsNoteOrder)
{
    Song song;
    song.notes = { note (0, 1, 60), note (0, 1, 60), note (1, 1, 62) };

    // Removing a note twice needs two equal notes; a third is missing and changes nothing.
    const auto before = song;
    // Equal notes are counted, not just found: three are asked for and two exist. The addition is
    // dropped as well, so a replacement happens completely or not at all.
    EXPECT_FALSE (
        replaceNotes (song, { note (0, 1, 60), note (0, 1, 60), note (0, 1, 60) }, { note (5, 1, 1) }));
    EXPECT_TRUE (sameSong (song, before));
    // Spelling is part of a note's value, so a 62 spelt as a sharp does not match the unspelt one.
    EXPECT_FALSE (replaceNotes (song, { note (1, 1, 62, 0, 1) }, {}));
    EXPECT_TRUE (sameSong (song, before));

    ASSERT_TRUE (replaceNotes (song, { note (0, 1, 60), note (0, 1, 60) }, { note (0.5, 1, 61) }));
    expectNotes (song.notes, { note (0.5, 1, 61), note (1, 1, 62) });

    // Many notes at once are merged; the result is what inserting them one by one gives.
    std::mt19937 random (7);
    std::vector<SongNote> many;
    // Only 16 starts, 3 lengths, 5 pitches and 2 hands are possible, 480 combinations for 200
    // notes, so equal starts are certain and exact duplicates likely. Those are the cases where
    // merging could order notes differently from single insertion.
    for (int i = 0; i < 200; ++i)
        many.push_back (note ((double) (random() % 16) / 4.0, 0.25 * (1 + random() % 3),
                              48 + (int) (random() % 5), (int) (random() % 2)));

    // Copied before the merge so that both ways start from the same two notes.
    auto oneByOne = song;
    for (const auto& n : many)
        ASSERT_TRUE (replaceNotes (oneByOne, {}, { n }));
    ASSERT_TRUE (replaceNotes (song, {}, many));
    EXPECT_TRUE (std::is_sorted (song.notes.begin(), song.notes.end(), noteLess));
    EXPECT_TRUE (sameSong (song, oneByOne));

    // Removing everything again must take each duplicate as often as it was added. The random
    // pitches run from 48 to 52, so none can be mistaken for the two original notes.
    ASSERT_TRUE (replaceNotes (song, many, {}));
    expectNotes (song.notes, { note (0.5, 1, 61), note (1, 1, 62) });
}

TEST (NoteEdits, ActionsRefuseNotesOutsideTheSongLimits)
{
    Song song;
    auto finger6 = note (0, 1, 60);
    finger6.finger = 6;
    // NaN needs a check of its own kind, since comparing it with a limit is false whichever way it
    // is asked. The note at 79999.5 starts in range but ends past beat 80000.
    const SongNote refused[] = {
        note (-0.001, 1, 60),  note (std::nan (""), 1, 60),
        note (0, 0, 60),       note (0, -1, 60),
        note (79999.5, 1, 60), note (0, 1, -1),
        note (0, 1, 128),      finger6,
    };
    for (const auto& n : refused)
        EXPECT_EQ (makeNoteEditAction (song, { {}, { n } }, "Effacer"), nullptr) << n.start << " " << n.pitch;

    // Both limits are inclusive: this note ends exactly at beat 80000 and has the lowest pitch, 0.
    EXPECT_NE (makeNoteEditAction (song, { {}, { note (79999, 1, 0) } }, "Effacer"), nullptr);
    EXPECT_EQ (makeNoteEditAction (song, {}, "Effacer"), nullptr);

    // The song is full at 100000 notes. One more is refused, but exchanging one for another keeps
    // the count and is allowed.
    song.notes.assign (100000, note (0, 1, 60));
    EXPECT_EQ (makeNoteEditAction (song, { {}, { note (1, 1, 60) } }, "Effacer"), nullptr);
    EXPECT_NE (makeNoteEditAction (song, { { note (0, 1, 60) }, { note (1, 1, 60) } }, "Effacer"), nullptr);
}

TEST (NoteEdits, ClearingARange)
{
    Song song;
    song.notes = { note (0, 4, 60), note (1, 0.5, 62), note (1, 1, 40, 1), note (2, 1, 64), note (3, 1, 65) };

    // A range shorter than the 1e-6 beat tolerance is treated as empty, though it lies within a
    // sounding note.
    EXPECT_TRUE (clearRange (song, 0, 2, 2.0000005).removed.empty());

    // Clears hand 0 from beat 1 to 3. The four-beat note is removed and comes back with only its
    // first beat; nothing is kept of it after beat 3. The notes at 1 and 2 go entirely, while the
    // one starting at 3 is outside the range and the note at pitch 40 belongs to the other hand.
    const auto changes = clearRange (song, 0, 1, 3);
    expectNotes (changes.removed, { note (0, 4, 60), note (1, 0.5, 62), note (2, 1, 64) });
    expectNotes (changes.added, { note (0, 1, 60) });
}
