// The editing keys, played as juce::KeyPress values: the pitch of a note letter, the digit and
// point keys, fingering, arrows and the note and chord sequences typed as letters.

#include "editor/EditorKeys.h"
#include "editor/EditorDocument.h"
#include "editor/NoteEdits.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

using namespace mv;
using namespace mv::editor;

namespace
{
// Gives the key its own code as the typed character, as digits and punctuation need.
juce::KeyPress plain (int code)
{
    return juce::KeyPress (code, juce::ModifierKeys(), (juce::juce_wchar) code);
}

// No modifier is set even for a capital, so a test of Shift has to use shifted.
juce::KeyPress letter (char c) { return juce::KeyPress (c, juce::ModifierKeys(), (juce::juce_wchar) c); }

// A shifted letter arrives as a capital together with the modifier.
juce::KeyPress shifted (char upper)
{
    return juce::KeyPress (upper, juce::ModifierKeys::shiftModifier, (juce::juce_wchar) upper);
}

// The typed character is 0, so Ctrl keys have to be recognised by their code.
juce::KeyPress ctrl (int code) { return juce::KeyPress (code, juce::ModifierKeys::ctrlModifier, 0); }

// For keys that type no character here: arrows, Escape, function keys and the number pad.
juce::KeyPress special (int code) { return juce::KeyPress (code); }

SongNote note (double start, double length, int pitch, int hand = 0)
{
    SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    return n;
}

// A document together with the entry state that lasts from one key to the next: the last pitch,
// the start of the chord and a pending fingering. Each test plays a sequence through one instance.
struct Keys
{
    // loadSong sorts the notes, so the indexes used in selections refer to note order and not to
    // the order given here.
    explicit Keys (std::vector<SongNote> notes = {})
    {
        Song song;
        song.setTimeSignature (4, 4);
        song.notes = std::move (notes);
        document.loadSong (song, {});
    }

    // True means that the key was used. False leaves it to others, so tests check it even where
    // the document stays the same.
    bool press (const juce::KeyPress& key) { return document.keyPressed (entry, key); }

    EditorDocument document;
    NoteEntryState entry;
};
} // namespace

TEST (EditorKeys, LetterPitchIsTheNearestInTheKeySignature)
{
    struct Case
    {
        int letter, near, fifths, pitch;
    };
    // The candidates lie an octave apart and the nearest one from 0 to 127 wins. C near 66 is six
    // away from both 60 and 72, and the lower is taken. With seven flats C is C flat, 59 near 60;
    // near 0 it would be -1, so 11 is chosen. With seven sharps B is B sharp, 120 near 127 because
    // 132 is too high. H is not a note letter and gives -1.
    const Case cases[] = {
        { 'B', 60, 0, 59 },   { 'C', 66, 0, 60 },   { 'c', 66, 0, 60 },  { 'F', 64, 1, 66 },
        { 'F', 60, 1, 54 },   { 'C', 60, 1, 60 },   { 'B', 60, -1, 58 }, { 'E', 60, -1, 64 },
        { 'E', 60, -2, 63 },  { 'C', 60, -7, 59 },  { 'C', 0, -7, 11 },  { 'B', 60, 7, 60 },
        { 'B', 127, 7, 120 }, { 'G', 127, 0, 127 }, { 'A', 0, 0, 9 },    { 'H', 60, 0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pitchForLetter (c.letter, c.near, c.fifths), c.pitch)
            << (char) c.letter << " near " << c.near << " in " << c.fifths;
}

TEST (EditorKeys, LettersWriteNotesAndShiftBuildsAChord)
{
    Keys run;
    auto& d = run.document;
    for (char c : { 'c', 'd', 'e' })
        ASSERT_TRUE (run.press (letter (c)));

    ASSERT_EQ (d.song.notes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ (d.song.notes[i].start, (double) i);
        // The pitches 60, 62 and 64: each letter is placed near the note before it.
        EXPECT_EQ (d.song.notes[i].pitch, 60 + 2 * (int) i);
    }
    // Nobody pressed N: writing a letter turns input mode on by itself.
    EXPECT_TRUE (d.inputMode);
    EXPECT_DOUBLE_EQ (d.cursor, 3.0);
    EXPECT_EQ (run.entry.lastPitch, 64);

    // The plain C is written at 0 and moves the cursor to 1. The shifted letters go back to
    // chordStart, so all three notes start at 0 and the cursor stays at 1.
    Keys chord;
    ASSERT_TRUE (chord.press (letter ('c')));
    ASSERT_TRUE (chord.press (shifted ('E')));
    ASSERT_TRUE (chord.press (shifted ('G')));
    ASSERT_EQ (chord.document.song.notes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ (chord.document.song.notes[i].start, 0.0);
    EXPECT_EQ (chord.document.song.notes[2].pitch, 67);
    EXPECT_DOUBLE_EQ (chord.document.cursor, 1.0);
    EXPECT_DOUBLE_EQ (chord.entry.chordStart, 0.0);

    // Shift before anything was written: a plain note that starts the chord.
    Keys first;
    ASSERT_TRUE (first.press (shifted ('C')));
    ASSERT_EQ (first.document.song.notes.size(), 1u);
    EXPECT_DOUBLE_EQ (first.document.cursor, 1.0);
    EXPECT_DOUBLE_EQ (first.entry.chordStart, 0.0);
    // Joins the note above instead of following it, which shows that the first shifted letter has
    // set chordStart.
    ASSERT_TRUE (first.press (shifted ('E')));
    EXPECT_EQ (first.document.song.notes.size(), 2u);
    EXPECT_DOUBLE_EQ (first.document.song.notes[1].start, 0.0);
}

TEST (EditorKeys, DigitsChooseLengthsAndPointDots)
{
    Keys run;
    auto& d = run.document;
    // The 5 comes last because a quarter is the starting length: pressed first, it would pass
    // without doing anything.
    const std::pair<int, double> lengths[] = {
        { '3', 0.25 }, { '4', 0.5 }, { '6', 2.0 }, { '7', 4.0 }, { '5', 1.0 }
    };
    for (const auto& [code, length] : lengths)
    {
        ASSERT_TRUE (run.press (plain (code)));
        EXPECT_DOUBLE_EQ (d.duration, length);
    }
    ASSERT_TRUE (run.press (special (juce::KeyPress::numberPad6)));
    EXPECT_DOUBLE_EQ (d.duration, 2.0);

    // Without a pending fingering these digits have no meaning. They are passed on, and the length
    // stays as it was.
    for (int code : { '1', '2', '8', '9' })
        EXPECT_FALSE (run.press (plain (code))) << (char) code;
    EXPECT_DOUBLE_EQ (d.duration, 2.0);

    // The typed point, the pad's decimal point and the comma some layouts give it.
    for (const auto& key : { plain ('.'), special (juce::KeyPress::numberPadDecimalPoint), plain (',') })
    {
        // Each key is compared with the state just before it, as the point switches the dot on and
        // off in turn.
        const auto before = d.dotted;
        ASSERT_TRUE (run.press (key));
        EXPECT_NE (d.dotted, before);
    }

    // Outside input mode they change the selected notes' length, dotted or not.
    Keys selected ({ note (0, 1, 60), note (1, 1, 62) });
    selected.document.selection = { 0 };
    // The note grows from 1 to 2 beats, over the note at beat 1. The point then makes it 2 × 1.5 =
    // 3.
    ASSERT_TRUE (selected.press (plain ('6')));
    EXPECT_DOUBLE_EQ (selected.document.song.notes[0].length, 2.0);
    ASSERT_TRUE (selected.press (plain ('.')));
    EXPECT_DOUBLE_EQ (selected.document.song.notes[0].length, 3.0);
    EXPECT_EQ (selected.document.song.notes.size(), 1u); // the longer note swallowed beat 1

    // Digit 0 writes a rest in input mode.
    Keys rest ({ note (0, 1, 60) });
    // A rest is not stored as a note: writing it clears the beat at the cursor and moves on by the
    // current length.
    ASSERT_TRUE (rest.press (special (juce::KeyPress::numberPad0)));
    EXPECT_TRUE (rest.document.inputMode);
    EXPECT_TRUE (rest.document.song.notes.empty());
    EXPECT_DOUBLE_EQ (rest.document.cursor, 1.0);
}

TEST (EditorKeys, CtrlFThenADigitSetsTheFingeringOnlyWithASelection)
{
    Keys none ({ note (0, 1, 60) });
    // The key is used up although nothing is selected, but no fingering becomes pending, so the 3
    // that follows is an ordinary length.
    EXPECT_TRUE (none.press (ctrl ('f')));
    EXPECT_FALSE (none.entry.fingeringPending);
    ASSERT_TRUE (none.press (plain ('3')));
    EXPECT_DOUBLE_EQ (none.document.duration, 0.25);
    EXPECT_EQ (none.document.song.notes[0].finger, 0);

    Keys some ({ note (0, 1, 60) });
    some.document.selection = { 0 };
    // A capital code is accepted like the small one above.
    EXPECT_TRUE (some.press (ctrl ('F')));
    EXPECT_TRUE (some.entry.fingeringPending);
    ASSERT_TRUE (some.press (special (juce::KeyPress::numberPad3)));
    EXPECT_EQ (some.document.song.notes[0].finger, 3);
    // The pending state lasts for one digit, and that digit leaves the length alone.
    EXPECT_FALSE (some.entry.fingeringPending);
    EXPECT_DOUBLE_EQ (some.document.duration, 1.0);

    // A pending fingering gives 1 and 2 a meaning; 7 drops it and chooses a whole note.
    some.press (ctrl ('f'));
    ASSERT_TRUE (some.press (plain ('1')));
    EXPECT_EQ (some.document.song.notes[0].finger, 1);
    some.press (ctrl ('f'));
    ASSERT_TRUE (some.press (plain ('7')));
    EXPECT_FALSE (some.entry.fingeringPending);
    EXPECT_DOUBLE_EQ (some.document.duration, 4.0);
    EXPECT_EQ (some.document.song.notes[0].finger, 1);

    EXPECT_FALSE (some.press (ctrl ('z'))); // other Ctrl keys belong to the screen
    // Alt with a letter writes no note: it must not be mistaken for the plain letter.
    EXPECT_FALSE (some.press (juce::KeyPress ('c', juce::ModifierKeys::altModifier, 'c')));
}

TEST (EditorKeys, ArrowsWalkTheNotesOfAHandSkippingChords)
{
    Keys run ({ note (0, 1, 60), note (0, 1, 64), note (0, 1, 48, 1), note (1, 1, 62), note (2, 1, 50, 1) });
    auto& d = run.document;
    // Note order: 48 L, 60, 64 at 0; 62 at 1; 50 L at 2.

    ASSERT_TRUE (run.press (special (juce::KeyPress::rightKey)));
    // With nothing selected the right arrow takes the first note in order, here the 48 of hand 1,
    // and the current hand follows it.
    EXPECT_EQ (d.selection, std::vector<uint64_t>{ 0 });
    EXPECT_EQ (d.hand, 1);
    ASSERT_TRUE (run.press (special (juce::KeyPress::rightKey)));
    // From index 0 the walk passes 60, 64 and 62, which belong to hand 0, and stops at the next
    // note of hand 1.
    EXPECT_EQ (d.selection, std::vector<uint64_t>{ 4 });
    // Cursor, last pitch and chord start move with the selection, so a letter typed next continues
    // from the note reached.
    EXPECT_DOUBLE_EQ (d.cursor, 2.0);
    EXPECT_EQ (run.entry.lastPitch, 50);
    EXPECT_DOUBLE_EQ (run.entry.chordStart, 2.0);

    // Past the last note of the hand: unchanged.
    ASSERT_TRUE (run.press (special (juce::KeyPress::rightKey)));
    EXPECT_EQ (d.selection, std::vector<uint64_t>{ 4 });

    // From a chord whose other notes all start together: nothing further in the right hand.
    Keys chord ({ note (0, 1, 60), note (0, 1, 64), note (0, 1, 67) });
    chord.document.selection = { 0 };
    // The notes at the same start count as one step, so a lone chord has no next position.
    ASSERT_TRUE (chord.press (special (juce::KeyPress::rightKey)));
    EXPECT_EQ (chord.document.selection, std::vector<uint64_t>{ 0 });

    // Left with nothing selected takes the last note; then walks back through the right hand.
    d.selection.clear();
    ASSERT_TRUE (run.press (special (juce::KeyPress::leftKey)));
    EXPECT_EQ (d.selection, std::vector<uint64_t>{ 4 });
    d.selection = { 3 };
    ASSERT_TRUE (run.press (special (juce::KeyPress::leftKey)));
    // From 62 at beat 1 the step back lands on index 2, the 64, which is the last note of the
    // chord at beat 0 in that hand.
    EXPECT_EQ (d.selection, std::vector<uint64_t>{ 2 });
    EXPECT_EQ (d.hand, 0);

    // In input mode the cursor moves by the dotted length, never below 0.
    d.inputMode = true;
    d.cursor = 1.0;
    d.dotted = true;
    ASSERT_TRUE (run.press (special (juce::KeyPress::rightKey)));
    // A dotted quarter lasts 1.5, so the cursor goes from 1.0 to 2.5. Two steps back would give
    // 1.0 and then -0.5, which is held at 0.
    EXPECT_DOUBLE_EQ (d.cursor, 2.5);
    EXPECT_TRUE (d.selection.empty());
    ASSERT_TRUE (run.press (special (juce::KeyPress::leftKey)));
    ASSERT_TRUE (run.press (special (juce::KeyPress::leftKey)));
    EXPECT_DOUBLE_EQ (d.cursor, 0.0);

    Keys empty;
    EXPECT_TRUE (empty.press (special (juce::KeyPress::rightKey)));
    EXPECT_TRUE (empty.document.selection.empty());
}

TEST (EditorKeys, UpDownTransposeAndTheOtherKeys)
{
    Keys run ({ note (0, 1, 62), note (1, 1, 64) });
    auto& d = run.document;
    d.selection = { 0 };

    ASSERT_TRUE (run.press (special (juce::KeyPress::upKey)));
    EXPECT_EQ (d.song.notes[0].pitch, 63);
    EXPECT_EQ (run.entry.lastPitch, 63);
    // With Ctrl the step is an octave: 63 - 12 = 51. Without it the arrow moves by one semitone.
    ASSERT_TRUE (run.press (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (d.song.notes[0].pitch, 51);
    EXPECT_EQ (run.entry.lastPitch, 51);

    ASSERT_TRUE (run.press (letter ('j')));
    EXPECT_EQ (d.song.notes[0].spelling, -1); // the D sharp of the transpositions becomes E flat

    // Changes the hand for entry and also moves the selected note to it.
    ASSERT_TRUE (run.press (letter ('h')));
    EXPECT_EQ (d.hand, 1);
    ASSERT_EQ (d.selection.size(), 1u);
    // Looked up through the selection, because the hand is part of the note order and changing it
    // may move the note to another index.
    EXPECT_EQ (d.song.notes[d.selection[0]].hand, 1);
    // Two more presses go from 1 through 2 back to 0: the hands form a cycle of three.
    run.press (letter ('h'));
    run.press (letter ('h'));
    EXPECT_EQ (d.hand, 0);

    // N starts input mode at the last selected note.
    d.selection = { 1 };
    ASSERT_TRUE (run.press (letter ('n')));
    EXPECT_TRUE (d.inputMode);
    EXPECT_DOUBLE_EQ (d.cursor, 1.0);
    ASSERT_TRUE (run.press (letter ('n')));
    EXPECT_FALSE (d.inputMode);

    // Both states are set by hand, to show that a single Escape ends them together.
    run.entry.fingeringPending = true;
    d.inputMode = true;
    ASSERT_TRUE (run.press (special (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (d.inputMode);
    EXPECT_FALSE (run.entry.fingeringPending);

    EXPECT_FALSE (run.press (letter ('x')));
    EXPECT_FALSE (run.press (special (juce::KeyPress::F5Key)));

    d.selection.clear();
    // With nothing to delete the key is not used, so it may still serve something else.
    EXPECT_FALSE (run.press (special (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (run.press (special (juce::KeyPress::backspaceKey)));
    d.selection = { 0, 1 };
    EXPECT_TRUE (run.press (special (juce::KeyPress::backspaceKey)));
    EXPECT_TRUE (d.song.notes.empty());
}
