#pragma once

/** Every key of the settings file, its default, and the one way to read and write it.

    A key is read where its value is applied, with the default written here, and written the
    moment the learner changes it: write() sets the value and saves the file at once, so the
    file on disk follows each change (nothing is batched for later). Enumerated keys are stored
    as texts and read as the int values their users work with; an absent or unknown text reads
    as the key's default, never as an error. The seven chord keys are read and written together
    as one ChordOptions record.

    Everything goes through mv::appSettings(), so message thread only. Only an interactive
    main screen writes: the snapshot mode reads and writes no settings.
*/

#include "song/chords/Options.h"

#include <array>

namespace mv::settings
{
struct BoolKey
{
    const char* name;
    bool fallback;
};

struct IntKey
{
    const char* name;
    int fallback;
};

struct TextKey
{
    const char* name;
    const char* fallback;
};

/** A key stored as one of a few texts: texts[i] stands for the value first + i. */
struct ChoiceKey
{
    const char* name;
    std::array<const char*, 5> texts; // the unused tail is nullptr
    int first;
    int fallback; // the value of an absent or unknown text
};

// clang-format off
inline constexpr TextKey   language          { "language", "" };          // empty: the system language
inline constexpr BoolKey   noteLetters       { "noteLetters", false };
inline constexpr ChoiceKey pcKeyboard        { "pcKeyboard", { "off", "oneRow", "twoRows" }, 0, 1 }; // pckeys::Layout
inline constexpr IntKey    pcLowest1         { "pcLowest1", -1 };         // -1: the layout's default
inline constexpr IntKey    pcLowest2         { "pcLowest2", -1 };
inline constexpr TextKey   pcKeyboardOrder   { "pcKeyboardOrder", "" };   // two keyboard names joined by "|"
inline constexpr IntKey    keyboardZoom      { "keyboardZoom", 22 };      // white keys; the panel clamps to 11..52
inline constexpr BoolKey   keyboardFit       { "keyboardFit", true };
inline constexpr TextKey   keyPalette        { "keyPalette", "" };        // empty: the first palette
inline constexpr TextKey   customNotes       { "customNotes", "" };
inline constexpr TextKey   customFingers     { "customFingers", "" };
inline constexpr TextKey   customHands       { "customHands", "" };
inline constexpr TextKey   customMode        { "customMode", "" };
inline constexpr BoolKey   showNoteNames     { "showNoteNames", true };
inline constexpr ChoiceKey noteWriting       { "noteWriting", { "simple", "solfege" }, 0, 0 };  // NoteWriting
inline constexpr ChoiceKey scoreAccidentals  { "scoreAccidentals", { "each", "key" }, 0, 0 }; // 1: by the key signature
inline constexpr ChoiceKey scoreNamesPlace   { "scoreNamesPlace", { "below", "above" }, 0, 0 }; // 1: above the notes
inline constexpr BoolKey   scoreColourNotes  { "scoreColourNotes", false };
inline constexpr BoolKey   showFingers       { "showFingers", true };
inline constexpr BoolKey   funMode           { "funMode", true };
inline constexpr BoolKey   micListen         { "micListen", false };
inline constexpr TextKey   micCalibration    { "micCalibration", "" };
inline constexpr BoolKey   organPedalSplitOn { "organPedalSplitOn", true };
inline constexpr IntKey    organPedalSplit   { "organPedalSplit", 48 };   // snapped to an allowed split by its reader
inline constexpr TextKey   organConsole      { "organConsole", "" };      // JSON; removed when the console is empty
inline constexpr TextKey   organPedalInput   { "organPedalInput", "" };   // former key: converted once, then removed
inline constexpr ChoiceKey practiceHands     { "practiceHands", { "right", "left", "both", "pedal", "all" }, 0, 2 }; // Lesson::practise*
inline constexpr ChoiceKey playMode          { "playMode", { "wait", "noWait" }, 0, 0 };
inline constexpr ChoiceKey judging           { "judging", { "notes", "notesAndRhythm" }, 0, 0 };
inline constexpr ChoiceKey listenOrder       { "listenOrder", { "once", "loop", "playlist", "shuffle" }, 0, 0 };
inline constexpr ChoiceKey display           { "display", { "staff", "falling", "both", "chords" }, 1, 1 };
inline constexpr TextKey   chordWriting      { "chordWriting", "" };      // chordOptions() reads the seven chord keys
inline constexpr TextKey   chordSource       { "chordSource", "" };
inline constexpr TextKey   chordStep         { "chordStep", "" };
inline constexpr BoolKey   chordSimple       { "chordSimple", false };
inline constexpr BoolKey   chordBass         { "chordBass", true };
inline constexpr IntKey    chordGridPerLine  { "chordGridPerLine", 4 };   // clamped to 2..8 when read
inline constexpr BoolKey   chordGridPercent  { "chordGridPercent", false };
inline constexpr BoolKey   fallingEffects    { "fallingEffects", true };
inline constexpr TextKey   soundInstrument   { "soundInstrument", "" };   // empty: the catalogue's default row
inline constexpr ChoiceKey editorView        { "editorView", { "page", "continuous" }, 0, 0 };
inline constexpr ChoiceKey editorPaper       { "editorPaper", { "a4", "letter" }, 0, 0 };
inline constexpr TextKey   toursDone         { "toursDone", "" };
inline constexpr BoolKey   tourOffered       { "tourOffered", false };
// clang-format on

/** The stored value, or the key's default when absent. A boolean is true when its text's
    leading integer is not 0 (so "true" reads as false); an integer is the text's leading
    integer. */
bool read (const BoolKey& key);
int read (const IntKey& key);
juce::String read (const TextKey& key);
int read (const ChoiceKey& key);

/** The value a stored text stands for: the key's default for any text not in its list. */
int choiceValue (const ChoiceKey& key, const juce::String& text);

/** The text stored for a value: the default's text for a value outside the key's range. */
juce::String choiceText (const ChoiceKey& key, int value);

/** The seven chord keys as one record; "chordGridPerLine" clamped to 2..8. */
ChordOptions chordOptions();

/** Set-then-save: the new value is in the file when the call returns, unless the save fails;
    then it stays pending in memory and goes out with the next save that succeeds. */
void write (const BoolKey& key, bool value);
void write (const IntKey& key, int value);
void write (const TextKey& key, const juce::String& value);
void write (const ChoiceKey& key, int value);
void write (const ChordOptions& options);

/** Removes the key and saves. */
void remove (const TextKey& key);
} // namespace mv::settings
