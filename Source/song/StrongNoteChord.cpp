#include "StrongNoteChord.h"

#include <algorithm>
#include <bit>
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

/** A plain shape with what the choice asks of it worked out once, its tones on C. */
struct PlainShape
{
    const ChordTemplate* row = nullptr;
    uint16_t tones = 0;
    uint16_t fifth = 0;        // the perfect fifth, which a major or minor shape may lack
    uint16_t third = 0;        // the third, which may be silent on a held bass
    uint16_t seventh = 0;      // 0 for a triad
    uint16_t mainDegrees = 0;  // degrees of the key on which it is a main chord (I, IV, V, V7, vi)
    bool majorOrMinor = false; // major and minor triads and sevenths still read with a tone missing
};

/** The plain shapes of a vocabulary, in row order. */
const std::vector<PlainShape>& plainShapes (int vocabulary)
{
    static const auto pick = [] (const std::vector<ChordTemplate>& rows)
    {
        std::vector<PlainShape> shapes;
        for (const auto& row : rows)
        {
            if (!isPlain (row))
                continue;
            const std::string_view suffix (row.suffix);
            PlainShape shape;
            shape.row = &row;
            for (auto interval : row.intervals)
            {
                shape.tones |= bitOf (interval);
                if (interval == 7)
                    shape.fifth = bitOf (interval);
                if (interval == 3 || interval == 4)
                    shape.third = bitOf (interval);
            }
            if (row.intervals.size() > 3)
                shape.seventh = bitOf (row.intervals.back());
            shape.majorOrMinor =
                suffix.empty() || suffix == "m" || suffix == "7" || suffix == "maj7" || suffix == "m7";
            if (suffix.empty())
                shape.mainDegrees = bitOf (0) | bitOf (5) | bitOf (7);
            else if (suffix == "7")
                shape.mainDegrees = bitOf (7);
            else if (suffix == "m")
                shape.mainDegrees = bitOf (9);
            shapes.push_back (shape);
        }
        return shapes;
    };
    static const auto simple = pick (basicChordTemplates());
    static const auto full = pick (chordTemplates());
    return vocabulary == 1 ? simple : full;
}

/** Pitch classes moved up by `root` semitones. */
uint16_t rotated (uint16_t classes, int root)
{
    return (uint16_t) (((classes << root) | (classes >> (12 - root))) & 0xFFF);
}

uint16_t maskOf (int root, const ChordTemplate& shape)
{
    uint16_t mask = 0;
    for (auto interval : shape.intervals)
        mask |= bitOf ((root + interval) % 12);
    return mask;
}

/** A seventh chord is named only when its seventh is a strong note or sounds at the span's
    start, another strong note stands beside it, and every other tone but the fifth sounds (on a
    held bass, which is its root, the third may be missing too): a passing note never turns a
    triad into one, nor a scale's first note into a seventh. */
bool isSeventhHeard (int root, const PlainShape& shape, uint16_t present, uint16_t strong,
                     uint16_t seventhMayBe, bool onTheBass)
{
    const auto seventh = rotated (shape.seventh, root);
    if ((seventhMayBe & seventh) == 0 || (strong & ~seventh) == 0)
        return false;
    const auto mayMiss = (uint16_t) (seventh | shape.fifth | (onTheBass ? shape.third : 0));
    const auto needed = rotated ((uint16_t) (shape.tones & ~mayMiss), root);
    return (present & needed) == needed;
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
    // the span's start and at its end. Only the pitches met are set and read.
    std::array<double, 128> pitchTime;
    std::bitset<128> pitchMet, pitchAtStart, pitchAtEnd;
    std::array<uint8_t, 128> met; // the pitches met, in the order met
    size_t metCount = 0;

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
        if (!pitchMet[(size_t) n->pitch])
        {
            pitchMet.set ((size_t) n->pitch);
            pitchTime[(size_t) n->pitch] = 0.0;
            met[metCount++] = (uint8_t) n->pitch;
        }
        pitchTime[(size_t) n->pitch] += overlap;
        if (n->start + n->length >= to - tolerance)
            pitchAtEnd.set ((size_t) n->pitch);
    }

    const auto length = to - from;
    span.keys = (int) metCount;
    for (size_t k = 0; k < metCount; ++k)
    {
        const auto pitch = (int) met[k];
        const auto time = pitchTime[(size_t) pitch];
        if (!(time > length / 2.0 + tolerance))
            continue;
        const auto bit = bitOf (pitchClassOf (pitch));
        span.held |= bit;
        if (pitchAtEnd[(size_t) pitch])
            span.sustained |= bit;
        if (pitchAtStart[(size_t) pitch] && (span.heldBass < 0 || pitch < span.heldBass))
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

    // The best candidate holding the strong notes `mustHold` that `admits` lets in. Ties keep the
    // earlier one: the simpler row, then the lower root.
    const auto bestOf = [&] (uint16_t mustHold, auto&& admits)
    {
        std::optional<ChordMatch> best;
        std::tuple<long long, bool, bool, bool, bool> bestRank{};
        for (const auto& shape : shapes)
        {
            // Only roots that put a tone of the shape on the lowest strong note can hold them all.
            uint16_t roots = 0xFFF;
            if (mustHold != 0)
            {
                const auto strongest = std::countr_zero (mustHold);
                roots = 0;
                for (auto interval : shape.row->intervals)
                    roots |= bitOf ((strongest - interval + 12) % 12);
            }
            for (int root = 0; root < 12; ++root)
            {
                if ((roots & bitOf (root)) == 0)
                    continue;
                const auto mask = rotated (shape.tones, root);
                if ((mask & mustHold) != mustHold || !admits (root, shape, mask))
                    continue;

                double held = 0.0;
                for (auto interval : shape.row->intervals)
                    held += weight[(size_t) ((root + interval) % 12)];

                const auto degree = (root - tonic + 12) % 12;
                const std::tuple<long long, bool, bool, bool, bool> rank{
                    std::llround (held / weightTotal * 1.0e6), root == bassClass,
                    (shape.mainDegrees & bitOf (degree)) != 0, (mask & scale) == mask,
                    (mustHold & bitOf (root)) != 0
                };
                if (!best || rank > bestRank)
                {
                    best = ChordMatch{ root, shape.row };
                    bestRank = rank;
                }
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
            if (auto spelt = bestOf (onBass, [&] (int, const PlainShape&, uint16_t mask)
                                     { return (present & mask) == mask; }))
                return spelt;

        if (auto ownChord = bestOf (onBass,
                                    [&] (int root, const PlainShape& shape, uint16_t mask)
                                    {
                                        if (root != bassClass)
                                            return false;
                                        if (!shape.majorOrMinor)
                                            return (present & mask) == mask;
                                        return shape.seventh == 0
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
                   [&] (int root, const PlainShape& shape, uint16_t mask)
                   {
                       if (!shape.majorOrMinor)
                           return (present & mask) == mask;
                       return shape.seventh == 0
                              || isSeventhHeard (root, shape, present, strong, seventhMayBe, false);
                   });
}
} // namespace mv
