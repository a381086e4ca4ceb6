#pragma once

/** Records what the learner plays during one take and turns it into a song.

    The main screen feeds it every key press and release and every sustain pedal change,
    stamped with the lesson clock in beats of the piece, clears it whenever a new take begins,
    and at the end of a scored piece calls toSong() and hands the result to saveTake().

    Message thread only.
*/

#include "song/Song.h"

#include <vector>

namespace mv
{
/** One recorded change. */
struct TakeEvent
{
    double beat = 0.0;  // lesson clock, quarter beats of the piece
    int pitch = -1;     // 0 to 127, -1 for a pedal event
    bool down = false;  // key or pedal pressed
    bool pedal = false; // a sustain pedal change
    int hand = 0;       // for a key press: 0 right, 1 left, 2 pedal division; else 0

    bool operator== (const TakeEvent&) const = default;
};

class TakeRecorder
{
public:
    void clear();

    /** Pitches outside 0..127 are ignored, and so is a beat that is not a finite number
        (it could not be ordered among the others). */
    void noteOn (int pitch, double beat, int hand);
    void noteOff (int pitch, double beat);

    void pedal (bool down, double beat);

    /** The number of key presses recorded; no take is saved when it is 0. */
    int noteCount() const;

    /** The take as a song of its own: the piece's title, identifier, metre, key, instrument
        and preset, its tempo times the speed factor (a factor of 0 or less counts as 1,
        the result kept within 1..999), and one note per sounding key.

        The take starts at the first key press or at the origin cap, whichever is earlier, so
        a learner who comes in late still sits in the right bar; nothing lasts beyond `end`.
        A released key keeps sounding while the pedal is down, a key struck again ends its
        previous sound, and no note is shorter than one tick (1/6720 beat). The song is sorted
        but neither normalised nor checked against the song limits. */
    Song toSong (const Song& piece, double tempoFactor, double originCap, double end) const;

    const std::vector<TakeEvent>& events() const { return recorded; }

private:
    std::vector<TakeEvent> recorded;
};
} // namespace mv
