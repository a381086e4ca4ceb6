/*
 * Translates the short words of note writing into the small integers the notes carry. The readers
 * share one way of refusing input: pitch and key names give an empty optional and an unknown
 * dynamic gives 0, leaving the decision to the caller, while hands, fingers and feet throw Fail
 * with a translated message. Nothing is kept between calls.
 */
#include "NoteWords.h"

#include "song/Accidentals.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
bool isDigit (char c) { return c >= '0' && c <= '9'; }

// The six white space characters of the "C" locale, listed here so that the process locale has no
// say.
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ASCII case only: the C library's toupper and tolower follow the process locale, and under a
// Turkish one leave "I" as it is, so "A MINOR" would not be read.
char asciiUpper (char c) { return c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c; }
char asciiLower (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

/** Calls visit with each word of the text, the runs between white space, in order. Read
    for every notes statement that gives fingers: no list is made of them. */
template <typename Visit>
void forEachWordAtWhiteSpace (std::string_view text, Visit&& visit)
{
    size_t i = 0;
    while (i < text.size())
    {
        if (isSpace (text[i]))
        {
            ++i;
            continue;
        }
        const auto start = i;
        while (i < text.size() && !isSpace (text[i]))
            ++i;
        // The word is a view into the text, never empty, and lives only as long as the text does.
        visit (text.substr (start, i - start));
    }
}
} // namespace

std::optional<LuamPitch> parseLuamPitch (std::string_view text)
{
    // Three digits at most keep the number below 1000, so the sum cannot overflow and only the
    // upper limit needs a test.
    if (!text.empty() && text.size() <= 3 && std::all_of (text.begin(), text.end(), isDigit))
    {
        int number = 0;
        for (auto c : text)
            number = number * 10 + (c - '0');
        if (number > 127)
            return std::nullopt;
        return LuamPitch{ number, 0 };
    }

    if (text.size() < 2)
        return std::nullopt;

    // The cast keeps bytes above 127 from turning negative where char is signed.
    const auto pitchClass = letterPitchClass ((unsigned char) text[0]);
    if (pitchClass < 0)
        return std::nullopt;

    auto rest = text.substr (1);
    int accidental = 0;
    // "bb" has to be tried before "b": otherwise "Dbb4" would leave "b4" as its octave and be
    // refused. The first letter is already taken off, so the B of "B4" is never mistaken for a
    // flat.
    if (rest.starts_with ("bb"))
        accidental = -2;
    else if (rest.starts_with ("b"))
        accidental = -1;
    else if (rest.starts_with ("#"))
        accidental = 1;
    else if (rest.starts_with ("x"))
        accidental = 2;
    rest = rest.substr (accidental == -2 ? 2 : accidental != 0 ? 1 : 0);

    // The octave is a single digit or "-1", with nothing after it: "C10" and "C4 " are refused.
    int octave = 0;
    if (rest.size() == 1 && isDigit (rest[0]))
        octave = rest[0] - '0';
    else if (rest == "-1")
        octave = -1;
    else
        return std::nullopt;

    // Octave -1 starts at pitch 0, so C4 is 0 + 12 * 5 = 60. The accidental may cross an octave:
    // B#3 is 11 + 1 + 48 = 60 as well. The range is tested on the sum, which lets G9 (127) through
    // but not G#9 (128).
    const auto pitch = pitchClass + accidental + 12 * (octave + 1);
    if (pitch < 0 || pitch > 127)
        return std::nullopt;

    return LuamPitch{ pitch, accidental };
}

int dynamicVelocity (std::string_view word)
{
    static constexpr std::pair<std::string_view, int> table[] = {
        { "ppp", 16 }, { "pp", 33 }, { "p", 49 },   { "mp", 64 },
        { "mf", 80 },  { "f", 96 },  { "ff", 112 }, { "fff", 127 },
    };
    // The match is exact and case-sensitive, so "MF" gives 0. No dynamic has velocity 0, which
    // leaves that value free to mean "not a dynamic".
    for (const auto& [name, velocity] : table)
        if (name == word)
            return velocity;
    return 0;
}

int parseHand (const LuamValue& value, const juce::String& context)
{
    if (value.isText())
    {
        if (value.text == "right")
            return 1;
        if (value.text == "left")
            return 2;
        if (value.text == "pedal")
            return 3;
    }

    // Reached by values that are not text and by unknown words alike. failAt does not return, so
    // no value is needed after it.
    failAt (value.line,
            i18n::translateWithArgs ("%1 : hand doit valoir \"right\", \"left\" ou \"pedal\"", { context }));
}

std::vector<int> parseFingers (const LuamValue& value, int statementLine)
{
    if (!value.isText())
        failAt (statementLine, i18n::translate ("notes : fingers : texte attendu, par exemple \"3 3 4 5\""));

    std::vector<int> fingers;
    // For "3 3 4 5", 7 / 2 + 1 makes room for exactly 4 fingers.
    fingers.reserve (value.text.size() / 2 + 1); // a word and a space each at the least
    forEachWordAtWhiteSpace (
        value.text,
        [&] (std::string_view word)
        {
            // A word that gives no finger still adds a 0, so the list has one entry per word and
            // later fingers keep their positions. Text without words gives an empty list.
            if (word.size() == 1 && word[0] >= '1' && word[0] <= '5')
                fingers.push_back (word[0] - '0');
            else if (word == "0" || word == "-")
                fingers.push_back (0);
            else
                failAt (statementLine, i18n::translateWithArgs (
                                           "notes : fingers : mot « %1 » invalide (1 à 5, 0 ou - attendu)",
                                           { luamText (word) }));
        });
    return fingers;
}

std::vector<int> parseFeet (const LuamValue& value, int statementLine)
{
    if (!value.isText())
        failAt (statementLine, i18n::translate ("notes : feet : texte attendu, par exemple \"lt rt lt rt\""));

    std::vector<int> feet;
    feet.reserve (value.text.size() / 2 + 1); // a word and a space each at the least
    forEachWordAtWhiteSpace (
        value.text,
        [&] (std::string_view word)
        {
            // As with fingers, "0" and "-" hold a place in the list. These short words are
            // separate from the long names that parseExactFoot reads.
            if (word == "rt")
                feet.push_back (1);
            else if (word == "rh")
                feet.push_back (2);
            else if (word == "lt")
                feet.push_back (3);
            else if (word == "lh")
                feet.push_back (4);
            else if (word == "0" || word == "-")
                feet.push_back (0);
            else
                failAt (statementLine,
                        i18n::translateWithArgs (
                            "notes : feet : mot « %1 » invalide (rt, rh, lt, lh, 0 ou - attendu)",
                            { luamText (word) }));
        });
    return feet;
}

int parseExactFinger (const LuamValue& value, int lineIndex)
{
    // The comparison with floor refuses fractions such as 2.5, and NaN already fails the range
    // tests, so the cast is exact.
    if (value.isNumber() && value.number >= 0.0 && value.number <= 5.0
        && std::floor (value.number) == value.number)
        return (int) value.number;

    failAt (value.line,
            i18n::translateWithArgs ("notes : ligne exacte %1 : finger doit être un entier de 0 à 5 "
                                     "(1 = pouce … 5 = auriculaire, 0 = inconnu)",
                                     { juce::String (lineIndex) }));
}

int parseExactFoot (const LuamValue& value, int lineIndex)
{
    if (value.isText())
    {
        if (value.text == "rightToe")
            return 1;
        if (value.text == "rightHeel")
            return 2;
        if (value.text == "leftToe")
            return 3;
        if (value.text == "leftHeel")
            return 4;
    }

    // There is no word for "no foot" here: "0" and "-" fail too, and the field has to be left out
    // instead.
    failAt (value.line, i18n::translateWithArgs ("notes : ligne exacte %1 : foot doit valoir \"rightToe\", "
                                                 "\"rightHeel\", \"leftToe\" ou \"leftHeel\"",
                                                 { juce::String (lineIndex) }));
}

// Reads a letter, an optional accidental and a mode, and adds up their steps on the circle of
// fifths, where positive counts are sharps and negative ones flats.
std::optional<int> parseLuamKeySignature (std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace (text[i]))
        ++i;
    if (i >= text.size())
        return std::nullopt;

    // The signature of the major key on each natural letter: A has 3 sharps, C none, F one flat.
    static constexpr int letterFifths[] = { 3, 5, 0, 2, 4, -1, 1 }; // A to G
    const auto letter = asciiUpper (text[i]);
    if (letter < 'A' || letter > 'G')
        return std::nullopt;

    int fifths = letterFifths[letter - 'A'];
    ++i;
    // An accidental shifts the key by seven fifths: F# major is -1 + 7 = 6, Bb major 5 - 7 = -2.
    // It must directly follow the letter; in "bb minor" the first b is the letter and the second
    // the flat.
    if (i < text.size() && text[i] == '#')
    {
        fifths += 7;
        ++i;
    }
    else if (i < text.size() && text[i] == 'b')
    {
        fifths -= 7;
        ++i;
    }

    // White space is dropped wherever it stands, so "Ebm" and "Eb m" leave the same mode.
    std::string mode;
    for (; i < text.size(); ++i)
        if (!isSpace (text[i]))
            mode += text[i];

    bool minor = false;
    // Case alone separates "M" from "m", so both are tested before the mode is lowered for the
    // longer words.
    if (mode.empty() || mode == "M")
        minor = false;
    else if (mode == "m")
        minor = true;
    else
    {
        for (auto& c : mode)
            c = asciiLower (c);
        if (mode == "maj" || mode == "major")
            minor = false;
        else if (mode == "min" || mode == "minor")
            minor = true;
        else
            return std::nullopt;
    }

    // A minor key has the signature of the major key three fifths below its own letter: A minor is
    // 3 - 3 = 0, Eb minor 4 - 7 - 3 = -6.
    if (minor)
        fifths -= 3;

    // Tested only once the mode is counted in: G# major, 8 fifths, is refused, but G# minor comes
    // down to 5 and is accepted.
    if (fifths < -7 || fifths > 7)
        return std::nullopt;
    return fifths;
}
} // namespace mv
