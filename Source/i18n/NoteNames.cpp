/*
 * Writes pitches and chord symbols in the naming now in force. The pitch functions reduce a pitch
 * to a class from 0 to 11, find the index of its natural and look that up in namesInUse.
 * localiseChordSymbol starts from letters instead: it parses root and bass, keeps the quality
 * between them and rebuilds the text. The language comes from currentState, the letter switch from
 * a separate atomic.
 */
#include "NoteNames.h"

#include "Translation.h"
#include "Utf8.h"

#include <atomic>

namespace mv::i18n
{
namespace
{
// Read by both namesInUse and usesSyllables, so the switch overrides the name table and the chord
// syllables alike.
std::atomic<bool> letterNamesForced{ false };

const std::array<juce::String, 7>& letterNames()
{
    static const std::array<juce::String, 7> names{ "C", "D", "E", "F", "G", "A", "B" };
    return names;
}

/** The seven names in use: forced letters, or the current language's own. */
const std::array<juce::String, 7>& namesInUse (const State& state)
{
    if (noteLetters() || state.language == nullptr)
        return letterNames();
    return state.language->noteNames;
}

// The % of a negative number is negative or zero in C++, hence the second step: -1 gives -1, then
// 11.
int pitchClass (int pitch) { return ((pitch % 12) + 12) % 12; }

bool isBlackKey (int pitchClassValue)
{
    switch (pitchClassValue)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

/** Index C=0 ... B=6 of the natural at or below a pitch class. */
int naturalIndexBelow (int pitchClassValue)
{
    // A black key takes the natural below it: class 10 gives 5, the A of "A#". The argument must
    // already be 0 to 11.
    static constexpr int naturals[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    return naturals[pitchClassValue];
}

const char* accidentalText (int alteration)
{
    switch (alteration)
    {
        case -2:
            return "bb";
        case -1:
            return "b";
        case 1:
            return "#";
        case 2:
            return "##";
        default:
            return "";
    }
}

// Governs chord symbols only. A language outside this list, such as "ru", keeps letters in chords
// although noteName gives its own syllables.
bool usesSyllables (const State& state)
{
    if (noteLetters() || state.language == nullptr)
        return false;

    for (auto* code : { "fr", "it", "es", "pt", "ca", "gl", "eu", "ro" })
        if (state.language->code == code)
            return true;
    return false;
}

int letterIndex (juce::juce_wchar c)
{
    switch (c)
    {
        case 'C':
            return 0;
        case 'D':
            return 1;
        case 'E':
            return 2;
        case 'F':
            return 3;
        case 'G':
            return 4;
        case 'A':
            return 5;
        case 'B':
            return 6;
        default:
            return -1;
    }
}

/** Reads a root or bass at position pos: a letter A to G and an optional accidental.
    Returns the number of characters read (0 when there is no letter). */
int readPitchName (const juce::String& text, int pos, int& letter, int& alteration)
{
    letter = letterIndex (text[pos]);
    alteration = 0;
    if (letter < 0)
        return 0;

    // Past a final letter this reads the terminating 0, which counts as no accidental.
    const auto next = text[pos + 1];
    if (next == '#' || next == 0x266F)
        alteration = 1;
    else if (next == 'b' || next == 0x266D)
        alteration = -1;

    return alteration == 0 ? 1 : 2;
}
} // namespace

void setNoteLetters (bool useLetters) { letterNamesForced.store (useLetters); }

bool noteLetters() { return letterNamesForced.load(); }

juce::String noteName (int pitch)
{
    const auto state = currentState();
    const int pc = pitchClass (pitch);
    auto name = namesInUse (*state)[(size_t) naturalIndexBelow (pc)];
    return isBlackKey (pc) ? name + "#" : name;
}

juce::String noteNameWithFlats (int pitch, bool flats)
{
    // The note above a black key is always a natural (classes 2, 4, 7, 9, 11), so the flat
    // spelling never falls back to noteName here.
    if (flats && isBlackKey (pitchClass (pitch)))
        return spelledNoteName (pitch, -1);
    return noteName (pitch);
}

juce::String spelledNoteName (int pitch, int alteration)
{
    if (alteration < -2 || alteration > 2)
        return noteName (pitch);

    // Undoes the accidental: pitch 61 with -1 gives 62, class 2, so "Ré" plus "b". Pitch 60 with 2
    // gives 58, a black key, and falls back to noteName.
    const int written = pitchClass (pitch - alteration);
    if (isBlackKey (written))
        return noteName (pitch);

    const auto state = currentState();
    const auto& names = namesInUse (*state);
    const int index = naturalIndexBelow (written);

    // Pitch 70 with -1 would otherwise read "Hb". With forced letters names[6] is "B", so the
    // result stays "Bb".
    if (names[6] == "H" && index == 6 && alteration == -1)
        return "B";

    return names[(size_t) index] + accidentalText (alteration);
}

juce::String noteNamingChoice (bool letters)
{
    if (letters)
        return translateWithArgs ("Lettres : %1", { "C D E F G A B" });

    const auto state = currentState();
    juce::StringArray names;
    for (const auto& name : state->language->noteNames)
        names.add (name);
    return translateWithArgs ("Comme la langue : %1", { names.joinIntoString (" ") });
}

juce::String localiseChordSymbol (const juce::String& symbol)
{
    int rootLetter = 0, rootAlteration = 0;
    const int rootLength = readPitchName (symbol, 0, rootLetter, rootAlteration);
    if (rootLength == 0)
        return symbol;

    const auto state = currentState();
    const bool syllables = usesSyllables (*state);
    const bool hNaming = namesInUse (*state)[6] == "H";

    // readPitchName yields only -1, 0 or 1, which covers the three H forms "B", "H" and "H#". That
    // branch returns early, as its text already includes the accidental.
    auto pitchText = [&] (int letter, int alteration)
    {
        juce::String text;
        if (syllables)
            text = state->language->noteNames[(size_t) letter];
        else if (hNaming && letter == 6)
            return alteration < 0 ? juce::String ("B") : juce::String (alteration > 0 ? "H#" : "H");
        else
            text = letterNames()[(size_t) letter];
        return text + accidentalText (alteration);
    };

    // A bass is "/" + pitch name ending exactly at the end of the symbol.
    int qualityEnd = symbol.length();
    int bassLetter = -1, bassAlteration = 0;
    // Not every slash starts a bass. In "C6/9/G" the first is followed by no letter and is passed
    // over; the second gives bass G, leaving "6/9" as the quality.
    for (int slash = symbol.indexOfChar (rootLength, '/'); slash >= 0;
         slash = symbol.indexOfChar (slash + 1, '/'))
    {
        int letter = 0, alteration = 0;
        const int length = readPitchName (symbol, slash + 1, letter, alteration);
        if (length > 0 && slash + 1 + length == symbol.length())
        {
            qualityEnd = slash;
            bassLetter = letter;
            bassAlteration = alteration;
            break;
        }
    }

    const auto quality = symbol.substring (rootLength, qualityEnd);
    auto result = pitchText (rootLetter, rootAlteration);

    // Keeps "Do" and "m7" from running together as "Dom7", without allowing a line break. A digit
    // needs no gap: "C7" gives "Do7".
    if (syllables && quality.isNotEmpty() && juce::CharacterFunctions::isLetter (quality[0]))
        result += juce::String::charToString ((juce::juce_wchar) 0x202F);

    result += quality;
    // -1 marks a missing bass, because 0 is the letter C.
    if (bassLetter >= 0)
        result += "/" + pitchText (bassLetter, bassAlteration);
    return result;
}
} // namespace mv::i18n
