/*
 * Turns the lesson's callbacks into counters, per-note verdicts and a percentage. A hit is first
 * counted as right; with rhythm judging on, its start is checked at once and its pitch is then
 * remembered until keyReleased() or tick() judges the length. Those two and noteHit() share the
 * held-note arrays, where -1 means nothing is being timed. reset() must come before the hits,
 * since it sizes the verdicts that noteHit() checks its index against.
 */
#include "Scoring.h"

#include "i18n/Translation.h"
#include "song/LevelFromDifficulty.h"

#include <algorithm>
#include <cmath>

namespace mv
{
Scoring::Scoring() { clearHeldNotes(); }

void Scoring::setLevel (double difficulty)
{
    switch (levelFromDifficulty (difficulty))
    {
        case 1:
            tolerance = 0.35;
            break;
        case 3:
            tolerance = 0.15;
            break;
        default:
            tolerance = 0.25;
            break;
    }
    // One value serves both as beats and as a share of a note's length, so a stricter level
    // narrows both.
    lengthFactor = tolerance;
}

int Scoring::percent() const
{
    if (right + missed == 0 && wrong == 0)
        return -1;

    // Off-rhythm hits earn half, and a wrong key adds half a note to the divisor: 8 right, 2 of
    // them off, 1 missed and 2 wrong give 7 * 100 / 10 = 70. The small addend keeps a whole result
    // that rounding left just below its integer from being floored one lower.
    const double score =
        std::floor ((right - offRhythm * 0.5) * 100.0 / std::max (right + missed + wrong * 0.5, 1.0) + 1e-9);
    return (int) std::clamp (score, 0.0, 100.0);
}

juce::String Scoring::summary (const Lesson& lesson) const
{
    // Each label keeps its figure on its line: the space between them does not break.
    const juce::String glue = juce::String::charToString (0x00a0);
    const auto label = [&glue] (const char* text) { return i18n::translate (text).trim() + glue; };
    const auto withFigure = [&glue] (const char* text, int figure)
    {
        // Replaced before the figure goes in, so the spaces on both sides of %1 stay unbroken
        // wherever a translation puts it.
        return i18n::substituteArgs (
            i18n::translate (text).replace (" %1", glue + "%1").replace ("%1 ", "%1" + glue),
            { juce::String (figure) });
    };

    auto text = label (MV_TRANSLATABLE ("Justes ")) + juce::String (right) + glue + "/" + glue
                + juce::String (expected);
    text << "   " << label (MV_TRANSLATABLE ("   Fausses ")) << wrong;
    if (lesson.mode == Lesson::realTimeMode)
        text << "   " << label (MV_TRANSLATABLE ("   Ratées ")) << missed;
    if (judgeRhythm == 1)
        text << "   " << withFigure (MV_TRANSLATABLE ("Hors rythme %1"), offRhythm);
    if (const int score = percent(); score != -1)
        text << "   " << withFigure (MV_TRANSLATABLE ("Score %1 %"), score);
    return text;
}

//==============================================================================
void Scoring::clearHeldNotes() { heldNote.fill (-1); }

// With a factor of 0.25, a 4-beat note gets 1 beat of slack and a half-beat note gets the minimum,
// 0.25.
double Scoring::slackFor (double length) const { return std::max (length * lengthFactor, tolerance); }

void Scoring::markOffRhythm (unsigned noteIndex, bool forItsLength)
{
    // Only a right note can be downgraded, so one hit costs at most one off-rhythm mark. It stays
    // in `right`; percent() takes off the half.
    if (noteIndex >= verdicts.size() || verdicts[noteIndex] != rightNote)
        return;
    verdicts[noteIndex] = offRhythmNote;
    ++offRhythm;
    if (forItsLength)
        ++offDuration;
}

void Scoring::reset (const Lesson& lesson)
{
    right = offRhythm = offDuration = missed = wrong = 0;
    expected = lesson.expectedCount;
    verdicts.assign (lesson.song.notes.size(), notHit);
    clearHeldNotes();
}

void Scoring::repeated (const Lesson& lesson)
{
    // Unlike reset(), the counters run on; only the verdicts and held notes start afresh.
    expected = lesson.expectedCount;
    verdicts.assign (lesson.song.notes.size(), notHit);
    clearHeldNotes();
}

void Scoring::noteHit (const Lesson& lesson, unsigned noteIndex, double timingError)
{
    if (noteIndex >= verdicts.size() || noteIndex >= lesson.song.notes.size())
        return;

    ++right;
    verdicts[noteIndex] = rightNote;
    if (judgeRhythm == 0)
        return;

    if (std::abs (timingError) > tolerance)
    {
        // A badly timed start is already marked, so its length is not timed.
        markOffRhythm (noteIndex, false);
        return;
    }

    // Two notes of one pitch struck by one key (both hands): time the longer one.
    const auto& note = lesson.song.notes[noteIndex];
    if (note.pitch < 0 || note.pitch > 127)
        return;
    const auto key = (size_t) note.pitch;
    const int held = heldNote[key];
    if (held >= 0 && heldSince[key] == lesson.position && (size_t) held < lesson.song.notes.size()
        && lesson.song.notes[(size_t) held].length >= note.length)
        return;

    heldNote[key] = (int) noteIndex;
    heldSince[key] = lesson.position;
}

void Scoring::keyReleased (const Lesson& lesson, int pitch)
{
    if (pitch < 0 || pitch > 127)
        return;
    const auto key = (size_t) pitch;
    const int index = heldNote[key];
    if (index < 0)
        return;
    // Freed before judging, so tick() cannot judge the same note again.
    heldNote[key] = -1;
    if ((size_t) index >= lesson.song.notes.size())
        return;

    const double length = lesson.song.notes[(size_t) index].length;
    const double slack = slackFor (length);
    const double held = lesson.position - heldSince[key];
    // The early limit never asks for less than half the length: with 0.25 slack, a quarter-beat
    // note must be held from 0.125 to 0.5 beats.
    if (held > length + slack || held < length - std::min (length * 0.5, slack))
        markOffRhythm ((unsigned) index, true);
}

void Scoring::tick (const Lesson& lesson)
{
    for (size_t key = 0; key < heldNote.size(); ++key)
    {
        const int index = heldNote[key];
        if (index < 0)
            continue;
        if ((size_t) index >= lesson.song.notes.size())
        {
            heldNote[key] = -1;
            continue;
        }
        const double length = lesson.song.notes[(size_t) index].length;
        // An overlong note is marked while the key is still down; the later release then finds -1
        // and does nothing.
        if (lesson.position - heldSince[key] > length + slackFor (length))
        {
            markOffRhythm ((unsigned) index, true);
            heldNote[key] = -1;
        }
    }
}

bool Scoring::holdsFinish (const Lesson&)
{
    // Turns false by itself once the position passes the last held note's limit, because tick()
    // drops overdue notes.
    return std::any_of (heldNote.begin(), heldNote.end(), [] (int index) { return index >= 0; });
}

void Scoring::noteMissed (const Lesson&, unsigned) { ++missed; }

void Scoring::wrongNote (const Lesson&, int) { ++wrong; }
} // namespace mv
