/*
 * Exercises loading a library.json index into a Library, together with the path rules and
 * per-piece values that depend on it. The fixture gives each index test its own temporary folder.
 * A test writes JSON there, calls Library::load through a helper and compares the pieces, sources
 * and derived texts. Language is shared state outside the fixture, so it is set to French before
 * and after each fixture test; expected messages and labels are French. The path and facet tests
 * need no index and call their functions directly.
 */
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace mv;

namespace
{
struct LibraryIndex : ::testing::Test
{
    // Declaration order matters: each of these three members is initialised from the one above it.
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();
    juce::File index = folder.getChildFile ("library.json");

    void SetUp() override
    {
        ASSERT_TRUE (i18n::setLanguage ("fr"));
        ASSERT_TRUE (folder.createDirectory());
    }
    // Runs before the members are destroyed. The folder has to go recursively here, since a plain
    // file deletion cannot remove a directory that still holds an index.
    void TearDown() override
    {
        folder.deleteRecursively();
        i18n::setLanguage ("fr");
    }

    // Replaces the whole index. ASSERT_TRUE only leaves this helper, so after a failed write the
    // calling test still carries on.
    void write (const char* json) { ASSERT_TRUE (index.replaceWithText (utf8 (json))); }

    // Takes the library by value, so load changes a copy and the caller must use the result. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    Library loadOrFail (Library library = {})
    {
        juce::String error;
        EXPECT_TRUE (Library::load (folder, library, error)) << error;
        return library;
    }

    // Gives the first piece whose stored title matches exactly, or null. The pointer leads into
    // library.pieces, so the library must outlive it and its vector must stay unchanged.
    const LibraryPiece* find (const Library& library, const char* title)
    {
        for (const auto& piece : library.pieces)
            if (piece.title == utf8 (title))
                return &piece;
        return nullptr;
    }
};

// Builds a piece as if the learner had added it: "Gigue" gets the path "Bach/Gigue.mid".
// searchText stays unset, which lets the reload test show that load fills it in. Keep titles
// ASCII, as they reach juce::String without utf8().
LibraryPiece learnersPiece (const char* title)
{
    LibraryPiece piece;
    piece.title = title;
    piece.ownFile = true;
    piece.source = "mes-partitions";
    piece.path = juce::String ("Bach/") + title + ".mid";
    return piece;
}
} // namespace

TEST (LibraryPaths, TheIndexRuleKeepsPathsInsideTheFolder)
{
    // A ".." is refused only as a whole path component, with backslash counting as a separator:
    // "a\..\b" fails while "a/..b.mid" passes. A tilde matters only at the very start, so
    // "a/~b.mid" passes.
    const std::pair<const char*, bool> cases[] = {
        { "../x.mid", false }, { "a/../b.mid", false }, { "/x.mid", false },  { "\\x.mid", false },
        { "C:x.mid", false },  { "", false },           { "~/x.mid", false }, { "~x.mid", false },
        { "a\\..\\b", false }, { "a/..b.mid", true },   { "a/~b.mid", true }, { "Bach/Menuet.mid", true },
    };
    for (const auto& [path, accepted] : cases)
        EXPECT_EQ (isAcceptedIndexPath (path), accepted) << path;
}

TEST (LibraryPaths, ChildFilesNeverExpandATilde)
{
    const auto folder = juce::File ("/srv/lib");
    // More lenient than the index rule: a leading slash or tilde is accepted, but the result stays
    // below the folder, so "/abs/x.mid" becomes "/srv/lib/abs/x.mid". Any ".." component gives an
    // empty File, even in "a/../b.mid", which would resolve inside the folder. So does a path with
    // no component left, such as "/".
    const std::pair<const char*, const char*> cases[] = {
        { "~/x.mid", "/srv/lib/~/x.mid" },
        { "~x.mid", "/srv/lib/~x.mid" },
        { "a\\b.mid", "/srv/lib/a/b.mid" },
        { "./a//b.mid", "/srv/lib/a/b.mid" },
        { "/abs/x.mid", "/srv/lib/abs/x.mid" },
        { "a/..b.mid", "/srv/lib/a/..b.mid" },
        { "a/../b.mid", "" },
        { "..", "" },
        { "", "" },
        { "/", "" },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ (childFileOf (folder, path).getFullPathName(), juce::String (expected)) << path;

    EXPECT_EQ (childFileOf ({}, "x.mid"), juce::File());
}

TEST_F (LibraryIndex, ReadsEveryFieldAndDropsWhatTheRulesRefuse)
{
    // Of the seven entries only "Menuet" and "Huge" survive. The others have a refused path, an
    // empty title, no path, or are not objects.
    write (R"({
      "sources": [ { "id": "mut", "name": " Mutopia ", "url": "u", "license": "l", "credit": "c" }, 7 ],
      "pieces": [
        { "title": " Menuet ", "composer": "Bach", "source": "mut", "path": "a/..b.mid", "license": "cc0",
          "attribution": "at", "level": 2.5, "era": "baroque", "century": 18.9, "style": "classique",
          "country": "DE", "key": 5, "subtitle": "BWV", "instructions": "i", "levelText": "lt",
          "hands": "h", "starter": true, "fingering": true, "types": ["", "menuet", " gigue "],
          "regions": "eu", "extra": 1 },
        { "title": "Parent", "path": "../x.mid" },
        { "title": "Home", "path": "~/x.mid" },
        { "title": "", "path": "y.mid" },
        { "title": "No path" },
        { "title": "Huge", "path": "h.mid", "century": 1e300, "level": "abc" },
        "not an object"
      ] })");

    const auto library = loadOrFail();
    ASSERT_EQ (library.pieces.size(), 2u);
    ASSERT_EQ (library.sources.size(), 2u);
    EXPECT_EQ (library.sources[0].name, "Mutopia");
    // The bare 7 in the sources is kept as a blank source, unlike the non-object among the pieces,
    // which is dropped. Joining the fields checks that all three are empty at once.
    EXPECT_EQ (library.sources[1].id + library.sources[1].name + library.sources[1].credit, "");

    const auto& p = library.pieces[0];
    EXPECT_EQ (p.title, "Menuet");
    EXPECT_EQ (p.path, "a/..b.mid");
    EXPECT_EQ (p.license, "cc0");
    EXPECT_DOUBLE_EQ (p.level, 2.5);
    // The fraction is cut off, not rounded: 18.9 gives 18.
    EXPECT_EQ (p.century, 18);
    EXPECT_EQ (p.key, "5");
    EXPECT_TRUE (p.starter && p.fingering && !p.exercise && !p.ownFile);
    EXPECT_EQ (p.types, juce::StringArray ({ "menuet", " gigue " })); // elements are not trimmed
    EXPECT_TRUE (p.regions.isEmpty());                                // not an array
    EXPECT_EQ (p.hands + p.levelText + p.instructions + p.subtitle + p.attribution, "hltiBWVat");

    // 1e300 does not fit an int and is held at the largest one; a level that is not a number reads
    // as 0.
    EXPECT_EQ (library.pieces[1].century, 2147483647);
    EXPECT_EQ (library.pieces[1].level, 0.0);
}

TEST_F (LibraryIndex, RegionsKindsAndExercises)
{
    write (R"({ "pieces": [
        { "title": "US only", "path": "1.mid", "regions": ["us"], "starter": true },
        { "title": "US and EU", "path": "2.mid", "regions": ["us", "eu"] },
        { "title": "Everywhere", "path": "3.mid" },
        { "title": "Capital", "path": "4.mid", "kind": "Exercise", "source": "exercices" },
        { "title": "Gamme de do", "path": "5.mid", "source": "ktr-exercices" },
        { "title": "Declared", "path": "6.mid", "kind": "exercise", "source": "mut" },
        { "title": "Song kind", "path": "7.mid", "kind": "song", "source": "exercices" },
        { "title": "Upper source", "path": "8.mid", "source": "Exercices" }
      ] })");

    // Installed before loading, because searchText is filled during the load and must pick up the
    // German title.
    ASSERT_TRUE (
        i18n::setCatalogues ("de", juce::JSON::parse (R"({ "Gamme de do": "C-Dur-Tonleiter" })"), {}));
    const auto library = loadOrFail();

    // A piece limited to other regions is moved to a separate list and loses its starter flag,
    // though the index sets it. Listing "eu" beside "us", or giving no regions, keeps a piece in
    // the main list.
    ASSERT_EQ (library.otherRegionPieces.size(), 1u);
    EXPECT_EQ (library.otherRegionPieces[0].title, "US only");
    EXPECT_FALSE (library.otherRegionPieces[0].starter);
    EXPECT_NE (find (library, "US and EU"), nullptr);
    EXPECT_NE (find (library, "Everywhere"), nullptr);

    // A kind, when given, outweighs the source: "song" from "exercices" is no exercise, and
    // "exercise" from "mut" is one. Without a kind the source decides. Both comparisons are
    // case-sensitive, so "Exercise" and "Exercices" do not count.
    const std::pair<const char*, bool> exercises[] = { { "Capital", false },
                                                       { "Gamme de do", true },
                                                       { "Declared", true },
                                                       { "Song kind", false },
                                                       { "Upper source", false } };
    for (const auto& [title, exercise] : exercises)
    {
        auto* piece = find (library, title);
        ASSERT_NE (piece, nullptr) << title;
        EXPECT_EQ (piece->exercise, exercise) << title;
    }

    EXPECT_EQ (find (library, "Gamme de do")->displayTitle(), "C-Dur-Tonleiter");
    EXPECT_EQ (find (library, "Capital")->displayTitle(), "Capital");
    // The translated title is searchable as well as the stored one.
    EXPECT_TRUE (find (library, "Gamme de do")->searchText.contains ("c-dur-tonleiter"));
    EXPECT_TRUE (find (library, "Gamme de do")->searchText.contains ("gamme de do"));
}

TEST_F (LibraryIndex, FailuresNameTheIndexAndLeaveTheLibraryAlone)
{
    Library previous;
    previous.pieces.push_back (learnersPiece ("Kept"));

    const auto missing = utf8 ("Bibliothèque introuvable : ") + index.getFullPathName();
    const auto unreadable = utf8 ("Index de bibliothèque illisible : ") + index.getFullPathName();

    // Each prepare runs inside the loop, after the index has been cleared, so every case starts
    // with nothing on disk.
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        juce::String message;
    } cases[] = {
        { "missing file", [] {}, missing },
        { "folder named library.json", [&] { ASSERT_TRUE (index.createDirectory()); }, missing },
        { "empty file", [&] { write (""); }, unreadable },
        { "JSON array", [&] { write (R"([{ "pieces": [] }])"); }, unreadable },
        { "pieces not an array", [&] { write (R"({ "pieces": {} })"); }, unreadable },
        { "not JSON", [&] { write ("{ pieces: "); }, unreadable },
        { "nested too deep",
          [&]
          {
              // The temporary string lives until the end of the full expression, so the raw
              // pointer is valid throughout the write call.
              write ((juce::String::repeatedString ("[", 5000) + juce::String::repeatedString ("]", 5000))
                         .toRawUTF8());
          },
          unreadable },
    };

    for (const auto& c : cases)
    {
        // Recursive because an earlier case leaves a directory under the index name, which would
        // otherwise block the next write.
        index.deleteRecursively();
        c.prepare();

        auto library = previous;
        juce::String error;
        EXPECT_FALSE (Library::load (folder, library, error)) << c.name;
        EXPECT_EQ (error, c.message) << c.name;
        ASSERT_EQ (library.pieces.size(), 1u) << c.name;
        EXPECT_EQ (library.pieces[0].title, "Kept") << c.name;
    }

    index.deleteRecursively();
    // No pieces and no "sources" key still make a valid index, and a successful load records the
    // folder.
    write (R"({ "pieces": [] })");
    const auto empty = loadOrFail();
    EXPECT_TRUE (empty.pieces.empty() && empty.sources.empty());
    EXPECT_EQ (empty.folder, folder);
}

TEST_F (LibraryIndex, AReloadKeepsTheLearnersPiecesAndSource)
{
    write (R"({ "sources": [ { "id": "mut", "name": "Mutopia" } ],
                "pieces": [ { "title": "Catalogue", "path": "c.mid" } ] })");

    Library library;
    library.userFolder = folder.getChildFile ("mine");
    library.sources.push_back ({ "mes-partitions", "Mes partitions", "", "", "" });
    library.pieces.push_back (learnersPiece ("Old catalogue"));
    // Same source as the learner's pieces, but ownFile is false, so the reload drops it: the flag
    // decides, not the source.
    library.pieces.back().ownFile = false;
    library.pieces.push_back (learnersPiece ("Gigue"));
    library.pieces.push_back (learnersPiece ("Air"));

    library = loadOrFail (library);

    std::vector<juce::String> titles;
    for (const auto& piece : library.pieces)
        titles.push_back (piece.title);
    // Catalogue pieces come first, then the learner's in their earlier order; sorting would have
    // put "Air" before "Gigue".
    EXPECT_EQ (titles, (std::vector<juce::String>{ "Catalogue", "Gigue", "Air" }));
    EXPECT_EQ (library.userFolder, folder.getChildFile ("mine"));
    ASSERT_EQ (library.sources.size(), 2u);
    EXPECT_EQ (library.sources[1].id, "mes-partitions");
    // findSource returns a pointer into library.sources, hence the address comparison. Ids match
    // by exact case, so "MUT" finds nothing although "mut" is there.
    EXPECT_EQ (library.findSource ("mes-partitions"), &library.sources[1]);
    EXPECT_EQ (library.findSource ("MUT"), nullptr);

    // Loaded again: the learner's source is not doubled.
    library = loadOrFail (library);
    EXPECT_EQ (library.sources.size(), 2u);
    EXPECT_EQ (library.pieces.size(), 3u);
    // The learner's pieces are searchable by path, in lower case. Catalogue pieces are not, as the
    // full search text expected in DisplayTitlesAndSearchTexts shows.
    EXPECT_TRUE (library.pieces[1].searchText.contains ("bach/gigue.mid"));
}

TEST_F (LibraryIndex, ComposerOrderIsAPermutationWithoutComposerLast)
{
    write (R"({ "pieces": [
        { "title": "Air", "path": "1.mid" },
        { "title": "Sonate 10", "composer": "Mozart", "path": "2.mid" },
        { "title": "Menuet", "composer": " J. S. Bach ", "path": "3.mid" },
        { "title": "Adagio", "path": "4.mid" },
        { "title": "Sonate 2", "composer": "Mozart", "path": "5.mid" },
        { "title": "Gymnopédie", "composer": "Satie, Érik", "path": "6.mid" }
      ] })");

    const auto library = loadOrFail();
    std::vector<int> order;
    for (const auto& piece : library.pieces)
        order.push_back (piece.composerOrder);
    // Each number is the rank of the piece at that position. Bach comes first with 0, then "Sonate
    // 2" with 1 ahead of "Sonate 10" with 2, so digits compare as numbers. Satie has 3, and the
    // pieces without composer follow by title: "Adagio" 4, "Air" 5.
    EXPECT_EQ (order, (std::vector<int>{ 5, 2, 0, 4, 1, 3 }));

    // Sorted ranks must equal 0 to 5, which rules out gaps and duplicates.
    std::vector<int> sorted = order, all (order.size());
    std::sort (sorted.begin(), sorted.end());
    std::iota (all.begin(), all.end(), 0);
    EXPECT_EQ (sorted, all);
}

TEST_F (LibraryIndex, DisplayTitlesAndSearchTexts)
{
    write (R"({ "sources": [ { "id": "mut", "name": "Mutopia Project" } ], "pieces": [
        { "title": "Menuet", "composer": "Mozart", "source": "mut", "path": "1.mid", "key": "Sol majeur",
          "subtitle": "KV 1", "fingering": true, "era": "classique", "century": 18, "style": "classique",
          "types": ["menuet"], "country": "AT", "level": 2 },
        { "title": "Menuet", "source": "unknown-source", "path": "2.mid" }
      ] })");

    const auto library = loadOrFail();
    EXPECT_EQ (library.pieces[0].displayTitle(), utf8 ("Mozart — Menuet"));
    EXPECT_EQ (library.pieces[1].displayTitle(), "Menuet");

    // The text is lower case without accents, and codes appear as their French labels: "AT"
    // becomes "autriche", century 18 "xviiie siecle", level 2 "debutant".
    EXPECT_EQ (
        library.pieces[0].searchText,
        "menuet mozart mutopia project sol majeur kv 1 avec doigtes classique (1750-1820) xviiie siecle "
        "musique classique menuet autriche debutant");
    // The missing composer still leaves its separator, hence two spaces. A source id with no
    // matching entry is used as it stands.
    EXPECT_EQ (library.pieces[1].searchText, "menuet  unknown-source"); // no level class 0 label
    EXPECT_EQ (library.searchTextOf (library.pieces[0]), library.pieces[0].searchText);
}

TEST (LibraryPiece, FacetValuesPerKind)
{
    LibraryPiece piece;
    piece.composer = "Bach";
    piece.century = 0;
    // Levels are grouped into classes, and 7 falls into class 3. Level 0 still yields a value,
    // "0", whereas century 0 and an empty era yield none.
    piece.level = 7;
    piece.types = { "menuet", "danse" };

    EXPECT_EQ (piece.facetValues ((int) FacetKind::composer), juce::StringArray ("Bach"));
    EXPECT_TRUE (piece.facetValues ((int) FacetKind::era).isEmpty());
    EXPECT_TRUE (piece.facetValues ((int) FacetKind::century).isEmpty());
    EXPECT_EQ (piece.facetValues ((int) FacetKind::level), juce::StringArray ("3"));
    EXPECT_EQ (piece.facetValues ((int) FacetKind::form), piece.types);
    // The kind is passed as a plain int, and 7 gives an empty list.
    EXPECT_TRUE (piece.facetValues (7).isEmpty());

    piece.level = 0;
    piece.century = 19;
    EXPECT_EQ (piece.facetValues ((int) FacetKind::level), juce::StringArray ("0"));
    EXPECT_EQ (piece.facetValues ((int) FacetKind::century), juce::StringArray ("19"));
}
