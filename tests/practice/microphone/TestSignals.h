#pragma once

// Synthetic sounds for the microphone tests: sines, and piano-like tones made of decaying,
// slightly inharmonic partials with a noisy hammer attack and a damper release.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace mv::mictest
{
inline double equalTempered (int key, double cents = 0.0)
{
    return 440.0 * std::pow (2.0, (key - 69 + cents / 100.0) / 12.0);
}

/** Seeded xorshift noise in -1..1: the same sound on every run. */
struct Noise
{
    uint32_t state = 0x9e3779b9u;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) state / 2147483648.0 - 1.0);
    }
};

inline std::vector<float> sine (double sampleRate, double frequency, int count, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) count);

    for (int i = 0; i < count; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * frequency * i / sampleRate);

    return out;
}

/** Equal partials 1..count at h x frequency with amplitude 1/h. */
inline std::vector<float> harmonicTone (double sampleRate, double frequency, int count, int partials = 8)
{
    std::vector<float> out ((size_t) count, 0.0f);

    for (int h = 1; h <= partials && h * frequency < 0.45 * sampleRate; ++h)
        for (int i = 0; i < count; ++i)
            out[(size_t) i] +=
                0.3f / (float) h
                * (float) std::sin (2.0 * std::numbers::pi * h * frequency * i / sampleRate + h);

    return out;
}

struct PianoNote
{
    int key = 60;
    double start = 0.0;  // seconds
    double length = 1.0; // seconds until the damper falls
    float amplitude = 0.25f;
    double cents = 0.0; // mistuning of this string
};

/** Adds a piano-like note to the buffer: up to 12 partials with inharmonicity B = 0.0004,
    decaying faster as they rise, a 20 ms noise burst at the hammer, and a 25 ms damper. */
inline void addPianoNote (std::vector<float>& out, double sampleRate, const PianoNote& note,
                          uint32_t seed = 1)
{
    const double f0 = equalTempered (note.key, note.cents);
    const int start = (int) std::lround (note.start * sampleRate);
    const int release = start + (int) std::lround (note.length * sampleRate);
    const int end = std::min ((int) out.size(), release + (int) (0.3 * sampleRate));
    const double baseDecay = 1.2 * std::pow (2.0, -(note.key - 60) / 24.0); // seconds, shorter in the treble
    Noise noise{ 0x9e3779b9u ^ (seed * 2654435761u) };
    float previousNoise = 0.0f;

    for (int h = 1; h <= 12; ++h)
    {
        const double f = h * f0 * std::sqrt (1.0 + 0.0004 * h * h);

        if (f >= 0.45 * sampleRate)
            break;

        const double amplitude = note.amplitude / h * (note.key < 40 && h == 1 ? 0.5 : 1.0);
        const double decay = baseDecay / std::sqrt ((double) h);

        for (int i = std::max (0, start); i < end; ++i)
        {
            const double t = (i - start) / sampleRate;
            double envelope = std::exp (-t / decay) * std::min (1.0, t / 0.002);

            if (i >= release)
                envelope *= std::exp (-(i - release) / sampleRate / 0.025);

            out[(size_t) i] += (float) (amplitude * envelope * std::sin (2.0 * std::numbers::pi * f * t + h));
        }
    }

    for (int i = std::max (0, start); i < std::min (end, start + (int) (0.02 * sampleRate)); ++i)
    {
        const double t = (i - start) / sampleRate;
        const float white = noise.next();
        out[(size_t) i] += (float) (0.5 * note.amplitude * std::exp (-t / 0.005)) * (white - previousNoise);
        previousNoise = white;
    }
}

/** Adds seeded pink noise (equal power in every octave, as most room noise is) of the given
    RMS amplitude: white noise through a filter of three first-order sections. */
inline void addPinkNoise (std::vector<float>& out, float rms, uint32_t seed = 11)
{
    Noise noise{ seed * 747796405u + 1u };
    std::vector<float> pink (out.size());
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, squares = 0.0;

    for (auto& sample : pink)
    {
        const double white = noise.next();
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        sample = (float) (b0 + b1 + b2 + white * 0.1848);
        squares += (double) sample * sample;
    }

    const float gain = squares > 0.0 ? rms / (float) std::sqrt (squares / (double) pink.size()) : 0.0f;

    for (size_t i = 0; i < out.size(); ++i)
        out[i] += gain * pink[i];
}

inline void addNoise (std::vector<float>& out, float amplitude, uint32_t seed = 7)
{
    Noise noise{ seed * 747796405u + 1u };

    for (auto& sample : out)
        sample += amplitude * noise.next();
}
} // namespace mv::mictest
