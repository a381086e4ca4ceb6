#include "Key.h"

#include "NoteSearch.h"

#include <algorithm>
#include <array>

namespace mv
{
namespace
{
constexpr double tolerance = 0.000001;

/** The class of a pitch, from a table for the keys of MIDI: asked for every note of every span. */
int pitchClassOf (int pitch)
{
    static constexpr auto classes = []
    {
        std::array<uint8_t, 128> table{};
        for (size_t p = 0; p < table.size(); ++p)
            table[p] = (uint8_t) (p % 12);
        return table;
    }();
    return pitch >= 0 && pitch < 128 ? classes[(size_t) pitch] : ((pitch % 12) + 12) % 12;
}

uint16_t bitOf (int pitchClass) { return (uint16_t) (1u << pitchClass); }

int majorTonicOf (int fifths) { return ((fifths * 7) % 12 + 12) % 12; }

/** A key's triads with the tonic at 0. */
const std::vector<ChordKey::Triad>& triadsOnC (bool minor)
{
    static const std::vector<ChordKey::Triad> major{
        { 0, "", 4, 3.0 },  { 7, "", 4, 2.5 },  { 5, "", 4, 2.5 },     { 9, "m", 3, 2.0 },
        { 2, "m", 3, 1.5 }, { 4, "m", 3, 1.0 }, { 11, "dim", 3, 0.0 },
    };
    // The relative major's chord and the natural minor's are everyday chords in a minor key.
    static const std::vector<ChordKey::Triad> minorTriads{
        { 0, "m", 3, 3.0 }, { 7, "", 4, 2.5 },     { 5, "m", 3, 2.5 },
        { 8, "", 4, 2.0 },  { 3, "", 4, 2.0 },     { 10, "", 4, 1.5 },
        { 7, "m", 3, 1.0 }, { 11, "dim", 3, 0.0 }, { 2, "dim", 3, 0.0 },
    };
    return minor ? minorTriads : major;
}

/** Positions on the line of fifths (C 0, G 1, F -1) of a key's notes lie around its centre;
    a pitch class is written as the position nearest to it. */
juce::String nameOnTheLineOfFifths (int pitchClass, int centre)
{
    // Position p has pitch class 7p mod 12, so p = 7 x pitch class mod 12, plus any multiple of 12.
    auto position = (7 * pitchClass) % 12;
    while (position - centre > 6)
        position -= 12;
    while (centre - position > 6)
        position += 12;
    static const char letters[] = { 'F', 'C', 'G', 'D', 'A', 'E', 'B' };
    const auto index = position + 1;
    const auto letter = letters[((index % 7) + 7) % 7];
    const auto alteration = index >= 0 ? index / 7 : -((-index + 6) / 7);
    return juce::String::charToString ((juce::juce_wchar) letter)
           + juce::String::repeatedString (alteration > 0 ? "#" : "b", std::abs (alteration));
}

juce::String nameBySignature (int pitchClass, int fifths)
{
    static const char* const flats[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    static const char* const neutral[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    static const char* const sharps[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Made once as strings: every chord named outside its key asks for one.
    static const auto made = [] (const char* const* row)
    {
        std::array<juce::String, 12> strings;
        for (size_t pc = 0; pc < strings.size(); ++pc)
            strings[pc] = row[pc];
        return strings;
    };
    static const auto flatNames = made (flats), neutralNames = made (neutral), sharpNames = made (sharps);
    const auto& names = fifths < 0 ? flatNames : (fifths > 0 ? sharpNames : neutralNames);
    return names[(size_t) pitchClass];
}
} // namespace

uint16_t ChordKey::scale() const
{
    // Asked for every span the chord analysis reads: the twenty-four scales made once.
    static constexpr auto scales = []
    {
        constexpr int majorSteps[] = { 0, 2, 4, 5, 7, 9, 11 };
        constexpr int minorSteps[] = { 0, 2, 3, 5, 7, 8, 9, 10, 11 };
        std::array<std::array<uint16_t, 12>, 2> all{};
        for (int root = 0; root < 12; ++root)
        {
            for (auto step : majorSteps)
                all[0][(size_t) root] = (uint16_t) (all[0][(size_t) root] | (1u << ((root + step) % 12)));
            for (auto step : minorSteps)
                all[1][(size_t) root] = (uint16_t) (all[1][(size_t) root] | (1u << ((root + step) % 12)));
        }
        return all;
    }();
    return scales[minor ? 1 : 0][(size_t) pitchClassOf (tonic)];
}

const std::vector<ChordKey::Triad>& ChordKey::triads() const
{
    // Twelve keys of each mode, transposed once on first use.
    static const auto transposed = []
    {
        std::array<std::array<std::vector<Triad>, 12>, 2> all;
        for (int mode = 0; mode < 2; ++mode)
            for (int tonic = 0; tonic < 12; ++tonic)
                for (auto triad : triadsOnC (mode == 1))
                {
                    triad.root = (triad.root + tonic) % 12;
                    all[(size_t) mode][(size_t) tonic].push_back (triad);
                }
        return all;
    }();
    return transposed[minor ? 1 : 0][(size_t) tonic];
}

int ChordKey::thirdAbove (int root) const
{
    // Asked for many candidate chords of every span: the thirds of every key made once.
    static const auto thirds = []
    {
        std::array<std::array<std::array<int8_t, 12>, 12>, 2> all{};
        for (int mode = 0; mode < 2; ++mode)
            for (int tonic = 0; tonic < 12; ++tonic)
            {
                auto& row = all[(size_t) mode][(size_t) tonic];
                const ChordKey key{ tonic, mode == 1, 0 };
                for (int r = 0; r < 12; ++r)
                    for (const auto& triad : key.triads())
                        if (triad.root == r && std::string_view (triad.suffix) != "dim")
                        {
                            row[(size_t) r] = (int8_t) triad.third;
                            break;
                        }
            }
        return all;
    }();
    if (tonic < 0 || tonic >= 12 || root < 0 || root >= 12)
        return 0;
    return thirds[minor ? 1 : 0][(size_t) tonic][(size_t) root];
}

juce::String ChordKey::nameOf (int pitchClass) const
{
    if ((scale() & bitOf (pitchClass)) == 0)
        return nameBySignature (pitchClass, fifths);
    // The major scale of the signature spans positions fifths - 1 to fifths + 5; a minor key's
    // raised sixth and seventh reach fifths + 6 and fifths + 8.
    const auto centre = fifths + (minor ? 3 : 2);
    // Every chord named asks for these: the names of the signatures' keys made once.
    constexpr int lowestCentre = -7 + 2, highestCentre = 7 + 3;
    static const auto names = []
    {
        std::array<std::array<juce::String, 12>, highestCentre - lowestCentre + 1> all;
        for (int c = lowestCentre; c <= highestCentre; ++c)
            for (int pc = 0; pc < 12; ++pc)
                all[(size_t) (c - lowestCentre)][(size_t) pc] = nameOnTheLineOfFifths (pc, c);
        return all;
    }();
    if (centre >= lowestCentre && centre <= highestCentre && pitchClass >= 0 && pitchClass < 12)
        return names[(size_t) (centre - lowestCentre)][(size_t) pitchClass];
    return nameOnTheLineOfFifths (pitchClass, centre);
}

ChordKey keyOfSong (const std::vector<SongNote>& notes, int keyFifths)
{
    const auto fifths = std::clamp (keyFifths, -7, 7);
    const auto majorTonic = majorTonicOf (fifths);
    const auto minorTonic = (majorTonic + 9) % 12;
    ChordKey key{ majorTonic, false, fifths };
    if (notes.empty())
        return key;

    // The lowest notes struck with the first onset and with the last one.
    const auto lowestAt = [&notes] (double start)
    {
        int lowest = 128;
        for (const auto& n : notes)
            if (std::abs (n.start - start) <= tolerance)
                lowest = std::min (lowest, (int) n.pitch);
        return lowest < 128 ? pitchClassOf (lowest) : -1;
    };
    const auto first = lowestAt (notes.front().start);
    const auto last = lowestAt (notes.back().start);

    double leadingTone = 0.0, total = 0.0;
    for (const auto& n : notes)
    {
        total += n.length;
        if (pitchClassOf (n.pitch) == (minorTonic + 11) % 12)
            leadingTone += n.length;
    }

    double minorEvidence = 0.0;
    if (total > 0.0 && leadingTone / total > 0.005)
        minorEvidence += 2.0;
    minorEvidence += first == minorTonic ? 1.0 : (first == majorTonic ? -1.0 : 0.0);
    minorEvidence += last == minorTonic ? 1.5 : (last == majorTonic ? -1.5 : 0.0);
    if (minorEvidence > 0.0)
        key = { minorTonic, true, fifths };
    return key;
}

ChordKey keyOfPassage (const ChordKey& songKey, const std::vector<SongNote>& notes, double from, double to)
{
    constexpr double lookBehind = 8.0; // the caller's passage already reaches a bar back
    thread_local NoteCursor cursor;
    const auto begin = firstNoteFrom (notes, from - lookBehind, cursor);
    // Classes outside the song's key sounding an eighth note or more in all.
    std::array<double, 12> time{};
    const auto scale = songKey.scale();
    for (auto n = begin; n != notes.end() && n->start < to; ++n)
    {
        // Most notes looked back on have ended before the passage: their time is asked first.
        const auto overlap = std::min (n->start + n->length, to) - std::max (n->start, from);
        if (!(overlap > 0.0))
            continue;
        const auto pc = pitchClassOf (n->pitch);
        if ((scale & bitOf (pc)) == 0)
            time[(size_t) pc] += overlap;
    }
    uint16_t outside = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (time[(size_t) pc] >= 0.5 - tolerance)
            outside |= bitOf (pc);
    if (outside == 0)
        return songKey;

    const auto relative = songKey.minor ? (songKey.tonic + 3) % 12 : (songKey.tonic + 9) % 12;
    const ChordKey neighbours[] = {
        { (songKey.tonic + 7) % 12, songKey.minor, std::min (songKey.fifths + 1, 7) },
        { (songKey.tonic + 5) % 12, songKey.minor, std::max (songKey.fifths - 1, -7) },
        { relative, !songKey.minor, songKey.fifths },
    };
    for (const auto& key : neighbours)
        if ((key.scale() & outside) == outside)
            return key;
    return songKey;
}

std::vector<SongNote> notesOutsideKey (const ChordKey& songKey, const std::vector<SongNote>& notes)
{
    std::vector<SongNote> outside;
    const auto scale = songKey.scale();
    for (const auto& n : notes)
        if ((scale & bitOf (pitchClassOf (n.pitch))) == 0)
            outside.push_back (n);
    return outside;
}
} // namespace mv
