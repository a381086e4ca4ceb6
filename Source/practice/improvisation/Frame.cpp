/*
 * Answers which chord is in force at a beat, which keys fit it and whether the beat lies on the
 * grid, and records the free notes. A key is tested against the range first, then against the
 * current chord's notes or the frame's own list. The take stays sorted by start, then pitch.
 */
#include "Frame.h"

#include <algorithm>
#include <cmath>

namespace mv
{
const ImproFrame::Chord* ImproFrame::chordAt (double beat) const
{
    if (chords.empty())
        return nullptr;

    // Chords are sorted by beat: the one in force is the last that starts by the beat.
    const auto after = std::upper_bound (chords.begin(), chords.end(), beat + 1e-9,
                                         [] (double b, const Chord& c) { return b < c.beat; });
    if (after == chords.begin())
        return nullptr;

    const auto& chord = *std::prev (after);

    // With no next chord to end it, the last chord stops at its bar line: in 4/4, one at beat 5
    // ends at (1 + 1) * 4 = 8.
    if (after == chords.end())
    {
        const double bar = (double) std::max (1, beatsPerBar);
        const double endOfItsBar = (std::floor (chord.beat / bar + 1e-9) + 1.0) * bar - 1e-9;
        if (beat >= endOfItsBar)
            return nullptr;
    }

    return chord.notes.empty() ? nullptr : &chord;
}

bool ImproFrame::allowsNote (int pitch, double beat) const
{
    if (pitch < lowest || pitch > highest)
        return false;

    const std::vector<int>* allowed = &notes;

    if (followChords)
    {
        const auto* chord = chordAt (std::max (beat, 0.0));
        if (chord == nullptr)
            return true;
        allowed = &chord->notes;
    }

    if (allowed->empty())
        return true;

    const int pitchClass = ((pitch % 12) + 12) % 12;
    return std::find (allowed->begin(), allowed->end(), pitchClass) != allowed->end();
}

std::vector<int> ImproFrame::allowedNotes (double beat) const
{
    std::vector<int> result;
    for (int pitch = std::max (lowest, 0); pitch <= std::min (highest, 127); ++pitch)
        if (allowsNote (pitch, beat))
            result.push_back (pitch);
    return result;
}

bool ImproFrame::isOnGrid (double beat) const
{
    if (grid <= 0.0)
        return true;

    // Distance to the nearest grid line, in beats: with grid 0.5, beat 1.6 gives q = 3.2, so 0.1,
    // within the 0.125 allowed.
    const double q = beat / grid;
    return grid * std::abs (q - std::round (q)) <= std::min (grid * 0.25, 0.25) + 1e-9;
}

int ImproFrame::barOf (double beat) const
{
    const double bar = std::floor (beat / (double) std::max (1, beatsPerBar));
    return (int) std::clamp (bar, 0.0, (double) std::max (0, bars - 1));
}

void ImproFrame::takeNoteOn (int pitch, float velocity, double beat)
{
    // The window sits a quarter beat early: a 32-beat frame takes -0.25 up to, but not including,
    // 31.75. The negated test also turns away NaN.
    if (!(beat >= -0.25) || beat >= lengthInBeats() - 0.25)
        return;

    // Notes arrive in time order, so the place is nearly always at the end.
    auto pos = take.size();
    while (pos > 0)
    {
        const auto& before = take[pos - 1];
        const bool startsEarlier = before.start < beat - 1e-9;
        const bool sameBeatNotAbove = std::abs (before.start - beat) <= 1e-9 && before.pitch <= pitch;
        if (startsEarlier || sameBeatNotAbove)
            break;
        --pos;
    }

    take.insert (take.begin() + (std::ptrdiff_t) pos, TakeNote{ pitch, velocity, beat, -1.0, outsideNote });
}

void ImproFrame::takeNoteOff (int pitch, double beat)
{
    // The newest held note of the pitch is closed; clamping its length at 0 keeps -1 for held
    // notes alone.
    for (auto i = take.size(); i-- > 0;)
    {
        auto& note = take[i];
        if (note.pitch == pitch && note.length == -1.0)
        {
            note.length = std::max (beat - note.start, 0.0);
            return;
        }
    }
}
} // namespace mv
