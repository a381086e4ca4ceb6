#pragma once

/** The key a passage is heard in, for naming its chords: which triads are the key's own, how a
    chord heard incomplete is completed, how a chord's root is spelt when no note writes it.

    The key signature gives a major key and its relative minor. The song is heard in the minor
    one when its notes say so: the minor key's raised leading tone sounds, or the lowest notes
    of its first and last chords are on the minor tonic. A passage whose notes leave that key
    (an F sharp in C major) is heard in the neighbouring key that holds them: the dominant's,
    the subdominant's, or the relative one.

    Pure functions; any thread. */

#include "song/Song.h"

#include <cstdint>
#include <vector>

namespace mv
{
struct ChordKey
{
    int tonic = 0;      // pitch class
    bool minor = false; // minor keys hold their raised sixth and seventh too
    int fifths = 0;     // the key signature, -7 to 7, of this key or its relative major

    /** The pitch classes of the key as bits (bit 0 for C). */
    uint16_t scale() const;

    /** A triad the key builds on one of its degrees. */
    struct Triad
    {
        int root = 0;       // pitch class
        const char* suffix; // "", "m" or "dim"
        int third = 4;      // 3 or 4 semitones
        double rank = 0.0;  // how readily a teacher reaches for it: tonic 3, dominant and
                            // subdominant 2.5, then the other degrees
    };

    /** The key's triads: the major key's seven; in a minor key the natural minor's and the
        harmonic minor's major dominant and diminished leading-tone triad. */
    const std::vector<Triad>& triads() const;

    /** The third (3 or 4 semitones) the key gives a triad on `root`, the dominant of a minor key
        major; 0 when the key builds no major or minor triad there. */
    int thirdAbove (int root) const;

    /** The name of a pitch class as the key writes it ("G#" in A minor, "Bb" in F major); a
        class outside the key is named as the key signature suggests (sharps above 0
        fifths, flats below, C# Eb F# Ab Bb at 0). */
    juce::String nameOf (int pitchClass) const;
};

/** The song's key from its key signature and its notes (sorted by start). */
ChordKey keyOfSong (const std::vector<SongNote>& notes, int keyFifths);

/** The key of the passage [from, to): the song's, or the neighbouring key that holds the notes
    sounding there. */
ChordKey keyOfPassage (const ChordKey& songKey, const std::vector<SongNote>& notes, double from, double to);

/** The notes (sorted by start) whose classes lie outside the key, in order: the only ones
    keyOfPassage() weighs, so it gives the same key from them alone, for a song's every passage
    at a fraction of the cost. */
std::vector<SongNote> notesOutsideKey (const ChordKey& songKey, const std::vector<SongNote>& notes);
} // namespace mv
