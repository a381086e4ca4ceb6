#include "Choice.h"

#include <array>
#include <bit>
#include <string_view>

namespace mv
{
namespace
{
constexpr double tolerance = 0.000001;

/** The class as a bit (bit 0 for C), any number of octaves up; none for a missing class (-1). */
uint16_t bitOf (int pitchClass) { return pitchClass < 0 ? 0 : (uint16_t) (1u << (pitchClass % 12)); }

/** How many classes: counted from a table, as the machines the program is built for have no
    population count instruction to rely on and the choice counts classes for every candidate. */
int countOf (uint16_t classes)
{
    static constexpr auto counts = []
    {
        std::array<uint8_t, 4096> table{};
        for (size_t i = 1; i < table.size(); ++i)
            table[i] = (uint8_t) (table[i >> 1] + (i & 1));
        return table;
    }();
    return counts[classes & 0xFFF];
}

const std::vector<ChordTemplate>& vocabularyOf (int vocabulary)
{
    return vocabulary == 1 ? basicChordTemplates() : chordTemplates();
}

const ChordTemplate* templateNamed (std::string_view suffix, int vocabulary)
{
    // Asked for many times a span where few classes sound: the suffixes measured once.
    using Names = std::vector<std::pair<std::string_view, const ChordTemplate*>>;
    static const auto namesOf = [] (const std::vector<ChordTemplate>& rows)
    {
        Names names;
        for (const auto& t : rows)
            names.emplace_back (t.suffix, &t);
        return names;
    };
    static const auto simple = namesOf (basicChordTemplates()), full = namesOf (chordTemplates());
    for (const auto& [name, t] : vocabulary == 1 ? simple : full)
        if (suffix == name)
            return t;
    return nullptr;
}

/** The shape a key's triad names ("", "m" or "dim"): the key's triads are weighed for every span
    of few classes. */
const ChordTemplate* triadNamed (const char* suffix, int vocabulary)
{
    static const auto shapesOf = [] (int v)
    {
        return std::array<const ChordTemplate*, 3>{ templateNamed ("", v), templateNamed ("m", v),
                                                    templateNamed ("dim", v) };
    };
    static const auto simple = shapesOf (1), full = shapesOf (0);
    const auto& shapes = vocabulary == 1 ? simple : full;
    const std::string_view name (suffix);
    return name.empty()    ? shapes[0]
           : name == "m"   ? shapes[1]
           : name == "dim" ? shapes[2]
                           : templateNamed (name, vocabulary);
}

/** A key's triad named "dim", told without measuring its name. */
bool isDiminished (const char* suffix)
{
    return suffix[0] == 'd' && suffix[1] == 'i' && suffix[2] == 'm' && suffix[3] == 0;
}

/** Classes turned up by `root` semitones, within the octave. */
uint16_t rotated (uint16_t classes, int root)
{
    return (uint16_t) (((classes << root) | (classes >> (12 - root))) & 0xFFF);
}

int thirdOf (const ChordTemplate& shape)
{
    for (auto interval : shape.intervals)
        if (interval == 3 || interval == 4)
            return interval;
    return 0;
}

/** A sixth or a ninth added to a chord, a suspension or a major seventh is named only when held,
    struck again, played in a chord or in the bass: a turn around a chord tone adds nothing. */
bool isAddedTone (const ChordTemplate& shape, int interval)
{
    return interval == 2 || interval == 5 || interval == 11
           || (interval == 9 && std::string_view (shape.suffix) != "dim7");
}

/** Suspended, sixth and ninth chords: a teacher names them only when nothing plainer holds the
    notes as well. */
bool isColoured (const ChordTemplate& shape)
{
    static constexpr std::string_view plain[] = { "", "m", "dim", "aug", "7", "maj7", "m7", "m7b5", "dim7" };
    return std::find (std::begin (plain), std::end (plain), std::string_view (shape.suffix))
           == std::end (plain);
}

/** The seventh chord a triad grows into when its seventh is heard. */
bool isSeventhChordOf (const ChordTemplate& seventh, const ChordTemplate& triad)
{
    const std::string_view s (seventh.suffix), t (triad.suffix);
    return (t.empty() && (s == "7" || s == "maj7")) || (t == "m" && s == "m7");
}

/** Triads and seventh chords are heard without their fifth; a sixth or an added ninth without it
    is another chord (C E A is A minor over C). */
bool mayLackFifth (const ChordTemplate& shape)
{
    static constexpr std::string_view shapes[] = { "", "m", "7", "maj7", "m7" };
    return std::find (std::begin (shapes), std::end (shapes), std::string_view (shape.suffix))
           != std::end (shapes);
}

/** The key's seventh chord on the root of one of its triads, or its triad with a simple
    vocabulary. */
const ChordTemplate* seventhChordOn (const ChordKey::Triad& triad, int seventh, int vocabulary)
{
    const std::string_view suffix (triad.suffix);
    if (vocabulary == 1)
        return templateNamed (suffix, vocabulary);
    if (suffix.empty())
        return templateNamed (seventh == 10 ? "7" : "maj7", vocabulary);
    if (suffix == "m")
        return seventh == 10 ? templateNamed ("m7", vocabulary) : nullptr;
    if (suffix == "dim")
        return templateNamed (seventh == 10 ? "m7b5" : "dim7", vocabulary);
    return nullptr;
}

/** One class or two, completed from the key. */
std::optional<ChordChoice> completeFromKey (uint16_t heard, uint16_t atStart, uint16_t withBass,
                                            uint16_t withBassClass, int bassClass, const ChordKey& key,
                                            int vocabulary, const ChordChoice* before)
{
    // A second half adding only the fifth in the bass, or the seventh, to the first half's chord,
    // the notes on its first beat belonging to that chord.
    if (before != nullptr && before->shape != nullptr && before->bass == before->root
        && (bassClass == before->root || bassClass == (before->root + 7) % 12))
    {
        const auto tones = tonesOf (before->root, *before->shape);
        const auto seventh = bitOf (before->root + 10);
        const bool major = std::string_view (before->shape->suffix).empty();
        const auto onFirstBeat = (uint16_t) (heard | atStart);
        if ((onFirstBeat & ~(tones | seventh)) == 0)
        {
            // The seventh only when heard as a chord tone, never from a passing note.
            if ((heard & seventh) == 0)
                return ChordChoice{ before->root, before->shape, bassClass, true };
            if (const auto* dominant = templateNamed ("7", vocabulary); dominant != nullptr && major)
                return ChordChoice{ before->root, dominant, bassClass, true };
        }
    }

    const auto other = std::countr_zero ((unsigned) (heard & ~bitOf (bassClass)));
    if (bassClass >= 0 && countOf (heard) == 2)
    {
        const auto interval = ((other - bassClass) % 12 + 12) % 12;
        for (const auto& triad : key.triads())
            if (triad.root == bassClass)
            {
                // A seventh or a second sounding over the bass: the key's chord on the bass with it.
                // A bare root and minor seventh struck together as a new harmony is a dominant's (E
                // D before A in D major is E7, not Em7), unless the key's triad there is diminished.
                if ((interval == 10 || interval == 11) && (withBassClass & bitOf (other)) != 0)
                {
                    const bool dominant = interval == 10 && std::string_view (triad.suffix) == "m"
                                          && (atStart & bitOf (other)) != 0
                                          && (before == nullptr || before->root != bassClass);
                    const auto* shape = dominant ? templateNamed ("7", vocabulary)
                                                 : seventhChordOn (triad, interval, vocabulary);
                    if (shape != nullptr)
                        return ChordChoice{ bassClass, shape, bassClass, true };
                }
                if (interval == 2 && (withBass & bitOf (other)) != 0)
                    if (const auto* shape = templateNamed ("sus2", vocabulary))
                        return ChordChoice{ bassClass, shape, bassClass, true };
            }
    }

    // The key's triad that holds them: tonic, dominant and subdominant first, the bass as root.
    std::optional<ChordChoice> best;
    double bestRank = 0.0;
    for (const auto& triad : key.triads())
    {
        const auto* shape = triadNamed (triad.suffix, vocabulary);
        if (shape == nullptr || (heard & ~tonesOf (triad.root, *shape)) != 0)
            continue;
        const auto rank = triad.rank + (triad.root == bassClass && !isDiminished (triad.suffix) ? 1.5 : 0.0);
        if (!best || rank > bestRank)
        {
            best = ChordChoice{ triad.root, shape, bassClass, true };
            bestRank = rank;
        }
    }
    if (best)
        return best;

    // Outside the key: the major or minor triad that holds them, its third in the key if it can;
    // two classes that no triad holds and that the bass never sounds with (a bass moving by step)
    // leave the bass's own chord.
    const auto scale = key.scale();
    const ChordTemplate* const triads[] = { templateNamed ("", vocabulary), templateNamed ("m", vocabulary) };
    const int thirds[] = { thirdOf (*triads[0]), thirdOf (*triads[1]) };
    const uint16_t tonesOnC[] = { tonesOf (0, *triads[0]), tonesOf (0, *triads[1]) };
    for (int pass = 0; pass < 2 && !best; ++pass)
        for (int root = 0; root < 12 && !best; ++root)
            for (size_t t = 0; t < 2 && (heard & bitOf (root)) != 0; ++t)
            {
                const auto* shape = triads[t];
                const auto tones = rotated (tonesOnC[t], root);
                const bool thirdInKey = (scale & bitOf (root + thirds[t])) != 0;
                if ((heard & ~tones) == 0 && (pass == 1 || thirdInKey) && (heard & bitOf (root)) != 0)
                {
                    best = ChordChoice{ root, shape, bassClass, true };
                    break;
                }
            }
    if (!best && bassClass >= 0 && countOf (heard) == 2 && (withBass & heard & ~bitOf (bassClass)) == 0)
        return completeFromKey (bitOf (bassClass), 0, 0, 0, bassClass, key, vocabulary, nullptr);
    return best;
}

/** The whole chord of the vocabulary that a single line leaps through. */
std::optional<ChordChoice> arpeggioChord (uint16_t heard, int vocabulary)
{
    for (const auto& shape : vocabularyOf (vocabulary))
        for (int root = 0; root < 12; ++root)
            if (std::string_view (shape.suffix) != "5" && tonesOf (root, shape) == heard)
                return ChordChoice{ root, &shape, -1, false };
    return std::nullopt;
}

/** What the choice asks of each shape of a vocabulary, worked out once: the choice weighs every
    shape on every root heard, tens of thousands of times for a long song's chord grid. */
struct ShapeFacts
{
    const ChordTemplate* shape;
    uint16_t tones; // on C
    int third;
    int size; // how many tones
    bool powerChord, coloured;
    uint16_t thirdTone;  // on C, none without a third
    uint16_t fifthTone;  // on C, the fifth a triad or seventh chord may lack; none for others
    uint16_t otherTones; // on C: every tone but the root, the third and that fifth
    uint16_t addedTones; // on C: those of otherTones named only when firm (isAddedTone())
    bool growsFromMajor; // the seventh chord a major triad grows into (isSeventhChordOf())
    bool growsFromMinor; // the one a minor triad grows into
};

/** A vocabulary's shapes and, for every set of classes heard (on C), the shapes whose tones other
    than root, third and fifth are all heard there (bit i for row i): the only ones a chord not going
    on from the first half may be. */
struct Vocabulary
{
    std::vector<ShapeFacts> shapes; // at most 32 rows
    uint32_t all = 0;
    std::array<uint32_t, 4096> candidates{};
};

const Vocabulary& shapeFactsOf (int vocabulary)
{
    static const auto build = [] (const std::vector<ChordTemplate>& rows)
    {
        Vocabulary v;
        auto& facts = v.shapes;
        for (const auto& row : rows)
        {
            static const ChordTemplate major{ "", {} }, minor{ "m", {} };
            ShapeFacts f{};
            f.shape = &row;
            f.tones = tonesOf (0, row);
            f.third = thirdOf (row);
            f.size = (int) row.intervals.size();
            f.powerChord = std::string_view (row.suffix) == "5";
            f.coloured = isColoured (row);
            for (auto interval : row.intervals)
            {
                if (interval == 0)
                    continue;
                if (interval == f.third)
                    f.thirdTone |= bitOf (interval);
                else if (interval == 7 && mayLackFifth (row))
                    f.fifthTone |= bitOf (interval);
                else
                {
                    f.otherTones |= bitOf (interval);
                    if (isAddedTone (row, interval % 12))
                        f.addedTones |= bitOf (interval);
                }
            }
            f.growsFromMajor = isSeventhChordOf (row, major);
            f.growsFromMinor = isSeventhChordOf (row, minor);
            facts.push_back (f);
        }
        facts.resize (std::min (facts.size(), (size_t) 32));
        v.all = facts.size() == 32 ? ~0u : (1u << facts.size()) - 1;
        for (size_t heard = 0; heard < v.candidates.size(); ++heard)
            for (size_t i = 0; i < facts.size(); ++i)
                if (!facts[i].powerChord && (facts[i].otherTones & ~heard) == 0)
                    v.candidates[heard] |= 1u << i;
        return v;
    };
    static const auto simple = build (basicChordTemplates());
    static const auto full = build (chordTemplates());
    return vocabulary == 1 ? simple : full;
}

/** Three classes or more: the candidate holding the upper voices best over the bass. */
std::optional<ChordChoice> matchTemplates (const ChordSpan& span, int bassClass, const ChordKey& key,
                                           int vocabulary, const ChordChoice* before)
{
    // The bass weighs as half a voice more, by the upper classes' average weight: a long pedal does
    // not outweigh the chord above it, a chord holding its bass gains a voice.
    // One pass over the classes: the upper voices heard, the classes heard other than passing,
    // and the classes with any weight, the only ones a candidate's score adds up (in the same
    // order), with what each adds to a chord holding it or not (the same sums, in the same order).
    double upperClasses = 0.0, upperHeard = 0.0;
    const auto heard = span.chordTones;
    uint16_t present = heard; // heard other than passing
    uint16_t weighed = 0;
    std::array<double, 12> held{}, foreign{};
    for (size_t i = 0; i < 12; ++i)
    {
        const auto core = span.core[i], leaning = span.leaning[i], passing = span.passing[i];
        if (core + leaning > tolerance)
        {
            upperHeard += core + leaning;
            upperClasses += 1.0;
        }
        if (core > tolerance || leaning > tolerance)
            present |= bitOf ((int) i);
        if (core != 0.0 || leaning != 0.0 || passing != 0.0)
        {
            weighed |= bitOf ((int) i);
            held[i] = core + leaning + 0.5 * passing;
            foreign[i] = core + 0.25 * passing;
        }
    }
    const auto bassWeight =
        bassClass >= 0 ? (upperClasses > 0.0 ? 0.5 * upperHeard / upperClasses : 1.0) : 0.0;
    const auto total = span.upperTotal + bassWeight > tolerance ? span.upperTotal + bassWeight : 1.0;
    const auto bassBit = bitOf (bassClass);
    const auto scale = key.scale();
    const auto firmOrBass = (uint16_t) (span.firmTones | bassBit);
    const bool accompanied = span.accompaniment != 0;
    // The first half's chord, for a chord going on from it.
    if (before != nullptr && before->shape == nullptr)
        before = nullptr;
    const bool beforeMajor = before != nullptr && std::string_view (before->shape->suffix).empty();
    const bool beforeMinor = before != nullptr && std::string_view (before->shape->suffix) == "m";

    std::optional<ChordChoice> best;
    double bestScore = 0.0;
    for (int root = 0; root < 12; ++root)
    {
        // The first half's chord goes on over a bass of its own, even with its root unheard.
        const bool rootHeard = (heard & bitOf (root)) != 0;
        const bool beforeHere = before != nullptr && before->root == root;
        if (!rootHeard && !beforeHere)
            continue;
        // The span's classes turned down to this root, so each shape is tested on C as it is kept.
        const auto down = 12 - root;
        const auto heardOnC = rotated (heard, down), presentOnC = rotated (present, down);
        const auto soundingOnC = rotated ((uint16_t) (present | bassBit), down);
        const auto firmOrBassOnC = rotated (firmOrBass, down);
        const auto bassOnC = rotated (bassBit, down);
        // Only shapes whose own tones are heard, unless the first half's chord may go on here.
        const auto& shapes = shapeFactsOf (vocabulary);
        for (auto tried = beforeHere ? shapes.all : shapes.candidates[heardOnC]; tried != 0;
             tried &= tried - 1)
        {
            const auto& facts = shapes.shapes[(size_t) std::countr_zero (tried)];
            if (facts.powerChord)
                continue;
            // The first half's chord, or its seventh chord, over a bass of its own or the same pedal.
            const bool continuing = beforeHere && bassClass >= 0
                                    && (before->shape == facts.shape || (beforeMajor && facts.growsFromMajor)
                                        || (beforeMinor && facts.growsFromMinor))
                                    && ((facts.tones & bassOnC) != 0 || bassClass == before->bass);
            if (!rootHeard && !continuing)
                continue;
            // Sevenths, sixths, suspended and added tones must be heard (in the first half of the
            // bar for a chord going on).
            if (!continuing
                && ((facts.otherTones & ~heardOnC) != 0 || (facts.addedTones & ~firmOrBassOnC) != 0))
                continue;
            // A chord is heard by most of its tones: two of a triad, three of a larger chord.
            if (countOf ((uint16_t) (soundingOnC & facts.tones)) < std::min (3, facts.size - 1))
                continue;
            int missingThird = 0, missingFifth = 0;
            if (facts.thirdTone != 0 && (presentOnC & facts.thirdTone) == 0)
            {
                // Taken from the key, when the key gives the root that third.
                missingThird = 1;
                if (key.thirdAbove (root) != facts.third || facts.size > 4)
                    continue;
            }
            if (facts.fifthTone != 0)
                missingFifth = (presentOnC & facts.fifthTone) == 0 ? 1 : 0;

            const auto& shape = *facts.shape;
            const auto tones = rotated (facts.tones, root);
            double explained = 0.0, unexplained = 0.0;
            for (auto bits = weighed; bits != 0; bits &= (uint16_t) (bits - 1))
            {
                const auto pc = std::countr_zero ((unsigned) bits);
                const auto i = (size_t) pc;
                if ((tones & bitOf (pc)) != 0)
                    explained += held[i];
                else
                    unexplained +=
                        foreign[i] + span.leaning[i] * ((span.leansOn[i] & tones) != 0 ? 0.25 : 1.0);
            }
            if (bassClass >= 0)
                ((tones & bassBit) != 0 ? explained : unexplained) += bassWeight;
            auto score = (explained - unexplained) / total;
            score -= 0.15 * missingThird + 0.05 * missingFifth + 0.06 * (facts.size - 3);
            if (facts.coloured)
                score -= 0.1;
            const auto leftOut = (uint16_t) (heard & ~tones & ~bassBit);
            score -= 0.2 * countOf (leftOut) + 0.1 * countOf ((uint16_t) (leftOut & span.firmTones));
            if (bassClass >= 0)
            {
                if ((tones & bassBit) != 0)
                    score += bassClass == root ? 0.2 : 0.1;
                else
                    score -= 0.3; // a pedal under a foreign chord
                if (span.bassHeld && bassClass == root)
                    score += 0.1;
            }
            if ((tones & scale) == tones)
                score += 0.05;
            if (continuing)
                score += (accompanied && (span.accompaniment & ~tones) == 0) ? 0.4 : 0.15;

            if (!best || score > bestScore + tolerance)
            {
                best = ChordChoice{ root, &shape, bassClass, missingThird != 0 };
                bestScore = score;
            }
        }
    }
    return best;
}
} // namespace

std::optional<ChordChoice> chordOnBass (int bassClass, const ChordKey& key, int vocabulary)
{
    if (bassClass < 0)
        return std::nullopt;
    for (const auto& triad : key.triads())
        if (triad.root == bassClass && !isDiminished (triad.suffix))
            if (const auto* shape = triadNamed (triad.suffix, vocabulary))
                return ChordChoice{ bassClass, shape, bassClass, true };
    return completeFromKey (bitOf (bassClass), 0, 0, 0, bassClass, key, vocabulary, nullptr);
}

uint16_t tonesOf (int root, const ChordTemplate& shape)
{
    uint16_t tones = 0;
    for (auto interval : shape.intervals)
        tones |= bitOf (root + interval);
    return tones;
}

std::optional<ChordChoice> chooseChord (const ChordSpan& span, const ChordKey& key, int vocabulary,
                                        const ChordChoice* before)
{
    if (span.sounding == 0)
        return std::nullopt;
    const auto bassClass = span.bass >= 0 ? span.bass % 12 : -1;
    const auto heard = span.chordTones;

    // A line with chromatic neighbours over a held tonic pedal decorates the tonic chord.
    const auto scale = key.scale();
    if (span.bassHeld && bassClass == key.tonic && span.upperLine && !span.singleLine
        && (heard & ~scale) != 0)
        if (const auto* shape = templateNamed (key.triads().front().suffix, vocabulary))
            return ChordChoice{ key.tonic, shape, bassClass, true };

    if (span.singleLine)
    {
        if (span.arpeggio)
            return arpeggioChord (span.sounding, vocabulary);
        // A bass alone in octaves among other voices is completed from the key.
        if (bassClass >= 0 && (span.octaves & bitOf (bassClass)) != 0 && span.bassLong && span.harmonyNearby)
            return completeFromKey (bitOf (bassClass), 0, 0, 0, bassClass, key, vocabulary, before);
        return std::nullopt;
    }
    if (countOf (heard) <= 2)
        return completeFromKey (heard, span.atStart, span.withBass, span.withBassClass, bassClass, key,
                                vocabulary, before);
    return matchTemplates (span, bassClass, key, vocabulary, before);
}
} // namespace mv
