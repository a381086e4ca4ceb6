#pragma once

/** Pitch measurements shared by the note detector and the calibration window: the YIN
    fundamental-frequency estimator, the Goertzel power of one frequency, and the Hann window.

    A YinAnalyser keeps its scratch array between calls, so each thread needs its own; the
    free functions are pure.
*/

#include <utility>
#include <vector>

namespace mv::mic
{
struct YinAnalyser
{
    explicit YinAnalyser (double sampleRate, float threshold = 0.15f);

    float threshold = 0.15f;
    double sampleRate = 44100.0;
    /** Shortest period searched: about 4400 Hz. */
    int minimumLag = 2;
    /** Longest period searched: 25 Hz. */
    int maximumLag = 2;
    /** Cumulative-mean-normalised differences, maximumLag + 2 values. */
    std::vector<float> normalised;
};

/** The fundamental of count samples and how clear it is (0 to 1); (0, 0) when the block is too
    short for the lag range. */
std::pair<float, float> yinPitch (YinAnalyser& analyser, const float* samples, int count);

/** Power of n samples at one frequency; 0 unless 0 < frequency < sampleRate / 2. */
float goertzelPower (double sampleRate, const float* x, int n, double frequency);

/** Symmetric Hann window of n points: 0.5 - 0.5 cos (2 pi i / (n - 1)). */
std::vector<float> hannWindow (int n);
} // namespace mv::mic
