/*
 * Feeds synthetic sound to mic::NoteDetector and checks which keys it reports, when and how loud.
 * Most tests take the same path: pianoSignal mixes the notes into one buffer, runDetector passes
 * it on hop by hop and stamps each event with the sample where its hop ended, and noteOnsChecked
 * reduces the events to the keys struck while checking that every on has its off. The detector
 * carries state from hop to hop, so each signal gets a new one, and the expected keys and the keys
 * the program sounds are set before the first hop.
 */
#include "practice/MicDetector.h"
#include "MicTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace mv;
using mic::MicNote;
using mictest::PianoNote;

namespace
{
struct TimedNote
{
    MicNote note;
    int sample = 0; // end of the hop that produced it
};

// Turns the events into one line for failure messages, with times in milliseconds: sample 22050 at
// 44100 Hz prints as 500ms.
std::string describe (const std::vector<TimedNote>& events, double fs)
{
    std::ostringstream text;

    for (const auto& e : events)
        text << (e.note.on ? "on " : "off ") << e.note.pitch << " @"
             << (int) std::lround (e.sample * 1000.0 / fs) << "ms ";

    return text.str();
}

/** Feeds the signal hop by hop and notes where each event came out. */
std::vector<TimedNote> runDetector (mic::NoteDetector& detector, const std::vector<float>& signal)
{
    std::vector<TimedNote> events;
    std::vector<MicNote> out;
    const int hop = detector.getHopSize();

    for (int i = 0; i < (int) signal.size(); i += hop)
    {
        // The last piece may be shorter than a hop: 2.5 s at 44100 Hz is 110250 samples, which is
        // 233 hops of 472 and a rest of 274.
        const int count = std::min (hop, (int) signal.size() - i);
        // Emptied before each hop, so that the loop below stamps only the events of this hop.
        out.clear();
        detector.process (signal.data() + i, count, out);

        for (const auto& note : out)
            events.push_back ({ note, i + count });
    }

    return events;
}

// Each note gets its own seed, counted up from 1 in list order, so the seeds depend on nothing but
// the list. The faint noise goes over the whole buffer, the silence before and after the notes
// included; pass 0 for none.
std::vector<float> pianoSignal (double fs, double seconds, const std::vector<PianoNote>& notes,
                                float noise = 0.0005f)
{
    std::vector<float> signal ((size_t) (fs * seconds), 0.0f);
    uint32_t seed = 1;

    for (const auto& note : notes)
        mictest::addPianoNote (signal, fs, note, seed++);

    mictest::addNoise (signal, noise);
    return signal;
}

} // namespace
namespace
{
/** The keys of the note-ons in order; fails the test when a note-off comes without its
    note-on or a note is left sounding. */
std::vector<int> noteOnsChecked (const std::vector<TimedNote>& events, double fs)
{
    std::vector<int> ons;
    std::vector<int> sounding;

    for (const auto& e : events)
    {
        // Looked up before the on/off branch because both need it: an on must not find its key
        // here, an off must.
        const auto found = std::find (sounding.begin(), sounding.end(), e.note.pitch);

        if (e.note.on)
        {
            // A key struck again has to come as an off followed by a new on. These are EXPECTs, so
            // one run shows every broken event and not just the first.
            EXPECT_EQ (found, sounding.end()) << "on while sounding: " << describe (events, fs);
            EXPECT_GE (e.note.level, 0.15f);
            EXPECT_LE (e.note.level, 1.0f);
            ons.push_back (e.note.pitch);
            sounding.push_back (e.note.pitch);
        }
        else if (found == sounding.end())
        {
            ADD_FAILURE() << "off without on: " << describe (events, fs);
        }
        else
        {
            EXPECT_EQ (e.note.level, 0.0f);
            sounding.erase (found);
        }
    }

    // The signal must run on past the last release for this to hold. Tests that stop while notes
    // still sound read the events themselves instead.
    EXPECT_TRUE (sounding.empty()) << "left sounding: " << describe (events, fs);
    return ons;
}

// One row of the table below. In "ProgramSoundedInChord" 60, 64 and 67 are all in the signal and
// all expected, but the program plays 64 itself, so only 60 and 67 may be heard.
struct Scene
{
    const char* name;
    // Each is key, start in seconds, length in seconds and, where given, amplitude.
    std::vector<PianoNote> notes;
    std::vector<int> expected;      // keys the lesson expects
    std::vector<int> programSounds; // keys the program's own piano plays
    // Compared as a sequence, so notes struck together are listed lowest first, and a key struck
    // three times stands here three times.
    std::vector<int> heard;         // note-ons the detector must report, in order
};

// clang-format off
const Scene scenes[] = {
    { "TwoNotes",                    { { 62, 0.2, 1.0 }, { 66, 0.2, 1.0 } }, { 62, 66 }, {}, { 62, 66 } },
    { "Fifth",                       { { 57, 0.2, 1.0 }, { 64, 0.2, 1.0 } }, { 57, 64 }, {}, { 57, 64 } },
    { "Octave",                      { { 48, 0.2, 1.0 }, { 60, 0.2, 1.0 } }, { 48, 60 }, {}, { 48, 60 } },
    { "Triad",                       { { 60, 0.2, 1.0 }, { 64, 0.2, 1.0 }, { 67, 0.2, 1.0 } }, { 60, 64, 67 }, {}, { 60, 64, 67 } },
    { "LowTriad",                    { { 50, 0.2, 1.0 }, { 54, 0.2, 1.0 }, { 57, 0.2, 1.0 } }, { 50, 54, 57 }, {}, { 50, 54, 57 } },
    { "MinorTriad",                  { { 57, 0.2, 1.0 }, { 60, 0.2, 1.0 }, { 64, 0.2, 1.0 } }, { 57, 60, 64 }, {}, { 57, 60, 64 } },
    { "OpenTriad",                   { { 55, 0.2, 1.0 }, { 62, 0.2, 1.0 }, { 71, 0.2, 1.0 } }, { 55, 62, 71 }, {}, { 55, 62, 71 } },
    { "PartOfAChord",                { { 64, 0.2, 1.0 } }, { 60, 64, 67 }, {}, { 64 } },
    { "UnexpectedNoteThroughYin",    { { 69, 0.2, 1.0 } }, {}, {}, { 69 } },
    { "OctaveHarmonicOfAPlayedNote", { { 60, 0.2, 1.0 } }, { 60, 72 }, {}, { 60 } },
    { "OctaveHarmonicOfTheYinPitch", { { 60, 0.2, 1.0 } }, { 72 }, {}, { 60 } },
    { "RepeatedAfterDamping",        { { 64, 0.2, 0.2 }, { 64, 0.5, 0.2 }, { 64, 0.8, 0.2 } }, { 64 }, {}, { 64, 64, 64 } },
    // Struck again while ringing: the hammer restarts the string, a little louder each time.
    { "RepeatedWhileRinging",        { { 64, 0.2, 0.3, 0.15f }, { 64, 0.5, 0.3, 0.25f }, { 64, 0.8, 1.0, 0.4f } }, { 64 }, {}, { 64, 64, 64 } },
    { "RepeatedWhileRingingThroughYin", { { 52, 0.2, 0.4, 0.15f }, { 52, 0.6, 1.0, 0.3f } }, {}, {}, { 52, 52 } },
    { "StrikeWithin70ms",            { { 60, 0.2, 1.0 }, { 60, 0.24, 1.0 } }, { 60 }, {}, { 60 } },
    { "ProgramSoundedExpected",      { { 64, 0.2, 1.0 } }, { 64 }, { 64 }, {} },
    { "ProgramSoundedThroughYin",    { { 64, 0.2, 1.0 } }, {}, { 64 }, {} },
    { "ProgramSoundedInChord",       { { 60, 0.2, 1.0 }, { 64, 0.2, 1.0 }, { 67, 0.2, 1.0 } }, { 60, 64, 67 }, { 64 }, { 60, 67 } },
    { "Silence",                     {}, { 60, 64, 67 }, {}, {} },
};
// clang-format on

class MicDetectorScenes : public ::testing::TestWithParam<std::tuple<double, Scene>>
{
};

TEST_P (MicDetectorScenes, ReportsThePlayedKeysOnly)
{
    const auto& [fs, scene] = GetParam();
    mic::NoteDetector detector (fs, mic::Result());
    detector.setExpected (scene.expected);

    for (auto key : scene.programSounds)
        detector.changeAppSounding (key, true);

    const auto events = runDetector (detector, pianoSignal (fs, 2.5, scene.notes));
    EXPECT_EQ (noteOnsChecked (events, fs), scene.heard) << describe (events, fs);
}

// Runs every scene at both sample rates, as hop sizes and window periods differ between them.
INSTANTIATE_TEST_SUITE_P (Cases, MicDetectorScenes,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0),
                                              ::testing::ValuesIn (scenes)),
                          [] (const auto& info)
                          {
                              // Test names must be unique and made of letters, digits and
                              // underscores, hence the rate as a whole number: "Triad_44100".
                              return std::string (std::get<1> (info.param).name) + "_"
                                     + std::to_string ((int) std::get<0> (info.param));
                          });

// The parameter is the sample rate in Hz.
class MicDetectorKeyboard : public ::testing::TestWithParam<double>
{
};

TEST_P (MicDetectorKeyboard, SingleNotesAcrossTheKeyboardAreOnTimeAndReleased)
{
    const double fs = GetParam();
    const double attack = 0.2, release = 1.2;

    // From the lowest key of a piano to the highest, each with a new detector that expects just
    // that key.
    for (int key : { 21, 24, 28, 33, 40, 48, 57, 64, 72, 81, 93, 100, 108 })
    {
        mic::NoteDetector detector (fs, mic::Result());
        detector.setExpected ({ key });
        const auto events =
            runDetector (detector, pianoSignal (fs, 1.8, { { key, attack, release - attack } }));
        // Stops the test on a mismatch, because the lines below take the first event as the on and
        // the last as the off.
        ASSERT_EQ (noteOnsChecked (events, fs), std::vector<int>{ key }) << "key " << key;

        const int hop = detector.getHopSize();
        const int attackSample = (int) (attack * fs);
        const int on = events.front().sample;
        const int off = events.back().sample;

        // Key 40 is about 82 Hz, the first of the tested keys above the 80 Hz limit; key 33 is 55
        // Hz. At 48000 Hz the attack is sample 9600 and a hop 514, so the on must lie between 9600
        // + 5 * 514 = 12170 and 9600 + 7 * 514 = 13198.
        if (key >= 40)
        {
            // Decided on the 2048-sample window, the first-analysis hop after the onset hop.
            EXPECT_GE (on, attackSample + detector.getFirstAnalysisHops() * hop) << "key " << key;
            EXPECT_LE (on, attackSample + (detector.getFirstAnalysisHops() + 2) * hop) << "key " << key;
        }
        else
        {
            // Below 80 Hz only the 4096-sample windows decide.
            EXPECT_GE (on, attackSample + detector.getLongWindowHops() * hop) << "key " << key;
            // The upper limit is a time, not a number of hops: 0.45 s after the attack, when the
            // note is still held.
            EXPECT_LE (on, attackSample + (int) (0.45 * fs)) << "key " << key;
        }

        // The off may come at most 0.2 s after the release, so by 1.4 s; the signal lasts until
        // 1.8 s, so a late off is still seen and fails here.
        EXPECT_LE (off, (int) ((release + 0.2) * fs)) << "key " << key;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, MicDetectorKeyboard, ::testing::Values (44100.0, 48000.0));

TEST (MicDetector, PeriodsFollowTheSampleRate)
{
    const mic::NoteDetector at44 (44100.0, mic::Result());
    const mic::NoteDetector at48 (48000.0, mic::Result());
    const auto periods = [] (const mic::NoteDetector& d)
    {
        return std::vector<int>{ d.getHopSize(),          d.getFirstAnalysisHops(), d.getLongWindowHops(),
                                 d.getOnsetSpacingHops(), d.getReleaseCheckHops(),  d.getReanalysisHops() };
    };

    // A hop lasts about 10.7 ms at either rate, so most periods have the same number of hops. The
    // long window differs: 10 * 472 = 4720 and 9 * 514 = 4626 samples, both enough to cover 4096.
    EXPECT_EQ (periods (at44), (std::vector<int>{ 472, 5, 10, 7, 4, 3 }));
    EXPECT_EQ (periods (at48), (std::vector<int>{ 514, 5, 9, 7, 4, 3 }));
}

TEST (MicDetector, SteadyNoiseAndHumMakeNoNotes)
{
    const double fs = 48000.0;
    const int count = (int) (2.5 * fs);

    // A mains hum and a noisy room that go on and on.
    const auto hum = mictest::sine (fs, 50.0, count, 0.2f);

    std::vector<float> room ((size_t) count, 0.0f);
    mictest::addNoise (room, 0.05f);

    // A hand clap (20 ms of noise) over the room while the lesson expects a chord.
    auto clap = room;
    mictest::Noise burst{ 99 };
    // Starts at sample 48000, exactly one second in, so whatever the clap causes falls after the
    // part that is thrown away below.
    for (int i = 0; i < (int) (0.02 * fs); ++i)
        clap[(size_t) (fs + i)] += 0.6f * burst.next();

    for (const auto* signal : std::vector<const std::vector<float>*>{ &hum, &room, &clap })
    {
        mic::NoteDetector detector (fs, mic::Result());
        detector.setExpected ({ 40, 60, 64, 67 });
        // Only events of the first second are forgiven. A note begun there that ended later would
        // leave its off in the list and fail the test.
        auto events = runDetector (detector, *signal);
        // The first second lets the detector hear the sound begin (a start from nothing is an onset).
        std::erase_if (events, [fs] (const TimedNote& e) { return e.sample < (int) fs; });
        EXPECT_TRUE (events.empty()) << describe (events, fs);
    }
}

TEST (MicDetector, LevelGrowsWithLoudnessUpToOne)
{
    const double fs = 44100.0;
    mic::Result calibration;
    // Fixed here because the level is measured from the threshold. The amplitudes rise by 20 dB
    // and then by about 24 dB, and the signal has no added noise.
    calibration.thresholdDb = -60.0f;
    std::vector<float> levels;

    for (float amplitude : { 0.003f, 0.03f, 0.5f })
    {
        mic::NoteDetector detector (fs, calibration);
        detector.setExpected ({ 60 });
        const auto events =
            runDetector (detector, pianoSignal (fs, 0.6, { { 60, 0.2, 1.0, amplitude } }, 0.0f));
        ASSERT_FALSE (events.empty());
        levels.push_back (events.front().note.level);
    }

    EXPECT_LT (levels[0], levels[1]);
    EXPECT_LT (levels[1], levels[2]);
    EXPECT_EQ (levels[2], 1.0f); // peak more than 45 dB above the threshold
}

TEST (MicDetector, ReleaseAllEndsEverySoundingNoteOnce)
{
    const double fs = 44100.0;
    mic::NoteDetector detector (fs, mic::Result());
    detector.setExpected ({ 60, 64, 67 });
    // The signal stops at 0.6 s while the notes last until 2.2 s, so the three events are the
    // three ons and all keys still sound.
    const auto events = runDetector (
        detector, pianoSignal (fs, 0.6, { { 60, 0.2, 2.0 }, { 64, 0.2, 2.0 }, { 67, 0.2, 2.0 } }));
    ASSERT_EQ (events.size(), 3u) << describe (events, fs);

    std::vector<MicNote> out;
    detector.releaseAll (out);
    // The offs come in ascending key order, with level 0.
    EXPECT_EQ (out, (std::vector<MicNote>{ { 60, 0.0f, false }, { 64, 0.0f, false }, { 67, 0.0f, false } }));

    out.clear();
    // The first call has forgotten the notes, so a second one has nothing left to end.
    detector.releaseAll (out);
    EXPECT_TRUE (out.empty());
}

TEST (MicDetector, ProgramSoundedCountsNeverGoNegativeAndIgnoreStrayKeys)
{
    const double fs = 44100.0;
    const auto signal = pianoSignal (fs, 0.6, { { 64, 0.2, 1.0 } });
    const auto heard = [&] (const std::function<void (mic::NoteDetector&)>& prepare)
    {
        mic::NoteDetector detector (fs, mic::Result());
        // Keys outside 0 to 127 must be ignored and must not disturb the valid 64 beside them.
        detector.setExpected ({ 64, -1, 128, 1000 });
        prepare (detector);
        return !runDetector (detector, signal).empty();
    };

    // An off without an on leaves the count of 64 at zero, and -3 is no key, so the played 64 is
    // heard.
    EXPECT_TRUE (heard (
        [] (auto& d)
        {
            d.changeAppSounding (64, false);
            d.changeAppSounding (-3, true);
        }));
    // The count goes 1, 2, 1: the program still sounds 64 once, so the detector stays silent. A
    // plain on/off flag would fail here.
    EXPECT_FALSE (heard (
        [] (auto& d)
        {
            d.changeAppSounding (64, true);
            d.changeAppSounding (64, true);
            d.changeAppSounding (64, false);
        }));
    // The count goes 0, 1, 0: the stray first off must not be carried over into the later pair.
    EXPECT_TRUE (heard (
        [] (auto& d)
        {
            d.changeAppSounding (64, false);
            d.changeAppSounding (64, true);
            d.changeAppSounding (64, false);
        }));
}
} // namespace

namespace
{
TEST (MicDetector, KeyStruckAgainWhileSoundingEndsAndRestartsAtOnce)
{
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    detector.setExpected ({ 64 });
    const auto events =
        runDetector (detector, pianoSignal (fs, 1.5, { { 64, 0.2, 0.3, 0.15f }, { 64, 0.5, 1.0, 0.3f } }));

    ASSERT_EQ (events.size(), 3u) << describe (events, fs); // the second note still sounds at the end
    EXPECT_TRUE (events[0].note.on);
    EXPECT_FALSE (events[1].note.on);
    EXPECT_TRUE (events[2].note.on);
    // Both come out of the same hop, the off first. In the other order a listener that matches by
    // key would end the new strike.
    EXPECT_EQ (events[1].sample, events[2].sample);
    EXPECT_GT (events[2].note.level, events[0].note.level);
}
} // namespace

namespace
{
class MicDetectorTriads : public ::testing::TestWithParam<double>
{
};

// Every major and minor triad from C3 to B4 in close position: the lowest note of a close
// chord is the hard one (its resolved harmonics lie among the other notes' partials).
TEST_P (MicDetectorTriads, AlmostEveryCloseTriadOfTheMiddleOctavesIsHeardWhole)
{
    const double fs = GetParam();
    std::vector<std::string> wrong;

    // Semitones from the root to the third: 4 for major, 3 for minor.
    for (int third : { 4, 3 })
    {
        // 24 roots by two kinds make 48 chords at each sample rate; the highest key is 71 + 7 =
        // 78.
        for (int root = 48; root < 72; ++root)
        {
            const std::vector<int> keys{ root, root + third, root + 7 };
            mic::NoteDetector detector (fs, mic::Result());
            detector.setExpected (keys);
            std::vector<PianoNote> notes;

            for (auto key : keys)
                notes.push_back ({ key, 0.2, 1.0 });

            // Ends 0.25 s after the strike with the keys still down, so noteOnsChecked would
            // complain; only the ons are collected.
            const auto events = runDetector (detector, pianoSignal (fs, 0.45, notes));
            std::vector<int> ons;

            for (const auto& e : events)
                if (e.note.on)
                    ons.push_back (e.note.pitch);

            // A missing, an extra or a repeated key counts as wrong, and so does a chord not
            // reported from the lowest key up.
            if (ons != keys)
                wrong.push_back (std::to_string (root) + (third == 4 ? " major: " : " minor: ")
                                 + describe (events, fs));
        }
    }

    // Up to 3 of the 48 chords may fail at each rate; the message lists them with their events.
    EXPECT_LE (wrong.size(), 3u) << ::testing::PrintToString (wrong);
}

INSTANTIATE_TEST_SUITE_P (Rates, MicDetectorTriads, ::testing::Values (44100.0, 48000.0));
} // namespace
