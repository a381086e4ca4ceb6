/*
 * Keeps key and pedal changes in the order they arrive, then replays them to build a song. toSong
 * sorts a copy by beat, shifts the times so that the take starts at 0, and feeds PendingNotes,
 * which holds the sounding keys and appends a note to the song when a sound ends. The recording
 * itself is left unchanged.
 */
#include "practice/takes/Recorder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mv
{
namespace
{
constexpr double oneTick = 1.0 / 6720.0;

struct PendingNote
{
    double start = 0.0;
    int hand = 0;
    bool held = true;
};

/** The sounding keys of a take while its events are replayed. */
class PendingNotes
{
public:
    explicit PendingNotes (Song& target)
        : song (target)
    {
    }

    void press (int pitch, double t, int hand)
    {
        // Ends a sound left by the pedal, or by a press that had no release, so a pitch has at
        // most one pending note.
        close (pitch, t);
        byPitch[(size_t) pitch].push_back ({ t, hand, true });
    }

    void release (int pitch, double t, bool pedalDown)
    {
        // Under the pedal the note stays listed but no longer held, until the pedal lifts, the key
        // is struck again or the take ends.
        for (auto& note : byPitch[(size_t) pitch])
            note.held = false;

        if (!pedalDown)
            close (pitch, t);
    }

    void pedalReleased (double t)
    {
        for (int pitch = 0; pitch < 128; ++pitch)
        {
            const auto& notes = byPitch[(size_t) pitch];
            if (std::none_of (notes.begin(), notes.end(), [] (const PendingNote& n) { return n.held; }))
                close (pitch, t);
        }
    }

    void closeAll (double t)
    {
        for (int pitch = 0; pitch < 128; ++pitch)
            close (pitch, t);
    }

private:
    void close (int pitch, double t)
    {
        auto& notes = byPitch[(size_t) pitch];
        for (const auto& pending : notes)
        {
            SongNote note;
            note.start = pending.start;
            note.length = std::max (t - pending.start, oneTick);
            note.pitch = pitch;
            note.hand = pending.hand;
            note.finger = 0;
            note.foot = 0;
            note.spelling = 0;
            song.notes.push_back (note);
        }
        notes.clear();
    }

    Song& song;
    std::array<std::vector<PendingNote>, 128> byPitch;
};

bool isKeyPress (const TakeEvent& e) { return e.down && !e.pedal; }
} // namespace

void TakeRecorder::clear() { recorded.clear(); }

void TakeRecorder::noteOn (int pitch, double beat, int hand)
{
    if (pitch >= 0 && pitch <= 127 && std::isfinite (beat))
        recorded.push_back ({ beat, pitch, true, false, hand });
}

void TakeRecorder::noteOff (int pitch, double beat)
{
    if (pitch >= 0 && pitch <= 127 && std::isfinite (beat))
        recorded.push_back ({ beat, pitch, false, false, 0 });
}

void TakeRecorder::pedal (bool down, double beat)
{
    if (std::isfinite (beat))
        recorded.push_back ({ beat, -1, down, true, 0 });
}

int TakeRecorder::noteCount() const
{
    return (int) std::count_if (recorded.begin(), recorded.end(), isKeyPress);
}

Song TakeRecorder::toSong (const Song& piece, double tempoFactor, double originCap, double end) const
{
    Song song;
    song.title = piece.title;
    song.id = piece.id;
    song.setTimeSignature (piece.timeSignatureNumerator(), piece.timeSignatureDenominator());
    song.keyFifths = piece.keyFifths;
    song.instrument = piece.instrument;
    song.preset = piece.preset;

    const double factor = tempoFactor > 0.0 ? tempoFactor : 1.0;
    song.tempo = std::clamp (piece.tempo * factor, 1.0, 999.0);

    auto events = recorded;
    // Stable, so changes on the same beat keep their recorded order: a release followed at once by
    // a new press is not swapped with it.
    std::stable_sort (events.begin(), events.end(),
                      [] (const TakeEvent& a, const TakeEvent& b) { return a.beat < b.beat; });

    auto firstPress = std::find_if (events.begin(), events.end(), isKeyPress);
    // With a cap of 0, a first press at beat 2.5 leaves the origin at 0; a first press at -0.5
    // moves it to -0.5, and an end of 16 then gives a length of 16.5.
    const double origin = firstPress != events.end() ? std::min (originCap, firstPress->beat) : originCap;
    const double length = end - origin > 0.0 ? end - origin : 0.0;

    PendingNotes pending (song);
    bool pedalDown = false;

    for (const auto& e : events)
    {
        // Changes before the origin are moved to 0, not dropped, so a pedal pressed early still
        // holds the first notes.
        double t = e.beat - origin;
        if (t > length)
            t = length;
        else if (t < 0.0)
            t = 0.0;

        if (e.pedal)
        {
            pedalDown = e.down;
            if (!pedalDown)
                pending.pedalReleased (t);
        }
        else if (e.down)
        {
            pending.press (e.pitch, t, e.hand);
        }
        else
        {
            pending.release (e.pitch, t, pedalDown);
        }
    }

    // Keys still held or sustained at the end get their notes only here.
    pending.closeAll (length);
    song.sort();
    return song;
}
} // namespace mv
