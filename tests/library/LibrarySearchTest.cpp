/*
 * Runs the library's text search, collection filter, facet filter and facet counts on one set of
 * seven pieces, under French labels. The fixture builds those pieces afresh before each test and
 * indexes them once their fields are set. Expected results are positions in that vector, so
 * inserting or reordering a piece shifts the numbers in the tests. The expectations also depend on
 * the language, because translated labels take part in the search and in the order of styles.
 */
#include "library/LibrarySearch.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
struct LibrarySearch : ::testing::Test
{
    Library library;

    void SetUp() override
    {
        ASSERT_TRUE (i18n::setLanguage ("fr"));

        auto add =
            [this] (const char* title, const char* composer, const char* style, int century, double level)
        {
            LibraryPiece piece;
            piece.title = utf8 (title);
            piece.composer = utf8 (composer);
            piece.style = style;
            piece.century = century;
            piece.level = level;
            piece.path = piece.title + ".mid";
            library.pieces.push_back (piece);
            // The pointer is valid only until the next push_back may move the vector's storage, so
            // each caller finishes with it before adding another piece.
            return &library.pieces.back();
        };

        add ("Menuet en sol", "Bach", "classique", 18, 2)->types = { "menuet" }; // 0
        add ("Gymnopédie", "Satie", "classique", 20, 5)->era = "moderne";        // 1
        add ("Maple Leaf Rag", "Joplin", "jazz", 20, 7)->starter = true;         // 2
        add ("Gamme de do", "", "exercice", 0, 2)->exercise = true;              // 3
        add ("Arpèges", "", "exercice", 0, 5)->exercise = true;                  // 4
        auto* own = add ("Ma valse", "Moi", "", 0, 0);                           // 5
        own->ownFile = true;
        own->starter = true;
        add ("Invention 1", "Bach", "classique", 18, 0)->era = "baroque"; // 6
        // Set by index because the pointer returned for piece 0 was already spent on its types.
        library.pieces[0].era = "baroque";

        // Has to follow the last field change: the indexed text includes labels derived from era,
        // century, types and level.
        library.reindex();
    }

    // One test switches to a German catalogue; the language is process-wide, so it is put back for
    // whatever runs next.
    void TearDown() override { i18n::setLanguage ("fr"); }

    std::vector<int> search (const char* query) { return searchLibrary (library, utf8 (query)); }
};

using Indices = std::vector<int>;
} // namespace

TEST_F (LibrarySearch, WordsAnywhereQuotedPhrasesTogether)
{
    const Indices all{ 0, 1, 2, 3, 4, 5, 6 };
    // Unquoted words may match in any order, while a quoted phrase must appear as written in the
    // searched text. There the title comes directly before the composer, so "sol bach" in quotes
    // finds piece 0 across the two fields and "bach menuet" in quotes finds nothing. Quotes around
    // blanks alone restrict nothing.
    const std::pair<const char*, Indices> cases[] = {
        { "", all },
        { "  \" \"\"  \"", all },
        { "MENUET", { 0 } },
        { "ménuet", { 0 } },
        { "GYMNOPEDIE", { 1 } },
        { "bach menuet", { 0 } },
        { "\"bach menuet\"", {} },
        { "\"en sol\"", { 0 } },
        { "\"sol bach\"", { 0 } },
        { "bach", { 0, 6 } },
        { "xviiie", { 0, 6 } },        // century labels are searchable
        { "ma valse.mid", { 5 } },     // the learner's path
        { "intermediaire", { 1, 4 } }, // level class labels
        { "nothing-like-this", {} },
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ (search (query), expected) << query;
}

TEST_F (LibrarySearch, TranslatedLabelsAreSearchableAfterReindexing)
{
    ASSERT_TRUE (i18n::setCatalogues (
        "de", juce::JSON::parse (R"({ "Menuet": "Menuett", "Baroque": "Barock" })"), {}));
    library.reindex();

    EXPECT_EQ (search ("barock"), (Indices{ 0, 6 }));
    EXPECT_EQ (search ("menuett"), (Indices{ 0 }));

    // A piece not yet indexed is searched through a text made on the spot.
    library.pieces[6].searchText.clear();
    EXPECT_EQ (search ("barock"), (Indices{ 0, 6 }));
}

TEST_F (LibrarySearch, Collections)
{
    // Collection 1 leaves out the learner's piece and the exercises. Collection 4 takes starter
    // piece 2 and exercise 3 of level 2, but not piece 5, which is flagged as a starter yet is the
    // learner's own. The unknown number 9 filters nothing.
    const std::pair<int, Indices> cases[] = {
        { 0, { 0, 1, 2, 3, 4, 5, 6 } }, { 1, { 0, 1, 2, 6 } }, { 2, { 5 } }, { 3, { 3, 4 } }, { 4, { 2, 3 } },
        { 9, { 0, 1, 2, 3, 4, 5, 6 } },
    };
    for (const auto& [collection, expected] : cases)
    {
        LibraryFilter filter;
        filter.collection = collection;
        EXPECT_EQ (filteredPieces (library, "", filter), expected) << collection;
    }
}

TEST_F (LibrarySearch, FacetSelectionsAlternativesWithinAKindAllKindsTogether)
{
    LibraryFilter filter;
    filter.selected[(int) FacetKind::composer] = { "Bach", "Satie" };
    EXPECT_EQ (filteredPieces (library, "", filter), (Indices{ 0, 1, 6 }));
    EXPECT_TRUE (filter.hasSelection());

    // Composers alone gave 0, 1 and 6; requiring the era as well drops piece 1, whose era is
    // "moderne".
    filter.selected[(int) FacetKind::era] = { "baroque" };
    EXPECT_EQ (filteredPieces (library, "", filter), (Indices{ 0, 6 }));
    EXPECT_EQ (filteredPieces (library, "menuet", filter), (Indices{ 0 }));

    filter.selected[(int) FacetKind::country] = {}; // chooses nothing
    EXPECT_EQ (filteredPieces (library, "", filter), (Indices{ 0, 6 }));
    EXPECT_FALSE (filter.matches (library.pieces[3])); // no composer fails a composer choice

    filter.deselect ((int) FacetKind::style, "jazz"); // kind not chosen: nothing happens
    filter.deselect ((int) FacetKind::era, "baroque");
    // Removing the last value of a kind removes its map entry too, rather than leaving an empty
    // set behind.
    EXPECT_EQ (filter.selected.count ((int) FacetKind::era), 0u);
    filter.deselect ((int) FacetKind::composer, "Bach");
    filter.deselect ((int) FacetKind::composer, "Satie");
    EXPECT_EQ (filter.selected.count ((int) FacetKind::composer), 0u);
    EXPECT_FALSE (filter.hasSelection()); // only the empty country choice is left
    EXPECT_EQ (filteredPieces (library, "", filter).size(), library.pieces.size());
}

TEST_F (LibrarySearch, FacetCounts)
{
    auto counts = [this] (FacetKind kind, int minimum)
    {
        juce::StringArray shown;
        for (const auto& [value, count] : facetCounts (library, kind, minimum))
            shown.add (value + "=" + juce::String (count));
        return shown.joinIntoString (" ");
    };

    EXPECT_EQ (counts (FacetKind::century, 1), "18=2 20=2"); // pieces without century are left out
    EXPECT_EQ (counts (FacetKind::composer, 2), "Bach=2");
    EXPECT_EQ (counts (FacetKind::composer, 1), "Bach=2 Joplin=1 Moi=1 Satie=1");
    // Levels 0, 2, 5 and 7 fall into classes 0, 1, 2 and 3. Level 0 is counted as a class of its
    // own, unlike century 0 above.
    EXPECT_EQ (counts (FacetKind::level, 1), "0=2 1=2 2=2 3=1");
    // Styles by French label: "Exercices" < "Jazz et ragtime" < "Musique classique".
    EXPECT_EQ (counts (FacetKind::style, 1), "exercice=2 jazz=1 classique=3");

    // With every piece in exactly one level class, the counts must add up to the size of the
    // library.
    int total = 0;
    for (const auto& entry : facetCounts (library, FacetKind::level, 0))
        total += entry.second;
    EXPECT_EQ (total, (int) library.pieces.size());
}
