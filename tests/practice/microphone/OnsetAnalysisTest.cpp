#include "practice/microphone/OnsetAnalysis.h"
#include "TestSignals.h"
#include "practice/microphone/Detector.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

using namespace mv;
using mictest::PianoNote;

namespace
{
constexpr double fs = 48000.0;
constexpr int frame = 2048;

std::array<bool, 128> keysOf (std::initializer_list<int> keys)
{
    std::array<bool, 128> flags{};

    for (int key : keys)
        flags[(size_t) key] = true;

    return flags;
}
} // namespace

// The lesson's reading of a sound: the same new sound explained by the expected keys alone.
// A chord read as itself costs almost nothing and gives each of its keys the share a lesson
// accepts; the same chord a semitone off, or the chord without one of its keys, cannot explain
// the sound, so a wrong or missing key is still heard as such.
TEST (MicOnsetAnalysis, TheLessonsReadingFitsTheChordPlayedAndNoOther)
{
    std::vector<float> sound ((size_t) fs, 0.0f);

    for (int key : { 48, 55, 64 })
        mictest::addPianoNote (sound, fs, PianoNote{ key, 0.3, 0.6, 0.2f });

    mic::PitchGrid grid (fs);
    mic::OnsetAnalysis look (fs, frame, grid, mic::Result(), {});
    const int onset = (int) (0.3 * fs);
    look.takeBefore (sound.data() + onset - frame);
    ASSERT_TRUE (look.explain (sound.data() + onset + (int) (0.038 * fs) - frame));

    std::array<bool, 128> every{};
    every.fill (true);
    EXPECT_NEAR (look.explainWith (every.data(), true), 0.0f, 1e-3f);

    const auto played = keysOf ({ 48, 55, 64 });
    EXPECT_LE (look.explainWith (played.data(), false), mic::NoteDetector::lessonReadingCost);

    for (int key : { 48, 55, 64 })
        EXPECT_GE (look.shareWith (key), mic::NoteDetector::expectedShare) << key;

    EXPECT_EQ (look.shareWith (60), 0.0f); // a key the reading leaves out

    for (const auto& wrong : { keysOf ({ 49, 56, 65 }), keysOf ({ 47, 54, 63 }), keysOf ({ 48, 55 }) })
        EXPECT_GT (look.explainWith (wrong.data(), false), mic::NoteDetector::lessonReadingCost);
}
