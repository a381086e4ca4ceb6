// The score editor's keys: how a key press becomes an edit of the document.

#include "EditorKeys.h"

#include "EditorDocument.h"

#include "song/Accidentals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace mv::editor
{
namespace
{
// Length in beats by digit: 3 gives 0.25, 5 gives 1.0, 7 gives 4.0. The zero entries are not read,
// since keyPressed looks up 3 to 7.
constexpr double lengthOfDigit[] = { 0.0, 0.0, 0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 0.0, 0.0 };

/** 0 to 9 for the digits of the main keyboard and of the number pad, else -1. The X11 layer
    hands the pad's digits over with the main keyboard's codes; other systems use their own. */
int digitOf (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code >= '0' && code <= '9')
        return code - '0';

    const int pad[] = { juce::KeyPress::numberPad0, juce::KeyPress::numberPad1, juce::KeyPress::numberPad2,
                        juce::KeyPress::numberPad3, juce::KeyPress::numberPad4, juce::KeyPress::numberPad5,
                        juce::KeyPress::numberPad6, juce::KeyPress::numberPad7, juce::KeyPress::numberPad8,
                        juce::KeyPress::numberPad9 };
    for (int digit = 0; digit < 10; ++digit)
        if (code == pad[digit])
            return digit;
    return -1;
}

/** 'A' to 'Z' for the letter keys in either case, else 0. */
int letterOf (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 'A';
    if (code >= 'A' && code <= 'Z')
        return code;
    return 0;
}

/** The typed point or the pad's decimal point. The X11 layer delivers the latter as the
    character it types, a comma in some layouts, so a comma counts too. */
bool isDecimalPoint (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto typed = key.getTextCharacter();
    return code == juce::KeyPress::numberPadDecimalPoint || code == '.' || code == ',' || typed == '.'
           || typed == ',';
}

bool isCtrl (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return mods.isCtrlDown() || mods.isCommandDown();
}

// Makes a single selected note the reference for typing: the next letter lands near its pitch, and
// Shift with a letter joins the chord at its start. With no or several notes selected, the entry
// state stays.
void noteSelectedAlone (const EditorDocument& document, NoteEntryState& entry)
{
    if (document.selection.size() != 1 || document.selection.front() >= document.song.notes.size())
        return;

    const auto& note = document.song.notes[document.selection.front()];
    entry.lastPitch = note.pitch;
    entry.chordStart = note.start;
}
} // namespace

int pitchForLetter (int letter, int nearPitch, int keyFifths)
{
    if (letter >= 'a' && letter <= 'z')
        letter = letter - 'a' + 'A';

    // The key signature can push this outside 0 to 11: with seven flats C becomes -1, so octave 0
    // is skipped below and octave 5 gives 59.
    auto pitchClass = letterPitchClass (letter);
    if (pitchClass < 0)
        return -1;

    static constexpr char sharpOrder[] = "FCGDAEB";
    static constexpr char flatOrder[] = "BEADGCF";
    // Each accidental of the signature is compared with the letter. With two sharps, F and C are
    // raised, so C near 60 gives 61. The limit of 7 keeps the index inside the strings.
    for (int i = 0; i < std::min (std::abs (keyFifths), 7); ++i)
        if ((keyFifths > 0 ? sharpOrder : flatOrder)[i] == letter)
            pitchClass += keyFifths > 0 ? 1 : -1;

    int best = -1;
    // Example of a tie: C near 66 is 6 away from both 60 and 72, and 60 is kept. The differences
    // are taken in long long so that an extreme nearPitch cannot overflow.
    for (int octave = 0; octave <= 10; ++octave)
    {
        const auto candidate = pitchClass + 12 * octave;
        if (candidate < 0 || candidate > 127)
            continue;
        // Candidates rise, so the first of two at equal distance is the lower one.
        if (best < 0
            || std::abs ((long long) candidate - nearPitch) < std::abs ((long long) best - nearPitch))
            best = candidate;
    }
    return best;
}

// The first matching test returns, so their order matters. False means an unused key or an edit
// that was not carried out.
bool EditorDocument::keyPressed (NoteEntryState& entry, const juce::KeyPress& key)
{
    const auto digit = digitOf (key);
    const auto letter = letterOf (key);
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    // Waits for one key only. Digits 0 to 5 are taken here before they can mean a rest or a
    // length; any other key is handled as usual below.
    if (entry.fingeringPending)
    {
        entry.fingeringPending = false;
        if (digit >= 0 && digit <= 5)
            return setSelectionFingering (digit);
    }

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey
        || code == juce::KeyPress::numberPadDelete)
        return deleteSelection();

    if (code == juce::KeyPress::escapeKey)
    {
        inputMode = false;
        entry.fingeringPending = false;
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const bool forwards = code == juce::KeyPress::rightKey;
        if (inputMode)
        {
            // Stops at the start of the song: from 0.5, a step back of 1 gives 0.
            cursor = std::max (0.0, cursor + (forwards ? writtenLength() : -writtenLength()));
            selection.clear();
            ++changeCount;
        }
        else
        {
            moveBetweenNotes (forwards);
        }
        noteSelectedAlone (*this, entry);
        return true;
    }

    // Tested before the general Ctrl check, which would otherwise refuse the octave steps.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const auto step = isCtrl (key) ? 12 : 1;
        const auto result = transposeSelection (code == juce::KeyPress::upKey ? step : -step);
        noteSelectedAlone (*this, entry);
        return result;
    }

    // Without this, Ctrl+0, which EditorMenu maps to fitWidth, would write a rest. Ctrl+F arms the
    // fingering key if something is selected.
    if (isCtrl (key))
    {
        if (letter != 'F')
            return false;
        entry.fingeringPending = !selection.empty();
        return true;
    }

    if (mods.isAltDown())
        return false;

    if (letter == 'N')
    {
        // Entering input mode moves the cursor onto the last selected note, so the next letter is
        // written from there in that note's hand.
        inputMode = !inputMode;
        if (inputMode && !selection.empty() && selection.back() < song.notes.size())
        {
            const auto& last = song.notes[selection.back()];
            cursor = last.start;
            hand = last.hand;
        }
        ++changeCount;
        return true;
    }

    if (digit >= 3 && digit <= 7)
    {
        duration = lengthOfDigit[digit];
        // In input mode the new length waits for the next note; otherwise it is applied to the
        // selection at once.
        if (!inputMode && !selection.empty())
            setSelectionDuration (writtenLength());
        return true;
    }

    if (isDecimalPoint (key))
    {
        dotted = !dotted;
        if (!inputMode && !selection.empty())
            setSelectionDuration (writtenLength());
        return true;
    }

    if (digit == 0)
    {
        inputMode = true;
        return writeRest();
    }

    if (letter >= 'A' && letter <= 'G')
    {
        inputMode = true;
        const auto pitch = pitchForLetter (letter, entry.lastPitch, song.keyFifths);

        bool written = false;
        // Shift adds to the last chord. With the chord at 4 and the cursor at 5, the cursor goes
        // to 4 for the writing and back to 5, even if the note is refused.
        if (mods.isShiftDown() && entry.chordStart < cursor)
        {
            const auto after = cursor;
            cursor = entry.chordStart;
            written = writeNote (pitch, 1);
            cursor = after;
        }
        else
        {
            // Stored before writeNote, which moves the cursor past the new note.
            entry.chordStart = cursor;
            written = writeNote (pitch, 0);
        }

        // Set after success, so that the next letter is measured from a note that was written.
        if (written)
            entry.lastPitch = pitch;
        return written;
    }

    if (letter == 'J')
        return respellSelection();

    if (letter == 'H')
    {
        // Cycles 0, 1, 2 and back to 0, then gives the result to any selected notes.
        hand = (hand + 1) % 3;
        if (!selection.empty())
            setSelectionHand (hand);
        ++changeCount;
        return true;
    }

    return false;
}

// Steps to the nearest note of the same hand with another start, so a chord counts as one step. If
// notes 0 and 1 share a start and note 3 is the next in that hand, going forwards from 0 selects
// 3.
void EditorDocument::moveBetweenNotes (bool forwards)
{
    const auto& notes = song.notes;
    if (notes.empty())
        return;

    size_t chosen = 0;
    if (selection.empty())
    {
        chosen = forwards ? 0 : notes.size() - 1;
    }
    else
    {
        const auto from = (size_t) (forwards ? selection.back() : selection.front());
        if (from >= notes.size())
            return;
        const auto& startNote = notes[from];
        bool found = false;
        for (auto i = from; !found;)
        {
            // Checked before moving, because i is unsigned and would wrap below zero.
            if (forwards ? i + 1 >= notes.size() : i == 0)
                return; // past either end: nothing changes
            i = forwards ? i + 1 : i - 1;
            if (notes[i].hand == startNote.hand && notes[i].start != startNote.start)
            {
                chosen = i;
                found = true;
            }
        }
    }

    selection = { (uint64_t) chosen };
    cursor = notes[chosen].start;
    hand = notes[chosen].hand;
    ++changeCount;
}
} // namespace mv::editor
