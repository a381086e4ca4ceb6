/*
 * Turns the JSON text of an improvisation frame into an ImproFrame, from a string, raw bytes or a
 * file. The three entry points end in one parser, which reads the keys in a fixed order because
 * later ones depend on earlier ones: chords need the metre and the bar count, and rules need the
 * scale and the chords. A fault in the frame itself throws a Refusal, caught at the entry point
 * and turned into a translated error, while a rule that is not understood only adds a warning. The
 * caller's frame is replaced only once the whole text has been accepted.
 */
#include "FrameReader.h"

#include "core/BoundedFileRead.h"
#include "core/CheckedJson.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "song/Accidentals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>

namespace mv
{
namespace
{
// The messages, in the order the keys are checked.
constexpr const char* formatMessage =
    MV_TRANSLATABLE ("cadre d'improvisation : format \"ktr-impro\" attendu");
constexpr const char* versionMessage = MV_TRANSLATABLE ("cadre d'improvisation : version 1 attendue");
constexpr const char* barsMessage =
    MV_TRANSLATABLE ("cadre d'improvisation : bars (≥ 1) et meter (n/4) attendus");
constexpr const char* freeMessage = MV_TRANSLATABLE ("cadre d'improvisation : objet free attendu");
constexpr const char* handMessage =
    MV_TRANSLATABLE ("cadre d'improvisation : free.hand = \"right\", \"left\", \"pedal\" ou \"both\"");
constexpr const char* rangeMessage =
    MV_TRANSLATABLE ("cadre d'improvisation : free.range illisible (par exemple \"C4-C6\")");
constexpr const char* chordMessage = MV_TRANSLATABLE (
    "cadre d'improvisation : accord illisible (bar 1 à bars, beat 1 à n, notes ou \"N.C.\")");
constexpr const char* exclusiveMessage =
    MV_TRANSLATABLE ("cadre d'improvisation : free.notes, free.scale et free.follow s'excluent");
constexpr const char* followMessage = MV_TRANSLATABLE ("cadre d'improvisation : free.follow sans accords");
constexpr const char* scaleMessage = MV_TRANSLATABLE (
    "cadre d'improvisation : free.scale illisible (par exemple \"C major\", \"A minor pentatonic\")");
constexpr const char* notesMessage = MV_TRANSLATABLE (
    "cadre d'improvisation : free.notes illisible (classes de hauteur, par exemple [\"C\", \"Eb\"])");
constexpr const char* accentMessage = MV_TRANSLATABLE (
    "cadre d'improvisation : free.accent illisible (classes de hauteur, par exemple [\"F#\"])");
constexpr const char* rhythmMessage = MV_TRANSLATABLE (
    "cadre d'improvisation : free.rhythm illisible (durées Luam, par exemple \"/4 /8 /8 r/4 /2\")");
// The size is written out in this text, while the limit itself comes from maxImproFrameBytes:
// change both together.
constexpr const char* tooBigMessage =
    MV_TRANSLATABLE ("cadre d'improvisation : fichier trop gros (16 Mo au plus)");

/** Thrown inside the reader with the French text of the message; caught at the entry point. */
struct Refusal
{
    // Not owned: it points to one of the constant messages above, so it outlives the throw.
    const char* message;
};

// Being [[noreturn]], it ends the path where it is called, so the readers below can dereference an
// optional right after the check that refuses an empty one.
[[noreturn]] void refuse (const char* message) { throw Refusal{ message }; }

//==============================================================================
std::optional<juce::int64> integerOf (const juce::var& v)
{
    if (v.isInt() || v.isInt64())
        return (juce::int64) v;
    if (v.isDouble())
    {
        const double d = v;
        // The bound stays below 2^63 (about 9.22e18), the point from which the cast would be
        // undefined.
        if (std::isfinite (d) && d == std::floor (d) && std::abs (d) < 9.0e18)
            return (juce::int64) d;
    }
    return std::nullopt;
}

// Only real JSON numbers count: a text such as "2" or a boolean gives nothing.
std::optional<double> numberOf (const juce::var& v)
{
    if (v.isInt() || v.isInt64() || v.isDouble())
    {
        const double d = v;
        if (std::isfinite (d))
            return d;
    }
    return std::nullopt;
}

/** A whole decimal text as an integer, nothing else around it. */
template <typename Int>
std::optional<Int> parseInteger (const juce::String& text)
{
    // from_chars skips no spaces and takes no "+", and a value too large for Int is reported in
    // ec. Comparing the end pointer refuses trailing characters, so "12x" gives nothing instead of
    // 12.
    const auto s = text.toStdString();
    if (s.empty())
        return std::nullopt;
    Int value{};
    const auto [end, ec] = std::from_chars (s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto s = text.toStdString();
    if (s.empty())
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars (s.data(), s.data() + s.size(), value);
    // from_chars also reads "inf" and "nan", which is why a finite value is asked for on top of a
    // complete read.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite (value))
        return std::nullopt;
    return value;
}

/** Note letters are read in either case ("eb" as well as "Eb"). */
int letterClass (char c)
{
    // The cast through unsigned char keeps the bytes of multi-byte UTF-8 characters from turning
    // into huge code points. Callers take a negative result as "not a note letter".
    return letterPitchClass (
        (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) c));
}

/** The trimmed UTF-8 bytes of a text. Names are read byte by byte: juce::String indexes a
    character by walking from the start, which would make long names quadratic. */
std::string trimmedBytes (const juce::String& text) { return text.trim().toStdString(); }

/** "C", "eb", "F##", "Cb" ... as 0..11. */
std::optional<int> parsePitchClass (const juce::String& name)
{
    const auto text = trimmedBytes (name);
    if (text.empty())
        return std::nullopt;

    int value = letterClass (text[0]);
    if (value < 0)
        return std::nullopt;

    // Any number of accidentals may follow, each moving one semitone round the octave. A flat adds
    // 11 instead of subtracting 1, so the value never goes negative: "Cb" gives (0 + 11) % 12 =
    // 11.
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] == '#')
            value = (value + 1) % 12;
        else if (text[i] == 'b')
            value = (value + 11) % 12;
        else
            return std::nullopt;
    }
    return value;
}

/** "C4" (60), "A0" (21), "C-1" (0) ... valid within 0..127. */
std::optional<int> parseNoteName (std::string_view text)
{
    while (!text.empty() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) text.front()))
        text.remove_prefix (1);
    while (!text.empty() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) text.back()))
        text.remove_suffix (1);
    if (text.empty())
        return std::nullopt;

    const int letter = letterClass (text[0]);
    if (letter < 0)
        return std::nullopt;

    // Counted apart from the letter and not wrapped, because here an accidental may cross into
    // another octave: "B#3" is 36 + 12 + 11 + 1 = 60, the same key as "C4".
    juce::int64 alteration = 0;
    size_t i = 1;
    for (; i < text.size() && (text[i] == '#' || text[i] == 'b'); ++i)
        alteration += text[i] == '#' ? 1 : -1;

    const auto octaveText = text.substr (i);
    if (octaveText.empty() || octaveText.find_first_not_of ("-0123456789") != std::string_view::npos)
        return std::nullopt;

    int octave = 0;
    const auto [end, ec] = std::from_chars (octaveText.data(), octaveText.data() + octaveText.size(), octave);
    if (ec != std::errc() || end != octaveText.data() + octaveText.size())
        return std::nullopt;

    // Octave -1 starts at 0, hence the extra 12: "C4" gives 48 + 12 + 0 = 60. The sum is done in
    // 64 bits because the octave can be as large as an int, and the range is tested before
    // narrowing. "Cb-1" comes to -1 and is refused.
    const juce::int64 value = (juce::int64) octave * 12 + 12 + letter + alteration;
    if (value < 0 || value > 127)
        return std::nullopt;
    return (int) value;
}

// Reads a list of note names for several keys; the caller passes the message that suits its own
// key. An empty list is refused like a wrong type, so a caller for which empty has a meaning must
// test for it first, as readChords does.
std::vector<int> pitchClassList (const juce::var& array, const char* message)
{
    if (!array.isArray() || array.size() == 0)
        refuse (message);

    std::vector<int> result;
    for (const auto& item : *array.getArray())
    {
        const auto pc = item.isString() ? parsePitchClass (item.toString()) : std::nullopt;
        if (!pc)
            refuse (message);
        // Repeats are dropped and the first place is kept, also across spellings: ["C#", "E",
        // "Db"] gives 1, 4.
        if (std::find (result.begin(), result.end(), *pc) == result.end())
            result.push_back (*pc);
    }
    return result;
}

// Each character of `separators` splits on its own, and empty pieces are dropped, so doubled
// spaces or ", " do no harm.
juce::StringArray wordsOf (const juce::String& text, const char* separators)
{
    juce::StringArray words;
    words.addTokens (text, separators, "");
    words.removeEmptyStrings();
    return words;
}

//==============================================================================
int readMeter (const juce::var& value)
{
    // A missing metre means 4/4; a metre that is present but wrong is refused.
    if (value.isVoid())
        return 4;
    if (!value.isString())
        refuse (barsMessage);

    const auto text = value.toString().trim();
    const int slash = text.indexOfChar ('/');
    // The denominator must be exactly "4", because beats are quarter notes throughout. Spaces are
    // forgiven around the whole text and before the slash, but not after it: "3 /4" is read and
    // "3/ 4" is refused.
    if (slash < 0 || text.substring (slash + 1) != "4")
        refuse (barsMessage);

    const auto numerator = parseInteger<juce::int64> (text.substring (0, slash).trim());
    // The upper bound makes the cast to int safe and keeps the bars times beats product in
    // parseFrame within 64 bits.
    if (!numerator || *numerator < 1 || *numerator > (juce::int64) ImproFrame::maxLengthInBeats)
        refuse (barsMessage);
    return (int) *numerator;
}

void readRange (const juce::var& value, ImproFrame& frame)
{
    if (value.isVoid())
        return;
    if (!value.isString())
        refuse (rangeMessage);

    const auto text = trimmedBytes (value.toString());
    // A blank range is treated as a missing one: lowest and highest keep their defaults, 0 and
    // 127.
    if (text.empty())
        return;

    // Octaves may be negative ("C-1"), so the joint is the first "-" after the low note's
    // octave digits: a letter, accidentals, an optional minus, digits, then spaces. Any other
    // "-" would leave a low note that cannot be read.
    const auto at = [&text] (size_t i) { return i < text.size() ? text[i] : '\0'; };
    // Starts at 1, just past the letter. In "C-1-C4" the minus at 1 and the digit at 2 belong to
    // the octave, so the joint is 3 and the range is 0 to 60. `at` gives '\0' past the end, which
    // stops each scan without a bounds test.
    size_t joint = 1;
    while (at (joint) == '#' || at (joint) == 'b')
        ++joint;
    if (at (joint) == '-')
        ++joint;
    while (at (joint) >= '0' && at (joint) <= '9')
        ++joint;
    while (at (joint) != '\0' && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) at (joint)))
        ++joint;
    if (at (joint) == '-')
    {
        const std::string_view whole (text);
        const auto low = parseNoteName (whole.substr (0, joint));
        const auto high = parseNoteName (whole.substr (joint + 1));
        if (low && high)
        {
            // Equal ends are accepted and leave a single key; only a reversed range is refused.
            if (*high < *low)
                refuse (rangeMessage);
            frame.lowest = *low;
            frame.highest = *high;
            return;
        }
    }
    refuse (rangeMessage);
}

// Needs frame.bars and frame.beatsPerBar to be set already: they bound each position and turn bar
// and beat into a beat of the whole frame.
void readChords (const juce::var& value, ImproFrame& frame)
{
    if (value.isVoid())
        return;
    if (!value.isArray())
        refuse (chordMessage);

    for (const auto& item : *value.getArray())
    {
        if (item.getDynamicObject() == nullptr)
            refuse (chordMessage);

        const auto barValue = item.getProperty ("bar", juce::var());
        // A missing bar becomes 0, which the range test below refuses, so the bar is compulsory. A
        // missing beat is the first of its bar.
        const auto bar = barValue.isVoid() ? std::optional<juce::int64> (0) : integerOf (barValue);
        if (!bar || *bar < 1 || *bar > frame.bars)
            refuse (chordMessage);

        const auto beatValue = item.getProperty ("beat", juce::var());
        const auto beat = beatValue.isVoid() ? std::optional<double> (1.0) : numberOf (beatValue);
        // Beats count from 1 and may be fractional: in 4/4, 4.5 is accepted and 5 already belongs
        // to the next bar. The upper test is strict for that reason.
        if (!beat || *beat < 1.0 || !(*beat < frame.beatsPerBar + 1.0))
            refuse (chordMessage);

        const auto symbolValue = item.getProperty ("symbol", juce::var());
        if (!symbolValue.isVoid() && !symbolValue.isString())
            refuse (chordMessage);

        ImproFrame::Chord chord;
        chord.symbol = symbolValue.toString();
        // Bar and beat both count from 1 in the file but from 0 in the frame: in 4/4, bar 2 beat 3
        // is 1 * 4 + 2 = 6.
        chord.beat = (double) (*bar - 1) * frame.beatsPerBar + (*beat - 1.0);

        const auto notes = item.getProperty ("notes", juce::var());
        // Two ways to write silence in the harmony: the symbol "N.C.", whose notes are then not
        // read at all, or an empty list. Missing notes without that symbol are refused by
        // pitchClassList.
        const bool noChord = chord.symbol.trim() == "N.C." || (notes.isArray() && notes.size() == 0);
        if (!noChord)
            chord.notes = pitchClassList (notes, chordMessage);

        frame.chords.push_back (std::move (chord));
    }

    // chordAt searches by bisection and needs this order. The sort must be stable: of two chords
    // on the same beat, the one written later in the file stays last, and chordAt returns that
    // one.
    std::stable_sort (frame.chords.begin(), frame.chords.end(),
                      [] (const auto& a, const auto& b) { return a.beat < b.beat; });
}

/** "/4 /8 /8 r/4 /2": onsets of the sounding values and the length of the whole pattern. */
void readRhythm (const juce::var& value, ImproFrame& frame)
{
    if (value.isVoid())
        return;
    if (!value.isString())
        refuse (rhythmMessage);

    // Positions add up in beats. "/4 /8 /8 r/4 /2" gives onsets 0, 1, 1.5 and 3 and a length of 5;
    // the rest moves the position without leaving an onset.
    std::vector<double> onsets;
    double position = 0.0;

    for (const auto& word : wordsOf (value.toString(), " "))
    {
        const auto token = word.toStdString();
        const auto at = [&token] (size_t i) { return i < token.size() ? token[i] : '\0'; };
        size_t i = 0;
        const bool rest = at (i) == 'r';
        if (rest)
            ++i;
        if (at (i) != '/')
            refuse (rhythmMessage);
        ++i;

        size_t digitsEnd = i;
        while (at (digitsEnd) >= '0' && at (digitsEnd) <= '9')
            ++digitsEnd;
        static constexpr int denominators[] = { 1, 2, 4, 8, 16, 32, 64 };
        int denominator = 0;
        // With more than three digits, or none, the denominator stays 0, which is not in the
        // table. The check that follows therefore covers these cases too, and comes before the
        // division by it.
        if (digitsEnd - i <= 3)
            std::from_chars (token.data() + i, token.data() + digitsEnd, denominator);
        if (std::find (std::begin (denominators), std::end (denominators), denominator)
            == std::end (denominators))
            refuse (rhythmMessage);
        i = digitsEnd;

        // A whole note is 4 beats, so "/8" is 0.5.
        double length = 4.0 / denominator;
        double addition = length;
        // Each dot adds half of the previous addition: "/4." is 1 + 0.5 = 1.5 and "/4.." is 1.75.
        for (; at (i) == '.'; ++i)
        {
            addition *= 0.5;
            length += addition;
        }
        // The triplet mark comes after the dots and scales the dotted value: "/8t" is 0.5 * 2 / 3,
        // a third of a beat. Anything left in the word after it is refused.
        if (at (i) == 't')
        {
            length *= 2.0 / 3.0;
            ++i;
        }
        if (i != token.size())
            refuse (rhythmMessage);

        if (!rest)
            onsets.push_back (position);
        position += length;
    }

    // A text of spaces alone counts as no rhythm, but a pattern made only of rests is refused. The
    // frame therefore never holds a rhythm length without onsets.
    if (onsets.empty())
    {
        if (value.toString().trim().isEmpty())
            return;
        refuse (rhythmMessage);
    }

    frame.rhythm = std::move (onsets);
    frame.rhythmLength = position;
}

//==============================================================================
/** The root of a chord symbol: its letter and one "#" or "b" at the start. */
std::optional<int> rootOf (const juce::String& symbol)
{
    // Stricter than parsePitchClass: the letter must be a capital, and what follows the root is
    // ignored, so "Bb7" gives (11 + 11) % 12 = 10. For a one-letter symbol, text[1] is the
    // terminating null and no accidental applies.
    const auto text = symbol.trim();
    if (text.isEmpty() || text[0] < 'A' || text[0] > 'G')
        return std::nullopt;
    int value = letterClass (text[0]);
    if (text[1] == '#')
        value = (value + 1) % 12;
    else if (text[1] == 'b')
        value = (value + 11) % 12;
    return value;
}

// "tonic" is resolved here, once, into a pitch class: the scale's tonic if there is one, otherwise
// the root of the last sounding chord. Scale and chords must therefore be read before the rules.
bool readEndOn (const juce::String& argument, ImproFrame& frame)
{
    if (argument == "tonic")
    {
        if (frame.scaleTonic >= 0)
        {
            frame.endOn = frame.scaleTonic;
            return true;
        }
        // Runs from the end of the frame backwards, passing over silent chords and symbols without
        // a readable root, so an unreadable last symbol falls back on the chord before it.
        for (auto it = frame.chords.rbegin(); it != frame.chords.rend(); ++it)
        {
            if (it->notes.empty())
                continue;
            if (const auto root = rootOf (it->symbol))
            {
                frame.endOn = *root;
                return true;
            }
        }
        return false;
    }

    const auto pc = parsePitchClass (argument);
    if (!pc)
        return false;
    frame.endOn = *pc;
    return true;
}

// The argument is a list such as "1 3" or "1,3", counted from 1. The frame changes only after
// every word has been accepted, so a rule reported as a warning leaves nothing half set.
bool readChordOnBeat (const juce::String& argument, ImproFrame& frame)
{
    if (frame.chords.empty())
        return false;

    std::vector<int> beats;
    // One slot more than the beats of a bar, so that a beat can be its own index; slot 0 is
    // unused.
    std::vector<bool> listed ((size_t) frame.beatsPerBar + 1, false);
    for (const auto& word : wordsOf (argument, " ,"))
    {
        const auto beat = parseInteger<int> (word);
        if (!beat || *beat < 1 || *beat > frame.beatsPerBar)
            return false;
        // A beat listed twice tests the same notes again: keep it once, so that a long list
        // cannot multiply the work of every assessment.
        if (!listed[(size_t) *beat])
        {
            listed[(size_t) *beat] = true;
            beats.push_back (*beat);
        }
    }
    if (beats.empty())
        return false;

    frame.chordOnBeat = std::move (beats);
    return true;
}

// Expects two spans of bars, the motif and then its repeat: "1-2 5-6" sets motif 1 to 2 and repeat
// 5 to 6. Bars count from 1 here, while barOf counts from 0.
bool readRepeatMotif (const juce::String& argument, ImproFrame& frame)
{
    const auto spans = wordsOf (argument, " ");
    if (spans.size() != 2)
        return false;

    int bounds[2][2]{};
    for (int s = 0; s < 2; ++s)
    {
        const int dash = spans[s].indexOfChar ('-');
        if (dash < 0)
            return false;
        const auto first = parseInteger<int> (spans[s].substring (0, dash));
        const auto last = parseInteger<int> (spans[s].substring (dash + 1));
        if (!first || !last || *first < 1 || *first > *last || *last > frame.bars)
            return false;
        bounds[s][0] = *first;
        bounds[s][1] = *last;
    }
    // Both spans must cover the same number of bars: "1-2 5-7" compares 1 with 2 and is not
    // understood.
    if (bounds[0][1] - bounds[0][0] != bounds[1][1] - bounds[1][0])
        return false;

    frame.motifFirst = bounds[0][0];
    frame.motifLast = bounds[0][1];
    frame.repeatFirst = bounds[1][0];
    frame.repeatLast = bounds[1][1];
    return true;
}

/** True when the rule was understood. */
bool readRule (const juce::String& name, const juce::String& argument, ImproFrame& frame)
{
    if (name == "passing")
    {
        frame.passing = true;
        return true;
    }
    if (name == "endOn")
        return readEndOn (argument, frame);
    if (name == "maxRest")
    {
        const auto beats = parseNumber (argument);
        if (!beats || *beats <= 0.0)
            return false;
        frame.maxRest = *beats;
        return true;
    }
    if (name == "maxNotes")
    {
        const auto count = parseInteger<int> (argument);
        if (!count || *count < 1)
            return false;
        frame.maxNotes = *count;
        return true;
    }
    if (name == "chordOnBeat")
        return readChordOnBeat (argument, frame);
    if (name == "grid")
    {
        // The argument names a note value and grid holds its length in beats: "8" is 4 / 8 = 0.5,
        // and "8t" puts three steps in a beat.
        if (argument == "4")
            frame.grid = 1.0;
        else if (argument == "8")
            frame.grid = 0.5;
        else if (argument == "8t")
            frame.grid = 1.0 / 3.0;
        else if (argument == "16")
            frame.grid = 0.25;
        else
            return false;
        return true;
    }
    if (name == "repeatMotif")
        return readRepeatMotif (argument, frame);
    if (name == "contrast")
    {
        const auto amount = parseInteger<int> (argument);
        if (!amount || *amount < 1 || *amount > 127)
            return false;
        frame.contrast = *amount;
        return true;
    }
    return false;
}

// Nothing here refuses the frame. Whatever is not understood is kept as text in `warnings` and
// reading goes on with the next rule.
void readRules (const juce::var& value, ImproFrame& frame)
{
    if (value.isVoid())
        return;

    if (!value.isArray())
    {
        // A value that is not a list cannot be split into rules, so all of it becomes a single
        // warning, as one line of JSON.
        frame.warnings.add (juce::JSON::toString (value, true));
        return;
    }

    std::unordered_set<std::string> seen;
    for (const auto& item : *value.getArray())
    {
        // The first space separates the name from its argument: "repeatMotif 1-2 5-6" gives
        // "repeatMotif" and "1-2 5-6". An item that is not a string is turned into JSON only to
        // have a text for the warning.
        const auto text = (item.isString() ? item.toString() : juce::JSON::toString (item, true)).trim();
        const int space = text.indexOfChar (' ');
        const auto name = space < 0 ? text : text.substring (0, space);
        const auto argument = space < 0 ? juce::String() : text.substring (space + 1).trim();

        // The name is marked as seen before its rule is tried. After "grid 5", which is not
        // understood, "grid 8" is still a duplicate: both end up as warnings and grid stays 0.
        if (!seen.insert (name.toStdString()).second)
        {
            frame.warnings.add (text + " (doublon)");
            continue;
        }

        if (!item.isString() || !readRule (name, argument, frame))
            frame.warnings.add (text);
    }
}

//==============================================================================
ImproFrame parseFrame (std::string_view jsonText)
{
    json::Limits limits;
    limits.maxBytes = (size_t) maxImproFrameBytes;
    const auto parsed = json::parse (jsonText, limits);
    // Tested before the general failure, so that an oversized text gets its own message instead of
    // the one about the format.
    if (parsed.fault == json::Fault::tooBig)
        refuse (tooBigMessage);
    const auto& root = parsed.value;
    if (!parsed.ok() || root.getDynamicObject() == nullptr)
        refuse (formatMessage);
    const auto format = root.getProperty ("format", juce::var());
    if (!format.isString() || format.toString() != "ktr-impro")
        refuse (formatMessage);

    const auto version = root.getProperty ("version", juce::var());
    if (version.isVoid() || integerOf (version) != std::optional<juce::int64> (1))
        refuse (versionMessage);

    ImproFrame frame;
    // The descriptive texts are optional: a missing one, or one of another type, becomes an empty
    // string and is not refused.
    const auto textOf = [] (const juce::var& v) { return v.isString() ? v.toString() : juce::String(); };
    frame.code = textOf (root.getProperty ("code", juce::var()));
    frame.title = textOf (root.getProperty ("title", juce::var()));

    const auto barsValue = root.getProperty ("bars", juce::var());
    // Missing bars become 0 and fail the test below, so the key is compulsory. The value stays in
    // 64 bits until its product with the metre has been checked: 30000 bars of 3/4 make 90000
    // beats and are refused.
    const auto bars = barsValue.isVoid() ? std::optional<juce::int64> (0) : integerOf (barsValue);
    if (!bars || *bars < 1 || *bars > (juce::int64) ImproFrame::maxLengthInBeats)
        refuse (barsMessage);

    frame.beatsPerBar = readMeter (root.getProperty ("meter", juce::var()));
    // Both factors are at most 80,000, so the product fits easily in 64 bits.
    if (*bars * frame.beatsPerBar > (juce::int64) ImproFrame::maxLengthInBeats)
        refuse (barsMessage);
    frame.bars = (int) *bars;

    const auto free = root.getProperty ("free", juce::var());
    if (free.getDynamicObject() == nullptr)
        refuse (freeMessage);

    frame.prompt = textOf (free.getProperty ("prompt", juce::var()));

    const auto hand = free.getProperty ("hand", juce::var());
    // A missing hand means the right one. A value that is not a string becomes an empty text,
    // which matches no name below and is refused.
    const auto handText = hand.isVoid()     ? juce::String ("right")
                          : hand.isString() ? hand.toString()
                                            : juce::String();
    if (handText == "right")
        frame.hand = ImproFrame::freeRightHand;
    else if (handText == "left")
        frame.hand = ImproFrame::freeLeftHand;
    else if (handText == "pedal")
        frame.hand = ImproFrame::freePedals;
    else if (handText == "both")
        frame.hand = ImproFrame::freeBothHands;
    else
        refuse (handMessage);

    // From here on the metre and the bar count are set, as readChords requires.
    readRange (free.getProperty ("range", juce::var()), frame);
    readChords (root.getProperty ("chords", juce::var()), frame);

    const auto notes = free.getProperty ("notes", juce::var());
    const auto scale = free.getProperty ("scale", juce::var());
    const auto follow = free.getProperty ("follow", juce::var());
    // The three sources do not count alike: "notes" counts as soon as the key is present, even
    // when null, while scale and follow count only with a non-empty text, so "" is the same as
    // leaving them out.
    const int sources = (free.hasProperty ("notes") ? 1 : 0) + (scale.toString().isNotEmpty() ? 1 : 0)
                        + (follow.toString().isNotEmpty() ? 1 : 0);
    if (sources > 1)
        refuse (exclusiveMessage);

    // Any non-empty value turns following on. At least one chord is required, though it may be a
    // silent one.
    if (follow.toString().isNotEmpty())
    {
        if (frame.chords.empty())
            refuse (followMessage);
        frame.followChords = true;
    }

    // An empty string passes and means no scale; a value of another type is refused even when its
    // text would be empty.
    if (!scale.isVoid() && !scale.isString())
        refuse (scaleMessage);
    if (scale.toString().isNotEmpty())
    {
        // The list comes back already moved to the tonic, ready for allowsNote. An empty one means
        // the name was not understood, which must be refused here because allowsNote takes an
        // empty list as "every note fits".
        frame.notes = scaleIntervals (scale.toString(), &frame.scaleTonic);
        if (frame.notes.empty())
            refuse (scaleMessage);
    }

    // Cannot overwrite the notes of a scale: two sources together have been refused above.
    if (free.hasProperty ("notes"))
        frame.notes = pitchClassList (notes, notesMessage);

    if (free.hasProperty ("accent"))
        frame.accents = pitchClassList (free.getProperty ("accent", juce::var()), accentMessage);

    readRhythm (free.getProperty ("rhythm", juce::var()), frame);
    // Kept last because "endOn tonic" looks at scaleTonic and the chords, and the bar and beat
    // rules are checked against the bounds set above.
    readRules (free.getProperty ("rules", juce::var()), frame);
    return frame;
}
} // namespace

//==============================================================================
bool readImproFrame (const juce::String& jsonText, ImproFrame& out, juce::String& error)
{
    // The view borrows the string's own UTF-8 bytes, which last for the whole call; the byte count
    // excludes the terminator.
    return readImproFrameBytes (std::string_view (jsonText.toRawUTF8(), jsonText.getNumBytesAsUTF8()), out,
                                error);
}

bool readImproFrameBytes (std::string_view utf8, ImproFrame& out, juce::String& error)
{
    try
    {
        // Parsed into a local frame, so a refusal leaves `out` as it was, its take included. On
        // success the take already recorded in `out` moves into the new frame first, since the
        // assignment that follows would otherwise discard it. `error` is written only on failure.
        auto frame = parseFrame (utf8);
        frame.take = std::move (out.take);
        out = std::move (frame);
        return true;
    }
    catch (const Refusal& refusal)
    {
        error = i18n::translate (refusal.message);
        return false;
    }
}

bool readImproFrameFile (const juce::File& file, ImproFrame& out, juce::String& error)
{
    // An oversized file is refused before any of it is read.
    const auto read = readBoundedFile (file, (size_t) maxImproFrameBytes);
    if (read.fault == BoundedFileRead::Fault::tooBig)
    {
        error = i18n::translate (tooBigMessage);
        return false;
    }
    // Every other read failure, whatever its cause, gets the one "not found" message with the full
    // path.
    if (!read.ok())
    {
        error =
            i18n::translateWithArgs ("cadre d'improvisation introuvable : %1", { file.getFullPathName() });
        return false;
    }

    // The bytes are passed as a view; `read` owns them and lives until the call returns.
    return readImproFrameBytes (read.bytes, out, error);
}

// Gives the pitch classes of a named scale, starting from its tonic: "A minor pentatonic" has
// tonic 9 and gives 9, 0, 2, 4, 7. Without a readable tonic or a known name the list is empty and
// `tonicOut` is left untouched; it may be null.
std::vector<int> scaleIntervals (const juce::String& scale, int* tonicOut)
{
    struct Scale
    {
        const char* name;
        std::vector<int> intervals;
    };
    static const Scale scales[] = {
        { "major", { 0, 2, 4, 5, 7, 9, 11 } },
        { "minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "harmonic minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "melodic minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { "major pentatonic", { 0, 2, 4, 7, 9 } },
        { "minor pentatonic", { 0, 3, 5, 7, 10 } },
        { "blues", { 0, 3, 5, 6, 7, 10 } },
        { "dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { "mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { "chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };

    const auto text = scale.trim();
    const int space = text.indexOfChar (' ');
    // Tonic and name are both needed, so "C" alone or "major" alone gives an empty list.
    if (space < 0)
        return {};

    const auto tonic = parsePitchClass (text.substring (0, space));
    const auto name = mv::text::toLowerCase (mv::text::trim (text.substring (space + 1)));
    if (!tonic)
        return {};

    for (const auto& s : scales)
    {
        // The whole name is compared, so "minor" does not also catch "minor pentatonic" and the
        // order of the table has no effect. Its names must stay in lower case, since the text is
        // lowered before the search.
        if (name != s.name)
            continue;
        std::vector<int> result;
        for (int interval : s.intervals)
            result.push_back ((*tonic + interval) % 12);
        if (tonicOut != nullptr)
            *tonicOut = *tonic;
        return result;
    }
    return {};
}
} // namespace mv
