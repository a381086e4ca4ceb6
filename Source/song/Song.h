#pragma once

/** The song record: the one in-memory form of a piece of music.

    Every reader (Luam, MIDI, MusicXML, the built-in songs, the take recorder, score
    recognition) fills one and hands it over by move; the lesson, the views, the editor and the
    writers consume it. Time is counted in quarter beats (a quarter note is 1.0, beat 0 is the
    start of the first bar); pitches are MIDI note numbers.

    Plain values with no locking: whoever holds a song owns it. Readers may fill one on a
    worker thread and move it to the message thread. A copy shares the improvisation frame.

    Every reader ends the same way: checkSongLimits() (SongLimits.h), then normalise() and
    sort(), then a move into the caller's song, so a failed read leaves the caller's song as
    it was.
*/

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mv
{
struct ImproFrame;

/** One note. It has no velocity; `spelling` says how it is written (pitch 61 with -1 is
    D flat, with +1 C sharp) and is cleared whenever the note is transposed. */
struct SongNote
{
    double start = 0.0;  // quarter beats
    double length = 1.0; // quarter beats
    int32_t pitch = 60;  // 0 to 127
    int32_t hand = 0;    // 0 right, 1 left, 2 pedal (organ pedalboard)
    int32_t finger = 0;  // 0 none, 1 thumb to 5 little finger
    int32_t foot = 0;    // 0 none, 1 right toe, 2 right heel, 3 left toe, 4 left heel
    int8_t spelling = 0; // -2 double flat to +2 double sharp, 0 = not given
    /** 0, or the length the note is written with when it sounds shorter: a key one hand holds
        while the other strikes it is one key, released at the strike, but the page prints the
        held note whole (NotesAsWritten.h). */
    double writtenLength = 0.0;

    /** For a black key: true when spelt with a flat, false with a sharp, otherwise the key
        signature decides (flats when keyFifths < 0). Always false for a white key. */
    bool spelledFlat (int keyFifths) const;

    bool operator== (const SongNote&) const = default;
};

/** A timed text. */
struct SongMark
{
    enum Kind
    {
        chordSymbol = 0,
        textMarker = 1,
        rehearsalMark = 2
    };

    double beat = 0.0;
    juce::String text;
    int32_t kind = chordSymbol;

    bool operator== (const SongMark&) const = default;
};

/** An organ registration or expression change. */
struct OrganEvent
{
    enum Kind
    {
        presetChange = 0,
        manualsChange = 1,
        expressionChange = 2
    };

    double beat = 0.0;
    int32_t kind = presetChange;
    juce::String preset;     // preset code to apply (presetChange)
    juce::String manual;     // the division the preset applies to (presetChange)
    float expression = 1.0f; // 0 to 1 (expressionChange)
    juce::String right;      // manual of the right hand (manualsChange; empty = unchanged)
    juce::String left;       // manual of the left hand (manualsChange; empty = unchanged)
    juce::String pedal;      // manual of the pedal notes (manualsChange; empty = unchanged)

    bool operator== (const OrganEvent&) const = default;
};

struct Song
{
    std::shared_ptr<ImproFrame> improFrame; // shared by copies
    juce::String title;
    juce::String composer;
    juce::String id; // "builtin:", "library:", "user:" or "editor:" prefix tells the origin
    juce::String instructions;
    juce::String subtitle;
    juce::String levelText;
    juce::String hands;
    double level = 0.0;             // 0 = unknown
    double tempo = 90.0;            // quarter beats per minute
    int32_t beatsInBar = 4;         // whole quarter beats; the fallback bar length
    int32_t timeNumerator = 0;      // 0 = none
    int32_t timeDenominator = 0;    // 0 = none
    int32_t timeSignatureBeats = 0; // beatsInBar when the time signature was set
    int32_t keyFifths = 0;          // -7 to 7, negative for flats
    std::vector<SongNote> notes;
    std::vector<SongMark> marks;
    juce::String instrument; // "piano", "organ" ... empty when the track names none
    juce::String preset;     // organ preset code, empty = none
    std::vector<OrganEvent> organEvents;

    /** Stable sort of every list: notes by start, pitch then hand (starts compared exactly);
        marks and organ events by beat alone, so equal beats keep their order. */
    void sort();

    /** Sets n/d and a bar of n x 4 / d quarter beats rounded half to even (at least 1) in
        both beatsInBar and timeSignatureBeats. Does nothing unless n >= 1 and d >= 1. */
    void setTimeSignature (int numerator, int denominator);

    /** The time signature is in force while both its numbers are set and beatsInBar still
        equals timeSignatureBeats; otherwise these give max (1, beatsInBar), it and 4. */
    double beatsPerBar() const;
    int timeSignatureNumerator() const;
    int timeSignatureDenominator() const;

    bool hasPedalNotes() const;

    /** The largest note end, at least 0. */
    double lengthInBeats() const;

    /** 60 and 72 when there are no notes. */
    int lowestPitch() const;
    int highestPitch() const;

    /** Shifts the song back by whole bars so that its first note lies in the first bar.
        Marks that fall before the start are dropped; organ events that fall before it are
        replaced by the registration they leave at beat 0. */
    void normalise();

    /** The second half of normalise(), for a reader that shifted its song itself (on its own
        exact time grid): drops the marks before beat 0 and replaces the organ events before
        it by the registration they leave at beat 0. */
    void settleBeforeStart();
};
} // namespace mv
