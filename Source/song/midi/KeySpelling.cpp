/*
 * Finds the likeliest key signature from how long each pitch class sounds, then writes sharps or
 * flats onto black-key notes that have no spelling. spellFromPassageKeys() settles the song's key
 * first, then walks the notes once and looks for a new passage key only when the bar changes.
 * Notes in time order therefore need one key search per bar at most.
 */
#include "KeySpelling.h"

#include "song/Accidentals.h"
#include "song/chords/Key.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace mv
{
int signatureOfNotes (const std::vector<SongNote>& notes)
{
    std::array<double, 12> time{};
    for (const auto& note : notes)
        time[(size_t) (((note.pitch % 12) + 12) % 12)] += std::max (note.length, 0.0);

    int best = 0;
    // Starts below zero so that signature 0 wins even when there are no notes.
    double bestTime = -1.0;
    for (const int fifths : { 0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6 })
    {
        // Each fifth moves the tonic by 7 semitones: -3 gives -21, whose remainder -9 wraps to 3,
        // E flat.
        const ChordKey major{ ((fifths * 7) % 12 + 12) % 12, false, fifths };
        const auto scale = major.scale();
        double inside = 0.0;
        for (int pc = 0; pc < 12; ++pc)
            if ((scale >> pc) & 1u)
                inside += time[(size_t) pc];
        // Strictly more: of two signatures holding the notes alike, the plainer one (tried first).
        if (inside > bestTime + 1e-9)
        {
            best = fifths;
            bestTime = inside;
        }
    }
    return best;
}

void spellFromPassageKeys (Song& song, bool signatureGiven)
{
    const double barLength = song.beatsPerBar();
    if (song.notes.empty() || !(barLength > 0.0) || !std::isfinite (barLength))
        return;

    const auto songKey =
        keyOfSong (song.notes, signatureGiven ? song.keyFifths : signatureOfNotes (song.notes));
    long long keyBar = -1;
    ChordKey key = songKey;
    for (auto& note : song.notes)
    {
        if (note.spelling != 0 || !isBlackKey (note.pitch))
            continue;
        const auto bar = (long long) std::floor (std::max (note.start, 0.0) / barLength);
        if (bar != keyBar)
        {
            const double start = (double) bar * barLength;
            // With 4-beat bars, bar 2 starts at 8 and is heard from 4 to 16.
            key = keyOfPassage (songKey, song.notes, start - barLength, start + 2.0 * barLength);
            keyBar = bar;
        }
        const auto name = key.nameOf (((note.pitch % 12) + 12) % 12);
        note.spelling = (int8_t) (name.endsWithChar ('b') ? -1 : (name.endsWithChar ('#') ? 1 : 0));
    }
}
} // namespace mv
