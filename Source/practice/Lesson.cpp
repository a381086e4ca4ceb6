/*
 * Runs the clock of a song and judges the learner's keys against it. Each reset or repetition goes
 * through buildSteps, which puts every note either into a step to be played or into the program's
 * own lists; the clock, the key matching and the queries then read those tables. advance moves the
 * position, holds or misses steps according to the mode, hands out the program's notes and finally
 * tests for the end. A key is tried first as a match, then as a free improvisation key, and is
 * wrong only when both fail. The tables depend on song, mode and hands, so a change to one of them
 * needs a reset.
 */
#include "Lesson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mv
{
namespace
{
constexpr double chordSpread = 1.0 / 32.0; // notes this close to a step's first note join it
constexpr double realTimeLateness = 0.5;   // a step is missed once the clock is this far past it

bool isKey (int pitch) { return pitch >= 0 && pitch < 128; }

// The second remainder brings negative numbers into 0 to 11: -6 % 12 is -6 in C++, and ends up as
// 6.
int pitchClass (int pitch) { return ((pitch % 12) + 12) % 12; }
} // namespace

Lesson::Lesson()
{
    for (auto& row : matchedPitch)
        row.fill (-1);
    reset();
}

//==============================================================================
void Lesson::setListener (Listener* newListener)
{
    listener = newListener;
    if (listener != nullptr)
        listener->reset (*this);
}

void Lesson::setSong (const Song& newSong)
{
    song = newSong;
    // The steps, the program's lists and the binary searches all rely on notes in order of start,
    // so the copy is sorted before reset builds them.
    song.sort();
    hasPedalNotes = song.hasPedalNotes();
    reset();
}

void Lesson::setMode (int newMode)
{
    mode = newMode;
    reset();
}

void Lesson::setHands (int newHands)
{
    hands = newHands;
    reset();
}

void Lesson::setImproZone (std::optional<ImproZone> zone) { improZoneOverride = zone; }

//==============================================================================
void Lesson::buildSteps()
{
    const auto count = song.notes.size();
    steps.clear();
    states.assign (count, pending);
    stepOfNote.assign (count, -1);
    programByStart.clear();
    soundingReach.resize (count);
    expectedCount = rightCount = missedCount = wrongCount = 0;

    double reach = -std::numeric_limits<double>::infinity();
    double songEnd = 0.0;

    for (unsigned i = 0; i < count; ++i)
    {
        const auto& note = song.notes[i];
        reach = std::max (reach, endOf (note));
        // A running maximum never falls, so notesSoundingAt can search it by halves even when a
        // long early note outlasts many later ones.
        soundingReach[i] = reach;
        // The end counts the full length, while endOf silences a note at 95 % of it, so every stop
        // falls before the end.
        songEnd = std::max (songEnd, note.start + note.length);

        if (!isPractised (note))
        {
            states[i] = playedByProgram;
            programByStart.push_back (i);
            continue;
        }

        ++expectedCount;
        // The spread is measured from the step's first note, not from the previous one, so a slow
        // roll cannot stretch a step. Notes at 0, 0.03 and 0.06 give two steps, because 0.06 is
        // more than 0.03125 past 0.
        if (steps.empty() || note.start > steps.back().beat + chordSpread)
            steps.push_back ({ note.start, {}, false });
        steps.back().notes.push_back (i);
        stepOfNote[i] = (int) steps.size() - 1;
    }

    // The same notes ordered by where they fall silent, so that appendProgramNotes can find the
    // stops of a tick by binary search too.
    programByEnd = programByStart;
    std::stable_sort (programByEnd.begin(), programByEnd.end(),
                      [this] (unsigned a, unsigned b)
                      { return endOf (song.notes[a]) < endOf (song.notes[b]); });

    endBeat = songEnd;
    // An improvisation frame may be longer than the written notes; the lesson then runs to the end
    // of the frame.
    if (songHasFrame())
        endBeat = std::max (endBeat, frame.lengthInBeats());
}

void Lesson::reset()
{
    ++songRevision;
    if (songHasFrame())
    {
        // The lesson records into its own copy of the frame, which starts with an empty take.
        frame = *song.improFrame;
        frame.take.clear();
    }

    buildSteps();
    currentStep = 0;
    // One bar before beat 0, as a count-in; repeatFromTop starts at 0 instead.
    position = -song.beatsPerBar();
    waiting = false;
    waitedBeats = elapsedBeats = 0.0;
    // With no notes and no frame there is nothing to run, and the lesson is over at once.
    finished = song.notes.empty() && !songHasFrame();

    heldKeys.fill (false);
    freeKeys.fill (false);
    freePedalKeys.fill (false);
    for (auto& row : matchedPitch)
        row.fill (-1);
    lastWrongPitch = -1;
    secondsSinceWrong = 1e9;
    repeats = 0;

    if (listener != nullptr)
        listener->reset (*this);
}

void Lesson::restart() { repeatFromTop(); }

void Lesson::repeatFromTop()
{
    // buildSteps sets the counters to those of a single round, so the earlier rounds are added
    // back. With 20 practised notes, the second round shows 40 expected.
    const int kept[] = { expectedCount, rightCount, missedCount, wrongCount };
    buildSteps();
    expectedCount += kept[0];
    rightCount += kept[1];
    missedCount += kept[2];
    wrongCount += kept[3];

    currentStep = 0;
    position = 0.0;
    waiting = false;
    waitedBeats = 0.0;
    for (auto& row : matchedPitch)
        row.fill (-1);
    ++repeats;

    // The listener and onRepeat are called before the take is cleared, so both can still read what
    // was played in the round just ended.
    if (listener != nullptr)
        listener->repeated (*this);
    if (onRepeat)
        onRepeat();
    if (songHasFrame())
        frame.take.clear();
}

void Lesson::skipDoneSteps()
{
    const auto before = currentStep;
    // Real-time mode may have completed later steps early, so several can be passed in one go.
    while (currentStep < steps.size() && steps[currentStep].done)
        ++currentStep;
    // The waiting time belongs to one step; carried over, it would make the next hit look late.
    if (currentStep != before)
        waitedBeats = 0.0;
}

//==============================================================================
void Lesson::advance (double seconds, std::vector<AppNote>& appNotes)
{
    // This goes on after the end, so the last wrong key keeps ageing when the clock has stopped.
    secondsSinceWrong += seconds;
    if (finished)
        return;

    // Half a second at tempo 120 and speed 0.5 is 0.5 * 120 / 60 * 0.5 = 0.5 beats.
    const double beats = seconds * song.tempo / 60.0 * speed;
    // Unlike position, this clock also runs while the lesson waits for a key.
    elapsedBeats += beats;
    if (listener != nullptr)
        listener->tick (*this);

    const double from = position;
    double to = from + beats;

    if (mode == waitMode)
    {
        waiting = false;
        if (currentStep < steps.size() && to >= steps[currentStep].beat)
        {
            // The clock stops on the step's beat but never runs backwards. From 3.9 to 4.1 with a
            // step at 4, it is held at 4 and 0.1 goes into waitedBeats; the next ticks add their
            // whole length.
            const double held = std::max (steps[currentStep].beat, from);
            waiting = true;
            waitedBeats += to - held;
            to = held;
        }
    }
    else
    {
        // Listen mode comes through here as well, but has no steps, so nothing is missed.
        for (auto s = currentStep; s < steps.size() && to > steps[s].beat + realTimeLateness; ++s)
        {
            auto& step = steps[s];
            if (step.done)
                continue;
            for (auto index : step.notes)
            {
                // In a chord played only in part, the notes already hit keep their state and only
                // the rest are missed.
                if (states[index] != pending)
                    continue;
                states[index] = missed;
                ++missedCount;
                if (listener != nullptr)
                    listener->noteMissed (*this, index);
            }
            step.done = true;
        }
        skipDoneSteps();
    }

    appendProgramNotes (from, to, appNotes);
    // The position must be in place before checkEnd, which compares it with the end and may set it
    // back to 0 for a new round.
    position = to;
    checkEnd();
}

void Lesson::appendProgramNotes (double from, double to, std::vector<AppNote>& appNotes)
{
    // While a step holds the clock, from equals to and the program stays silent. Its notes on the
    // same beat sound once the step is played and the clock moves on.
    if (!(to > from))
        return;

    // The notes that start or stop in [from, to), in song order, so that a note that both
    // starts and stops here gives its "on" first and repeated pitches stay in sequence.
    scratch.clear();
    const auto startsFrom =
        std::lower_bound (programByStart.begin(), programByStart.end(), from,
                          [this] (unsigned i, double b) { return song.notes[i].start < b; });
    for (auto it = startsFrom; it != programByStart.end() && song.notes[*it].start < to; ++it)
        scratch.push_back (*it);

    const auto endsFrom =
        std::lower_bound (programByEnd.begin(), programByEnd.end(), from,
                          [this] (unsigned i, double b) { return endOf (song.notes[i]) < b; });
    for (auto it = endsFrom; it != programByEnd.end() && endOf (song.notes[*it]) < to; ++it)
        scratch.push_back (*it);

    std::sort (scratch.begin(), scratch.end());
    // A note that starts and stops within this tick is in both lists; without this its on and off
    // would be sent twice.
    scratch.erase (std::unique (scratch.begin(), scratch.end()), scratch.end());

    for (auto index : scratch)
    {
        if (states[index] != playedByProgram)
            continue;
        const auto& note = song.notes[index];
        const bool pedal = note.hand == 2;
        // The range includes from and excludes to, so a start exactly on a tick's boundary belongs
        // to the following tick alone and is sent once.
        if (from <= note.start && note.start < to)
            appNotes.push_back ({ note.pitch, true, pedal });
        if (from <= endOf (note) && endOf (note) < to)
            appNotes.push_back ({ note.pitch, false, pedal });
    }
}

void Lesson::checkEnd()
{
    double end = endBeat;
    if (loop)
    {
        const double bar = song.beatsPerBar();
        // A loop ends on a whole bar to keep the beat: with 4 beats to the bar, an end at 14.5
        // becomes 16. The small subtraction keeps an end at 16 plus a rounding error from growing
        // to 20.
        end = std::ceil (end / bar - 1e-9) * bar;
    }

    if (currentStep < steps.size() || position < end)
        return;
    // A listener that holds the finish is asked again on each tick, while the clock runs on past
    // the end.
    if (listener != nullptr && listener->holdsFinish (*this))
        return;

    if (loop)
        repeatFromTop();
    else
        finished = true;
}

//==============================================================================
void Lesson::keyDown (int pitch, float velocity)
{
    if (!isKey (pitch))
        return;
    heldKeys[(size_t) pitch] = true;
    keyGoesDown (pitch, velocity, false);
}

void Lesson::pedalKeyDown (int pitch, float velocity)
{
    if (!isKey (pitch))
        return;
    keyGoesDown (pitch, velocity, true);
}

void Lesson::keyGoesDown (int pitch, float velocity, bool pedal)
{
    // The key forgets what it hit last time, so its release cannot report an old note.
    matchedPitch[pedal ? 1 : 0][(size_t) pitch] = -1;

    if (finished || mode == listenMode)
        return;

    if (matchKey (pitch, pedal))
        return;

    // Matching comes first, so a written note inside the free zone is still judged as a hit.
    if (isFreeKey (pitch, pedal))
    {
        const float clamped = std::clamp (velocity, 0.0f, 1.0f);
        (pedal ? freePedalKeys : freeKeys)[(size_t) pitch] = true;
        // The take is timed by the song position, but the callback by elapsedBeats, which does not
        // stand still during a wait.
        if (songHasFrame())
            frame.takeNoteOn (pitch, clamped, position);
        if (onFreeNote)
            onFreeNote (pitch, clamped, elapsedBeats, true);
        return;
    }

    ++wrongCount;
    lastWrongPitch = pitch;
    secondsSinceWrong = 0.0;
    if (listener != nullptr)
        listener->wrongNote (*this, pitch);
}

void Lesson::keyUp (int pitch)
{
    if (!isKey (pitch))
        return;
    heldKeys[(size_t) pitch] = false;
    endFreeNote (pitch, false);

    auto& matched = matchedPitch[0][(size_t) pitch];
    // The matched note can lie in another octave than the key, for a pedal note played below the
    // split. The release then names the note that was hit, not the key.
    const int released = matched >= 0 ? matched : pitch;
    matched = -1;
    if (listener != nullptr)
        listener->keyReleased (*this, released);
}

void Lesson::pedalKeyUp (int pitch)
{
    if (!isKey (pitch))
        return;
    endFreeNote (pitch, true);

    auto& matched = matchedPitch[1][(size_t) pitch];
    const int released = matched;
    matched = -1;
    // Unlike keyUp, a pedal that hit nothing is not reported at all.
    if (released >= 0 && listener != nullptr)
        listener->keyReleased (*this, released);
}

void Lesson::endFreeNote (int pitch, bool pedal)
{
    auto& free = (pedal ? freePedalKeys : freeKeys)[(size_t) pitch];
    // Both release paths call this for every key; only one that began a free note goes on, so each
    // off follows an on.
    if (!free)
        return;
    free = false;
    if (songHasFrame())
        frame.takeNoteOff (pitch, position);
    if (onFreeNote)
        onFreeNote (pitch, 0.0f, elapsedBeats, false);
}

bool Lesson::matchesKey (const SongNote& note, int pitch, bool pedal) const
{
    // Pedal notes match in any octave: a written 38 is hit by pedal 50, since both have pitch
    // class 2. Keyboard keys get the same freedom only below the pedal split.
    const bool samePedalClass = note.hand == 2 && pitchClass (note.pitch) == pitchClass (pitch);
    if (pedal)
        return samePedalClass;
    return note.pitch == pitch || (samePedalClass && pedalSplit >= 0 && pitch < pedalSplit);
}

bool Lesson::matchKey (int pitch, bool pedal)
{
    // How early a key may come: a whole beat in wait mode, half a beat otherwise. At position 3.6,
    // a step at 4.5 can be hit in wait mode but not in real time.
    const double window = position + (mode == waitMode ? 1.0 : 0.5);
    auto& matched = matchedPitch[pedal ? 1 : 0][(size_t) pitch];

    for (auto s = currentStep; s < steps.size() && steps[s].beat <= window; ++s)
    {
        // Wait mode takes the steps strictly in turn; real time may look ahead to later steps
        // inside the window.
        if (mode == waitMode && s != currentStep)
            return false;

        auto& step = steps[s];
        if (step.done)
            continue;

        // In wait mode the position stands on the beat, so the lateness is in waitedBeats: held at
        // 4 for 0.3 beats gives +0.3, while a key at 3.8 gives -0.2.
        const double error = position - step.beat + (s == currentStep ? waitedBeats : 0.0);
        bool struck = false;
        for (auto index : step.notes)
        {
            if (states[index] != pending || !matchesKey (song.notes[index], pitch, pedal))
                continue;
            states[index] = hit;
            ++rightCount;
            // One key can hit several notes of a step, such as a pitch written for both hands. All
            // count as right, and the release reports the first.
            if (!struck)
                matched = song.notes[index].pitch;
            struck = true;
            if (listener != nullptr)
                listener->noteHit (*this, index, error);
        }

        if (struck)
        {
            step.done = std::all_of (step.notes.begin(), step.notes.end(),
                                     [this] (unsigned i) { return states[i] != pending; });
            skipDoneSteps();
            return true;
        }

        // Striking a key of a half-finished chord again is not a wrong note. A free key is left
        // out here, so that its repeats become free notes.
        if (s == currentStep && !isFreeKey (pitch, pedal))
        {
            for (auto index : step.notes)
            {
                if (states[index] == hit && matchesKey (song.notes[index], pitch, pedal))
                {
                    matched = song.notes[index].pitch; // struck again: nothing counted
                    return true;
                }
            }
        }
    }
    return false;
}

//==============================================================================
int Lesson::noteState (unsigned noteIndex) const
{
    // The song can be changed in place before reset rebuilds the states, so both sizes are
    // checked.
    if (noteIndex >= song.notes.size() || noteIndex >= states.size())
        return pending;

    if (mode == listenMode)
        return isSounding (song.notes[noteIndex]) ? expected : pending;

    if (states[noteIndex] != pending)
        return states[noteIndex];
    return stepOfNote[noteIndex] == (int) currentStep ? expected : pending;
}

std::vector<int> Lesson::expectedPitches() const
{
    std::vector<int> pitches;
    for (const auto& note : expectedNotes())
        pitches.push_back (note.pitch);
    return pitches;
}

std::vector<Lesson::ExpectedNote> Lesson::expectedNotes() const
{
    std::vector<ExpectedNote> result;
    const auto describe = [this] (const SongNote& note)
    {
        ExpectedNote e{ note.pitch, note.finger, note.hand, note.foot, (int) note.spelling };
        if (note.hand == 2 && pedalSplit >= 0)
        {
            const int low = pedalSplit - 12;
            // Brings the note into the octave below the split: with a split at 48, low is 36 and
            // note 50 becomes 36 + 2 = 38.
            e.pitch = low + pitchClass (note.pitch - low);
        }
        return e;
    };

    if (mode == listenMode)
    {
        for (auto index : notesSoundingAt (position))
            result.push_back (describe (song.notes[index]));
        return result;
    }

    if (currentStep < steps.size())
        for (auto index : steps[currentStep].notes)
            if (states[index] == pending)
                result.push_back (describe (song.notes[index]));
    return result;
}

std::vector<unsigned> Lesson::notesSoundingAt (double beat) const
{
    // Notes before `first` all stop sounding by the beat; notes from `last` on start after it.
    const auto count = std::min (song.notes.size(), soundingReach.size());
    // The first note whose running end lies beyond the beat; no earlier note can still sound.
    // Later ones may have stopped, so each is tested again below, against the lesson's own
    // position, which the beat passed in must equal.
    const auto first = (unsigned) (std::upper_bound (soundingReach.begin(),
                                                     soundingReach.begin() + (std::ptrdiff_t) count, beat)
                                   - soundingReach.begin());
    std::vector<unsigned> result;
    for (auto i = first; i < count && song.notes[i].start <= beat; ++i)
        if (isSounding (song.notes[i]))
            result.push_back (i);
    return result;
}

std::optional<Lesson::ImproZone> Lesson::improZone() const
{
    // A zone set from outside wins over the one of the frame.
    if (improZoneOverride)
        return improZoneOverride;
    if (songHasFrame())
    {
        switch (frame.hand)
        {
            case ImproFrame::freeRightHand:
                return ImproZone{ rightZone, 60 };
            case ImproFrame::freeLeftHand:
                return ImproZone{ leftZone, 60 };
            case ImproFrame::freePedals:
                return ImproZone{ pedalZone, 60 };
            // Free play for both hands has no split and so no zone; isFreeKey handles it before
            // asking for one.
            default:
                break;
        }
    }
    return std::nullopt;
}

bool Lesson::isFreeKey (int pitch, bool pedal) const
{
    // Keyboard keys below the split stand in for pedals, so they are never free for a hand. With a
    // pedal split at 48 and a right zone from 60, key 60 is free, 59 is not, and 40 counts as a
    // pedal.
    const bool playsPedals = pedal || (pedalSplit >= 0 && pitch < pedalSplit);

    if (!improZoneOverride && songHasFrame() && frame.hand == ImproFrame::freeBothHands)
        return !playsPedals;

    const auto zone = improZone();
    if (!zone)
        return false;

    switch (zone->kind)
    {
        case rightZone:
            return !playsPedals && pitch >= zone->split;
        case leftZone:
            return !playsPedals && pitch < zone->split;
        case pedalZone:
            return playsPedals;
        default:
            return false;
    }
}

bool Lesson::handMatches (int hands, int noteHand)
{
    switch (hands)
    {
        case practiseRightHand:
            return noteHand == 0;
        case practiseLeftHand:
            return noteHand == 1;
        case practiseBothHands:
            return noteHand != 2;
        case practisePedalsOnly:
            return noteHand == 2;
        default:
            // Hands and pedals together take every note.
            return true;
    }
}

bool Lesson::isPractised (const SongNote& note) const
{
    return mode != listenMode && handMatches (hands, note.hand);
}

bool Lesson::isSounding (const SongNote& note) const
{
    // The end is exclusive: a one-beat note at 4 sounds up to, but not at, 4.95.
    return note.start <= position && position < endOf (note);
}
} // namespace mv
