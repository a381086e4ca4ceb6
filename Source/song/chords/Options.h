#pragma once

/** How the learner wants chords shown, and the names under which the settings keep each
    choice. The main screen reads and writes the settings keys ("chordWriting", "chordSource",
    "chordStep", "chordSimple", "chordBass", "chordGridPerLine", "chordGridPercent"); the
    chord grid and the views only read the record. Any thread. */

#include <juce_core/juce_core.h>

#include <cstdint>

namespace mv
{
enum class ChordWriting : int32_t
{
    name = 0, // root and bass in the interface language's note names
    code = 1, // as written in the song
    off = 2
};

enum class ChordSource : int32_t
{
    automatic = 0, // the song's chord marks when it has any, else recognised from the notes
    file = 1,      // chord marks only
    notes = 2      // recognised from the notes only
};

enum class ChordStep : int32_t
{
    automatic = 0, // half bars in even metres, joined when the halves name one harmony
    bar = 1,
    half = 2,
    beat = 3
};

struct ChordOptions
{
    ChordWriting writing = ChordWriting::name;
    ChordSource source = ChordSource::automatic;
    ChordStep step = ChordStep::automatic;
    int32_t vocabulary = 0;   // 1 simple chords only, 0 the full vocabulary
    bool bass = true;         // show the bass of slash chords
    int32_t gridPerLine = 4;  // bars per row of the chord grid view, 2 to 8
    bool gridPercent = false; // the grid view writes "%" for a bar repeating the bar before
};

/** Settings names: "name" "code" "off"; "auto" "file" "notes"; "auto" "bar" "half" "beat".
    A value outside the table gives the name of value 0; a name matched exactly gives its value,
    any other text value 0. */
juce::String chordWritingName (ChordWriting writing);
juce::String chordSourceName (ChordSource source);
juce::String chordStepName (ChordStep step);
ChordWriting chordWritingFromName (const juce::String& name);
ChordSource chordSourceFromName (const juce::String& name);
ChordStep chordStepFromName (const juce::String& name);

/** The text shown for a chord symbol: nothing when off, the symbol as written for "code", the
    symbol with its root and bass in the interface language's note names for "name". */
juce::String chordLabel (const juce::String& symbol, ChordWriting writing);
} // namespace mv
