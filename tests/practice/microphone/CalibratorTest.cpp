/*
 * Drives mic::Calibrator with made-up microphone readings and checks the keyboard measurement it
 * builds. The steps run from roomNoise through lowestKey and highestKey to referenceKeys and done.
 * feed moves them on by sound, while skipKey and setKeyboardRange move them on by hand. Session
 * supplies the readings and keeps their clock, so a test reads as a series of rooms, notes and
 * silences. After each one the tests look at the step, the status of the last note and the result
 * gathered so far.
 */
#include "practice/microphone/Calibrator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mv;
using mic::Calibrator;

namespace
{
// One key is a twelfth of an octave and 100 cents make one key, counted from A4 at key 69.
float keyHz (int key, float cents = 0.0f)
{
    return 440.0f * std::pow (2.0f, ((float) key - 69.0f + cents / 100.0f) / 12.0f);
}

/** Feeds readings 50 times a second, as the calibration window does. */
struct Session
{
    Calibrator calibrator;
    // The clock runs on from one call to the next, so the calibrator sees one unbroken stream of
    // readings 0.02 s apart.
    double time = 0.0;

    void hold (double seconds, float levelDb, float pitchHz = 0.0f, float clarity = 0.95f)
    {
        // The count is rounded because a product such as 0.7 x 50 may land just under a whole
        // number, and truncating would then lose a reading.
        for (int i = 0; i < (int) std::lround (seconds * 50.0); ++i)
        {
            calibrator.feed ({ time, levelDb, pitchHz, clarity });
            time += 0.02;
        }
    }

    // -75 dB lies below the threshold of -58 that quietRoom leads to, so the note ends and the
    // next one counts as a new attack.
    void silence (double seconds = 0.3) { hold (seconds, -75.0f); }

    /** A key struck and held, then released into silence. */
    void play (int key, float cents = 0.0f, double seconds = 0.7)
    {
        hold (seconds, -20.0f, keyHz (key, cents));
        silence();
    }

    /** The room-noise step at a steady level. */
    void quietRoom (float levelDb = -70.0f) { hold (2.6, levelDb); }
};

struct NoiseCase
{
    float roomDb;
    float threshold;
    int status;
};

class MicCalibratorNoise : public ::testing::TestWithParam<NoiseCase>
{
};

TEST_P (MicCalibratorNoise, ThresholdIsTheNoisePlusTwelveWithinBounds)
{
    const auto c = GetParam();
    Session s;
    s.quietRoom (c.roomDb);

    EXPECT_EQ (s.calibrator.getStep(), Calibrator::lowestKey);
    EXPECT_FLOAT_EQ (s.calibrator.result().noiseFloorDb, c.roomDb);
    EXPECT_FLOAT_EQ (s.calibrator.result().thresholdDb, c.threshold);
    EXPECT_EQ (s.calibrator.getStatus(), c.status);
}

// -70 + 12 gives -58 and -75 + 12 gives -63. -90 + 12 = -78 is raised to the lower bound of -72.
// -25 + 12 = -13 is cut to the upper bound of -20, and the room is reported as noisy.
INSTANTIATE_TEST_SUITE_P (Cases, MicCalibratorNoise,
                          ::testing::Values (NoiseCase{ -70.0f, -58.0f, Calibrator::noStatus },
                                             NoiseCase{ -75.0f, -63.0f, Calibrator::noStatus },
                                             NoiseCase{ -90.0f, -72.0f, Calibrator::noStatus },
                                             NoiseCase{ -25.0f, -20.0f, Calibrator::noisyRoom }));

TEST (MicCalibrator, NoiseIsThe90thPercentileOfTwoAndAHalfSeconds)
{
    Session s;
    EXPECT_EQ (s.calibrator.progress(), 0.0f);

    s.hold (2.5, -70.0f); // 125 readings, the last at 2.48 s
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::roomNoise);
    EXPECT_NEAR (s.calibrator.progress(), 2.48f / 2.5f, 1e-4f);

    // This reading completes the 2.5 s. With 125 readings at -70 and one at -40, the maximum would
    // be -40 and the mean about -69.8, but the 90th percentile stays at -70.
    s.calibrator.feed ({ 2.5, -40.0f, 0.0f, 0.0f }); // one loud reading does not move the percentile
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::lowestKey);
    EXPECT_FLOAT_EQ (s.calibrator.result().noiseFloorDb, -70.0f);
    EXPECT_FLOAT_EQ (s.calibrator.result().thresholdDb, -58.0f);
}

TEST (MicCalibrator, EndKeysAreCheckedAndRecorded)
{
    Session s;
    s.quietRoom();
    EXPECT_EQ (s.calibrator.targetKeys(), (std::vector<int>{ 21, 28, 36, 48 }));

    s.play (90);
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::notAnEndKey);
    EXPECT_EQ (s.calibrator.getLastKey(), 90);
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::lowestKey);

    s.play (21, 4.0f);
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::keyAccepted);
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::highestKey);
    EXPECT_EQ (s.calibrator.result().lowestKey, 21);
    ASSERT_EQ (s.calibrator.result().keyCents.size(), 1u);
    EXPECT_NEAR (s.calibrator.result().keyCents[0].cents, 4.0f, 0.01f);
    EXPECT_EQ (s.calibrator.targetKeys(), (std::vector<int>{ 108, 103, 100, 96, 84 }));

    // 32 is eleven keys above the lowest key and is refused, while 33, twelve above, is accepted.
    // 33 is not among the targetKeys, so that list suggests likely keys and does not limit the
    // choice.
    s.play (32);
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::notAnEndKey);
    s.play (33);
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::keyAccepted);
    EXPECT_EQ (s.calibrator.result().highestKey, 33);
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::done); // no A strictly inside 21..33 but 33 itself
}

TEST (MicCalibrator, UnclearNotesAreNotHeardWell)
{
    Session s;
    s.quietRoom();

    s.hold (0.7, -20.0f, keyHz (21), 0.84f); // never clear enough to collect
    s.silence();
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::notHeardWell);
    EXPECT_EQ (s.calibrator.getLastKey(), -1);

    // Attack, then only two clear readings after the 80 ms delay.
    s.hold (0.08, -20.0f, keyHz (21));
    s.hold (0.04, -20.0f, keyHz (21));
    s.hold (0.3, -20.0f, keyHz (21), 0.5f);
    s.silence();
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::notHeardWell);
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::lowestKey);
}

struct RangeCase
{
    int lowest;
    int highest;
    std::vector<int> references;
};

class MicCalibratorReferences : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (MicCalibratorReferences, EveryAStrictlyInsideTheRange)
{
    const auto& c = GetParam();
    Session s;
    s.quietRoom();
    // The As lie twelve keys apart: 21, 33, 45 and so on. In the case of 57 to 69 both ends are As
    // and neither counts as inside, so the reference step is passed over.
    s.play (c.lowest);
    s.play (c.highest);

    EXPECT_EQ (s.calibrator.getReferenceKeys(), c.references);
    EXPECT_EQ (s.calibrator.getStep(), c.references.empty() ? Calibrator::done : Calibrator::referenceKeys);
}

INSTANTIATE_TEST_SUITE_P (Cases, MicCalibratorReferences,
                          ::testing::Values (RangeCase{ 21, 108, { 33, 45, 57, 69, 81, 93, 105 } },
                                             RangeCase{ 36, 84, { 45, 57, 69, 81 } },
                                             RangeCase{ 57, 69, {} }));

TEST (MicCalibrator, ReferenceKeysFoldOctavesAndRefuseOtherKeys)
{
    Session s;
    s.quietRoom();
    s.play (48);
    s.play (72);
    ASSERT_EQ (s.calibrator.targetKeys(), std::vector<int>{ 57 });

    s.play (59, -10.0f);
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::notTheColouredKey);
    EXPECT_EQ (s.calibrator.getLastKey(), 59);
    EXPECT_EQ (s.calibrator.getReferenceIndex(), 0);

    // The note is an octave above the target, so it is recorded under 57, with its cents kept. 59
    // was refused because moving it by octaves does not reach an A. One of the two reference keys
    // is now done, hence a progress of 0.5.
    s.play (69); // an octave above the coloured A3
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::keyAccepted);
    EXPECT_EQ (s.calibrator.getLastKey(), 57);
    EXPECT_NEAR (s.calibrator.getLastCents(), 0.0f, 0.01f);
    EXPECT_EQ (s.calibrator.targetKeys(), std::vector<int>{ 69 });
    EXPECT_NEAR (s.calibrator.progress(), 0.5f, 1e-6f);
}

TEST (MicCalibrator, FinishingTakesTheMedianOfTheMiddleAs)
{
    Session s;
    s.quietRoom();
    s.calibrator.setKeyboardRange (21, 108);
    ASSERT_EQ (s.calibrator.targetKeys(), std::vector<int>{ 33 });

    for (auto [key, cents] :
         { std::pair{ 33, 20.0f }, { 45, 4.0f }, { 57, 6.0f }, { 69, 8.0f }, { 81, 10.0f } })
        s.play (key, cents);

    s.calibrator.skipKey(); // 93
    s.calibrator.skipKey(); // 105
    ASSERT_EQ (s.calibrator.getStep(), Calibrator::done);
    // The median is taken over keys 45 to 81, whose cents are 4, 6, 8 and 10, which gives (6 + 8)
    // / 2 = 7. Including key 33 with its 20 cents would have made it 8.
    EXPECT_NEAR (s.calibrator.result().referenceA4, 440.0f * std::pow (2.0f, 7.0f / 1200.0f), 1e-3f);
    EXPECT_NEAR (s.calibrator.result().referenceA4, 441.78f, 0.01f);
    EXPECT_TRUE (s.calibrator.result().calibrated);
    EXPECT_EQ (s.calibrator.result().keyCents.size(), 5u);

    // Further sound changes nothing.
    s.play (45, 50.0f);
    EXPECT_EQ (s.calibrator.result().keyCents.size(), 5u);
    EXPECT_EQ (s.calibrator.progress(), 1.0f);
}

TEST (MicCalibrator, PresetsReplaceTheEndKeys)
{
    const auto& presets = mic::keyboardPresets();
    ASSERT_EQ (presets.size(), 6u);
    EXPECT_EQ (presets[3].keys, 61);

    Session s;
    s.quietRoom();
    s.play (21, 3.0f); // lowest key heard, then the 61-key preset chosen
    // Choosing a range replaces both end keys and goes straight to the reference keys, whichever
    // end key was being asked for.
    s.calibrator.setKeyboardRange (presets[3].lowestKey, presets[3].highestKey);
    EXPECT_TRUE (s.calibrator.result().keyCents.empty()); // 21 lies outside 36..96
    EXPECT_EQ (s.calibrator.getReferenceKeys(), (std::vector<int>{ 45, 57, 69, 81, 93 }));
    EXPECT_EQ (s.calibrator.targetKeys(), std::vector<int>{ 45 });

    s.play (45, 2.0f);
    s.play (57, 2.0f);
    s.calibrator.setKeyboardRange (40, 100); // the leading A keys already measured are not asked again
    EXPECT_EQ (s.calibrator.targetKeys(), std::vector<int>{ 69 });

    // 40 to 50 is eleven keys, so the call changes nothing and the highest key stays at 100.
    s.calibrator.setKeyboardRange (40, 50); // fewer than twelve keys: ignored
    EXPECT_EQ (s.calibrator.result().highestKey, 100);

    // Measurements on the end keys themselves are kept, so 45 and 57 both remain. Finishing here
    // also works out the reference A4, from two values of 2 cents.
    s.calibrator.setKeyboardRange (45, 57); // no A strictly inside: finished at once
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::done);
    const auto& cents = s.calibrator.result().keyCents;
    ASSERT_EQ (cents.size(), 2u);
    EXPECT_EQ (cents[0].key, 45);
    EXPECT_EQ (cents[1].key, 57);
    EXPECT_NEAR (s.calibrator.result().referenceA4, 440.0f * std::pow (2.0f, 2.0f / 1200.0f), 1e-3f);
}

TEST (MicCalibrator, PresetInTheNoiseStepOnlySetsTheRange)
{
    Session s;
    s.hold (1.0, -70.0f);
    // The noise still has to be measured to get a threshold, so the range is stored and the step
    // stays where it is.
    s.calibrator.setKeyboardRange (36, 96);
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::roomNoise);
    EXPECT_EQ (s.calibrator.result().lowestKey, 36);
}

TEST (MicCalibrator, SkippingMovesOnAndClearsTheStatus)
{
    Session s;
    s.hold (1.0, -70.0f);
    // Skipping drops the second of noise already heard: the threshold stays at the default of -50
    // instead of becoming -70 + 12 = -58.
    s.calibrator.skipKey();
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::lowestKey);
    EXPECT_FLOAT_EQ (s.calibrator.result().thresholdDb, -50.0f);

    s.play (90);
    ASSERT_EQ (s.calibrator.getStatus(), Calibrator::notAnEndKey);
    s.calibrator.skipKey();
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::noStatus);
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::highestKey);

    s.calibrator.skipKey();
    EXPECT_EQ (s.calibrator.getReferenceKeys().size(), 7u); // the default 21..108

    for (int i = 0; i < 7; ++i)
        s.calibrator.skipKey();

    EXPECT_EQ (s.calibrator.getStep(), Calibrator::done);
    EXPECT_FLOAT_EQ (s.calibrator.result().referenceA4, 440.0f); // nothing measured

    s.calibrator.reset();
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::roomNoise);
    EXPECT_EQ (s.calibrator.result(), mic::Result());
}

TEST (MicCalibrator, ANewAttackOverARingingNoteIsListenedTo)
{
    Session s;
    s.quietRoom();
    s.calibrator.setKeyboardRange (36, 84);
    ASSERT_EQ (s.calibrator.targetKeys(), std::vector<int>{ 45 });

    s.hold (0.7, -20.0f, keyHz (45));
    ASSERT_EQ (s.calibrator.targetKeys(), std::vector<int>{ 57 });
    // The ringing key 45 is an octave below the new target 57 and would pass as it after folding.
    // An index still at 1 shows that it was not judged.
    s.hold (0.5, -26.0f, keyHz (45)); // still ringing, no new attack
    EXPECT_EQ (s.calibrator.getReferenceIndex(), 1);

    // The level rises from -26 to -18 dB without a silence in between, and that rise is enough to
    // count as a new attack.
    s.hold (0.7, -18.0f, keyHz (57, 5.0f)); // struck over the ringing A2
    EXPECT_EQ (s.calibrator.getReferenceIndex(), 2);
    EXPECT_NEAR (s.calibrator.getLastCents(), 5.0f, 0.01f);
}

// The key just accepted usually still sounds when the next step begins. It must not be judged
// again there: a ringing lowest key would be refused as the highest one, and a ringing top A
// would be taken, octave-folded, as the tuning of the first reference A.
TEST (MicCalibrator, AKeyRingingAcrossAStepChangeIsNotJudgedAgain)
{
    Session s;
    s.quietRoom();

    // The key is accepted partway through the 1.5 s, and the rest of the hold falls into the next
    // step. Judging it again would change the status to notAnEndKey.
    s.hold (1.5, -20.0f, keyHz (21, 10.0f)); // the lowest key, held
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::highestKey);
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::keyAccepted);
    s.silence();

    // Folded down by octaves, 93 would match the first reference key, 33, and add a third entry at
    // 20 cents. Two entries and an index of 0 rule that out.
    s.hold (1.5, -20.0f, keyHz (93, 20.0f)); // the top key is an A6, held
    EXPECT_EQ (s.calibrator.getStep(), Calibrator::referenceKeys);
    EXPECT_EQ (s.calibrator.getReferenceIndex(), 0);
    EXPECT_EQ (s.calibrator.getStatus(), Calibrator::keyAccepted);
    EXPECT_EQ (s.calibrator.result().keyCents.size(), 2u);
    s.silence();

    s.play (33, -8.0f);
    ASSERT_EQ (s.calibrator.result().keyCents.size(), 3u);
    // Entries stand in the order they were measured, 21, 93 and 33, so the new one is last
    // although its key is lower than 93.
    EXPECT_EQ (s.calibrator.result().keyCents[2].key, 33);
    EXPECT_NEAR (s.calibrator.result().keyCents[2].cents, -8.0f, 0.01f);
}
} // namespace
