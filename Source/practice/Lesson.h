#pragma once

/** The play-along engine of one song.

    The lesson keeps its own copy of the song and of its improvisation frame, a clock in beats,
    the practice mode and the practised hands, the practised notes grouped into steps (notes
    that start together), one state per note and the counters of a take. It decides which notes
    the learner must play now, judges each key against them, marks notes that pass unplayed,
    hands back the notes the program sounds itself, and reports every judgement to its one
    listener (Scoring counts the take).

    The main screen drives it from its 60 Hz timer: advance() with the elapsed time, then a
    keyDown/keyUp (or pedalKeyDown/pedalKeyUp) per input event. The views query it on every
    repaint. A tick costs work in proportion to the notes near the play position, never a scan
    of the song: steps, the program's notes and the song's end are prepared on every reset and
    repetition, and positions are found by binary search. So give a new song through setSong,
    or call reset() after changing `song` in place.

    Message thread only; no locks.
*/

#include "practice/improvisation/Frame.h"
#include "song/Song.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mv
{
class Lesson
{
public:
    /** Practice modes (`mode`). */
    static constexpr int waitMode = 0;     ///< the clock stops at each step until it is played
    static constexpr int realTimeMode = 1; ///< the clock runs on; late notes are missed
    static constexpr int listenMode = 2;   ///< nothing is judged; the program plays every note

    /** Hands practised (`hands`). Not the free hand of an improvisation frame, whose numbers
        differ (there 2 is the pedals and 3 both hands). */
    static constexpr int practiseRightHand = 0;
    static constexpr int practiseLeftHand = 1;
    static constexpr int practiseBothHands = 2;
    static constexpr int practisePedalsOnly = 3;
    static constexpr int practiseHandsAndPedals = 4;

    /** Note states (`states`, `noteState`). */
    static constexpr int pending = 0;
    static constexpr int expected = 1; ///< never stored: a pending note of the current step
    static constexpr int hit = 2;
    static constexpr int missed = 3;
    static constexpr int playedByProgram = 4;

    /** Kinds of ImproZone. */
    static constexpr int rightZone = 0;
    static constexpr int leftZone = 1;
    static constexpr int pedalZone = 2;

    /** One group of practised notes that start together. */
    struct Step
    {
        double beat = 0.0;
        std::vector<unsigned> notes; ///< indices into song.notes, in song order
        bool done = false;
    };

    /** A note the program sounds (or stops) itself. */
    struct AppNote
    {
        int pitch = 60;
        bool on = true;
        bool pedal = false;
    };

    /** A note to play now, for the keyboard hints. */
    struct ExpectedNote
    {
        int pitch = 60; ///< a pedal note under a pedal split: its key in the octave below the split
        int finger = 0;
        int hand = 0;
        int foot = 0;
        int alteration = 0;
    };

    /** The keys that play freely for an improvisation frame. */
    struct ImproZone
    {
        int kind = rightZone;
        int split = 60;
    };

    /** The lesson's one listener. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The lesson was rewound, or the listener was just attached. */
        virtual void reset (const Lesson&) = 0;
        /** A practised note was played; the error is in beats, positive when late. */
        virtual void noteHit (const Lesson&, unsigned noteIndex, double timingError) = 0;
        /** Real-time mode passed the note unplayed. */
        virtual void noteMissed (const Lesson&, unsigned noteIndex) = 0;
        /** A key matched no expected note. */
        virtual void wrongNote (const Lesson&, int pitch) = 0;
        /** A key went up: the pitch of the note it hit, when it hit one. */
        virtual void keyReleased (const Lesson&, int pitch) = 0;
        /** The start of every advance that runs the clock. */
        virtual void tick (const Lesson&) = 0;
        /** True keeps the lesson from ending this time. */
        virtual bool holdsFinish (const Lesson&) = 0;
        /** The end was reached with `loop` set and the piece started again. */
        virtual void repeated (const Lesson&) = 0;
    };

    Lesson();

    //==============================================================================
    std::function<void (int pitch, float velocity, double elapsedBeats, bool on)> onFreeNote;
    std::function<void()> onRepeat;

    Song song;
    ImproFrame frame;
    int mode = waitMode;
    int hands = practiseBothHands;
    double speed = 1.0;
    std::vector<Step> steps;
    std::vector<int> states;
    unsigned currentStep = 0;
    double position = 0.0;
    bool waiting = false;
    double waitedBeats = 0.0;
    double elapsedBeats = 0.0;
    bool finished = false;
    int expectedCount = 0, rightCount = 0, missedCount = 0, wrongCount = 0;
    std::array<bool, 128> heldKeys{};
    int lastWrongPitch = -1;
    double secondsSinceWrong = 1e9;
    Listener* listener = nullptr;
    int pedalSplit = -1;
    bool hasPedalNotes = false;
    std::optional<ImproZone> improZoneOverride;
    std::array<bool, 128> freeKeys{}, freePedalKeys{};
    bool loop = false;
    int repeats = 0;
    std::array<std::array<int, 128>, 2> matchedPitch; ///< [keyboard, pedalboard][key]

    /** Raised by every setSong and reset (so also by setMode and setHands). Views key what they
        work out once per song on it: setSong copies into `song`, whose vector keeps its buffer,
        so the notes' address and count cannot tell two songs apart. */
    std::uint64_t songRevision = 0;

    //==============================================================================
    void setListener (Listener* newListener);
    void setSong (const Song& newSong);
    void setMode (int newMode);
    void setHands (int newHands);
    void setImproZone (std::optional<ImproZone> zone);

    /** Rewinds to one bar before the start. */
    void reset();

    /** Moves the clock by the elapsed time and appends the notes the program must start or
        stop (the caller empties the vector). */
    void advance (double seconds, std::vector<AppNote>& appNotes);

    void keyDown (int pitch, float velocity);
    void keyUp (int pitch);
    void pedalKeyDown (int pitch, float velocity);
    void pedalKeyUp (int pitch);

    /** Starts the piece again from beat 0, as a looped end does. */
    void restart();

    //==============================================================================
    int noteState (unsigned noteIndex) const;
    std::vector<int> expectedPitches() const;
    std::vector<ExpectedNote> expectedNotes() const;
    bool isFreeKey (int pitch, bool pedal) const;
    std::optional<ImproZone> improZone() const;
    static bool handMatches (int hands, int noteHand);
    bool isPractised (const SongNote& note) const;
    bool isSounding (const SongNote& note) const;

private:
    void buildSteps();
    void skipDoneSteps();
    bool matchKey (int pitch, bool pedal);
    bool matchesKey (const SongNote& note, int pitch, bool pedal) const;
    void keyGoesDown (int pitch, float velocity, bool pedal);
    void endFreeNote (int pitch, bool pedal);
    void checkEnd();
    void repeatFromTop();
    void appendProgramNotes (double from, double to, std::vector<AppNote>& appNotes);
    std::vector<unsigned> notesSoundingAt (double beat) const;
    bool songHasFrame() const { return song.improFrame != nullptr; }
    static double endOf (const SongNote& note) { return note.start + 0.95 * note.length; }

    // Prepared by buildSteps, so that a tick never walks the whole song.
    std::vector<int> stepOfNote;          ///< step index per note, -1 when not practised
    std::vector<unsigned> programByEnd;   ///< notes in state 4, by the beat where they stop sounding
    std::vector<double> soundingReach;    ///< per note: the latest sounding end of notes 0..i
    std::vector<unsigned> programByStart; ///< notes in state 4, in song order (so by start)
    double endBeat = 0.0;                 ///< where the piece ends
    std::vector<unsigned> scratch;

    JUCE_DECLARE_NON_COPYABLE (Lesson)
};
} // namespace mv
