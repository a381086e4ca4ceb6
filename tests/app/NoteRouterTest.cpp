/*
 * Checks how note events from MIDI keys, computer keys, the microphone, a pedalboard and the
 * program itself are passed on to the sound, the piano output, the lesson and the key display. A
 * Recorder stands in for all of those targets and writes their calls into one log, so each
 * expected list fixes the order across targets as well as the calls themselves. The router keeps
 * counts of held notes between events, which is why every press and release in a case matters to
 * the lines that follow. The last two tests look at the cleared counters and at notes out of
 * range.
 */
#include "app/mainscreen/NoteRouter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using mv::NoteEvent;
using mv::NoteRouter;

/** Records every call the router makes, one short line each. */
struct Recorder : NoteRouter::Targets
{
    // The shared log is compared whole, so a surplus call fails a case just as a missing one does.
    // Velocities are left out, and a division is written as its number after a slash: "on 60/1".
    std::vector<std::string> log;
    bool pianoOpen = false;
    bool takesPedal = true;
    int manual = 0;

    void add (std::string line) { log.push_back (std::move (line)); }
    static std::string n (int v) { return std::to_string (v); }

    void noteOn (int note, float) override { add ("on " + n (note)); }
    void noteOff (int note) override { add ("off " + n (note)); }
    void divisionNoteOn (int note, float, mv::organ::Division d) override
    {
        add ("on " + n (note) + "/" + n ((int) d));
    }
    void divisionNoteOff (int note, mv::organ::Division d) override
    {
        add ("off " + n (note) + "/" + n ((int) d));
    }
    void setSustain (bool down) override { add (down ? "sustain on" : "sustain off"); }
    void setExpression (float) override { add ("expression"); }
    void allNotesOff() override { add ("all off"); }
    void sendToPiano (int note, float, bool on) override
    {
        add ("piano " + n (note) + (on ? " on" : " off"));
    }
    void releasePianoNotes() override { add ("piano all off"); }
    void setAppSounding (int note, bool on) override { add ("mic " + n (note) + (on ? " on" : " off")); }
    // The queries answer from the fields above and are not logged, so a case can change an answer
    // between two events without adding a line.
    bool pianoOutputOpen() override { return pianoOpen; }
    void playerNoteOn (int note, float) override { add ("down " + n (note)); }
    void keyUp (int note) override { add ("up " + n (note)); }
    void pedalKeyDown (int note, float) override { add ("pedal down " + n (note)); }
    void pedalKeyUp (int note) override { add ("pedal up " + n (note)); }
    bool lessonTakesPedal() override { return takesPedal; }
    int manualOfKey (int) override { return manual; }
    void showAppNote (int key, bool on) override { add ("shown " + n (key) + (on ? " on" : " off")); }
    void clearAppNotes() override { add ("marks cleared"); }
};

// A division of -1 means the event names none and leaves the choice to the router. Releases carry
// the value 0.
NoteEvent midi (int note, bool on, int division = -1)
{
    NoteEvent e;
    e.note = note;
    e.on = on;
    e.value = on ? 0.8f : 0.0f;
    e.division = (std::int8_t) division;
    return e;
}

NoteEvent keys (int note, bool on)
{
    auto e = midi (note, on);
    e.fromKeys = true;
    return e;
}

NoteEvent microphone (int note, bool on)
{
    auto e = midi (note, on);
    e.fromMic = true;
    return e;
}

// Division 3 is the one logged as "/3", the same that the program's pedal notes sound on.
NoteEvent pedalboard (int note, bool on)
{
    auto e = midi (note, on, 3);
    e.pedalboard = true;
    return e;
}

// The run function receives the recorder too, so a case can alter what the targets answer halfway
// through.
struct Case
{
    const char* name;
    std::function<void (NoteRouter&, Recorder&)> run;
    std::vector<std::string> expected;
};

TEST (NoteRouter, RoutesEveryNoteToItsLayerAndSourceOnce)
{
    const Case cases[] = {
        { "two keyboards on two manuals reach the lesson once and stop on their own layers",
          [] (NoteRouter& r, Recorder&)
          {
              // Division 0 sounds through the plain noteOn and division 1 through divisionNoteOn.
              // The lesson hears "down 60" at the first press and "up 60" only at the last
              // release, while each layer stops at its own release.
              r.organLayering = true;
              r.handleInputEvent (midi (60, true, 0), true);
              r.handleInputEvent (midi (60, true, 1), true);
              r.handleInputEvent (midi (60, false, 0), true);
              r.handleInputEvent (midi (60, false, 1), true);
          },
          { "down 60", "mic 60 on", "on 60", "mic 60 on", "on 60/1", "mic 60 off", "off 60", "up 60",
            "mic 60 off", "off 60/1" } },
        { "a computer key and a MIDI key on the same key: the note lasts until both are up",
          [] (NoteRouter& r, Recorder&)
          {
              // Without layering both sources share one sound. The first release gives "up" and
              // "mic off" but no "off", because the MIDI key still holds the note; "off 64"
              // follows the second release.
              r.handleInputEvent (keys (64, true), true);
              r.handleInputEvent (midi (64, true), true);
              r.handleInputEvent (keys (64, false), true);
              r.handleInputEvent (midi (64, false), true);
          },
          { "down 64", "mic 64 on", "on 64", "down 64", "mic 64 on", "on 64", "up 64", "mic 64 off", "up 64",
            "mic 64 off", "off 64" } },
        { "a duplicated release does nothing more",
          [] (NoteRouter& r, Recorder&)
          {
              // Without a hub no "mic" lines appear, which keeps the expected lists of such cases
              // short. The second release still reaches the lesson as "up 62", but the sound is
              // not stopped twice.
              r.hasHub = false;
              r.handleInputEvent (midi (62, true), true);
              r.handleInputEvent (midi (62, false), true);
              r.handleInputEvent (midi (62, false), true);
          },
          { "down 62", "on 62", "up 62", "off 62", "up 62" } },
        { "microphone notes are judged, never sounded nor reported, and never cut a MIDI note",
          [] (NoteRouter& r, Recorder&)
          {
              r.handleInputEvent (midi (67, true), true);
              // A microphone note adds just "down" and "up" for the lesson. It is not counted
              // among the sounding notes, so its release leaves the MIDI note on.
              r.handleInputEvent (microphone (67, true), true);
              r.handleInputEvent (microphone (67, false), true);
              r.handleInputEvent (midi (67, false), true);
          },
          { "down 67", "mic 67 on", "on 67", "down 67", "up 67", "up 67", "mic 67 off", "off 67" } },
        { "routing to the piano alone without an output: the program's notes still sound here",
          [] (NoteRouter& r, Recorder&)
          {
              // With routing 2 and no output open, note 72 falls back to the local sound. The MIDI
              // key 60 makes no sound call here, while the computer key 62 is sent to the piano
              // whether or not an output is open.
              r.soundRouting = 2;
              r.playScheduledNote (72, true, false);
              r.handleInputEvent (midi (60, true), true);
              r.handleInputEvent (keys (62, true), true);
              r.playScheduledNote (72, false, false);
          },
          { "shown 72 on", "mic 72 on", "on 72", "down 60", "down 62", "piano 62 on", "shown 72 off",
            "mic 72 off", "off 72" } },
        { "routing to the piano with an output open: the program's notes go there only",
          [] (NoteRouter& r, Recorder& t)
          {
              // The note still gets its "mic" lines, although it sounds on the piano and not here.
              t.pianoOpen = true;
              r.soundRouting = 2;
              r.playScheduledNote (72, true, false);
              r.playScheduledNote (72, false, false);
          },
          { "shown 72 on", "mic 72 on", "piano 72 on", "shown 72 off", "mic 72 off", "piano 72 off" } },
        { "a pedal note under the split at 48 lights its key in 36..47",
          [] (NoteRouter& r, Recorder&)
          {
              // The displayed key moves by octaves until it lies in the twelve keys below the
              // split: 30 + 12 = 42 and 50 - 12 = 38. The sound keeps its written pitch, so 30 is
              // heard as "on 30/3".
              r.pedalSplit = 48;
              r.playScheduledNote (30, true, true);
              r.playScheduledNote (50, true, true);
              r.playScheduledNote (30, false, true);
          },
          { "shown 42 on", "mic 30 on", "on 30/3", "shown 38 on", "mic 50 on", "on 50/3", "shown 42 off",
            "mic 30 off", "off 30/3" } },
        { "a note stops on the manual it started on after the registration changed",
          [] (NoteRouter& r, Recorder& t)
          {
              r.hasHub = false;
              r.organLayering = true;
              t.manual = 1;
              r.handleInputEvent (midi (65, true), true);
              // The division chosen at the press is remembered, so the release goes to "off 65/1"
              // although the manual is now 2. Asking for the manual again at release would leave
              // 65/1 sounding. The next press uses the new manual.
              t.manual = 2;
              r.handleInputEvent (midi (65, false), true);
              r.handleInputEvent (midi (65, true), true);
          },
          { "down 65", "on 65/1", "up 65", "off 65/1", "down 65", "on 65/2" } },
        { "keys below the pedal split stay on the main instrument",
          [] (NoteRouter& r, Recorder& t)
          {
              r.hasHub = false;
              r.organLayering = true;
              r.pedalSplit = 48;
              t.manual = 1;
              // Key 40 lies under the split of 48, so manual 1 is not used and the plain noteOn is
              // called. The false argument means the lesson is stopped, hence no "down".
              r.handleInputEvent (midi (40, true), false);
          },
          { "on 40" } },
        { "presses while stopped never reach the lesson, releases do",
          [] (NoteRouter& r, Recorder&)
          {
              r.hasHub = false;
              // Releases go through even while stopped, so that a key pressed before the stop does
              // not stay down for the lesson.
              r.handleInputEvent (midi (60, true), false);
              r.handleInputEvent (midi (60, false), false);
              r.handleInputEvent (pedalboard (36, true), false);
              r.handleInputEvent (pedalboard (36, false), false);
          },
          { "on 60", "up 60", "off 60", "on 36/3", "pedal up 36", "off 36/3" } },
        { "stopping releases only the program's own notes",
          [] (NoteRouter& r, Recorder&)
          {
              r.hasHub = false;
              r.playScheduledNote (60, true, false);
              r.playScheduledNote (67, true, false);
              r.handleInputEvent (midi (60, true), true);
              // Note 60 is held by the program and by the player. The program's share is dropped
              // without an "off", since the player's key still counts; 67 has no other holder and
              // stops at once.
              r.releaseSoundingNotes();
              r.handleInputEvent (midi (60, false), true);
          },
          { "shown 60 on", "on 60", "shown 67 on", "on 67", "down 60", "on 60", "off 67", "marks cleared",
            "up 60", "off 60" } },
        { "sustain and expression follow the routing",
          [] (NoteRouter& r, Recorder&)
          {
              auto sustain = midi (0, true);
              // The note number is 0 in both events, yet no note line is logged: the sustain and
              // expression flags take them off the note path. Under routing 2 neither reaches the
              // local sound.
              sustain.sustain = true;
              auto expression = midi (0, true);
              expression.expression = true;
              r.handleInputEvent (sustain, true);
              r.handleInputEvent (expression, true);
              r.soundRouting = 2;
              r.handleInputEvent (sustain, true);
              r.handleInputEvent (expression, true);
          },
          { "sustain on", "expression" } },
    };
    for (const auto& c : cases)
    {
        // Each case gets its own log and router, so no held note carries over. The hub is on
        // unless the case turns it off.
        Recorder targets;
        NoteRouter router (targets);
        router.hasHub = true;
        c.run (router, targets);
        EXPECT_EQ (targets.log, c.expected) << c.name;
    }
}

TEST (NoteRouter, SilenceAllClearsEveryCounter)
{
    Recorder targets;
    NoteRouter router (targets);
    router.hasHub = true;
    router.organLayering = true;
    router.handleInputEvent (midi (60, true, 1), true);
    router.handleInputEvent (keys (62, true), true);
    router.playScheduledNote (64, true, false);
    router.silenceAll();
    // The sound counters are kept per source row and note, and the layer counters per division as
    // well. One note from each of three sources fills a different counter before the call.
    EXPECT_EQ (router.layerHeld[1][NoteRouter::midiRow][60], 0);
    EXPECT_EQ (router.soundHeld[NoteRouter::keysRow][62], 0);
    EXPECT_EQ (router.soundHeld[NoteRouter::programRow][64], 0);
    EXPECT_EQ (router.manualPresses[60], 0);
    EXPECT_EQ (router.noteDivision[2][60], NoteRouter::unassigned);
    // Drops the calls made by the presses and by silenceAll, leaving only what the late releases
    // cause.
    targets.log.clear();
    router.handleInputEvent (midi (60, false, 1), true);
    router.handleInputEvent (keys (62, false), true);
    // The late releases still free the keys for the lesson and the microphone, but no "off"
    // follows, because the cleared counters have nothing left to stop.
    EXPECT_EQ (targets.log, (std::vector<std::string>{ "up 60", "mic 60 off", "up 62", "mic 62 off" }));
}

TEST (NoteRouter, KeysOutsideTheMidiRangeAreIgnored)
{
    Recorder targets;
    NoteRouter router (targets);
    // Only 0 to 127 are valid notes. The values on both sides, 128 and -1, are dropped before any
    // target is called, for player input as for the program's notes.
    router.handleInputEvent (midi (128, true), true);
    router.handleInputEvent (midi (-1, false), true);
    router.playScheduledNote (200, true, false);
    EXPECT_TRUE (targets.log.empty());
}
} // namespace
