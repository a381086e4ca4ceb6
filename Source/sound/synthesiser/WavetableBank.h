#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/** The band-limited single-cycle waveforms of the wavetable synthesiser.

    Eight families of 64 frames; every frame is stored at 11 band limits (mip levels) so that an
    oscillator can always read a level whose highest harmonic lies below half the sample rate.
    Level L of a frame holds n = clamp (8 x (1024 >> L), 256, 2048) samples plus one guard sample
    equal to the first, so linear interpolation from the last sample needs no wrap. Every frame's
    levels share one scale: level 0 peaks at exactly 1 (unless the frame is silent).

    There is one bank per process. It is built by `instance()` on its first call - the synthesiser
    asks for it in its constructor, which the sound engine runs on the message thread - and is
    read-only afterwards, so any thread, the audio thread included, may read it. */
namespace vesk::sarnel
{
/** Harmonics 0 to 1024 of one frame, as complex amplitudes (scaled by 1024). */
struct Spectrum
{
    static constexpr int size = 1025;
    alignas (32) std::array<std::complex<double>, size> bins{};

    void clear() { bins.fill ({}); }

    /** Adds harmonic k with amplitude a and phase phi as 1024 a (sin phi, -cos phi): phase 0
        is a sine, pi/2 a cosine. Harmonics outside 1..1023 are ignored. */
    void addHarmonic (int k, double amplitude, double phase = 0.0);
};

struct WavetableFamily
{
    static constexpr int frameCount = 64;
    static constexpr int levelCount = 11;
    static constexpr int frameStride = 9227;
    static constexpr std::array<int32_t, levelCount> levelOffsets{ 0,    2049, 4098, 6147, 7172, 7685,
                                                                   7942, 8199, 8456, 8713, 8970 };

    /** Samples in level L (without the guard). */
    static constexpr int levelLength (int level)
    {
        const int n = 8 * (1024 >> level);
        return n < 256 ? 256 : (n > 2048 ? 2048 : n);
    }

    /** Highest harmonic that level L holds. */
    static constexpr int highestHarmonic (int level)
    {
        const int h = 1024 >> level;
        const int limit = levelLength (level) / 2 - 1;
        return h < limit ? h : limit;
    }

    /** First sample of level L of frame f; the level's samples and its guard follow. */
    const float* level (int frame, int level) const
    {
        return samples.data() + (size_t) frame * frameStride + (size_t) levelOffsets[(size_t) level];
    }

    std::string name;
    std::vector<float> samples; // frameCount x frameStride
    std::array<int32_t, levelCount> mipOffsets = levelOffsets;
    int32_t stride = frameStride;
};

class WavetableBank
{
public:
    static constexpr int familyCount = 8;

    /** Builds the bank on the first call (thread-safe); any thread. The first call takes a
        noticeable time: make it away from the audio thread. */
    static const WavetableBank& instance();

    /** Family 0..7 in bank order: "Basic", "Formant", "Vocal", "FM", "Fold", "Sync", "Organ",
        "Crush" (the oscillators' "Table" choice). */
    const WavetableFamily& family (int index) const { return families[(size_t) index]; }

    /** How long the bank took to build, in seconds. */
    double buildSeconds() const { return secondsToBuild; }

    using SpectrumFunction = std::function<void (double position, Spectrum&)>;

    /** Builds a family from its spectrum function (position 0..1 across the 64 frames). */
    static WavetableFamily makeFamily (std::string name, const SpectrumFunction& spectrumOf);

private:
    WavetableBank();
    void addFamily (std::string name, const SpectrumFunction& spectrumOf);

    std::vector<WavetableFamily> families;
    double secondsToBuild = 0.0;
};
} // namespace vesk::sarnel
