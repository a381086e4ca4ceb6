/*
 * Checks how a recorder turns key and pedal events into the notes of a song. Each case feeds a
 * list of steps through play, calls toSong and compares the notes found with those expected, in
 * sorted order. The remaining tests cover which events are counted, how the speed factor changes
 * the tempo, and which properties of the piece pass to the take. Beats are given on the recorder's
 * own time line, and toSong shifts them so that the take has its own origin.
 */
#include "practice/takes/Recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace mv;

namespace
{
// The shortest length a note may have, in beats: a press and release on the same beat still gives
// a note this long.
constexpr double tick = 1.0 / 6720.0;

/** One recorded change, as the main screen would feed it. */
struct Step
{
    enum Kind
    {
        on,
        off,
        pedalDown,
        pedalUp
    } kind;
    double beat;
    // The defaults let a case that uses a single key give only the kind and the beat.
    int pitch = 60;
    int hand = 0;
};

struct Expected
{
    double start, length;
    int pitch, hand;
};

// A cap limits how much silence before the first key is cut: the origin is the first key's beat or
// the cap, whichever is earlier. With a cap of 4, a first key at 3.2 starts at 0, while one at 9
// starts at 9 - 4 = 5. A key at -1.5, during the lead-in, becomes the origin, so a later one at 1
// starts at 2.5.
struct RecorderCase
{
    const char* name;
    std::vector<Step> steps;
    double cap, end;
    std::vector<Expected> notes; // in the song's sorted order
};

// Passes the steps on in list order, which need not be beat order. A release carries no hand: the
// recorder matches it to its press by pitch.
void play (TakeRecorder& recorder, const std::vector<Step>& steps)
{
    for (const auto& s : steps)
    {
        switch (s.kind)
        {
            case Step::on:
                recorder.noteOn (s.pitch, s.beat, s.hand);
                break;
            case Step::off:
                recorder.noteOff (s.pitch, s.beat);
                break;
            case Step::pedalDown:
                recorder.pedal (true, s.beat);
                break;
            case Step::pedalUp:
                recorder.pedal (false, s.beat);
                break;
        }
    }
}

class TakeToSong : public ::testing::TestWithParam<RecorderCase>
{
};

TEST_P (TakeToSong, NotesFollowTheKeysAndThePedal)
{
    const auto& c = GetParam();
    TakeRecorder recorder;
    play (recorder, c.steps);

    // An empty piece and a speed of 1 leave only the cap and the end to influence the result.
    const auto song = recorder.toSong (Song(), 1.0, c.cap, c.end);

    // Fatal on purpose, since the loop below indexes both lists.
    ASSERT_EQ (song.notes.size(), c.notes.size());
    for (size_t i = 0; i < c.notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (song.notes[i].start, c.notes[i].start, 1e-12);
        EXPECT_NEAR (song.notes[i].length, c.notes[i].length, 1e-12);
        EXPECT_EQ (song.notes[i].pitch, c.notes[i].pitch);
        EXPECT_EQ (song.notes[i].hand, c.notes[i].hand);
        // Recording knows neither fingering nor spelling, so both stay at 0.
        EXPECT_EQ (song.notes[i].finger, 0);
        EXPECT_EQ (song.notes[i].spelling, 0);
    }
}

using S = Step;

// A note ends at the latest of its release and, if the pedal is down then, the pedal's rise: with
// a press at 1, a release at 2 and the pedal up at 5, it lasts 4. Striking the same key again ends
// the earlier sound at once. Keys still held stop at the end of the take, and a press beyond it is
// moved back: 12 becomes 6, with one tick of length. In the last case the refused pitches at beat
// 1 do not set the origin either; the 127 at beat 2 does.
INSTANTIATE_TEST_SUITE_P (
    Takes, TakeToSong,
    ::testing::Values (
        RecorderCase{ "FirstKeyWithinTheCapStartsTheTake",
                      { { S::on, 3.2 }, { S::off, 4.2 } },
                      4,
                      10,
                      { { 0, 1, 60, 0 } } },
        RecorderCase{ "LateFirstKeyKeepsItsPlaceAfterTheCap",
                      { { S::on, 9 }, { S::off, 10 } },
                      4,
                      20,
                      { { 5, 1, 60, 0 } } },
        RecorderCase{ "KeyDuringTheLeadInBecomesTheOrigin",
                      { { S::on, -1.5, 64, 1 }, { S::off, -0.5, 64 }, { S::on, 1, 67 }, { S::off, 2, 67 } },
                      4,
                      8,
                      { { 0, 1, 64, 1 }, { 2.5, 1, 67, 0 } } },
        RecorderCase{ "NoKeyPressedLeavesAnEmptyTake", { { S::pedalDown, 1 }, { S::pedalUp, 2 } }, 4, 8, {} },
        RecorderCase{ "ReleasedKeyLastsUntilThePedalRises",
                      { { S::pedalDown, 0 }, { S::on, 1 }, { S::off, 2 }, { S::pedalUp, 5 } },
                      1,
                      10,
                      { { 0, 4, 60, 0 } } },
        RecorderCase{ "KeyStruckAgainUnderThePedalEndsTheFirstSound",
                      { { S::pedalDown, 0 },
                        { S::on, 0 },
                        { S::off, 1 },
                        { S::on, 3 },
                        { S::off, 4 },
                        { S::pedalUp, 6 } },
                      4,
                      10,
                      { { 0, 3, 60, 0 }, { 3, 3, 60, 0 } } },
        RecorderCase{ "HeldKeyOutlastsThePedal",
                      { { S::pedalDown, 0 },
                        { S::on, 0, 60 },
                        { S::on, 0, 64 },
                        { S::off, 1, 64 },
                        { S::pedalUp, 2 },
                        { S::off, 5, 60 } },
                      4,
                      10,
                      { { 0, 5, 60, 0 }, { 0, 2, 64, 0 } } },
        RecorderCase{ "HeldKeysEndAtTheTakeLengthAndLateEventsAreClamped",
                      { { S::on, 0, 60 }, { S::on, 1, 62 }, { S::on, 12, 64 } },
                      4,
                      6,
                      { { 0, 6, 60, 0 }, { 1, 5, 62, 0 }, { 6, tick, 64, 0 } } },
        RecorderCase{ "PressAndReleaseOnOneBeatLastOneTick",
                      { { S::on, 2 }, { S::off, 2 } },
                      4,
                      8,
                      { { 0, tick, 60, 0 } } },
        RecorderCase{ "EventsRecordedOutOfOrderAreSortedByBeat",
                      { { S::on, 3, 62, 1 }, { S::off, 4, 62 }, { S::on, 1, 60 }, { S::off, 2, 60 } },
                      4,
                      8,
                      { { 0, 1, 60, 0 }, { 2, 1, 62, 1 } } },
        RecorderCase{ "PitchesOutsideTheKeyboardAreIgnored",
                      { { S::on, 1, 128 }, { S::on, 1, -1 }, { S::on, 2, 127 }, { S::off, 3, 127 } },
                      4,
                      8,
                      { { 0, 1, 127, 0 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TakeRecorder, CountsKeyPressesOnly)
{
    TakeRecorder recorder;
    EXPECT_EQ (recorder.noteCount(), 0);

    // Pitch 200 is outside 0 to 127 and is dropped on arrival.
    play (recorder,
          { { S::pedalDown, 0 }, { S::on, 0 }, { S::off, 1 }, { S::on, 1, 200 }, { S::on, 2, 62 } });
    // A beat that is not a number could not be sorted among the others, so this press is refused
    // as well.
    recorder.noteOn (64, std::nan (""), 0);
    EXPECT_EQ (recorder.noteCount(), 2);
    // The pedal, the press and release of 60, and the press of 62. Two of the four are presses,
    // hence the note count of 2.
    EXPECT_EQ (recorder.events().size(), 4u);

    recorder.clear();
    EXPECT_EQ (recorder.noteCount(), 0);
    EXPECT_TRUE (recorder.events().empty());
}

TEST (TakeRecorder, TempoFollowsTheSpeedFactor)
{
    struct Case
    {
        double pieceTempo, factor, expected;
    };
    // A factor of zero or less counts as 1. The product is held between 1 and 999: 100 x 20 = 2000
    // becomes 999, and 100 x 0.001 = 0.1 becomes 1.
    const Case cases[] = {
        { 100, 0.5, 50 }, { 100, 0, 100 },   { 100, -2, 100 },
        { 100, 20, 999 }, { 100, 0.001, 1 }, { 90, 1, 90 },
    };

    // One recorder serves all the cases, so toSong must leave the recorded events as they are.
    TakeRecorder recorder;
    recorder.noteOn (60, 0, 0);
    for (const auto& c : cases)
    {
        Song piece;
        piece.tempo = c.pieceTempo;
        EXPECT_DOUBLE_EQ (recorder.toSong (piece, c.factor, 4, 8).tempo, c.expected)
            << c.pieceTempo << " x " << c.factor;
    }
}

TEST (TakeRecorder, SongKeepsOnlyThePiecesIdentityMetreKeyAndSound)
{
    Song piece;
    piece.title = "Menuet";
    piece.id = "library:menuet";
    piece.composer = "Anon.";
    piece.setTimeSignature (3, 4);
    piece.keyFifths = -2;
    piece.instrument = "organ";
    piece.preset = "plein-jeu";
    piece.level = 3;
    // Marks, organ events and notes belong to the piece as written and must not leak into what was
    // played.
    piece.marks.push_back ({ 0, "C", SongMark::chordSymbol });
    piece.organEvents.push_back ({});
    piece.notes.push_back ({});

    TakeRecorder recorder;
    recorder.noteOn (60, 0, 0);
    const auto take = recorder.toSong (piece, 1, 3, 3);

    EXPECT_EQ (take.title, "Menuet");
    EXPECT_EQ (take.id, "library:menuet");
    EXPECT_EQ (take.timeSignatureNumerator(), 3);
    EXPECT_EQ (take.timeSignatureDenominator(), 4);
    EXPECT_DOUBLE_EQ (take.beatsPerBar(), 3.0);
    EXPECT_EQ (take.keyFifths, -2);
    EXPECT_EQ (take.instrument, "organ");
    EXPECT_EQ (take.preset, "plein-jeu");
    EXPECT_TRUE (take.composer.isEmpty());
    EXPECT_EQ (take.level, 0.0);
    EXPECT_TRUE (take.marks.empty());
    EXPECT_TRUE (take.organEvents.empty());
    EXPECT_EQ (take.improFrame, nullptr);
    // The one note is the recorded key, not the one put into the piece above.
    EXPECT_EQ (take.notes.size(), 1u);
}
} // namespace
