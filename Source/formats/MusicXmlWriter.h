#pragma once

/** The editor's MusicXML export: a song as a MusicXML 4.0 partwise document.

    One part "P1" for the keyboard with two staves (three when the song has pedal notes):
    treble from the right hand, bass from the left, the pedals below. Measures are cut from the
    song's bar length; each staff's notes are grouped into chords (equal start and end) and the
    chords into voices; a chord that crosses a bar line is split and tied; durations are
    written as note types with dots and triplets where one fits. Chord symbols become harmony
    elements, text and rehearsal marks directions, fingerings and pedal heel and toe marks
    technical notations.

    Times are counted on a grid of 6720 ticks per quarter note; the divisions written are the
    largest unit that still expresses every duration and offset written (a song of quarters
    only gets divisions 1). The writer never refuses a song: what the file cannot carry is
    reported as translated French lines appended to the loss list.

    The text is produced in two steps so that a 100,000-note song takes a fraction of a
    second: the measures are collected as compact records while the common divisor of the
    durations is found, then streamed as text in the framework XML writer's own layout.

    No shared state: any thread.
*/

#include "song/Song.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace mv::editor
{
/** Ticks per quarter note of the writers' grid. */
inline constexpr int64_t ticksPerQuarter = 6720;

/** One row of the note-type tables: a duration written as a type with dots, or a triplet. */
struct NoteType
{
    int64_t ticks;
    const char* type; // "whole", "half", "quarter", "eighth", "16th", "32nd", "64th"
    int dots;
    bool triplet;
};

/** One piece of a written duration; `type` is null when no note type fits (an odd length). */
struct NotePiece
{
    int64_t ticks;
    const NoteType* type;

    bool operator== (const NotePiece&) const = default;
};

/** The pieces of one duration in ticks, longest first; their ticks add up to the duration. */
std::vector<NotePiece> noteTypeFor (int64_t ticks);

/** Notes of one hand sharing their start and end tick, by ascending pitch. */
struct StaffChord
{
    int64_t startTick = 0;
    int64_t endTick = 0;
    std::vector<const SongNote*> notes; // point into the song given to collectStaffVoices
};

/** Chords that never overlap, in time order. `nextChord` is the writer's place in them. */
struct StaffVoice
{
    std::vector<StaffChord> chords;
    int64_t nextChord = 0;
};

/** The voices of one hand's staff (0 right, 1 left, 2 pedal): each chord goes to the first
    voice that is free at its start (longer chords first at equal starts). There is always a
    first voice, empty for a hand without notes. */
std::vector<StaffVoice> collectStaffVoices (const Song& song, int hand);

/** A chord symbol read as root, alteration, quality and optional bass ("Cm7/Bb": C, 0, "m7",
    B, -1). The alterations are -1, 0 or +1; `bassStep` is 0 when there is no bass. */
struct ChordSymbolParts
{
    char rootStep = 'C';
    int rootAlter = 0;
    juce::String quality;
    char bassStep = 0;
    int bassAlter = 0;
};

/** Reads a symbol starting with a letter A to G; none for anything else. Root and bass take
    every sign that follows their letter ("F##7" is F double sharp, "Cbsus4/A𝄪" C flat over A
    double sharp); the bass is what follows the last "/" when it is a letter and signs alone. */
std::optional<ChordSymbolParts> parseChordSymbol (const juce::String& text);

/** The whole MusicXML document. `rights` and `footer` may be empty; `losses` may be null. */
juce::String songToMusicXml (const Song& song, const juce::String& rights, juce::StringArray* losses,
                             const juce::String& footer);

/** The tick of a time in beats: the nearest integer to beats x 6720 (0 for a time that is
    not a number). */
int64_t beatsToTicks (double beats);
} // namespace mv::editor
