/*
 * Writes a microphone calibration as one line of text, reads it back, and converts between piano
 * keys and their expected frequencies. Writer and reader must agree on the order of the header
 * fields; the reader fills a separate value and hands it over only after its checks pass. For
 * pitch, centsForKey finds a correction in the key table, keyFrequency applies it to equal
 * temperament, and nearestKey searches those frequencies for the key behind a sound. The lookup
 * needs a table sorted by key, so the reader sorts what it reads.
 */
#include "Calibration.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace mv::mic
{
namespace
{
void appendFloat (std::string& text, float value)
{
    char buffer[32];
    const auto end =
        std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6).ptr;
    text.append (buffer, end);
}

// The words are views into text, so its characters must outlive them. Empty or blank text gives no
// words.
std::vector<std::string_view> splitWords (std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;

    while (i < text.size())
    {
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // may hold for bytes above 127.
        while (i < text.size() && std::isspace ((unsigned char) text[i]))
            ++i;

        const auto start = i;

        while (i < text.size() && !std::isspace ((unsigned char) text[i]))
            ++i;

        if (i > start)
            words.push_back (text.substr (start, i - start));
    }

    return words;
}

// Leading-number reading: a sign may precede the digits and the first character that cannot
// continue the number ends it. from_chars takes no '+', so it is stepped over here.
template <typename T>
std::optional<T> leadingNumber (std::string_view word, bool wholeWord)
{
    auto* first = word.data();
    auto* last = word.data() + word.size();

    // A '+' followed by '-' stays in place for from_chars to reject; stepping over it would let
    // "+-5" read as -5.
    if (first != last && *first == '+' && (last - first) > 1 && first[1] != '-')
        ++first;

    T value{};
    const auto [end, error] = std::from_chars (first, last, value);

    // A number too large for T is refused as well, not clamped.
    if (error != std::errc() || (wholeWord && end != last))
        return std::nullopt;

    // A NaN threshold would silently deafen the detector: non-finite numbers are malformed.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite (value))
            return std::nullopt;

    return value;
}

template <typename T>
std::optional<T> wholeNumber (std::string_view word)
{
    return leadingNumber<T> (word, true);
}
} // namespace

std::string calibrationText (const Result& result)
{
    std::string text = "v1 ";
    appendFloat (text, result.noiseFloorDb);
    text += ' ';
    appendFloat (text, result.thresholdDb);
    text += ' ' + std::to_string (result.lowestKey) + ' ' + std::to_string (result.highestKey) + ' ';
    appendFloat (text, result.referenceA4);
    text += result.calibrated ? " 1" : " 0";

    for (const auto& entry : result.keyCents)
    {
        text += ' ' + std::to_string (entry.key) + ':';
        appendFloat (text, entry.cents);
    }

    return text;
}

bool parseCalibration (const std::string& text, Result& out)
{
    const auto words = splitWords (text);

    // Seven words are the version and the six header fields; a calibration without key entries is
    // valid.
    if (words.size() < 7 || words[0] != "v1")
        return false;

    const auto noise = wholeNumber<float> (words[1]);
    const auto threshold = wholeNumber<float> (words[2]);
    const auto lowest = wholeNumber<int> (words[3]);
    const auto highest = wholeNumber<int> (words[4]);
    const auto a4 = wholeNumber<float> (words[5]);
    const auto calibrated = wholeNumber<int> (words[6]);

    if (!noise || !threshold || !lowest || !highest || !a4 || !calibrated)
        return false;

    Result read;
    read.noiseFloorDb = *noise;
    read.thresholdDb = *threshold;
    read.lowestKey = *lowest;
    read.highestKey = *highest;
    read.referenceA4 = *a4;
    read.calibrated = *calibrated != 0;

    for (size_t i = 7; i < words.size(); ++i)
    {
        const auto colon = words[i].find (':');

        if (colon == std::string_view::npos)
            return false;

        // Both halves accept trailing characters, unlike the header fields: "69x:3.5y" reads as
        // key 69 with 3.5 cents.
        const auto key = leadingNumber<int> (words[i].substr (0, colon), false);
        const auto cents = leadingNumber<float> (words[i].substr (colon + 1), false);

        if (!key || !cents)
            return false;

        read.keyCents.push_back ({ *key, *cents });
    }

    // Both keys in range before their distance is taken, so no sum can overflow.
    if (read.lowestKey < 0 || read.lowestKey > 127 || read.highestKey > 127
        || read.highestKey - read.lowestKey < 11 || read.referenceA4 < 400.0f || read.referenceA4 > 480.0f)
        return false;

    // Stable, so equal entries (0 and -0 cents compare equal) keep their order and a record
    // written back reads the same.
    std::stable_sort (read.keyCents.begin(), read.keyCents.end(),
                      [] (const KeyCents& a, const KeyCents& b)
                      { return a.key != b.key ? a.key < b.key : a.cents < b.cents; });

    out = std::move (read);
    return true;
}

// With entries of -4 cents at key 57 and 2 cents at key 69, key 60 is a quarter of the way along
// and gets -4 + 6 x 0.25 = -2.5 cents.
float centsForKey (const Result& result, int key)
{
    const auto& table = result.keyCents;

    if (table.empty())
        return 0.0f;

    if (key <= table.front().key)
        return table.front().cents;

    if (key >= table.back().key)
        return table.back().cents;

    // The key now lies strictly between the first and last entries, so in a sorted table the first
    // entry at or above it has a lower neighbour to interpolate from.
    for (size_t i = 1; i < table.size(); ++i)
    {
        if (table[i].key >= key)
        {
            const auto& a = table[i - 1];
            const auto& b = table[i];
            // In double: keys read from a text may lie far apart.
            const double span = (double) b.key - (double) a.key;
            const double fraction = span > 0.0 ? ((double) key - (double) a.key) / span : 0.0;
            return (float) (a.cents + (b.cents - a.cents) * fraction);
        }
    }

    return table.back().cents;
}

float keyFrequency (const Result& result, int key)
{
    return 440.0f * std::pow (2.0f, (float) (key - 69) / 12.0f)
           * std::pow (2.0f, centsForKey (result, key) / 1200.0f);
}

// Rounds to the nearest equal-temperament key, then compares the corrected frequencies of that key
// and its two neighbours. If every key is 60 cents sharp, the sound of key 69 rounds to 70, yet 69
// wins with a distance of 0.
int nearestKey (const Result& result, float frequencyHz, float maximumCents, float* centsOut)
{
    // Written as a negation so that NaN is refused along with zero and negative frequencies.
    if (!(frequencyHz > 0.0f) || !std::isfinite (frequencyHz))
        return -1;

    const auto m = (int) std::lround (12.0 * std::log2 (frequencyHz / 440.0) + 69.0);
    int best = -1;
    double bestCents = 1.0e9;

    for (int k = m - 1; k <= m + 1; ++k)
    {
        const double d = 1200.0 * std::log2 (frequencyHz / keyFrequency (result, k));

        if (std::abs (d) < std::abs (bestCents))
        {
            best = k;
            bestCents = d;
        }
    }

    // The range is tested on the winner only: a sound nearest to a key outside the piano gives -1,
    // not the closest key inside. centsOut is then left unwritten.
    if (best < result.lowestKey || best > result.highestKey || std::abs (bestCents) > maximumCents)
        return -1;

    if (centsOut != nullptr)
        *centsOut = (float) bestCents;

    return best;
}

juce::String calibrationSummary (const Result& result)
{
    char buffer[32];
    // to_chars ignores the locale and adds no terminating zero, so the length is passed on with
    // the buffer.
    const auto end =
        std::to_chars (buffer, buffer + sizeof (buffer), result.referenceA4, std::chars_format::fixed, 1).ptr;

    return i18n::translateWithArgs (
        "Clavier de %1 touches (%2 à %3), la de référence %4 Hz.",
        { juce::String (result.highestKey - result.lowestKey + 1), noteNameWithOctave (result.lowestKey),
          noteNameWithOctave (result.highestKey), juce::String (buffer, (size_t) (end - buffer)) });
}

// The integer division changes octave at each C: key 59 gives 3 and key 60 gives 4.
juce::String noteNameWithOctave (int key) { return i18n::noteName (key) + juce::String (key / 12 - 1); }
} // namespace mv::mic
