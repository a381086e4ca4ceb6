#pragma once

/** The road of every note from where it was played to where it sounds and is judged.

    The main screen hands it each event of the input queue, each note the lesson clock wants
    the program to play, and each key of the on-screen keyboard; the router sends them on to the
    sound engine (the main instrument or an organ division), the external piano, the lesson and
    the microphone detector through one Targets object.

    Several sources may hold the same key at once. Each counter block keeps three rows per key:
    row 0 the MIDI keyboards (and the microphone), row 1 the on-screen and computer keyboards,
    row 2 the notes the program plays itself. A note is stopped on its layer only when the three
    rows of its key fall back to 0, so one source never cuts another's note short. The layer a
    note was started on is remembered per key (`noteDivision`), so it stops where it started even
    when the registration changed in between.

    Message thread only; the targets only queue messages for the audio thread.
*/

#include "practice/NoteEvent.h"
#include "sound/organ/Division.h"

#include <array>
#include <cstdint>

namespace mv
{
class NoteRouter
{
public:
    /** Where the notes go. The main screen forwards to its PianoSound, NoteInput, Lesson and
        keyboard view; the tests record the calls. */
    struct Targets
    {
        virtual ~Targets() = default;

        // The sound engine.
        virtual void noteOn (int note, float velocity) = 0;
        virtual void noteOff (int note) = 0;
        virtual void divisionNoteOn (int note, float velocity, organ::Division division) = 0;
        virtual void divisionNoteOff (int note, organ::Division division) = 0;
        virtual void setSustain (bool down) = 0;
        virtual void setExpression (float amount) = 0;
        virtual void allNotesOff() = 0;

        // The input hub: only called while hasHub is set.
        virtual void sendToPiano (int note, float velocity, bool on) = 0;
        virtual void releasePianoNotes() = 0;
        virtual void setAppSounding (int note, bool on) = 0;
        /** A MIDI output towards the external piano is open. */
        virtual bool pianoOutputOpen() = 0;

        // The lesson.
        virtual void playerNoteOn (int note, float velocity) = 0;
        virtual void keyUp (int note) = 0;
        virtual void pedalKeyDown (int note, float velocity) = 0;
        virtual void pedalKeyUp (int note) = 0;
        /** The lesson judges the pedalboard (a free frame or zone, or the pedal part is practised). */
        virtual bool lessonTakesPedal() = 0;

        /** The manual (0 great organ, 1 swell, 2 positive) that plays a key of the keyboard
            when organ manuals are layered: the hand of the song's nearby note of that pitch,
            through the registration. */
        virtual int manualOfKey (int note) = 0;

        // The on-screen keyboard's marks of the keys the program plays.
        virtual void showAppNote (int key, bool on) = 0;
        virtual void clearAppNotes() = 0;
    };

    /** Where a note of a layer was sent: not yet, the main instrument, or a division 1..3. */
    static constexpr std::uint8_t unassigned = 254;
    static constexpr std::uint8_t mainInstrument = 255;

    static constexpr int midiRow = 0;    ///< MIDI keyboards and the microphone
    static constexpr int keysRow = 1;    ///< on-screen and computer keyboards
    static constexpr int programRow = 2; ///< the program's own notes

    using Block = std::array<std::array<int, 128>, 3>;

    explicit NoteRouter (Targets& targets);

    //==============================================================================
    // What the owner keeps up to date.

    bool hasHub = false;        ///< a NoteInput exists
    int soundRouting = 1;       ///< 1 the program's sound, 2 the external piano, 3 both
    bool organLayering = false; ///< an organ song with manual assignments
    int pedalSplit = -1;        ///< the pedal split in force, -1 off

    //==============================================================================
    /** One event of the input queue (the take recorder has already seen it). */
    void handleInputEvent (const NoteEvent& event, bool playing);

    /** A note the lesson clock (or the editor's preview) asks the program to play. */
    void playScheduledNote (int note, bool on, bool pedal);

    /** A note on the main instrument or an organ manual; layer 0 chooses by the key's hand. */
    void soundNoteOn (int note, float velocity, int layer);
    void soundNoteOff (int note, int layer);

    /** All notes off everywhere and every counter cleared. */
    void silenceAll();

    /** Stops the notes the program is playing; keys the player holds keep sounding. */
    void releaseSoundingNotes();

    /** The key a note lights on the on-screen keyboard: pedal notes under an active split fold
        into the octave just below it. */
    static int shownKey (int note, bool pedal, int split) noexcept;

    //==============================================================================
    // The counters, readable for tests.
    Block soundHeld{}, pedalHeld{}, midiOutHeld{};
    std::array<Block, 3> layerHeld{};
    std::array<std::array<std::uint8_t, 128>, 4> noteDivision;
    std::array<int, 128> manualPresses{};

private:
    Block& layerBlock (int layer) { return layer == 0 ? soundHeld : layerHeld[(size_t) layer - 1]; }
    static int sum (const Block& block, int note) noexcept
    {
        return block[0][(size_t) note] + block[1][(size_t) note] + block[2][(size_t) note];
    }
    static bool anyRow (const Block& block, int note) noexcept { return sum (block, note) > 0; }
    /** Takes one count of [row][note] back; true when the key's three rows are then all 0. */
    static bool release (Block& block, int row, int note) noexcept;

    Targets& targets;
};
} // namespace mv
