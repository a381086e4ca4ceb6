#pragma once

/** Counts a take while the lesson judges it.

    The lesson's one listener: besides hits, misses and wrong keys it judges rhythm when asked
    to, counting a hit as off-rhythm when it was struck too early or too late or held too short
    or too long, and it gives the take's score in per cent and the status line's summary.
    The main screen owns one next to its lesson, attaches it with Lesson::setListener, sets the
    judging mode and the level, and reads the counters and verdicts.

    Message thread only, called from the lesson.
*/

#include "practice/Lesson.h"

namespace mv
{
class Scoring : public Lesson::Listener
{
public:
    /** Values of `verdicts`. */
    static constexpr int notHit = 0;
    static constexpr int rightNote = 1;
    static constexpr int offRhythmNote = 2;

    Scoring();

    int judgeRhythm = 0;        ///< 0 the notes alone, 1 the notes and their rhythm
    double tolerance = 0.25;    ///< beats a hit may lie from its note's start; least release slack
    double lengthFactor = 0.25; ///< share of a note's length allowed as release slack

    int expected = 0;
    int right = 0;
    int offRhythm = 0;
    int offDuration = 0;
    int missed = 0;
    int wrong = 0;
    std::vector<int> verdicts;           ///< per song note
    std::array<int, 128> heldNote;       ///< by note pitch: the hit note whose release is timed, -1 none
    std::array<double, 128> heldSince{}; ///< lesson position at which that note was hit

    /** Tolerance and length factor from the level class of a song's difficulty. */
    void setLevel (double difficulty);

    /** The score in per cent, -1 when nothing was hit, missed or played wrong. */
    int percent() const;

    /** The status line of the take. */
    juce::String summary (const Lesson& lesson) const;

    //==============================================================================
    void reset (const Lesson&) override;
    void noteHit (const Lesson&, unsigned noteIndex, double timingError) override;
    void noteMissed (const Lesson&, unsigned noteIndex) override;
    void wrongNote (const Lesson&, int pitch) override;
    void keyReleased (const Lesson&, int pitch) override;
    void tick (const Lesson&) override;
    bool holdsFinish (const Lesson&) override;
    void repeated (const Lesson&) override;

private:
    void markOffRhythm (unsigned noteIndex, bool forItsLength);
    double slackFor (double length) const;
    void clearHeldNotes();
};
} // namespace mv
