#include "LibrarySearch.h"

#include "LibrarySortKeys.h"
#include "i18n/TextCharacters.h"

#include <algorithm>
#include <cstring>

namespace mv
{
namespace
{
juce::StringArray searchWords (const juce::String& query)
{
    juce::StringArray tokens;
    tokens.addTokens (foldText (query), " ", "\"");

    juce::StringArray words;
    for (auto token : tokens)
    {
        if (token.startsWithChar ('"'))
            token = token.substring (1);
        if (token.endsWithChar ('"'))
            token = token.dropLastCharacters (1);
        token = text::trim (token);

        // Quotes typed in a row ("" or " "" ") tokenise as one word made of quotes: it looks
        // for nothing, so it is dropped like an empty word.
        if (text::trim (token.removeCharacters ("\"")).isNotEmpty())
            words.add (token);
    }
    return words;
}

/** Substring tests on the UTF-8 bytes of valid texts agree with tests on their characters, and
    the C library's search runs them at memory speed. */
bool holdsAll (const juce::String& text, const std::vector<const char*>& words)
{
    const auto* bytes = text.toRawUTF8();
    return std::all_of (words.begin(), words.end(),
                        [bytes] (const char* word) { return std::strstr (bytes, word) != nullptr; });
}

bool isEligible (const LibraryPiece& piece, int collection)
{
    switch (collection)
    {
        case 1:
            return !piece.ownFile && !piece.exercise;
        case 2:
            return piece.ownFile;
        case 3:
            return piece.exercise;
        case 4:
            return !piece.ownFile
                   && (piece.starter || (piece.exercise && levelFromDifficulty (piece.level) == 1));
        default:
            return true;
    }
}
} // namespace

bool LibraryFilter::matches (const LibraryPiece& piece) const
{
    if (!isEligible (piece, collection))
        return false;

    for (const auto& entry : selected)
    {
        // Not a structured binding: clang 14 (the fuzz build) cannot capture one in a lambda.
        const auto& chosen = entry.second;
        if (chosen.isEmpty())
            continue;

        const auto values = piece.facetValues (entry.first);
        if (!std::any_of (values.begin(), values.end(),
                          [&chosen] (const juce::String& v) { return chosen.contains (v); }))
            return false;
    }
    return true;
}

void LibraryFilter::deselect (int kind, const juce::String& value)
{
    auto it = selected.find (kind);
    if (it == selected.end())
        return;

    it->second.removeString (value);
    if (it->second.isEmpty())
        selected.erase (it);
}

bool LibraryFilter::hasSelection() const
{
    return std::any_of (selected.begin(), selected.end(),
                        [] (const auto& entry) { return !entry.second.isEmpty(); });
}

std::vector<int> searchLibrary (const Library& library, const juce::String& query)
{
    const auto words = searchWords (query);
    const auto count = (int) library.pieces.size();

    std::vector<int> found;
    if (words.isEmpty())
    {
        found.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
            found[(size_t) i] = i;
        return found;
    }

    std::vector<const char*> wordBytes;
    for (const auto& word : words)
        wordBytes.push_back (word.toRawUTF8());

    for (int i = 0; i < count; ++i)
    {
        const auto& piece = library.pieces[(size_t) i];
        const bool matched = piece.searchText.isNotEmpty()
                                 ? holdsAll (piece.searchText, wordBytes)
                                 : holdsAll (library.searchTextOf (piece), wordBytes);
        if (matched)
            found.push_back (i);
    }
    return found;
}

std::vector<int> filteredPieces (const Library& library, const juce::String& query,
                                 const LibraryFilter& filter)
{
    auto found = searchLibrary (library, query);
    std::erase_if (found, [&] (int i) { return !filter.matches (library.pieces[(size_t) i]); });
    return found;
}

std::vector<FacetCount> facetCounts (const Library& library, FacetKind kind, int minimumCount)
{
    // Ordered by code point: for UTF-8 text that is the order of the bytes, which strcmp
    // compares far faster than juce::String's character-by-character comparison.
    struct ByBytes
    {
        bool operator() (const juce::String& a, const juce::String& b) const
        {
            return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
        }
    };
    std::map<juce::String, int, ByBytes> counted;
    for (const auto& piece : library.pieces)
        for (const auto& value : piece.facetValues ((int) kind))
            ++counted[value];

    std::vector<FacetCount> counts;
    for (const auto& [value, count] : counted)
        if (count >= minimumCount)
            counts.emplace_back (value, count);

    // The order of facetValueLess (merge-sorted, as for the composer order), with each value's sort key worked out once instead of at
    // every comparison.
    struct Keyed
    {
        FacetCount entry;
        int number = 0;
        juce::String foldedLabel;
    };

    const bool numeric = kind == FacetKind::century || kind == FacetKind::level;
    std::vector<Keyed> keyed;
    keyed.reserve (counts.size());
    for (auto& entry : counts)
    {
        Keyed k{ std::move (entry), 0, {} };
        if (numeric)
            k.number = leadingInteger (k.entry.first);
        else
            k.foldedLabel = foldText (facetLabel (kind, k.entry.first));
        keyed.push_back (std::move (k));
    }

    std::stable_sort (keyed.begin(), keyed.end(),
                      [numeric] (const Keyed& a, const Keyed& b)
                      {
                          return numeric
                                     ? a.number < b.number
                                     : text::compareNaturalIgnoringCase (a.foldedLabel, b.foldedLabel) < 0;
                      });

    counts.clear();
    for (auto& k : keyed)
        counts.push_back (std::move (k.entry));
    return counts;
}
} // namespace mv
