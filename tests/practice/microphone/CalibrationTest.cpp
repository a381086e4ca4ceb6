/*
 * Checks how a microphone calibration is stored as text and used to turn frequencies into piano
 * keys. A mic::Result is the state shared by the functions: calibrationText writes it,
 * parseCalibration reads it back, and centsForKey, keyFrequency, nearestKey and calibrationSummary
 * work from its fields. The measured cents feed centsForKey, which shifts keyFrequency, and
 * nearestKey then judges a pitch against that shifted tuning.
 */
#include "practice/microphone/Calibration.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mv;
using mic::KeyCents;
using mic::Result;

namespace
{
struct ParseCase
{
    const char* name;
    const char* text;
    bool valid;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// ParseCase. Without it a failing case would be shown as raw bytes.
void PrintTo (const ParseCase& c, std::ostream* os) { *os << c.text; }

class MicCalibrationParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (MicCalibrationParse, AcceptsOnlyWellFormedRecordsAndLeavesOutUntouchedOnFailure)
{
    const auto& c = GetParam();
    Result out;
    // The value differs from the default of -50 and from the thresholds in the failing texts, so
    // both a half-finished read and a reset to defaults would show.
    out.thresholdDb = -33.0f; // a sentinel: a failed read must leave it
    const bool read = mic::parseCalibration (c.text, out);

    EXPECT_EQ (read, c.valid) << c.text;

    if (!c.valid)
    {
        EXPECT_EQ (out.thresholdDb, -33.0f);
    }
}

// The fields are the version, noise floor, threshold, lowest key, highest key, A4 and the
// calibrated flag, then key:cents entries. A range needs twelve keys, so 36 to 46 is refused and
// 36 to 47 accepted. Keys must lie in 0 to 127, and numbers that are not finite are refused in the
// header and in the entries. The lambda at the end turns name into the test name, so names must be
// unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P (
    Cases, MicCalibrationParse,
    ::testing::Values (ParseCase{ "Empty", "", false },
                       ParseCase{ "OtherVersion", "v2 -70 -50 21 108 440 0", false },
                       ParseCase{ "Defaults", "v1 -70 -50 21 108 440 0", true },
                       ParseCase{ "ExtraWhitespace", "  v1\t-70  -50 21 108 440 0\n", true },
                       ParseCase{ "NoCalibratedField", "v1 -70 -50 21 108 440", false },
                       ParseCase{ "ElevenKeys", "v1 -70 -50 36 46 440 0", false },
                       ParseCase{ "TwelveKeys", "v1 -70 -50 36 47 440 0", true },
                       ParseCase{ "NegativeLowest", "v1 -70 -50 -1 108 440 0", false },
                       ParseCase{ "HighestAbove127", "v1 -70 -50 21 128 440 0", false },
                       // The lowest key plus eleven used to overflow and wrap below the highest.
                       ParseCase{ "LowestKeyAtIntMax", "v1 5 5 2147483647 4 9 5", false },
                       ParseCase{ "LowestAbove127", "v1 -70 -50 2147483647 108 440 0", false },
                       ParseCase{ "A4TooLow", "v1 -70 -50 21 108 399.9 0", false },
                       ParseCase{ "A4AtTop", "v1 -70 -50 21 108 480 0", true },
                       ParseCase{ "A4TooHigh", "v1 -70 -50 21 108 480.1 0", false },
                       ParseCase{ "FractionalKey", "v1 -70 -50 21.5 108 440 0", false },
                       ParseCase{ "HeaderTrailingLetters", "v1 -70dB -50 21 108 440 0", false },
                       ParseCase{ "EntryUnreadableCents", "v1 -70 -50 21 108 440 1 69:abc", false },
                       ParseCase{ "EntryWithoutColon", "v1 -70 -50 21 108 440 1 69", false },
                       ParseCase{ "EntryUnreadableKey", "v1 -70 -50 21 108 440 1 x:5", false },
                       ParseCase{ "EntryKeyOutOfRange", "v1 -70 -50 21 108 440 1 99999999999:5", false },
                       ParseCase{ "EntryCentsOutOfRange", "v1 -70 -50 21 108 440 1 69:1e99", false },
                       ParseCase{ "EntrySigns", "v1 -70 -50 21 108 440 1 +69:+5 70:-3", true },
                       ParseCase{ "NanThreshold", "v1 -70 nan 21 108 440 1", false },
                       ParseCase{ "InfNoise", "v1 inf -50 21 108 440 1", false },
                       ParseCase{ "NegInfThreshold", "v1 -70 -inf 21 108 440 1", false },
                       ParseCase{ "NanA4", "v1 -70 -50 21 108 NaN 1", false },
                       ParseCase{ "NanCents", "v1 -70 -50 21 108 440 1 69:nan", false },
                       ParseCase{ "InfinityCents", "v1 -70 -50 21 108 440 1 69:-infinity", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (MicCalibration, DefaultsTextAndRoundTrip)
{
    EXPECT_EQ (mic::calibrationText (Result()), "v1 -70 -50 21 108 440 0");

    Result r;
    r.noiseFloorDb = -62.5f;
    r.thresholdDb = -50.5f;
    r.referenceA4 = 441.27f;
    r.calibrated = true;
    r.keyCents = { { 21, 3.2f }, { 28, -1.5f }, { 45, 5.1f } };
    EXPECT_EQ (mic::calibrationText (r), "v1 -62.5 -50.5 21 108 441.27 1 21:3.2 28:-1.5 45:5.1");

    // The text keeps six significant digits, so 1 / 3 comes back as 0.333333 and -12345.678 as
    // -12345.7. The checks compare with the rounded values for that reason.
    r.keyCents = { { 30, 1.0f / 3.0f }, { 30, 2.0f }, { 69, -12345.678f } };
    Result back;
    ASSERT_TRUE (mic::parseCalibration (mic::calibrationText (r), back));
    ASSERT_EQ (back.keyCents.size(), 3u); // two entries for one key are both kept
    EXPECT_FLOAT_EQ (back.keyCents[0].cents, 0.333333f);
    EXPECT_EQ (back.keyCents[1], (KeyCents{ 30, 2.0f }));
    EXPECT_FLOAT_EQ (back.keyCents[2].cents, -12345.7f);
    EXPECT_TRUE (back.calibrated);
    EXPECT_FLOAT_EQ (back.referenceA4, 441.27f);
}

TEST (MicCalibration, EntriesAreReadLeadingNumbersAndSorted)
{
    Result r;
    // A flag of 7 counts as true. In an entry the number at the start is enough, so 5x reads as 5,
    // although letters after a header number are refused. Entries are sorted by key and then by
    // cents, which puts 48:-3 before 48:-2.
    ASSERT_TRUE (mic::parseCalibration ("v1 -70 -50 21 108 440 7 60:4 48:-2 69:5x 48:-3", r));
    EXPECT_TRUE (r.calibrated);
    const std::vector<KeyCents> expected{ { 48, -3.0f }, { 48, -2.0f }, { 60, 4.0f }, { 69, 5.0f } };
    EXPECT_EQ (r.keyCents, expected);
}

TEST (MicCalibration, CentsInterpolateBetweenMeasuredKeysAndHoldBeyondThem)
{
    Result r;
    EXPECT_EQ (mic::centsForKey (r, 60), 0.0f);

    // The line falls 20 cents over 12 keys: key 27 is halfway, at 0, and key 30 is 9 / 12 along,
    // at 10 - 15 = -5.
    r.keyCents = { { 21, 10.0f }, { 33, -10.0f } };
    const std::pair<int, float> cases[] = { { 10, 10.0f }, { 21, 10.0f },  { 27, 0.0f },
                                            { 30, -5.0f }, { 33, -10.0f }, { 40, -10.0f } };

    for (auto [key, cents] : cases)
        EXPECT_NEAR (mic::centsForKey (r, key), cents, 1e-5f) << key;

    // Keys far apart (readable from a text) interpolate without overflow.
    r.keyCents = { { -2000000000, 0.0f }, { 2000000000, 100.0f } };
    // The keys are 4000000000 apart, more than a 32-bit int holds, and key 0 lies exactly halfway.
    EXPECT_NEAR (mic::centsForKey (r, 0), 50.0f, 1e-3f);
}

TEST (MicCalibration, KeyFrequencyAndNearestKey)
{
    Result r;
    EXPECT_FLOAT_EQ (mic::keyFrequency (r, 69), 440.0f);
    EXPECT_NEAR (mic::keyFrequency (r, 60), 261.63f, 0.01f);

    float cents = 0.0f;
    // 445 Hz is 1200 x log2 (445 / 440) = 19.56 cents above A4, so a limit of 50 finds the key and
    // a limit of 15 gives -1. The cents pointer may be left out.
    EXPECT_EQ (mic::nearestKey (r, 445.0f, 50.0f, &cents), 69);
    EXPECT_NEAR (cents, 19.56f, 0.01f);
    EXPECT_EQ (mic::nearestKey (r, 445.0f, 15.0f), -1);
    EXPECT_EQ (mic::nearestKey (r, 0.0f, 50.0f), -1);
    EXPECT_EQ (mic::nearestKey (r, std::nanf (""), 50.0f), -1);
    EXPECT_EQ (mic::nearestKey (r, 20.0f, 50.0f), -1); // below A0

    r.highestKey = 68;
    EXPECT_EQ (mic::nearestKey (r, 445.0f, 50.0f), -1);

    // A piano tuned 30 cents flat: its A4 is still key 69 at 0 cents.
    r = Result();
    // A single measured key sets the offset for the whole keyboard. The limit of 5 cents below
    // passes only if the pitch is compared with the shifted A4, since it is 30 cents from 440 Hz.
    r.keyCents = { { 69, -30.0f } };
    const float flatA4 = 440.0f * std::pow (2.0f, -30.0f / 1200.0f);
    EXPECT_NEAR (mic::keyFrequency (r, 69), flatA4, 1e-3f);
    EXPECT_EQ (mic::nearestKey (r, flatA4, 5.0f, &cents), 69);
    EXPECT_NEAR (cents, 0.0f, 0.01f);
}

TEST (MicCalibration, SummaryAndNamesFollowTheLanguage)
{
    // The language is shared by the whole program, so the test sets it first and returns to French
    // at the end. The key counts include both ends: 96 - 36 + 1 = 61.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_EQ (mic::noteNameWithOctave (60), "Do4");
    EXPECT_EQ (mic::noteNameWithOctave (21), "La0");

    Result r;
    r.lowestKey = 36;
    r.highestKey = 96;
    r.referenceA4 = 441.27f;
    EXPECT_EQ (mic::calibrationSummary (r),
               utf8 ("Clavier de 61 touches (Do2 à Do7), la de référence 441.3 Hz."));
    EXPECT_EQ (mic::calibrationSummary (Result()),
               utf8 ("Clavier de 88 touches (La0 à Do8), la de référence 440.0 Hz."));

    ASSERT_TRUE (i18n::setLanguage ("en"));
    EXPECT_EQ (mic::noteNameWithOctave (60), "C4");
    i18n::setLanguage ("fr");
}
} // namespace
