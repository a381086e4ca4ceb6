#include "practice/microphone/KeyRecorder.h"

#include "practice/microphone/TopKeyReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace mv;
using mic::Calibrator;

namespace
{
/** A fixture (fixtures/CREDITS.md), 48 kHz mono. */
std::vector<float> grandFixture (const char* name)
{
    const auto file = juce::File (QP_TEST_DATA_DIR).getChildFile ("microphone/fixtures").getChildFile (name);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr || reader->sampleRate != 48000.0)
        return {};

    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** The calibration window after its room step with the 88-key preset: every 20 ms of sound read
    as the window reads it. */
struct CalibrationWindow
{
    CalibrationWindow()
    {
        recorder.prepare (48000.0);
        calibrator.reset();
        listen (std::vector<float> (48000 * 26 / 10, 0.0f));
        calibrator.setKeyboardRange (21, 108);
    }

    void listen (const std::vector<float>& sound)
    {
        for (size_t i = 0; i < sound.size(); i += 960)
        {
            const int n = (int) std::min<size_t> (960, sound.size() - i);
            recorder.append (sound.data() + i, n);
            time += n / 48000.0;
            const auto reading = recorder.measure (time);
            calibrator.feed (reading);
            recorder.record (reading, n, calibrator);
        }
    }

    std::vector<int> keys() const
    {
        std::vector<int> keys;

        for (const auto& spectrum : recorder.spectra())
            keys.push_back (spectrum.key);

        return keys;
    }

    mic::KeyRecorder recorder;
    Calibrator calibrator;
    double time = 0.0;
};
} // namespace

// The real grand's F7 and A7, then its C8 (tuned 90 cents sharp): each rings for a few tenths of
// a second and gave two clear pitch readings at most, so none was kept. Their spectra name them.
TEST (MicKeyRecorder, TheTopOctaveOfARealPianoIsKept)
{
    const auto octave = grandFixture ("top-octave.wav");
    const auto top = grandFixture ("top-key.wav");
    ASSERT_FALSE (octave.empty());
    ASSERT_FALSE (top.empty());

    CalibrationWindow window;
    window.listen (octave);
    window.listen (top);
    window.listen (std::vector<float> (48000 / 2, 0.0f));

    EXPECT_EQ (window.keys(), (std::vector<int>{ 101, 105, 108 }));

    const auto* c8 = mic::findKeySpectrum (window.recorder.spectra(), 108);
    ASSERT_NE (c8, nullptr);
    EXPECT_NEAR (c8->cents, 90.0f, 15.0f) << "measured where it sounds, not where C8 is expected";
}

// The spectrum names a key of the treble from its strongest peak there; not a key lower down, a
// sound half a semitone from two keys, or a key above the keyboard's highest (a semitone sharp
// of the highest is that key).
TEST (MicKeyRecorder, TheTopReadingNamesOnlyAClearTrebleKey)
{
    const double fs = 48000.0;
    const mic::Result calibration;
    const int count = (int) (0.25 * fs);

    const auto tone = [&] (double hz)
    {
        std::vector<float> out ((size_t) count);

        for (int i = 0; i < count; ++i)
            out[(size_t) i] = 0.2f * (float) std::sin (2.0 * 3.14159265358979 * hz * i / fs);

        return out;
    };

    const auto keyOf = [&] (double key, mic::Result c = mic::Result())
    {
        const double hz = 440.0 * std::exp2 ((key - 69.0) / 12.0)
                          * std::exp2 (mic::trebleStretchCents (c, (int) std::lround (key)) / 1200.0);
        const auto sound = tone (hz);
        return mic::topKeyOfAttack (sound.data(), count, fs, c);
    };

    EXPECT_EQ (keyOf (100.0), 100);
    EXPECT_EQ (keyOf (106.0), 106);
    EXPECT_EQ (keyOf (60.0), -1) << "middle C is for the pitch reading";
    EXPECT_EQ (keyOf (100.5), -1) << "between two keys";
    EXPECT_EQ (keyOf (108.8), 108) << "the top key, sharp";

    mic::Result small = calibration;
    small.highestKey = 96;
    EXPECT_EQ (keyOf (100.0, small), -1) << "above the keyboard";
    EXPECT_EQ (mic::topKeyOfAttack (nullptr, count, fs, calibration), -1);
}

// Single keys the window once left unkept, each heard alone after a finished calibration.
TEST (MicKeyRecorder, KeysOnceRefusedAreKeptUnderTheKeyStruck)
{
    struct Case
    {
        const char* fixture;
        std::vector<int> keys;
        const char* why;
    };
    const Case cases[] = {
        { "drifting-bass.wav",
          { 41, 42 },
          "FluidR3's F2 and F#2: most of their clear pitches read a semitone sharp, so their middle "
          "named the key above, whose partials are not there; three clear readings or more also "
          "name the key struck" },
        { "quiet-treble.wav",
          { 102, 103 },
          "MuseScore General's F#7 and a soft G7, 20 dB down over a silent input: the G7 rose above "
          "the calibration's lowest threshold for a few hundredths of a second only, and the window "
          "listens below that bound" },
        { "grand-a2.wav",
          { 45 },
          "the real grand's A2: strings a fifth below ring faintly where a key a twelfth below "
          "would sound (D2 and D3), which is not that key's sound" },
    };

    for (const auto& c : cases)
    {
        const auto sound = grandFixture (c.fixture);
        ASSERT_FALSE (sound.empty()) << c.fixture;

        CalibrationWindow window;
        window.listen (sound);
        window.listen (std::vector<float> (48000 / 2, 0.0f));

        EXPECT_EQ (window.keys(), c.keys) << c.fixture << ": " << c.why;
    }
}
