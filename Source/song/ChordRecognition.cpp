#include "ChordRecognition.h"

#include "StrongNoteChord.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace mv
{
namespace
{
constexpr double lookBehind = 32.0;
constexpr double tolerance = 0.000001;
constexpr double presentShare = 0.02;

int pitchClassOf (int pitch) { return ((pitch % 12) + 12) % 12; }

const char* pitchClassName (int pitchClass, int keyFifths)
{
    static const char* const flats[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    static const char* const neutral[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    static const char* const sharps[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto* const* names = keyFifths < 0 ? flats : (keyFifths > 0 ? sharps : neutral);
    return names[pitchClass];
}

bool hasThird (const ChordTemplate& t)
{
    return std::any_of (t.intervals.begin(), t.intervals.end(), [] (int i) { return i == 3 || i == 4; });
}
} // namespace

const std::vector<ChordTemplate>& basicChordTemplates()
{
    static const std::vector<ChordTemplate> templates{
        { "", { 0, 4, 7 } },     { "m", { 0, 3, 7 } },    { "dim", { 0, 3, 6 } }, { "aug", { 0, 4, 8 } },
        { "sus4", { 0, 5, 7 } }, { "sus2", { 0, 2, 7 } }, { "5", { 0, 7 } },
    };
    return templates;
}

const std::vector<ChordTemplate>& chordTemplates()
{
    static const std::vector<ChordTemplate> templates = []
    {
        auto all = basicChordTemplates();
        const std::vector<ChordTemplate> extended{
            { "7", { 0, 4, 7, 10 } },     { "maj7", { 0, 4, 7, 11 } },    { "m7", { 0, 3, 7, 10 } },
            { "m7b5", { 0, 3, 6, 10 } },  { "dim7", { 0, 3, 6, 9 } },     { "6", { 0, 4, 7, 9 } },
            { "m6", { 0, 3, 7, 9 } },     { "add9", { 0, 2, 4, 7 } },     { "madd9", { 0, 2, 3, 7 } },
            { "9", { 0, 2, 4, 7, 10 } },  { "maj9", { 0, 2, 4, 7, 11 } }, { "m9", { 0, 2, 3, 7, 10 } },
            { "7sus4", { 0, 5, 7, 10 } },
        };
        all.insert (all.end(), extended.begin(), extended.end());
        return all;
    }();
    return templates;
}

namespace
{
/** The template match over the time each pitch class sounds: the best root and template, or
    nothing. */
std::optional<ChordMatch> matchTemplates (const SpanProfile& span, int vocabulary)
{
    auto share = span.duration;
    double total = 0.0;
    for (auto s : share)
        total += s;
    if (!(total > tolerance))
        return std::nullopt;

    int presentCount = 0;
    for (auto& s : share)
    {
        s /= total;
        if (s > presentShare)
            ++presentCount;
    }
    const auto bassClass = pitchClassOf (span.lowest);

    const auto& templates = vocabulary == 1 ? basicChordTemplates() : chordTemplates();
    std::optional<ChordMatch> best;
    double bestScore = 0.0;

    for (int root = 0; root < 12; ++root)
    {
        if (!(share[(size_t) root] > presentShare))
            continue;

        for (const auto& t : templates)
        {
            const bool fifthMayMiss = hasThird (t) && t.intervals.size() <= 4;
            double sum = 0.0;
            int missing = 0;
            bool rejected = false;
            for (auto interval : t.intervals)
            {
                const auto s = share[(size_t) ((root + interval) % 12)];
                sum += s;
                if (s <= presentShare)
                {
                    ++missing;
                    if (!(interval == 7 && fifthMayMiss))
                    {
                        rejected = true;
                        break;
                    }
                }
            }
            if (rejected)
                continue;

            const auto toneCount = (int) t.intervals.size();
            if (std::string_view (t.suffix) == "5" && presentCount > 2)
                continue;
            if (sum < (toneCount <= 3 ? 0.6 : 0.8))
                continue;

            const auto score = sum - 0.7 * (1.0 - sum) - 0.15 * missing - 0.05 * (toneCount - 3)
                               + (root == bassClass ? 0.12 : 0.0);
            if (!best || score > bestScore)
            {
                best = ChordMatch{ root, &t };
                bestScore = score;
            }
        }
    }
    return best;
}
} // namespace

juce::String recogniseChord (const std::vector<SongNote>& notes, double from, double to, int vocabulary,
                             bool bass, int keyFifths, double beatLength)
{
    return recogniseChordTones (notes, from, to, vocabulary, bass, keyFifths, beatLength).symbol;
}

RecognisedChord recogniseChordTones (const std::vector<SongNote>& notes, double from, double to,
                                     int vocabulary, bool bass, int keyFifths, double beatLength)
{
    const auto span = profileOfSpan (notes, from, to, lookBehind, beatLength);
    if (span.lowest < 0)
        return {};

    // Where notes are struck within the span, passing notes are weighed as a teacher hears them
    // (StrongNoteChord.h); melodies whose strong notes no triad or seventh holds, and held
    // chords, keep the plain template match, but where that names nothing over two keys or
    // more, a held bass doubled in octaves still gives its chord.
    const auto matched = matchTemplates (span, vocabulary);
    int bassPitch = span.lowest;
    auto match = matched;
    if (span.moving || (!matched && span.keys >= 2))
        if (auto strong = strongNoteChord (span, vocabulary, keyFifths, matched))
        {
            // The template match's own chord keeps its lowest note as the bass.
            const bool same = matched && strong->root == matched->root && strong->shape == matched->shape;
            match = strong;
            bassPitch = same ? span.lowest : span.heldBass;
        }
    if (!match)
        return {};

    const auto root = match->root;
    const auto& shape = *match->shape;
    RecognisedChord chord{ juce::String (pitchClassName (root, keyFifths)) + shape.suffix, 0 };
    for (auto interval : shape.intervals)
        chord.tones |= (uint16_t) (1u << ((root + interval) % 12));

    if (bass && bassPitch >= 0)
    {
        const auto bassClass = pitchClassOf (bassPitch);
        if (bassClass != root && (chord.tones & (1u << bassClass)) != 0)
            chord.symbol << "/" << pitchClassName (bassClass, keyFifths);
    }
    return chord;
}
} // namespace mv
