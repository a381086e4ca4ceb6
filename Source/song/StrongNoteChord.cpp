#include "StrongNoteChord.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <string_view>
#include <tuple>

namespace mv
{
namespace
{
constexpr double tolerance = 0.000001;
constexpr double presentShare = 0.02; // as in the template match: less is a passing touch

constexpr double accentAtStart = 1.0;
constexpr double accentOnBeat = 0.5;
constexpr double accentOffBeat = 0.25;

int pitchClassOf (int pitch) { return ((pitch % 12) + 12) % 12; }

uint16_t bitOf (int pitchClass) { return (uint16_t) (1u << pitchClass); }

/** A triad or a seventh chord: the only shapes a teacher reaches for when naming the harmony
    under a melody. */
bool isPlain (const ChordTemplate& shape)
{
    static constexpr std::string_view plain[] = { "", "m", "dim", "aug", "7", "maj7", "m7", "m7b5", "dim7" };
    return std::find (std::begin (plain), std::end (plain), std::string_view (shape.suffix))
           != std::end (plain);
}

/** The plain shapes of a vocabulary, in row order. */
const std::vector<const ChordTemplate*>& plainShapes (int vocabulary)
{
    static const auto pick = [] (const std::vector<ChordTemplate>& rows)
    {
        std::vector<const ChordTemplate*> shapes;
        for (const auto& row : rows)
            if (isPlain (row))
                shapes.push_back (&row);
        return shapes;
    };
    static const auto simple = pick (basicChordTemplates());
    static const auto full = pick (chordTemplates());
    return vocabulary == 1 ? simple : full;
}

uint16_t maskOf (int root, const ChordTemplate& shape)
{
    uint16_t mask = 0;
    for (auto interval : shape.intervals)
        mask |= bitOf ((root + interval) % 12);
    return mask;
}

/** The chords a key leans on: I, IV and V (and V7) major, vi minor. */
bool isMainChord (int root, const ChordTemplate& shape, int tonic)
{
    const auto degree = (root - tonic + 12) % 12;
    const std::string_view suffix (shape.suffix);
    return ((degree == 0 || degree == 5 || degree == 7) && suffix.empty()) || (degree == 7 && suffix == "7")
           || (degree == 9 && suffix == "m");
}

/** A seventh chord is named only when its seventh is a strong note or sounds at the span's
    start, another strong note stands beside it, and every other tone but the fifth sounds (on a
    held bass, which is its root, the third may be missing too): a passing note never turns a
    triad into one, nor a scale's first note into a seventh. */
bool isSeventhHeard (int root, const ChordTemplate& shape, uint16_t present, uint16_t strong,
                     uint16_t seventhMayBe, bool onTheBass)
{
    for (auto interval : shape.intervals)
    {
        const auto bit = bitOf ((root + interval) % 12);
        const bool mayMiss = interval == 7 || (onTheBass && (interval == 3 || interval == 4));
        if (interval == shape.intervals.back() ? (seventhMayBe & bit) == 0 || (strong & ~bit) == 0
                                               : !mayMiss && (present & bit) == 0)
            return false;
    }
    return true;
}

/** Major and minor triads and their sevenths: the shapes that still read with a tone missing. */
bool isMajorOrMinor (const ChordTemplate& shape)
{
    const std::string_view suffix (shape.suffix);
    return suffix.empty() || suffix == "m" || suffix == "7" || suffix == "maj7" || suffix == "m7";
}

/** Every tone of the chord sounds. */
bool isSpeltOut (int root, const ChordTemplate& shape, uint16_t present)
{
    const auto mask = maskOf (root, shape);
    return (present & mask) == mask;
}

uint16_t majorScaleOf (int tonic)
{
    uint16_t mask = 0;
    for (auto step : { 0, 2, 4, 5, 7, 9, 11 })
        mask |= bitOf ((tonic + step) % 12);
    return mask;
}
} // namespace

SpanProfile profileOfSpan (const std::vector<SongNote>& notes, double from, double to, double lookBehind,
                           double beatLength)
{
    SpanProfile span;
    const auto beat = beatLength > tolerance ? beatLength : 1.0;
    double firstInside = 0.0;

    // A key struck again counts as held: per pitch, the time it sounds and whether it sounds at
    // the span's start.
    std::array<double, 128> pitchTime{};
    std::bitset<128> pitchAtStart, pitchAtEnd;

    const auto first = std::lower_bound (notes.begin(), notes.end(), from - lookBehind,
                                         [] (const SongNote& n, double b) { return n.start < b; });
    for (auto n = first; n != notes.end() && n->start < to; ++n)
    {
        const auto overlap = std::min (n->start + n->length, to) - std::max (n->start, from);
        if (!(overlap > tolerance) || n->pitch < 0 || n->pitch > 127)
            continue;

        const auto pitchClass = pitchClassOf (n->pitch);
        const auto bit = bitOf (pitchClass);
        const bool sounding = n->start <= from + tolerance;

        double accent = accentAtStart;
        if (!sounding)
        {
            const auto beats = (n->start - from) / beat;
            accent = std::abs (beats - std::round (beats)) * beat <= tolerance ? accentOnBeat : accentOffBeat;

            // Sorted by start: the first note struck inside the span has the earliest onset.
            if (!span.moving || n->start <= firstInside + tolerance)
            {
                if (!span.moving)
                    firstInside = n->start;
                span.firstOnset |= bit;
            }
            span.moving = true;
        }

        span.duration[(size_t) pitchClass] += overlap;
        span.weight[(size_t) pitchClass] += overlap * accent;
        span.lowest = span.lowest < 0 ? n->pitch : std::min (span.lowest, (int) n->pitch);
        if (sounding)
        {
            span.atStart |= bit;
            pitchAtStart.set ((size_t) n->pitch);
        }
        pitchTime[(size_t) n->pitch] += overlap;
        if (n->start + n->length >= to - tolerance)
            pitchAtEnd.set ((size_t) n->pitch);
    }

    const auto length = to - from;
    for (int pitch = 0; pitch < 128; ++pitch)
    {
        const auto time = pitchTime[(size_t) pitch];
        if (time > 0.0)
            ++span.keys;
        if (!(time > length / 2.0 + tolerance))
            continue;
        const auto bit = bitOf (pitchClassOf (pitch));
        span.held |= bit;
        if (pitchAtEnd[(size_t) pitch])
            span.sustained |= bit;
        if (pitchAtStart[(size_t) pitch] && span.heldBass < 0)
            span.heldBass = pitch;
    }
    return span;
}

std::optional<ChordMatch> strongNoteChord (const SpanProfile& span, int vocabulary, int keyFifths,
                                           const std::optional<ChordMatch>& templateMatch)
{
    double total = 0.0;
    for (auto d : span.duration)
        total += d;
    if (!(total > tolerance))
        return std::nullopt;

    // Touches of 2 % of the span or less are left out, as in the template match.
    std::array<double, 12> weight{};
    uint16_t present = 0;
    double weightTotal = 0.0;
    for (size_t pc = 0; pc < 12; ++pc)
        if (span.duration[pc] / total > presentShare)
        {
            weight[pc] = span.weight[pc];
            weightTotal += weight[pc];
            present |= bitOf ((int) pc);
        }

    const auto bassClass = span.heldBass >= 0 ? pitchClassOf (span.heldBass) : -1;
    const auto bassBit = bassClass >= 0 ? bitOf (bassClass) : (uint16_t) 0;

    uint16_t strong = span.held & present;
    if (strong == 0)
        strong = (span.atStart != 0 ? span.atStart : span.firstOnset) & present;

    // Broken chords spell their chord out: a triad or seventh of the template match whose every
    // tone sounds and which holds the strong notes is the chord the notes really make.
    if (templateMatch && isPlain (*templateMatch->shape))
    {
        const auto mask = maskOf (templateMatch->root, *templateMatch->shape);
        if ((present & mask) == mask && (mask & strong) == strong)
            return templateMatch;
    }

    const auto tonic = ((keyFifths * 7) % 12 + 12) % 12;
    const auto scale = majorScaleOf (tonic);
    const auto& shapes = plainShapes (vocabulary);

    // The best candidate that `admits` lets in, weighed against the strong notes `mustHold`.
    // Ties keep the earlier one: the simpler row, then the lower root.
    const auto bestOf = [&] (uint16_t mustHold, auto&& admits)
    {
        std::optional<ChordMatch> best;
        std::tuple<double, bool, bool, bool, bool> bestRank{};
        for (const auto* shape : shapes)
            for (int root = 0; root < 12; ++root)
            {
                const auto mask = maskOf (root, *shape);
                if ((mask & mustHold) != mustHold || !admits (root, *shape, mask))
                    continue;

                double held = 0.0;
                for (int pc = 0; pc < 12; ++pc)
                    if ((mask & bitOf (pc)) != 0)
                        held += weight[(size_t) pc];

                const std::tuple<double, bool, bool, bool, bool> rank{
                    std::round (held / weightTotal * 1.0e6), root == bassClass,
                    isMainChord (root, *shape, tonic), (mask & scale) == mask, (mustHold & bitOf (root)) != 0
                };
                if (!best || rank > bestRank)
                {
                    best = ChordMatch{ root, shape };
                    bestRank = rank;
                }
            }
        return best;
    };

    if (bassClass >= 0)
    {
        // A held bass carries its own chord when that chord holds every key sustained to the
        // span's end: the melody above passes. A missing third is taken from the key; the
        // shapes that need every tone (diminished, augmented) only when every tone sounds.
        const auto onBass = (uint16_t) ((span.sustained & present) | bassBit);
        const auto seventhMayBe = (uint16_t) (onBass | ((span.atStart | span.held) & present));
        const bool bassThirdSounds =
            (present & (bitOf ((bassClass + 3) % 12) | bitOf ((bassClass + 4) % 12))) != 0;

        // Without the bass's third, notes that spell a whole chord over the bass (a broken
        // chord over a pedal) name that chord.
        if (!bassThirdSounds)
            if (auto spelt = bestOf (onBass, [&] (int root, const ChordTemplate& shape, uint16_t)
                                     { return isSpeltOut (root, shape, present); }))
                return spelt;

        if (auto ownChord = bestOf (onBass,
                                    [&] (int root, const ChordTemplate& shape, uint16_t)
                                    {
                                        if (root != bassClass)
                                            return false;
                                        if (!isMajorOrMinor (shape))
                                            return isSpeltOut (root, shape, present);
                                        return shape.intervals.size() <= 3
                                               || isSeventhHeard (root, shape, present, onBass, seventhMayBe,
                                                                  true);
                                    }))
            return ownChord;
    }

    // One pitch class names no chord without a bass to carry it.
    if ((present & (present - 1)) == 0)
        return std::nullopt;

    const auto seventhMayBe = (uint16_t) (strong | ((span.atStart | span.held) & present));
    return bestOf (strong,
                   [&] (int root, const ChordTemplate& shape, uint16_t)
                   {
                       if (!isMajorOrMinor (shape))
                           return isSpeltOut (root, shape, present);
                       return shape.intervals.size() <= 3
                              || isSeventhHeard (root, shape, present, strong, seventhMayBe, false);
                   });
}
} // namespace mv
