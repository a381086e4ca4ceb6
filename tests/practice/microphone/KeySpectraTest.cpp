#include "practice/microphone/KeySpectra.h"
#include "TestSignals.h"
#include "practice/microphone/KeyTemplates.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace mv;
using mic::KeySpectra;
using mic::KeySpectrum;

namespace
{
KeySpectrum spectrumOf (int key, float cents, float inharmonicity)
{
    KeySpectrum s;
    s.key = key;
    s.cents = cents;
    s.inharmonicity = inharmonicity;

    for (int n = 0; n < KeySpectrum::partialCount; ++n)
        s.partials[(size_t) n] = 1.0f / (float) (n + 1);

    return s;
}

/** A string of a piano: partials n f0 sqrt (1 + B n^2) with the given amplitudes, decaying. */
std::vector<float> stiffString (double fs, double f0, double b, const std::vector<double>& amplitudes,
                                double seconds)
{
    std::vector<float> out ((size_t) (fs * seconds), 0.0f);

    for (size_t n = 1; n <= amplitudes.size(); ++n)
    {
        const double f = (double) n * f0 * std::sqrt (1.0 + b * (double) (n * n));

        for (size_t i = 0; i < out.size(); ++i)
            out[i] += (float) (amplitudes[n - 1] * std::exp (-(double) i / fs / 1.5)
                               * std::sin (2.0 * std::numbers::pi * f * (double) i / fs));
    }

    mictest::addNoise (out, 0.0005f);
    return out;
}
} // namespace

TEST (MicKeySpectra, TextReadsBackAndKeepsOneSpectrumPerKeyInOrder)
{
    KeySpectra spectra;
    mic::keepKeySpectrum (spectra, spectrumOf (69, 3.5f, 0.0004f));
    mic::keepKeySpectrum (spectra, spectrumOf (21, -12.25f, 0.0001f));
    mic::keepKeySpectrum (spectra, spectrumOf (69, 1.0f, 0.0005f)); // played again: replaces
    ASSERT_EQ (spectra.size(), 2u);
    EXPECT_EQ (spectra[0].key, 21);
    EXPECT_EQ (spectra[1].cents, 1.0f);
    EXPECT_EQ (mic::findKeySpectrum (spectra, 60), nullptr);

    const auto text = mic::keySpectraText (spectra);
    EXPECT_EQ (text.rfind ("qp-mic-spectra 1\n21 -12.25 0.0001 1 0.5 0.333333 ", 0), 0u) << text;

    KeySpectra read;
    ASSERT_TRUE (mic::parseKeySpectra (text, read));
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[1].key, 69);
    EXPECT_NEAR (read[1].partials[2], 1.0f / 3.0f, 1e-6f);

    KeySpectra none;
    EXPECT_TRUE (mic::parseKeySpectra ("qp-mic-spectra 1\n", none));
    EXPECT_TRUE (none.empty());
}

TEST (MicKeySpectra, ADamagedOrForeignTextReadsAsNothingAndLeavesTheSpectraAlone)
{
    const auto good = mic::keySpectraText ({ spectrumOf (60, 0.0f, 0.0003f) });
    const auto line = good.substr (good.find ('\n') + 1);
    const auto replaceWord = [&] (int index, const std::string& word)
    {
        auto words = juce::StringArray::fromTokens (juce::String (line).trim(), " ", "");
        words.set (index, word);
        return "qp-mic-spectra 1\n" + words.joinIntoString (" ").toStdString() + "\n";
    };

    const std::string damaged[] = {
        "",
        "qp-mic-spectra 2\n" + line,      // a later version
        "v1 -70 -50 21 108 440 0",        // the calibration's own text
        good.substr (0, good.size() - 8), // cut short
        good + line,                      // the same key twice
        replaceWord (0, "128"),           // no such key
        replaceWord (1, "nan"),
        replaceWord (2, "-0.001"), // negative inharmonicity
        replaceWord (5, "1.5"),    // amplitude above the strongest
        replaceWord (5, "0x1"),
        "qp-mic-spectra 1\n" + std::string (70000, '1'), // too large
    };

    for (const auto& text : damaged)
    {
        KeySpectra spectra{ spectrumOf (40, 0.0f, 0.0f) };
        EXPECT_FALSE (mic::parseKeySpectra (text, spectra)) << text.substr (0, 80);
        ASSERT_EQ (spectra.size(), 1u);
        EXPECT_EQ (spectra[0].key, 40);
    }
}

TEST (MicKeySpectra, TheCompanionFileWritesAndReadsAndAMissingOrBrokenOneIsEmpty)
{
    const auto folder = juce::File::createTempFile ("spectra");
    const auto file = folder.getChildFile ("Quenbrel Piano.micspectra");
    const KeySpectra spectra{ spectrumOf (33, 2.0f, 0.0002f), spectrumOf (45, -1.0f, 0.0002f) };

    EXPECT_TRUE (mic::readKeySpectraFile (file).empty());
    ASSERT_TRUE (mic::writeKeySpectraFile (file, spectra));
    EXPECT_EQ (mic::readKeySpectraFile (file), mic::readKeySpectraFile (file));
    EXPECT_EQ (mic::readKeySpectraFile (file).size(), 2u);

    ASSERT_TRUE (file.replaceWithText ("qp-mic-spectra 1\n33 2 0.0002 garbage\n"));
    EXPECT_TRUE (mic::readKeySpectraFile (file).empty());
    folder.deleteRecursively();
}

TEST (MicKeySpectra, MeasuringFindsTheTuningInharmonicityAndPartialsOfAKey)
{
    const double fs = 48000.0;
    const std::vector<double> amplitudes{ 0.05, 0.1, 0.02, 0.04, 0.01, 0.0, 0.008, 0.004 };
    mic::Result calibration;

    struct Case
    {
        int key;
        double cents, b;
    };

    for (const auto& c : { Case{ 45, 8.0, 1.5e-4 }, Case{ 64, -5.0, 4e-4 }, Case{ 33, 0.0, 1e-4 } })
    {
        SCOPED_TRACE (c.key);
        const auto sound = stiffString (fs, mictest::equalTempered (c.key, c.cents), c.b, amplitudes, 0.3);
        KeySpectrum spectrum;
        ASSERT_TRUE (
            mic::measureKeySpectrum (sound.data(), (int) sound.size(), fs, c.key, calibration, spectrum));
        EXPECT_EQ (spectrum.key, c.key);
        EXPECT_NEAR (spectrum.cents, c.cents, 2.0);
        EXPECT_NEAR (spectrum.inharmonicity, c.b, 0.3 * c.b);
        EXPECT_EQ (spectrum.partials[1], 1.0f); // the strongest
        EXPECT_NEAR (spectrum.partials[0], 0.5f, 0.1f);
        EXPECT_NEAR (spectrum.partials[3], 0.4f, 0.1f);
        EXPECT_LT (spectrum.partials[5], 0.05f); // silent partial
        EXPECT_EQ (spectrum.partials[20], 0.0f); // none beyond the eighth
    }

    // Not the key asked for (a whole tone away), too short, or silence: nothing measured.
    const auto d4 = stiffString (fs, mictest::equalTempered (62), 3e-4, amplitudes, 0.3);
    KeySpectrum untouched;
    EXPECT_FALSE (mic::measureKeySpectrum (d4.data(), (int) d4.size(), fs, 60, calibration, untouched));
    EXPECT_FALSE (mic::measureKeySpectrum (d4.data(), 4000, fs, 62, calibration, untouched));
    const std::vector<float> silence ((size_t) fs, 0.0f);
    EXPECT_FALSE (
        mic::measureKeySpectrum (silence.data(), (int) silence.size(), fs, 62, calibration, untouched));
    EXPECT_EQ (untouched, KeySpectrum());

    // The top of a piano sounds little beyond its second partial: two are enough there (A7, C8),
    // not in the middle (E4), where a third must be heard.
    const std::vector<double> twoPartials{ 0.1, 0.01 };

    for (const auto& [key, measured] :
         std::vector<std::pair<int, bool>>{ { 105, true }, { 108, true }, { 64, false } })
    {
        SCOPED_TRACE (key);
        const auto sound = stiffString (fs, mictest::equalTempered (key, 20.0), 0.0, twoPartials, 0.3);
        KeySpectrum spectrum;
        ASSERT_EQ (mic::measureKeySpectrum (sound.data(), (int) sound.size(), fs, key, calibration, spectrum),
                   measured);

        if (measured)
        {
            EXPECT_NEAR (spectrum.cents, 20.0, 3.0);
            EXPECT_EQ (spectrum.partials[0], 1.0f);
            EXPECT_NEAR (spectrum.partials[1], 0.1f, 0.03f);
        }
    }
}

// A0 then D#1 on a real grand (fixtures/CREDITS.md), one second apart: their first partials
// are faint and the next lie a few bins apart, so the peaks found first were the soundboard's or
// a neighbouring partial's, and the string's fit wandered hundreds of cents off the key the
// pitch reading had named. Each is measured, near its key (a real bass is tuned a little flat).
TEST (MicKeySpectra, BassKeysOfARealPianoAreMeasured)
{
    const auto file =
        juce::File (QP_TEST_DATA_DIR).getChildFile ("microphone/fixtures").getChildFile ("bass-keys.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, false);
    const double fs = reader->sampleRate;
    const mic::Result calibration;

    for (const auto& [key, second] : { std::pair{ 21, 0.0 }, std::pair{ 27, 1.0 } })
    {
        SCOPED_TRACE (key);
        const int from = (int) (second * fs), count = (int) (0.5 * fs);
        ASSERT_LE (from + count, buffer.getNumSamples());
        const float* sound = buffer.getReadPointer (0) + from;
        KeySpectrum spectrum;
        ASSERT_TRUE (mic::measureKeySpectrum (sound, count, fs, key, calibration, spectrum));
        EXPECT_NEAR (spectrum.cents, -15.0f, 15.0f);
        EXPECT_FALSE (mic::soundOfAnotherKey (sound, count, fs, spectrum));
    }
}

TEST (MicKeySpectra, KeysNotMeasuredTakeTheStiffnessOfTheMeasuredKeysAroundThem)
{
    const double fs = 48000.0;
    const mic::PitchGrid grid (fs);
    const mic::Result calibration;
    const auto modelB = [] (int key) { return (double) mic::KeyTemplates::defaultInharmonicity (key); };

    // Strings twice as stiff as the model in the bass, half as stiff in the treble, and one key
    // measured far off the model (a sample shared by several keys, a partial taken for another).
    KeySpectra learned;
    mic::keepKeySpectrum (learned, spectrumOf (45, 0.0f, (float) (2.0 * modelB (45))));
    mic::keepKeySpectrum (learned, spectrumOf (57, 0.0f, (float) (2.0 * modelB (57))));
    mic::keepKeySpectrum (learned, spectrumOf (69, 0.0f, (float) (0.05 * modelB (69))));
    mic::keepKeySpectrum (learned, spectrumOf (81, 0.0f, (float) (0.5 * modelB (81))));

    const mic::KeyTemplates own (fs, 2048, grid, calibration, learned);
    const mic::KeyTemplates model (fs, 2048, grid, calibration, {});

    // The B that places partial 8 where the templates put it, seen from their fundamental.
    const auto stiffness = [] (const mic::KeyTemplates& t, int key)
    {
        const double r = t.partialFrequency (key, 8) / (8.0 * t.partialFrequency (key, 1));
        return (r * r - 1.0) / (64.0 - r * r);
    };

    struct Case
    {
        int key;
        double ratio; // to the model
    };

    for (const auto& c : { Case{ 51, 2.0 }, Case{ 36, 2.0 }, Case{ 69, 0.05 },
                           Case{ 75, std::pow (2.0, -0.5) }, Case{ 96, 0.5 } })
    {
        SCOPED_TRACE (c.key);
        EXPECT_NEAR (stiffness (own, c.key) / modelB (c.key), c.ratio, 0.01 * c.ratio);
        EXPECT_NEAR (stiffness (model, c.key) / modelB (c.key), 1.0, 0.01);
    }

    // Only measured keys count as the learner's own.
    EXPECT_TRUE (own.isLearned (57));
    EXPECT_FALSE (own.isLearned (51));
}
