#pragma once

/** The fixed list of the 33 instruments the program can sound, in the order they are offered.

    A row is addressed by its index (0 to 32) inside the sound engine and by its identifier in
    songs and settings. The rows themselves are static data any thread may read; the translated
    entries (all(), find(), pick() ...) belong to the message thread, because they are translated
    again when the UI language changes.
*/

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace mv::instruments
{
/** Which engine sounds a row. */
enum Engine
{
    pianoEngine = 0,
    organEngine = 1,
    synthEngine = 2
};

/** Families, as the settings page groups the rows. */
enum Family
{
    pianoFamily = 0,
    electricPianoFamily = 1,
    organFamily = 2,
    synthFamily = 3
};

/** One row of the catalogue: French texts are UTF-8, translated when shown. */
struct Row
{
    const char* frenchName;
    const char* identifier;
    int family;
    int engine;
    int modelOrPreset;      // piano model (0-14), organ registration or synthesiser preset
    const char* bankFolder; // sampled pianos only, else nullptr
    const char* credit;     // recorded pianos only: the licence the set is used under; else nullptr
};

constexpr int rowCount = 33;

/** The rows, static data: safe from any thread, the audio thread included. */
extern const std::array<Row, rowCount> catalogue;

/** The row at index, or nullptr outside 0..32. Any thread. */
const Row* rowAt (int index) noexcept;

/** A row as the rest of the program sees it, its name in the current UI language. */
struct Entry
{
    int index = 0;
    juce::String identifier;
    int family = 0;
    bool synthesised = false; // the row has no sample bank
    juce::String name;
};

using Predicate = std::function<bool (const Entry&)>;

/** The 33 entries in row order; names are translated again whenever the UI language changed
    since the last call. The entries stay at the same addresses for the life of the process. */
const std::vector<Entry>& all();

/** (French name, translated name) for every row, in row order. */
std::vector<std::pair<juce::String, juce::String>> localisedNames();

/** The 33 French names in row order. */
const std::vector<juce::String>& frenchNames();

std::vector<int> families();

/** Translated family name; empty for an unknown family. */
juce::String familyName (int family);

/** Untranslated French family name (UTF-8); empty for an unknown family. */
const char* familySourceName (int family);

std::vector<const Entry*> inFamily (int family);
bool hasFamily (int family);

const Entry* find (const juce::String& identifier);
const Entry* at (int index);

/** The row of an identifier, -1 when none has it. */
int indexOf (std::string_view identifier);

/** The entry a song or setting asks for: unknown identifiers give row 0; an empty identifier
    asks for row 4; a row with a bank is returned only when allowed (or when there is no test),
    else row 0. */
const Entry* pick (const juce::String& identifier, const Predicate& allowed);

/** current when it belongs to the family and may be used, else the family's first usable
    entry; nullptr when the family has none. */
const Entry* pickInFamily (int family, const Entry* current, const Predicate& allowed);

/** The credits of the recorded pianos that are installed (their bank found in the sample-bank
    folders), one line each under a translated heading: the instrument's translated name, then
    the bank's own name, credit, licence (the catalogue's when the bank gives none) and web
    address, joined by " — ". Empty when no recorded piano is installed. Reads the banks'
    "instrument.txt"; message thread. */
juce::String soundCredits();
juce::String soundCredits (const juce::Array<juce::File>& searchFolders);
} // namespace mv::instruments
