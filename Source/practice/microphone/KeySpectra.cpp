#include "KeySpectra.h"

#include "Spectrum.h"
#include "core/BoundedFileRead.h"
#include "platform/ProgramFolders.h"
#include "song/CheckedFileWriting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace mv::mic
{
namespace
{
constexpr const char* firstLine = "qp-mic-spectra 1";
constexpr size_t largestFile = 64 * 1024;
constexpr float largestInharmonicity = 0.05f;

// A key whose third partial lies above this is measured from two partials.
constexpr double fewPartialsAboveHz = 8000.0;

void writeNumber (std::string& text, float value)
{
    char buffer[32];
    const auto end =
        std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6).ptr;
    text.append (buffer, end);
}

bool readNumber (std::string_view word, float& value)
{
    const auto result = std::from_chars (word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite (value);
}

std::vector<std::string_view> wordsOf (std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;

    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;

        const size_t start = i;

        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;

        if (i > start)
            words.push_back (line.substr (start, i - start));
    }

    return words;
}

bool parseLine (std::string_view line, KeySpectrum& spectrum)
{
    const auto words = wordsOf (line);

    if (words.size() != 3 + KeySpectrum::partialCount)
        return false;

    int key = -1;
    const auto keyResult = std::from_chars (words[0].data(), words[0].data() + words[0].size(), key);

    if (keyResult.ec != std::errc() || keyResult.ptr != words[0].data() + words[0].size() || key < 0
        || key > 127)
        return false;

    spectrum.key = key;

    if (!readNumber (words[1], spectrum.cents) || std::abs (spectrum.cents) > 1200.0f)
        return false;

    if (!readNumber (words[2], spectrum.inharmonicity) || spectrum.inharmonicity < 0.0f
        || spectrum.inharmonicity > largestInharmonicity)
        return false;

    float largest = 0.0f;

    for (int n = 0; n < KeySpectrum::partialCount; ++n)
    {
        auto& amplitude = spectrum.partials[(size_t) n];

        if (!readNumber (words[(size_t) n + 3], amplitude) || amplitude < 0.0f || amplitude > 1.0f)
            return false;

        largest = std::max (largest, amplitude);
    }

    return largest > 0.0f;
}

/** The power of two at most this many seconds long. */
int frameFor (double sampleRate)
{
    int frame = 64;

    while (frame * 2 <= sampleRate * 0.2)
        frame *= 2;

    return frame;
}

/** The magnitudes of a frame's first samples, with the width of a bin and the highest bin a
    partial is looked for in (below 0.45 of the sample rate, two bins from the end). */
struct FrameSpectrum
{
    std::vector<float> magnitudes;
    double binHz = 0.0;
    int top = 0;
};

FrameSpectrum frameSpectrum (const float* samples, int frame, double sampleRate)
{
    MagnitudeSpectrum analyser (frame);
    FrameSpectrum spectrum;
    spectrum.magnitudes.resize ((size_t) analyser.binCount());
    analyser.compute (samples, spectrum.magnitudes.data());
    spectrum.binHz = sampleRate / frame;
    spectrum.top = std::min (analyser.binCount() - 2, (int) (0.45 * sampleRate / spectrum.binHz));
    return spectrum;
}
} // namespace

void keepKeySpectrum (KeySpectra& spectra, const KeySpectrum& spectrum)
{
    const auto at = std::lower_bound (spectra.begin(), spectra.end(), spectrum.key,
                                      [] (const KeySpectrum& s, int key) { return s.key < key; });

    if (at != spectra.end() && at->key == spectrum.key)
        *at = spectrum;
    else
        spectra.insert (at, spectrum);
}

const KeySpectrum* findKeySpectrum (const KeySpectra& spectra, int key)
{
    const auto at = std::lower_bound (spectra.begin(), spectra.end(), key,
                                      [] (const KeySpectrum& s, int k) { return s.key < k; });
    return at != spectra.end() && at->key == key ? &*at : nullptr;
}

std::string keySpectraText (const KeySpectra& spectra)
{
    std::string text = firstLine;
    text += '\n';

    for (const auto& spectrum : spectra)
    {
        text += std::to_string (spectrum.key);

        for (float value : { spectrum.cents, spectrum.inharmonicity })
        {
            text += ' ';
            writeNumber (text, value);
        }

        for (float amplitude : spectrum.partials)
        {
            text += ' ';
            writeNumber (text, amplitude);
        }

        text += '\n';
    }

    return text;
}

bool parseKeySpectra (const std::string& text, KeySpectra& out)
{
    if (text.size() > largestFile)
        return false;

    std::string_view rest (text);
    KeySpectra spectra;
    bool first = true;

    while (!rest.empty())
    {
        const auto end = rest.find ('\n');
        auto line = rest.substr (0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr (end + 1);

        if (!line.empty() && line.back() == '\r')
            line.remove_suffix (1);

        if (first)
        {
            if (line != firstLine)
                return false;

            first = false;
            continue;
        }

        if (line.empty())
            continue;

        KeySpectrum spectrum;

        if (!parseLine (line, spectrum) || findKeySpectrum (spectra, spectrum.key) != nullptr)
            return false;

        keepKeySpectrum (spectra, spectrum);
    }

    if (first)
        return false;

    out = std::move (spectra);
    return true;
}

juce::File keySpectraFile() { return folders::settingsFile().getSiblingFile ("Quenbrel Piano.micspectra"); }

KeySpectra readKeySpectraFile (const juce::File& file)
{
    KeySpectra spectra;

    // Read at start while the main window is built: a FIFO or a device in its place must
    // neither block nor fill the memory, and then reads as no learned keys.
    const auto read = readBoundedFileOrWarn (file, largestFile);
    if (read.ok())
        parseKeySpectra (read.bytes, spectra);

    return spectra;
}

bool writeKeySpectraFile (const juce::File& file, const KeySpectra& spectra)
{
    const auto text = keySpectraText (spectra);
    file.getParentDirectory().createDirectory();
    return replaceFileThroughTemporary (file, text.data(), text.size());
}

double keySpectrumSeconds() { return 0.2; }

bool measureKeySpectrum (const float* samples, int count, double sampleRate, int key,
                         const Result& calibration, KeySpectrum& out, int fewestPartials)
{
    const int frame = frameFor (sampleRate);

    if (samples == nullptr || count < frame || sampleRate <= 0.0 || key < 0 || key > 127)
        return false;

    const auto analysed = frameSpectrum (samples, frame, sampleRate);
    const auto& magnitudes = analysed.magnitudes;
    const double binHz = analysed.binHz;
    const int top = analysed.top;

    // The level of what lies between the partials: the median bin.
    std::vector<float> sorted (magnitudes.begin() + 1, magnitudes.begin() + top);
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    const float floor = sorted[sorted.size() / 2];

    const double expected = keyFrequency (calibration, key);
    double f0 = expected;
    double b = 0.0;
    KeySpectrum spectrum;
    spectrum.key = key;

    struct Found
    {
        int n;
        double frequency;
    };

    std::vector<Found> found;
    float largest = 0.0f;

    for (int n = 1; n <= KeySpectrum::partialCount; ++n)
    {
        const double predicted = n * f0 * std::sqrt (1.0 + b * n * n);

        if (predicted >= 0.45 * sampleRate)
            break;

        // Search up to a third of the way to the next partial, and no more than 60 cents.
        const double halfWidth = std::max (1.5 * binHz, std::min (0.33 * f0, predicted * 0.035));
        const int from = std::max (1, (int) std::floor ((predicted - halfWidth) / binHz));
        const int to = std::min (top, (int) std::ceil ((predicted + halfWidth) / binHz));
        int peak = -1;

        for (int bin = from; bin <= to; ++bin)
            if (peak < 0 || magnitudes[(size_t) bin] > magnitudes[(size_t) peak])
                peak = bin;

        if (peak <= 0 || peak >= top || magnitudes[(size_t) peak] < 4.0f * floor
            || magnitudes[(size_t) peak] < magnitudes[(size_t) peak - 1]
            || magnitudes[(size_t) peak] < magnitudes[(size_t) peak + 1])
            continue;

        // A parabola through the logarithms of the peak and its neighbours.
        const double l = std::log (std::max (1e-12f, magnitudes[(size_t) peak - 1]));
        const double c = std::log (std::max (1e-12f, magnitudes[(size_t) peak]));
        const double r = std::log (std::max (1e-12f, magnitudes[(size_t) peak + 1]));
        const double den = l - 2.0 * c + r;
        const double shift = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
        const float amplitude = (float) std::exp (c - 0.25 * (l - r) * shift);
        spectrum.partials[(size_t) n - 1] = amplitude;
        found.push_back ({ n, (peak + shift) * binHz });

        // (f_n / n)^2 = f0^2 + f0^2 B n^2: a straight line in n^2.
        if (found.size() >= 2)
        {
            double sx = 0, sy = 0, sxx = 0, sxy = 0;

            for (const auto& p : found)
            {
                const double x = (double) p.n * p.n;
                const double y = std::pow (p.frequency / p.n, 2.0);
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
            }

            const double m = (double) found.size();
            const double det = m * sxx - sx * sx;

            if (det > 1e-9)
            {
                const double slope = (m * sxy - sx * sy) / det;
                const double intercept = (sy - slope * sx) / m;

                // The pitch reading named the key: a peak that would pull the string's
                // fundamental further than that from it is not one of its partials (deep in the
                // bass a real piano's first partials are faint, and the next ones lie a few bins
                // apart, so a peak of the soundboard or a neighbouring partial is found instead).
                if (intercept > 0.0
                    && std::abs (1200.0 * std::log2 (std::sqrt (intercept) / expected)) <= 60.0)
                {
                    f0 = std::sqrt (intercept);
                    b = std::clamp (slope / intercept, 0.0, (double) largestInharmonicity);
                }
                else
                {
                    found.pop_back();
                    spectrum.partials[(size_t) n - 1] = 0.0f;
                }
            }
        }
        else if (const double single = found.front().frequency / n / std::sqrt (1.0 + b * n * n);
                 std::abs (1200.0 * std::log2 (single / expected)) <= 60.0)
        {
            f0 = single;
        }
        else
        {
            found.pop_back();
            spectrum.partials[(size_t) n - 1] = 0.0f;
        }
    }

    for (const auto amplitude : spectrum.partials)
        largest = std::max (largest, amplitude);

    const double cents = 1200.0 * std::log2 (f0 / expected);

    // The highest strings of many pianos sound little beyond their second partial, so up there
    // two partials are enough to know the key; lower down three keep a stray peak from passing.
    const size_t fewest = fewestPartials > 0                    ? (size_t) fewestPartials
                          : 3.0 * expected > fewPartialsAboveHz ? 2
                                                                : 3;

    if (found.size() < fewest || largest <= 0.0f || std::abs (cents) > 60.0)
        return false;

    for (auto& amplitude : spectrum.partials)
        amplitude /= largest;

    spectrum.cents = (float) (centsForKey (calibration, key) + cents);
    spectrum.inharmonicity = (float) b;
    out = spectrum;
    return true;
}

bool soundOfAnotherKey (const float* samples, int count, double sampleRate, const KeySpectrum& measured)
{
    const int frame = frameFor (sampleRate);

    if (samples == nullptr || count < frame || sampleRate <= 0.0)
        return true;

    const auto analysed = frameSpectrum (samples, frame, sampleRate);
    const auto& magnitudes = analysed.magnitudes;
    const double binHz = analysed.binHz;
    const int top = analysed.top;
    const double f0 = 440.0 * std::pow (2.0, (measured.key - 69 + measured.cents / 100.0) / 12.0);
    const double b = measured.inharmonicity;

    // The largest peak within a bin and a half (or 1 %) of where partial x of this key's string
    // lies, x a whole or a fraction; 0 when none is a peak.
    const auto peakAt = [&] (double x)
    {
        const double hz = x * f0 * std::sqrt (1.0 + b * x * x);
        const double halfWidth = std::max (1.5 * binHz, 0.01 * hz);
        const int from = std::max (1, (int) std::floor ((hz - halfWidth) / binHz));
        const int to = std::min (top, (int) std::ceil ((hz + halfWidth) / binHz));
        float peak = 0.0f;

        for (int bin = from; bin <= to; ++bin)
            if (magnitudes[(size_t) bin] >= magnitudes[(size_t) bin - 1]
                && magnitudes[(size_t) bin] >= magnitudes[(size_t) bin + 1])
                peak = std::max (peak, magnitudes[(size_t) bin]);

        return peak;
    };

    float own = 0.0f;
    std::array<float, 9> partial{};

    for (int n = 1; n <= 8; ++n)
    {
        partial[(size_t) n] = peakAt (n);
        own = std::max (own, partial[(size_t) n]);
    }

    if (own <= 0.0f)
        return true;

    // A tenth of the strongest partial: far above what a room or a neighbour's ringing leaves
    // there, far below what a string gives its own partials.
    const float present = 0.1f * own;

    for (const int step : { 2, 3 })
    {
        // The key an octave (a twelfth) above sounds only every second (third) partial of this one.
        float between = 0.0f;

        for (int n = 1; n <= 8; ++n)
            if (n % step != 0)
                between = std::max (between, partial[(size_t) n]);

        if (between < present)
            return true;

        // The key an octave (a twelfth) below fills the partials between this one's, where they
        // lie three bins from them at least (no piano has a key below A0). Two of them (three of
        // a twelfth's eight), one above this key's fundamental, or one strong one: a single weak
        // peak below the fundamental is the body's resonance or the hammer's knock, which many
        // keys have, and a real grand's undamped strings a fifth below ring faintly at two of a
        // twelfth's places (its A2 over the D2 and D3 strings).
        if (measured.key - (step == 2 ? 12 : 19) < 21 || f0 / step < 3.0 * binHz)
            continue;

        int heard = 0;
        bool aboveFundamental = false, strong = false;

        for (int m = 1; m < 4 * step; ++m)
        {
            const float peak = m % step != 0 ? peakAt ((double) m / step) : 0.0f;

            if (peak >= present)
            {
                ++heard;
                aboveFundamental = aboveFundamental || m > step;
                strong = strong || peak >= 3.0f * present;
            }
        }

        if ((heard >= (step == 2 ? 2 : 3) && aboveFundamental) || strong)
            return true;
    }

    return false;
}
} // namespace mv::mic
