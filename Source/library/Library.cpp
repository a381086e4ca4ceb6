/*
 * Turns the JSON index of the score catalogue into a Library and prepares what the browser lists,
 * filters, searches and sorts by. Library::load() reads library.json, libraryFromIndex() converts
 * it piece by piece through tolerant field readers, and the learner's own pieces are then carried
 * over from the previous content. reindex() comes last: it fills each piece's search text and
 * composer rank, and has to run again whenever pieces or sources change. Search texts contain
 * translated labels, so they also depend on the UI language at that moment.
 */
#include "Library.h"

#include "LibraryIndexJson.h"
#include "LibraryPaths.h"
#include "LibrarySortKeys.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mv
{
namespace
{
/** The index's keys, made once: each Identifier made from text is a look-up in the
    framework's shared string pool. */
struct IndexKeys
{
    const juce::Identifier sources{ "sources" };
    const juce::Identifier pieces{ "pieces" };
    const juce::Identifier id{ "id" };
    const juce::Identifier name{ "name" };
    const juce::Identifier url{ "url" };
    const juce::Identifier license{ "license" };
    const juce::Identifier credit{ "credit" };
    const juce::Identifier title{ "title" };
    const juce::Identifier composer{ "composer" };
    const juce::Identifier source{ "source" };
    const juce::Identifier path{ "path" };
    const juce::Identifier attribution{ "attribution" };
    const juce::Identifier level{ "level" };
    const juce::Identifier era{ "era" };
    const juce::Identifier century{ "century" };
    const juce::Identifier style{ "style" };
    const juce::Identifier country{ "country" };
    const juce::Identifier key{ "key" };
    const juce::Identifier subtitle{ "subtitle" };
    const juce::Identifier instructions{ "instructions" };
    const juce::Identifier levelText{ "levelText" };
    const juce::Identifier hands{ "hands" };
    const juce::Identifier starter{ "starter" };
    const juce::Identifier fingering{ "fingering" };
    const juce::Identifier kind{ "kind" };
    const juce::Identifier types{ "types" };
    const juce::Identifier regions{ "regions" };
    const juce::Identifier titles{ "titles" };
    const juce::Identifier composers{ "composers" };
};

// Made on first use rather than at program start, and safe to call from several threads, since a
// local static is initialised once.
const IndexKeys& keys()
{
    static const IndexKeys k;
    return k;
}

// A missing key gives empty text, and a number is turned into its text, so callers need no type
// check.
juce::String textOf (const juce::var& object, const juce::Identifier& key)
{
    return text::trim (object.getProperty (key, {}).toString());
}

// Infinite and not-a-number values become 0, so that later comparisons on the level stay well
// ordered.
double numberOf (const juce::var& object, const juce::Identifier& key)
{
    const auto value = (double) object.getProperty (key, {});
    return std::isfinite (value) ? value : 0.0;
}

/** An int from any JSON value, clamped rather than overflowing. */
int integerOf (const juce::var& object, const juce::Identifier& key)
{
    const auto& value = object.getProperty (key, {});
    // Fractions are cut towards zero: 18.9 gives 18. An infinity or not-a-number is caught first,
    // since clamp does not remove the latter and casting it to int is undefined.
    if (value.isDouble())
    {
        const auto d = (double) value;
        if (!std::isfinite (d))
            return 0;
        // Clamped while still a double, because casting an out-of-range value is undefined: 1e12
        // gives 2147483647.
        return (int) std::clamp (d, (double) std::numeric_limits<int>::min(),
                                 (double) std::numeric_limits<int>::max());
    }
    if (value.isInt64())
        return (int) std::clamp ((juce::int64) value, (juce::int64) std::numeric_limits<int>::min(),
                                 (juce::int64) std::numeric_limits<int>::max());
    // What remains is left to juce::var's own conversion: the text "18" gives 18 and a missing key
    // 0.
    return (int) value;
}

bool flagOf (const juce::var& object, const juce::Identifier& key)
{
    return (bool) object.getProperty (key, {});
}

/** Each element's text, untrimmed, empty ones skipped; nothing unless the value is an array. */
juce::StringArray textsOf (const juce::var& object, const juce::Identifier& key)
{
    juce::StringArray texts;
    // The array pointer stays valid after the temporary var is gone, because the parsed object
    // still holds the same reference-counted array.
    if (auto* array = object.getProperty (key, {}).getArray())
        for (const auto& element : *array)
            if (auto text = element.toString(); text.isNotEmpty())
                texts.add (text);
    return texts;
}

/** A language code -> text object: each non-empty text kept, anything else skipped. */
std::map<juce::String, juce::String> textsByLanguage (const juce::var& object, const juce::Identifier& key)
{
    std::map<juce::String, juce::String> texts;
    if (auto* byLanguage = object.getProperty (key, {}).getDynamicObject())
        for (const auto& [code, value] : byLanguage->getProperties())
            if (const auto text = text::trim (value.toString()); value.isString() && text.isNotEmpty())
                texts[code.toString()] = text;
    return texts;
}

Library::Source sourceFrom (const juce::var& object)
{
    const auto& k = keys();
    // Filled by position: the order has to match the member order of Library::Source.
    return { textOf (object, k.id), textOf (object, k.name), textOf (object, k.url),
             textOf (object, k.license), textOf (object, k.credit) };
}

LibraryPiece pieceFrom (const juce::var& object)
{
    const auto& k = keys();
    LibraryPiece piece;
    piece.title = textOf (object, k.title);
    piece.composer = textOf (object, k.composer);
    piece.source = textOf (object, k.source);
    piece.path = textOf (object, k.path);
    piece.license = textOf (object, k.license);
    piece.attribution = textOf (object, k.attribution);
    piece.level = numberOf (object, k.level);
    piece.era = textOf (object, k.era);
    piece.century = integerOf (object, k.century);
    piece.style = textOf (object, k.style);
    piece.country = textOf (object, k.country);
    piece.key = textOf (object, k.key);
    piece.subtitle = textOf (object, k.subtitle);
    piece.instructions = textOf (object, k.instructions);
    piece.levelText = textOf (object, k.levelText);
    piece.hands = textOf (object, k.hands);
    piece.starter = flagOf (object, k.starter);
    piece.fingering = flagOf (object, k.fingering);

    const auto kind = textOf (object, k.kind);
    // An explicit kind decides alone, so a piece of another kind inside "exercices" is not an
    // exercise. Only when the kind is missing or blank does the source decide.
    piece.exercise = kind.isNotEmpty() ? kind == "exercise"
                                       : (piece.source == "exercices" || piece.source == "ktr-exercices");

    piece.types = textsOf (object, k.types);
    piece.regions = textsOf (object, k.regions);
    piece.titles = textsByLanguage (object, k.titles);
    piece.composers = textsByLanguage (object, k.composers);
    return piece;
}

// The source id under which the learner's own scores are listed; load() uses it to carry that
// source over.
const juce::String learnerSourceId ("mes-partitions");
} // namespace

// A title given by the index for the current language wins. Failing that, an exercise title goes
// through the translation table, while a work's title is shown as written.
juce::String LibraryPiece::shownTitle() const
{
    if (const auto local = titles.find (i18n::currentLanguage()); local != titles.end())
        return local->second;
    return exercise ? i18n::translate (title.toRawUTF8()) : title;
}

juce::String LibraryPiece::shownComposer() const
{
    // Tested first, so a piece without a composer shows none even if the index lists translated
    // names for it.
    if (composer.isEmpty())
        return {};
    if (const auto local = composers.find (i18n::currentLanguage()); local != composers.end())
        return local->second;
    return facetLabel (FacetKind::composer, composer);
}

juce::String LibraryPiece::displayTitle() const
{
    return composer.isNotEmpty() ? shownComposer() + utf8 (" — ") + shownTitle() : shownTitle();
}

// The counterpart of displayTitle() that does not depend on the UI language.
juce::String LibraryPiece::originalTitle() const
{
    return composer.isNotEmpty() ? composer + utf8 (" — ") + title : title;
}

// Gives identifiers, not labels: facetLabel() turns them into text. An empty list means that the
// piece has no value for this facet; only forms can give several.
juce::StringArray LibraryPiece::facetValues (int kind) const
{
    auto unlessEmpty = [] (const juce::String& value)
    { return value.isEmpty() ? juce::StringArray() : juce::StringArray (value); };

    switch (kind)
    {
        case (int) FacetKind::composer:
            return unlessEmpty (composer);
        case (int) FacetKind::era:
            return unlessEmpty (era);
        case (int) FacetKind::century:
            // 0 is what integerOf() gives for a missing century, so it and negative numbers count
            // as unknown.
            return century > 0 ? juce::StringArray (juce::String (century)) : juce::StringArray();
        case (int) FacetKind::style:
            return unlessEmpty (style);
        case (int) FacetKind::level:
            // Always exactly one value, unlike the other facets: a piece without a level is
            // classed from difficulty 0.
            return juce::StringArray (juce::String (levelFromDifficulty (level)));
        case (int) FacetKind::form:
            return types;
        case (int) FacetKind::country:
            return unlessEmpty (country);
        default:
            return {};
    }
}

// Builds into a local Library and moves it out only at the end, so result is untouched when this
// returns false.
bool libraryFromIndex (const juce::var& index, const juce::File& folder, Library& result)
{
    // The pieces array is the one required part; an index without sources still loads.
    const auto* piecesArray = index.isObject() ? index.getProperty (keys().pieces, {}).getArray() : nullptr;
    if (piecesArray == nullptr)
        return false;

    Library library;
    library.folder = folder;

    if (auto* sourcesArray = index.getProperty (keys().sources, {}).getArray())
        for (const auto& element : *sourcesArray)
            library.sources.push_back (sourceFrom (element));

    for (const auto& element : *piecesArray)
    {
        auto piece = pieceFrom (element);
        // A piece with no title or with a path that isAcceptedIndexPath() refuses is skipped, and
        // the rest of the index still loads.
        if (piece.title.isEmpty() || !isAcceptedIndexPath (piece.path))
            continue;

        // No regions means everywhere. A piece marked only "us" goes to the separate list instead,
        // and loses its starter mark there.
        if (piece.regions.isEmpty() || piece.regions.contains ("eu"))
        {
            library.pieces.push_back (std::move (piece));
        }
        else
        {
            piece.starter = false;
            library.otherRegionPieces.push_back (std::move (piece));
        }
    }

    result = std::move (library);
    return true;
}

// On failure library keeps its previous content and error receives a translated message; on
// success error is not written.
bool Library::load (const juce::File& folder, Library& library, juce::String& error)
{
    const auto indexFile = folder.getChildFile ("library.json");
    if (!indexFile.existsAsFile())
    {
        error = i18n::translateWithArgs ("Bibliothèque introuvable : %1", { indexFile.getFullPathName() });
        return false;
    }

    juce::var index;
    Library fresh;
    // Read into a separate object, so that a damaged index cannot leave a half-filled library
    // behind.
    if (!readIndexJson (indexFile, index) || !libraryFromIndex (index, folder, fresh))
    {
        error =
            i18n::translateWithArgs ("Index de bibliothèque illisible : %1", { indexFile.getFullPathName() });
        return false;
    }

    // The learner's part of what the library held survives a reload of the catalogue.
    fresh.userFolder = library.userFolder;
    // The learner's pieces are added after the catalogue's, in the order they had.
    for (const auto& piece : library.pieces)
        if (piece.ownFile)
            fresh.pieces.push_back (piece);

    // Added only if the new index does not define this id itself, which avoids a double entry. The
    // pointer leads into the old library, so the copy has to be made before library is replaced
    // below.
    if (auto* learnerSource = library.findSource (learnerSourceId);
        learnerSource != nullptr && fresh.findSource (learnerSourceId) == nullptr)
        fresh.sources.push_back (*learnerSource);

    library = std::move (fresh);
    // Runs on the merged list: composer ranks cover catalogue and learner pieces together, and the
    // search text needs the sources in place.
    library.reindex();
    return true;
}

// The first match wins. The pointer leads into the sources vector and is valid only until that
// vector changes.
const Library::Source* Library::findSource (const juce::String& id) const
{
    for (const auto& source : sources)
        if (source.id == id)
            return &source;
    return nullptr;
}

// Joins everything a learner may type to find the piece into one folded line; a query has to go
// through the same foldText() to match.
juce::String Library::searchTextOf (const LibraryPiece& piece) const
{
    const auto* source = findSource (piece.source);

    juce::String text;
    text << piece.title << " " << piece.composer << " " << (source != nullptr ? source->name : piece.source);

    // The names the list shows in the UI language are found as well as the index's.
    if (piece.exercise || !piece.titles.empty() || !piece.composers.empty())
        text << " " << piece.displayTitle();
    if (piece.ownFile)
        text << " " << piece.path;
    if (piece.key.isNotEmpty())
        text << " " << piece.key;
    if (piece.subtitle.isNotEmpty())
        text << " " << piece.subtitle;
    if (piece.fingering)
        text << " " << i18n::translate ("Avec doigtés");

    // The composer is already in the text above, and the level is left to the test below.
    for (auto kind :
         { FacetKind::era, FacetKind::century, FacetKind::style, FacetKind::form, FacetKind::country })
        for (const auto& value : piece.facetValues ((int) kind))
            text << " " << facetLabel (kind, value);

    // Class 0 is left out, so that typing part of "Niveau inconnu" does not bring up every piece
    // without a level.
    if (const auto levelClass = levelFromDifficulty (piece.level); levelClass > 0)
        text << " " << facetLabel (FacetKind::level, juce::String (levelClass));

    return foldText (text);
}

void Library::reindex()
{
    std::vector<ComposerSortRecord> records;
    records.reserve (pieces.size());

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        auto& piece = pieces[i];
        piece.searchText = searchTextOf (piece);

        auto foldedComposer = text::trim (foldText (piece.composer));
        // The key is computed before foldedComposer is moved into the record on the next line; the
        // other way round it would be made from an emptied string.
        auto key = composerSortKey (foldedComposer);
        records.push_back ({ std::move (key), std::move (foldedComposer), foldText (piece.title), (int) i });
    }

    // A merge sort: it stays within bounds even should the natural order of odd titles not be
    // perfectly transitive.
    std::stable_sort (records.begin(), records.end(), composerOrderLess);

    // The pieces stay where they are and only receive their rank. If the sorted records refer to
    // pieces 2, 0 and 1, then piece 2 gets 0, piece 0 gets 1 and piece 1 gets 2.
    for (size_t position = 0; position < records.size(); ++position)
        pieces[(size_t) records[position].index].composerOrder = (int) position;
}

juce::File libraryFolder()
{
    // Found next to the running executable, so the result does not depend on the current working
    // directory.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("Bibliotheque");
}
} // namespace mv
