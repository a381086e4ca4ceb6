#include "Spelling.h"

#include <string_view>

namespace mv
{
namespace
{
constexpr char letters[] = { 'C', 'D', 'E', 'F', 'G', 'A', 'B' };
constexpr int letterClasses[] = { 0, 2, 4, 5, 7, 9, 11 };

int letterIndexOfClass (int pitchClass)
{
    for (int i = 0; i < 7; ++i)
        if (letterClasses[i] == pitchClass)
            return i;
    return -1;
}

/** Letters from the root to a tone of the shape: 2 for a third, 4 for a fifth, 6 for a seventh
    (the diminished seventh's 9 semitones included), 5 for a sixth, 1 for a second or ninth, 3 for
    a fourth. */
int lettersAbove (int interval, const ChordTemplate& shape)
{
    switch (interval)
    {
        case 0:
            return 0;
        case 1:
        case 2:
            return 1;
        case 3:
        case 4:
            return 2;
        case 5:
            return 3;
        case 6:
        case 7:
        case 8:
            return 4;
        case 9:
            return std::string_view (shape.suffix) == "dim7" ? 6 : 5;
        default:
            return 6;
    }
}

/** The name of a letter altered to reach a pitch class, or empty beyond a double alteration. */
juce::String spellWithLetter (int letterIndex, int pitchClass)
{
    auto alteration = ((pitchClass - letterClasses[letterIndex]) % 12 + 12) % 12;
    if (alteration > 6)
        alteration -= 12;
    if (std::abs (alteration) > 2)
        return {};
    return juce::String::charToString ((juce::juce_wchar) letters[letterIndex])
           + juce::String::repeatedString (alteration > 0 ? "#" : "b", std::abs (alteration));
}

/** nameWithLetter() of every letter and class, made once: every chord named asks for them. */
const juce::String& nameWithLetter (int letterIndex, int pitchClass)
{
    static const auto names = []
    {
        std::array<std::array<juce::String, 12>, 7> all;
        for (int letter = 0; letter < 7; ++letter)
            for (int pc = 0; pc < 12; ++pc)
                all[(size_t) letter][(size_t) pc] = spellWithLetter (letter, pc);
        return all;
    }();
    return names[(size_t) letterIndex][(size_t) pitchClass];
}

/** Votes for the letter of a tone `targetInterval` above the chord's root from the written notes
    of every tone of the chord. */
std::array<int, 7> letterVotes (const ChordChoice& choice, int targetInterval, const ChordSpan& span)
{
    std::array<int, 7> votes{};
    const auto& shape = *choice.shape;
    for (auto interval : shape.intervals)
    {
        const auto pitchClass = (choice.root + interval) % 12;
        for (int alteration = -2; alteration <= 2; ++alteration)
        {
            const auto count = span.written[(size_t) pitchClass][(size_t) (alteration + 2)];
            const auto letter = letterIndexOfClass (((pitchClass - alteration) % 12 + 12) % 12);
            if (count == 0 || letter < 0)
                continue;
            const auto steps = lettersAbove (targetInterval, shape) - lettersAbove (interval, shape);
            votes[(size_t) (((letter + steps) % 7 + 7) % 7)] += count;
        }
    }
    return votes;
}

/** The name most notes of a class are written with in the span, or empty. */
juce::String writtenNameOfClass (int pitchClass, const ChordSpan& span)
{
    int best = -1, bestCount = 0;
    for (int alteration = -2; alteration <= 2; ++alteration)
    {
        const int count = span.written[(size_t) pitchClass][(size_t) (alteration + 2)];
        if (count > bestCount)
        {
            best = alteration;
            bestCount = count;
        }
    }
    if (bestCount == 0)
        return {};
    const auto letter = letterIndexOfClass (((pitchClass - best) % 12 + 12) % 12);
    return letter >= 0 ? nameWithLetter (letter, pitchClass) : juce::String();
}
} // namespace

int rootByWrittenThirds (const ChordChoice& choice, const ChordSpan& span)
{
    const std::string_view suffix (choice.shape->suffix);
    const int step = suffix == "dim7" ? 3 : (suffix == "aug" ? 4 : 0);
    if (step == 0)
        return choice.root;

    // The tone under which the most written notes keep their letters a third apart.
    int bestRoot = choice.root, bestAgreeing = -1;
    for (int k = 0; k < 12 / step; ++k)
    {
        auto candidate = choice;
        candidate.root = (choice.root + k * step) % 12;
        const auto votes = letterVotes (candidate, 0, span);
        int agreeing = 0;
        for (int i = 0; i < 7; ++i)
            if (nameWithLetter (i, candidate.root).isNotEmpty())
                agreeing = std::max (agreeing, votes[(size_t) i]);
        int total = 0;
        for (auto v : votes)
            total += v;
        const auto score = 2 * agreeing - total; // written letters that fit, less those that do not
        if (score > bestAgreeing)
        {
            bestAgreeing = score;
            bestRoot = candidate.root;
        }
    }
    return bestRoot;
}

juce::String spellChord (const ChordChoice& choice, const ChordSpan& span, const ChordKey& key, bool withBass)
{
    // Written into a buffer and made a string once: every span of a long song is named.
    char text[32];
    size_t length = 0;
    const auto write = [&text, &length] (const char* part)
    {
        for (; *part != 0 && length + 1 < sizeof (text); ++part)
            text[length++] = *part;
    };
    const auto writeName = [&] (int pitchClass)
    {
        const auto written = writtenNameOfClass (pitchClass, span);
        write (written.isNotEmpty() ? written.toRawUTF8() : key.nameOf (pitchClass).toRawUTF8());
    };
    writeName (choice.root);
    write (choice.shape->suffix);
    if (withBass && choice.bass >= 0 && choice.bass != choice.root)
    {
        write ("/");
        writeName (choice.bass);
    }
    return juce::String::fromUTF8 (text, (int) length);
}
} // namespace mv
