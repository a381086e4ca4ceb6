/*
 * Tests the sound object as a whole, from the calls that post notes and controllers to the samples
 * that reach the audio device. A call stamps a message with the clock and puts it in a ring; the
 * next block empties the ring, places the messages by their stamps and takes up changes of
 * instrument. Most tests therefore post, play a block and then look at the result. The rig's clock
 * is moved by hand, so the timing is exact. Banks come from temporary folders, which are left
 * empty when the synthesised instruments are enough.
 */
#include "sound/SoundDeviceFixture.h"
#include "sound/sampled/SampleBankFixture.h"

#include "i18n/Utf8.h"
#include "sound/SoundEngine.h"
#include "sound/organ/Registrations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace mv
{
namespace
{
constexpr int organRow = 15;     // registration 0
constexpr int fondsRow = 16;     // registration 1
constexpr int pleinJeuRow = 17;  // registration 2
constexpr int synthRow = 24;     // preset 3
constexpr int salamanderRow = 4; // the default instrument, a sampled bank

// Ends with a line break so that a test can append further lines, such as the one that marks a
// bank as reduced.
const std::string goodBank = "ktr-piano-instrument\nname Good\ncredit Someone\nlicense CC\n"
                             "sample 0 0 100\nregion key=60\n";
const std::string brokenBank = "ktr-piano-instrument\nsample 1 0 100\n";

bool sameRegistration (const organ::Registration& a, const organ::Registration& b)
{
    // Compares the raw bytes, so padding, if there is any, counts as well and 0.0 differs from
    // -0.0. Both sides should be built the same way.
    return std::memcmp (&a, &b, sizeof a) == 0;
}

/** Voices of a division that hold the note with the key (or pedal) down. */
int gatedVoices (const PianoSound& sound, organ::Division division, int note)
{
    int n = 0;
    // A voice still ringing after its key went up has its gate off and isn't counted, so 0 means
    // released, not silent.
    const auto& synth = sound.engine().divisions[(size_t) organ::divisionIndex (division)];
    for (int i = 0; i < organ::DivisionSynth::voiceCount; ++i)
        n += synth.voice (i).active && synth.voice (i).gate && synth.voice (i).note == note;
    return n;
}

// A rig whose bank folder holds nothing, so the default sampled grand falls back to row 0. The
// folder is declared first because the rig needs its path and must be destroyed before it.
struct EmptyBanks
{
    test::TemporaryFolder folder;
    test::SoundRig rig{ folder.file().getFullPathName() };
};
} // namespace

TEST (PianoSound, PostedBytesClampTheirValues)
{
    struct Case
    {
        const char* what;
        std::function<void (PianoSound&)> post;
        std::vector<std::array<int, 3>> expected; // status, data1, data2
    };
    // Half velocity gives 0.5 x 127 = 63.5, rounded to 64. A note-on is held to at least 1, since
    // MIDI reads a note-on with velocity 0 as a note-off.
    const std::vector<Case> cases{
        { "velocity 0 is the softest note",
          [] (PianoSound& s) { s.noteOn (60, 0.0f); },
          { { 0x90, 60, 1 } } },
        { "velocity 2 is the loudest", [] (PianoSound& s) { s.noteOn (60, 2.0f); }, { { 0x90, 60, 127 } } },
        { "velocity NaN is the softest",
          [] (PianoSound& s) { s.noteOn (60, std::nanf ("")); },
          { { 0x90, 60, 1 } } },
        { "half velocity rounds", [] (PianoSound& s) { s.noteOn (61, 0.5f); }, { { 0x90, 61, 64 } } },
        { "note off", [] (PianoSound& s) { s.noteOff (62); }, { { 0x80, 62, 0 } } },
        { "notes outside 0..127 are not posted",
          [] (PianoSound& s)
          {
              s.noteOn (128, 1.0f);
              s.noteOff (-1);
          },
          {} },
        { "expression above 1", [] (PianoSound& s) { s.setExpression (1.2f); }, { { 0xb0, 11, 127 } } },
        { "expression below 0", [] (PianoSound& s) { s.setExpression (-0.1f); }, { { 0xb0, 11, 0 } } },
        { "sustain", [] (PianoSound& s) { s.setSustain (true); }, { { 0xb0, 64, 127 } } },
        { "all notes off lifts the pedal first",
          [] (PianoSound& s) { s.allNotesOff(); },
          { { 0xb0, 64, 0 }, { 0xb0, 123, 0 } } },
        { "ignoring the pedal lifts it",
          [] (PianoSound& s) { s.setPedalIgnored (true); },
          { { 0xb0, 64, 0 } } },
        { "heeding the pedal posts nothing", [] (PianoSound& s) { s.setPedalIgnored (false); }, {} },
        { "divisions on their channels",
          [] (PianoSound& s)
          {
              // The low four bits of the status carry the division: 1 for the pedal, 2 for the
              // swell, 3 for the positive. These aren't the division indices used elsewhere, where
              // the pedal is 3 and the positive 2.
              s.divisionNoteOn (40, 1.0f, organ::Division::pedal);
              s.divisionNoteOn (70, 1.0f, organ::Division::swell);
              s.divisionNoteOff (71, organ::Division::positive);
          },
          { { 0x91, 40, 127 }, { 0x92, 70, 127 }, { 0x83, 71, 0 } } },
    };

    // One sound object serves all the cases in turn and keeps its state between them: the pedal
    // ignored in one case is heeded again in the next.
    EmptyBanks banks;
    auto& rig = banks.rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.play (256); // empties the ring
        rig.now = 5000.0;
        c.post (rig.sound);
        // Stops the test on a wrong count, because the loop below would otherwise read messages
        // that were not posted.
        ASSERT_EQ (rig.sound.pendingMessages(), (int) c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto m = rig.sound.pendingMessage ((int) i);
            EXPECT_EQ (m.time, 5000.0);
            EXPECT_EQ ((std::array<int, 3>{ m.status, m.data1, m.data2 }), c.expected[i]);
        }
    }
}

TEST (PianoSound, InstrumentRowsAreClampedAndUnavailableBanksFallBackSilently)
{
    EmptyBanks banks;
    auto& sound = banks.rig.sound;
    EXPECT_EQ (sound.currentInstrument(), 0) << "the default grand has no bank here";

    // Pairs of the row asked for and the row expected: 40 is cut to the last row, 32, and -3 to 0.
    // Rows 4 and 14 need banks that aren't there and become 0.
    const std::vector<std::pair<int, int>> cases{ { 40, 32 },           { -3, 0 }, { synthRow, synthRow },
                                                  { salamanderRow, 0 }, { 14, 0 }, { 2, 2 } };
    for (const auto& [row, expected] : cases)
    {
        sound.setInstrument (row);
        EXPECT_EQ (sound.currentInstrument(), expected) << row;
        EXPECT_EQ (sound.statusText(), juce::String()) << row;
        EXPECT_EQ (sound.bankDescription(), juce::String()) << row;
        // A timeout of 0 must still succeed, since after the fallback there is nothing left to
        // load.
        EXPECT_TRUE (sound.waitUntilLoaded (0)) << row;
        banks.rig.play (256);
        EXPECT_EQ (sound.appliedInstrument(), expected);
    }
}

TEST (PianoSound, MessagesLandAtTheSampleTheirTimeStampGives)
{
    // At 48 kHz a millisecond is 48 samples; a block of 256 ends at the clock's "now".
    struct Case
    {
        double ageMs;
        int expectedStart;
    };
    // The start is 255 - floor (age x 48), held within 0 to 255. At 5.3 ms that is 255 - 254 = 1;
    // at 5.34 ms, 256.32 rounds down to 256 and the result, -1, becomes 0.
    const std::vector<Case> cases{
        { 0.0, 255 },       // posted just now: the block's last sample
        { 2.0, 255 - 96 },  // 2 ms ago
        { 5.3, 255 - 254 }, // floor (5.3 x 48) = 254
        { 5.34, 0 },        // 256 samples ago: the block's first sample
        { 40.0, 0 },        // older than a block: at once
        { -3.0, 255 },      // stamped in the future: no later than the block's end
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ageMs);
        // Each case gets a new rig, so no note from an earlier case can sound before the one being
        // timed.
        EmptyBanks banks;
        auto& rig = banks.rig;
        rig.sound.setInstrument (0);
        rig.play (256);
        // The block before the note must be wholly silent, or firstSound would find something
        // other than the note.
        ASSERT_EQ (rig.play (256).peak(), 0.0f);

        const double blockEnd = rig.now; // play() reads the clock before moving it on
        // The clock goes back just long enough to stamp the note, then returns, so the block still
        // ends at the time it would have had.
        rig.now = blockEnd - c.ageMs;
        rig.sound.noteOn (60, 1.0f);
        rig.now = blockEnd;
        const auto block = rig.play (256);
        EXPECT_GE (block.firstSound(), c.expectedStart);
        EXPECT_LE (block.firstSound(), c.expectedStart + 2); // the hammer's raised-cosine starts at 0
    }
}

TEST (PianoSound, AMessageStampedBeforeTheOneAheadOfItLandsAfterIt)
{
    // A note-off stamped before its note-on (two posting threads) must still end the note.
    const auto ringAfterOneSecond = [] (bool released)
    {
        EmptyBanks banks;
        auto& rig = banks.rig;
        rig.sound.setInstrument (0);
        rig.play (256);
        const double blockEnd = rig.now;
        rig.now = blockEnd - 1.0;
        rig.sound.noteOn (60, 1.0f);
        if (released)
        {
            rig.now = blockEnd - 3.0;
            rig.sound.noteOff (60);
        }
        rig.now = blockEnd;
        rig.playFor (1.0);
        return rig.play (256).peak();
    };
    // Compares against the same note left held, so the limit doesn't depend on how loud the piano
    // is.
    EXPECT_LT (ringAfterOneSecond (true), 0.1f * ringAfterOneSecond (false));
}

TEST (PianoSound, AFullRingDropsMessagesAndTheNextBlockDrainsIt)
{
    EmptyBanks banks;
    auto& rig = banks.rig;
    // The organ is chosen because a held pipe keeps sounding; the loop below runs through keys 36
    // to 96 again and again.
    rig.sound.setInstrument (organRow);
    for (int i = 0; i < 5000; ++i)
        rig.sound.noteOn (36 + i % 61, 0.8f);
    // The ring holds one message fewer than it has slots; what comes after that is dropped,
    // without overwriting older messages.
    EXPECT_EQ (rig.sound.pendingMessages(), SoundCommandRing::slotCount - 1);

    const auto block = rig.play (256);
    EXPECT_EQ (rig.sound.pendingMessages(), 0);
    EXPECT_GT (block.peak(), 0.0f);
    // Even with so many notes starting in one block, the mix may not exceed full scale times the
    // master gain.
    EXPECT_LE (block.peak(), 1.0f * PianoSound::masterGain);

    rig.sound.noteOn (60, 0.8f);
    EXPECT_EQ (rig.sound.pendingMessages(), 1) << "the ring takes messages again";
}

TEST (PianoSound, ABlockLongerThanPreparedIsSilent)
{
    EmptyBanks banks;
    // A second rig on the same empty folder, with its own block size; the one inside banks is not
    // played here.
    test::SoundRig rig (banks.folder.file().getFullPathName(), 48000.0, 2048); // prepares 4096
    rig.sound.setInstrument (0);
    rig.sound.noteOn (60, 1.0f);
    // Moves the clock a second past the note's stamp, far more than the 85 ms a block of 4096
    // lasts, so the note starts at the beginning of whichever block reads it.
    rig.now += 1000.0;

    const auto tooLong = rig.play (4097);
    EXPECT_EQ (tooLong.peak(), 0.0f);
    EXPECT_EQ (rig.sound.pendingMessages(), 1) << "nothing was read";

    // Exactly the prepared length is still accepted, and the note that the refused block left in
    // the ring now sounds.
    const auto fits = rig.play (4096);
    EXPECT_GT (fits.peak(), 0.0f);
}

TEST (PianoSound, ThirdOutputChannelCarriesTheRightOne)
{
    EmptyBanks banks;
    auto& rig = banks.rig;
    rig.sound.setInstrument (0);
    rig.play (256);
    rig.sound.noteOn (60, 1.0f);
    // The extra buffer starts at 9.0, so a sample the callback failed to write would show up in
    // the comparison with the right channel.
    std::vector<float> l (512), r (512), third (512, 9.0f);
    // A device can pass a null pointer for a channel it doesn't use. The callback must step over
    // the one at index 2 and still fill the buffer at index 3.
    float* outputs[] = { l.data(), r.data(), nullptr, third.data() };
    rig.sound.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 4, 512, {});
    EXPECT_EQ (r, third);
    EXPECT_NE (l, r) << "the piano is in stereo";
}

TEST (PianoSound, OrganRepeatedNoteOnIsReleasedFirstAndOneNoteOffEndsIt)
{
    EmptyBanks banks;
    auto& rig = banks.rig;
    auto& sound = rig.sound;
    sound.setInstrument (organRow);
    rig.play (256);

    sound.noteOn (60, 0.8f);
    rig.play (256);
    sound.noteOn (60, 0.8f);
    rig.play (256);
    // The second note-on came without a note-off. Were both voices still gated, the single
    // note-off below could leave one of them sounding for good.
    EXPECT_EQ (gatedVoices (sound, organ::Division::great, 60), 1);

    sound.noteOff (60);
    rig.play (256);
    EXPECT_EQ (gatedVoices (sound, organ::Division::great, 60), 0);
}

TEST (PianoSound, OrganSplitSendsLowGreatNotesToThePedalUntilReleased)
{
    EmptyBanks banks;
    auto& rig = banks.rig;
    auto& sound = rig.sound;
    sound.setInstrument (organRow);
    // From here on, notes played on the great organ below the split go to the pedal: 40 does, 60
    // does not.
    sound.setPedalSplit (48);
    sound.noteOn (40, 0.8f);
    sound.noteOn (60, 0.8f);
    sound.divisionNoteOn (40, 0.8f, organ::Division::swell);
    rig.play (256);
    EXPECT_EQ (gatedVoices (sound, organ::Division::pedal, 40), 1);
    EXPECT_EQ (gatedVoices (sound, organ::Division::great, 40), 0);
    EXPECT_EQ (gatedVoices (sound, organ::Division::great, 60), 1);
    EXPECT_EQ (gatedVoices (sound, organ::Division::swell, 40), 1) << "only the great organ is split";
    EXPECT_TRUE (sound.isDivisionUsed (3));
    EXPECT_TRUE (sound.isDivisionUsed (1));
    EXPECT_FALSE (sound.isDivisionUsed (2));

    // The split is removed while key 40 is still down. The note-off must follow the route its
    // note-on took; going by the present split, it would reach the great organ and leave the pedal
    // note hanging.
    sound.setPedalSplit (-1);
    sound.noteOff (40);
    rig.play (256);
    EXPECT_EQ (gatedVoices (sound, organ::Division::pedal, 40), 0) << "released where it sounds";

    // The pedalboard and a split great-organ key share the pedal note: both must let go.
    sound.setPedalSplit (48);
    sound.noteOn (40, 0.8f);
    sound.divisionNoteOn (40, 0.8f, organ::Division::pedal);
    rig.play (256);
    sound.noteOff (40);
    rig.play (256);
    // The great-organ key is up, but the pedalboard still holds the same note, so the voice keeps
    // its gate until the second release.
    EXPECT_EQ (gatedVoices (sound, organ::Division::pedal, 40), 1);
    sound.divisionNoteOff (40, organ::Division::pedal);
    rig.play (256);
    EXPECT_EQ (gatedVoices (sound, organ::Division::pedal, 40), 0);
}

TEST (PianoSound, OrganControllersReachTheirDivisions)
{
    EmptyBanks banks;
    auto& rig = banks.rig;
    auto& sound = rig.sound;
    const auto& divisions = sound.engine().divisions;
    sound.setInstrument (organRow);

    sound.setExpression (0.0f);
    rig.play (256);
    // The three manuals, at indices 0 to 2, follow the expression; the pedal at index 3 stays at
    // full level.
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ (divisions[(size_t) d].expressionLevel(), 0.0) << d;
    EXPECT_EQ (divisions[3].expressionLevel(), 1.0) << "expression never reaches the pedal";

    sound.setSustain (true);
    rig.play (256);
    for (const auto& d : divisions)
        EXPECT_TRUE (d.isSustainDown()) << "channel 1 controllers reach all four divisions";

    sound.setPedalIgnored (true);
    // While the pedal is ignored, pressing it again must not bring the sustain back in any
    // division.
    sound.setSustain (true);
    rig.play (256);
    for (const auto& d : divisions)
        EXPECT_FALSE (d.isSustainDown());
}

TEST (PianoSound, ConsoleGivesEachDivisionItsRegistration)
{
    EmptyBanks banks;
    auto& rig = banks.rig;
    auto& sound = rig.sound;
    const auto& divisions = sound.engine().divisions;
    // Plays a block first, since the divisions take up their registrations while rendering, then
    // compares them by division index, the pedal last.
    const auto expect = [&] (std::array<int, 4> numbers, const char* what)
    {
        SCOPED_TRACE (what);
        rig.play (256);
        for (size_t d = 0; d < 4; ++d)
            EXPECT_TRUE (
                sameRegistration (divisions[d].registration(), organ::applyRegistration (numbers[d])))
                << d;
    };

    // Not an organ: rows given to divisions change nothing yet.
    sound.setDivisionInstrument (1, pleinJeuRow);
    rig.play (256);
    for (const auto& d : divisions)
        EXPECT_TRUE (sameRegistration (d.registration(), organ::defaultRegistration()));

    // A row of -1 takes away the division's own choice, so that it follows the instrument again.
    sound.setDivisionInstrument (1, -1);
    sound.setInstrument (fondsRow);
    expect ({ 1, 1, 1, 7 }, "manuals follow the instrument, the pedal takes 7");

    sound.setDivisionInstrument (1, pleinJeuRow);
    sound.setDivisionInstrument (3, pleinJeuRow);
    expect ({ 1, 2, 1, 2 }, "rows given to divisions");

    sound.setDivisionInstrument (3, 0);           // a piano row: the pedal follows the console again
    sound.setDivisionInstrument (7, pleinJeuRow); // no such division
    expect ({ 1, 2, 1, 7 }, "a non-organ row counts as none");

    // The manuals without a row of their own change to 7, while division 1 keeps the 2 it was
    // given: a division's own row outlasts a change of instrument.
    sound.setInstrument (32); // the pedal organ row is registration 7 itself
    expect ({ 7, 2, 7, 7 }, "instrument change");
}

TEST (PianoSound, SwitchingEnginesKeepsTheOldTailUntilItFallsSilent)
{
    struct Case
    {
        const char* what;
        int row;
        std::function<bool (const PianoSound&)> tailOn;
    };
    const std::vector<Case> cases{
        { "organ", organRow, [] (const PianoSound& s) { return s.isOrganTailOn(); } },
        { "synthesiser", synthRow, [] (const PianoSound& s) { return s.isSynthTailOn(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmptyBanks banks;
        // At 16 kHz a block of 512 lasts 32 ms, so many seconds of tail take few samples to
        // render.
        test::SoundRig rig (banks.folder.file().getFullPathName(), 16000.0, 512);
        rig.sound.setInstrument (c.row);
        rig.sound.noteOn (60, 1.0f);
        rig.sound.noteOn (64, 1.0f);
        EXPECT_GT (rig.playFor (0.3), 0.01f);

        rig.sound.setInstrument (1); // a piano: nothing of it sounds
        // This block carries out the switch; the old engine releases its notes and from then on is
        // rendered only as a tail.
        rig.play (512);
        EXPECT_TRUE (c.tailOn (rig.sound));
        EXPECT_GT (rig.play (512).peak(), 1.0e-4f) << "the released notes still ring";

        double seconds = 0.0;
        // The limit of 31 s lies just past the 30 s time-out, so the loop ends even if the tail
        // doesn't, and the check on the seconds tells silence from the time-out.
        while (c.tailOn (rig.sound) && seconds < 31.0)
        {
            rig.play (512);
            seconds += 512 / 16000.0;
        }
        EXPECT_FALSE (c.tailOn (rig.sound));
        EXPECT_LT (seconds, 30.0) << "ended by silence, not by the time-out";
        // The peak must be exactly 0: the tail is over, and the held notes weren't passed on to
        // the piano.
        EXPECT_EQ (rig.playFor (0.1), 0.0f);

        rig.sound.noteOn (60, 1.0f); // the piano plays on
        EXPECT_GT (rig.playFor (0.1), 0.0f);
    }
}

TEST (PianoSound, BankDescriptionAndReducedBankOnceLoaded)
{
    test::TemporaryFolder folder;
    test::writeBank (folder.path() / "salamander", goodBank + "reduced yes\n", 400);
    // Built after the bank is written, so it finds the bank and stays on the default row instead
    // of falling back.
    PianoSound sound (folder.file().getFullPathName());
    EXPECT_EQ (sound.currentInstrument(), salamanderRow);
    // Loading runs on another thread; the description and the reduced mark are read only after
    // this wait has succeeded.
    ASSERT_TRUE (sound.waitUntilLoaded (10000));
    EXPECT_EQ (sound.bankDescription(), utf8 ("Good \xe2\x80\x94 Someone \xe2\x80\x94 CC"));
    EXPECT_TRUE (sound.isReducedBank());
    EXPECT_EQ (sound.statusText(), juce::String());

    // Row 0 uses no bank, so both the text and the mark of the previous instrument must go.
    sound.setInstrument (0);
    EXPECT_EQ (sound.bankDescription(), juce::String());
    EXPECT_FALSE (sound.isReducedBank());
}

TEST (PianoSound, ABankThatFailsToLoadFallsBackToTheSynthesisedGrand)
{
    test::TemporaryFolder folder;
    test::writeBank (folder.path() / "salamander", brokenBank, 400);
    test::SoundRig rig (folder.file().getFullPathName());
    auto& sound = rig.sound;
    EXPECT_EQ (sound.currentInstrument(), salamanderRow) << "the bank is there, only broken";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (sound.currentInstrument() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        // The timer's work is called by hand, and it is here that the failed load is noticed and
        // the instrument changed. The deadline keeps the test from hanging if that doesn't happen.
        sound.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    ASSERT_EQ (sound.currentInstrument(), 0);
    const auto prefix = utf8 ("Piano \xc3\xa0 queue : ");
    EXPECT_TRUE (sound.statusText().startsWith (prefix)) << sound.statusText();
    EXPECT_GT (sound.statusText().length(), prefix.length()) << "the loader's error follows";
    EXPECT_EQ (sound.bankDescription(), juce::String());

    rig.play (256);
    EXPECT_EQ (sound.appliedInstrument(), 0);
    sound.noteOn (60, 1.0f);
    EXPECT_GT (rig.playFor (0.05), 0.0f) << "the synthesised grand sounds";

    // Choosing again clears the text; waiting sees the failure and falls back at once.
    sound.setInstrument (salamanderRow);
    EXPECT_EQ (sound.statusText(), juce::String());
    // A result of false reports the failed load, and the fallback is already done when the call
    // returns, with no timer call needed.
    EXPECT_FALSE (sound.waitUntilLoaded (10000));
    EXPECT_EQ (sound.currentInstrument(), 0);
    EXPECT_TRUE (sound.statusText().startsWith (prefix));
}

TEST (PianoSound, RenderOfflineOverwritesAndScalesByTheMasterGain)
{
    EmptyBanks banks;
    auto& sound = banks.rig.sound;
    sound.setInstrument (0);
    sound.noteOn (60, 1.0f);

    juce::AudioBuffer<float> stereo (2, 1500);
    stereo.clear();
    // Seeds the buffer with 5.0: had the rendering added to what was there, the peak checked below
    // would include it.
    stereo.setSample (0, 0, 5.0f);
    sound.renderOffline (stereo, 44100.0);
    EXPECT_EQ (sound.sampleRate(), 44100.0);
    EXPECT_GT (stereo.getMagnitude (0, 1500), 0.0f);
    EXPECT_LE (stereo.getMagnitude (0, 1500), PianoSound::masterGain);

    juce::AudioBuffer<float> mono (1, 700);
    // The same note goes on from the previous call, now into a buffer with one channel.
    sound.renderOffline (mono, 44100.0);
    EXPECT_GT (mono.getMagnitude (0, 700), 0.0f);

    juce::AudioBuffer<float> badRate (2, 64);
    badRate.setSample (0, 0, 1.0f);
    // A rate of 0 can't be prepared for: the buffer is cleared, and the sound keeps the last valid
    // rate, 44100.
    sound.renderOffline (badRate, 0.0);
    EXPECT_EQ (badRate.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (sound.sampleRate(), 44100.0);
}
} // namespace mv
