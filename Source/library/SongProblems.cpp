/*
 * Gathers the findings in one pass over the notes, counting the bad ones first so that each kind
 * of problem gives one line however many notes share it.
 */
#include "SongProblems.h"

#include "i18n/Utf8.h"

#include <algorithm>
#include <cmath>

namespace mv
{
juce::StringArray songProblems (const Song& song)
{
    juce::StringArray problems;

    if (song.notes.empty())
        problems.add ("aucune note");

    const bool tempoFinite = std::isfinite (song.tempo);
    if (!tempoFinite || song.tempo < 10.0 || song.tempo > 400.0)
        problems.add ("tempo " + juce::String (song.tempo));

    int outOfRange = 0, badTiming = 0;
    double latestEnd = 0.0;
    for (const auto& note : song.notes)
    {
        if (note.pitch < 0 || note.pitch > 127)
            ++outOfRange;

        // The finite tests are needed because NaN compares false and would slip past both limits.
        // A note counted here stays out of latestEnd, so it cannot distort the duration.
        if (!std::isfinite (note.start) || !std::isfinite (note.length) || note.start < 0.0
            || note.length <= 0.0)
            ++badTiming;
        else
            latestEnd = std::max (latestEnd, note.start + note.length);
    }

    if (outOfRange > 0)
        problems.add (juce::String (outOfRange) + utf8 (" note(s) hors de 0 à 127"));
    if (badTiming > 0)
        problems.add (juce::String (badTiming) + utf8 (" note(s) au temps ou à la durée invalide"));

    // Guards the division. With latestEnd 7300 at tempo 120, 3650 seconds pass the hour and are
    // reported as 61 min.
    if (tempoFinite && song.tempo > 0.0)
    {
        const double seconds = latestEnd * 60.0 / song.tempo;
        if (seconds > 3600.0)
            problems.add (utf8 ("durée de ") + juce::String (juce::roundToInt (seconds / 60.0)) + " min");
    }

    return problems;
}
} // namespace mv
