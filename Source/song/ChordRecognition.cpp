#include "ChordRecognition.h"

#include <algorithm>
#include <array>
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

juce::String recogniseChord (const std::vector<SongNote>& notes, double from, double to, int vocabulary,
                             bool bass, int keyFifths)
{
    std::array<double, 12> share{};
    double total = 0.0;
    int lowest = 0;
    bool anySounding = false;

    const auto first = std::lower_bound (notes.begin(), notes.end(), from - lookBehind,
                                         [] (const SongNote& n, double beat) { return n.start < beat; });
    for (auto n = first; n != notes.end() && n->start < to; ++n)
    {
        const auto overlap = std::min (n->start + n->length, to) - std::max (n->start, from);
        if (overlap > tolerance)
        {
            share[(size_t) pitchClassOf (n->pitch)] += overlap;
            total += overlap;
            lowest = anySounding ? std::min (lowest, (int) n->pitch) : (int) n->pitch;
            anySounding = true;
        }
    }
    if (!(total > tolerance))
        return {};

    int presentCount = 0;
    for (auto& s : share)
    {
        s /= total;
        if (s > presentShare)
            ++presentCount;
    }
    const auto bassClass = pitchClassOf (lowest);

    const auto& templates = vocabulary == 1 ? basicChordTemplates() : chordTemplates();
    const ChordTemplate* best = nullptr;
    int bestRoot = 0;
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
            if (best == nullptr || score > bestScore)
            {
                best = &t;
                bestRoot = root;
                bestScore = score;
            }
        }
    }

    if (best == nullptr)
        return {};

    auto symbol = juce::String (pitchClassName (bestRoot, keyFifths)) + best->suffix;
    if (bass && bassClass != bestRoot)
    {
        const bool bassIsChordTone = std::any_of (best->intervals.begin(), best->intervals.end(),
                                                  [&] (int i) { return (bestRoot + i) % 12 == bassClass; });
        if (bassIsChordTone)
            symbol << "/" << pitchClassName (bassClass, keyFifths);
    }
    return symbol;
}
} // namespace mv
