#include "KeyTemplates.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mv::mic
{
namespace
{
// How far a partial may lie from where its template puts it, in cents: the stretch and drift of
// a piano the program has never heard, or the learner's own measured key.
constexpr double defaultSpread = 10.0;
constexpr double learnedSpread = 6.0;

// A piano's top octave is tuned sharp, the more so the higher the key (its strings' stiffness
// sets where the octaves below beat least): the real grand the detector was measured on stands
// 11 cents sharp at A6, 19-27 at D#7-F#7 and 38 at A7, while a sampled piano may be in equal
// temperament. Without a calibration that measured the keys, the default template of a key
// above C7 lies halfway between the two and spreads over both, so that neither falls off its
// partials (a semitone still lies three spreads away from the widest). Below, a stretch of up to
// 15 cents stays within the template's spread; widening those templates lends partials of the
// middle keys to them.
constexpr int firstStretchedKey = 97;
constexpr double topStretchCents = 40.0;

// The keyboard's top key has no key above it whose partials its template could take: it spreads
// over most of the semitone above (the real grand's C8 sounds 90 cents sharp).
constexpr int topKey = 108;
constexpr double topKeyStretchCents = 100.0;

double typicalStretchCents (int key)
{
    if (key == topKey)
        return topKeyStretchCents;

    return key < firstStretchedKey ? 0.0 : topStretchCents * std::pow ((key - 84) / 24.0, 1.5);
}

void normalise (float* values, int count, float& sum)
{
    double squares = 0.0;

    for (int i = 0; i < count; ++i)
        squares += (double) values[i] * values[i];

    const float scale = squares > 0.0 ? (float) (1.0 / std::sqrt (squares)) : 0.0f;
    double total = 0.0;

    for (int i = 0; i < count; ++i)
    {
        values[i] *= scale;
        total += values[i];
    }

    sum = (float) total;
}

// A measured key whose strings stand further than this factor from the model, either way, says
// more about one recording (a sampled piano whose notes share one sample, a partial taken for
// another) than about the piano's stringing: it keeps its own template but is not carried to
// the keys around it.
constexpr double carriedInharmonicityRange = 3.0;

/** How much stiffer than the default model the learner's strings are at each key the learner
    has no spectrum of, as log (B / B_model): interpolated in key between the measured keys on
    either side and held beyond the ends. A piano's inharmonicity changes smoothly from string
    to string, so the measured keys place the partials of the keys between them better than a
    model of another piano does. Zero everywhere without a usable measured key. */
std::vector<double> carriedStiffness (const KeySpectra& learned, int first, int keys)
{
    std::vector<double> result ((size_t) std::max (0, keys), 0.0);
    std::vector<std::pair<int, double>> measured;

    for (const auto& own : learned)
    {
        const double ratio = own.inharmonicity / KeyTemplates::defaultInharmonicity (own.key);

        if (ratio > 0.0 && std::abs (std::log (ratio)) <= std::log (carriedInharmonicityRange))
            measured.emplace_back (own.key, std::log (ratio));
    }

    if (measured.empty())
        return result;

    for (int i = 0; i < keys; ++i)
    {
        const int key = first + i;
        const auto above = std::lower_bound (measured.begin(), measured.end(), key,
                                             [] (const auto& entry, int k) { return entry.first < k; });

        if (above == measured.begin())
            result[(size_t) i] = above->second;
        else if (above == measured.end())
            result[(size_t) i] = measured.back().second;
        else
        {
            const auto below = above - 1;
            const double t = (double) (key - below->first) / (above->first - below->first);
            result[(size_t) i] = below->second + t * (above->second - below->second);
        }
    }

    return result;
}
} // namespace

void KeyTemplates::finish (int column)
{
    auto* v = templates.data() + (size_t) column * (size_t) cells;

    for (int i = 0; i < cells; ++i)
        v[i] = compress (v[i]);

    normalise (v, cells, sums[(size_t) column]);
}

float KeyTemplates::defaultInharmonicity (int key)
{
    return (float) std::clamp (3.5e-4 * std::pow (2.0, (key - 60) / 10.0), 5e-5, 0.02);
}

float KeyTemplates::defaultPartial (int n, double frequency)
{
    const double low = frequency * frequency / (frequency * frequency + 50.0 * 50.0);
    const double high = 1.0 / (1.0 + std::pow (frequency / 5000.0, 4.0));
    return (float) (low * high / n);
}

KeyTemplates::KeyTemplates (double sampleRate, int frameLength, const PitchGrid& grid,
                            const Result& calibration, const KeySpectra& learned)
    : cells (grid.cells)
{
    first = std::max (0, calibration.lowestKey);
    int last = std::min (127, calibration.highestKey);

    while (last >= first && keyFrequency (calibration, last) >= grid.topHz * 0.95)
        --last;

    keys = std::max (0, last - first + 1);
    const int columns = columnCount();
    templates.assign ((size_t) columns * (size_t) cells, 0.0f);
    sums.assign ((size_t) columns, 0.0f);
    overlaps.assign ((size_t) columns * (size_t) columns, 0.0f);
    learnedKeys.assign ((size_t) keys, false);
    fundamentals.assign ((size_t) keys, 0.0);
    inharmonicities.assign ((size_t) keys, 0.0);
    const double binHz = sampleRate / frameLength;
    const auto stiffness = carriedStiffness (learned, first, keys);

    for (int key = first; key <= last; ++key)
    {
        auto* values = templates.data() + (size_t) (key - first) * (size_t) cells;
        const auto* own = findKeySpectrum (learned, key);
        const double stretch =
            own == nullptr && calibration.keyCents.empty() ? typicalStretchCents (key) : 0.0;
        const double f0 = own != nullptr
                              ? 440.0 * std::pow (2.0, (key - 69 + own->cents / 100.0) / 12.0)
                              : keyFrequency (calibration, key) * std::exp2 (0.5 * stretch / 1200.0);
        const double b =
            own != nullptr
                ? (double) own->inharmonicity
                : std::clamp (defaultInharmonicity (key) * std::exp (stiffness[(size_t) (key - first)]), 1e-5,
                              0.02);
        learnedKeys[(size_t) (key - first)] = own != nullptr;
        fundamentals[(size_t) (key - first)] = f0;
        inharmonicities[(size_t) (key - first)] = b;

        for (int n = 1;; ++n)
        {
            const double f = n * f0 * std::sqrt (1.0 + b * n * n);

            if (f >= grid.topHz || (own != nullptr && n > KeySpectrum::partialCount))
                break;

            const float amplitude = own != nullptr ? own->partials[(size_t) n - 1] : defaultPartial (n, f);

            if (amplitude <= 0.0f)
                continue;

            // Below a few hundred hertz a short frame places a partial only to within half a bin.
            const double spread =
                std::max (own != nullptr ? learnedSpread : std::hypot (defaultSpread, 0.5 * stretch),
                          1200.0 * std::log2 (1.0 + 0.5 * binHz / f));
            const double centre = grid.cellOf (f);
            const double width = spread / PitchGrid::stepCents;
            const int from = std::max (0, (int) std::floor (centre - 4.0 * width));
            const int to = std::min (cells - 1, (int) std::ceil (centre + 4.0 * width));

            for (int cell = from; cell <= to; ++cell)
            {
                const double d = (cell - centre) / width;
                values[cell] += (float) (amplitude * std::exp (-0.5 * d * d) / width);
            }
        }

        finish (key - first);
    }

    // Broadband bands, triangles an octave and a half wide on a logarithmic axis from 60 Hz up.
    const double lowest = std::log2 (60.0), highest = std::log2 (grid.topHz);
    const double spacing = (highest - lowest) / (noiseBands - 1);

    for (int band = 0; band < noiseBands; ++band)
    {
        auto* values = templates.data() + (size_t) (keys + band) * (size_t) cells;
        const double centre = lowest + band * spacing;

        for (int cell = 0; cell < cells; ++cell)
            values[cell] =
                (float) std::max (0.0, 1.0 - std::abs (std::log2 (grid.frequency (cell)) - centre) / spacing);

        finish (keys + band);
    }

    for (int a = 0; a < columns; ++a)
    {
        for (int c = a; c < columns; ++c)
        {
            const float* x = values (a);
            const float* y = values (c);
            double dot = 0.0;

            for (int i = 0; i < cells; ++i)
                dot += (double) x[i] * y[i];

            overlaps[(size_t) a * (size_t) columns + (size_t) c] = (float) dot;
            overlaps[(size_t) c * (size_t) columns + (size_t) a] = (float) dot;
        }
    }
}
} // namespace mv::mic
