// The library on a generated index of 20,000 pieces: loading with its indexing, filtering at
// every keystroke of the browser's search field, the counts of each facet list, and the
// browser's list update (filter, both sorts and the count).
#include "i18n/Translation.h"
#include "library/Library.h"
#include "library/LibraryIndexJson.h"
#include "library/LibraryListOrder.h"
#include "library/LibrarySearch.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Builds a synthetic piece index from a fixed seed, writes it to a temporary folder and times
// library operations against it. The data flows one way: generatedIndex makes the JSON text,
// indexFolder stores it on first use, and loadedLibrary parses it into a library that the search,
// count and list benchmarks share read-only. Those benchmarks fetch the shared library before
// their timed loop, so generating and loading stay out of their figures. The loading benchmarks
// work from the folder instead and fill a fresh object in each pass.
constexpr int pieceCount = 20000;

juce::String generatedIndex()
{
    // The fixed seed repeats the same draws on every run with the same build, so timings can be
    // compared. All draws share this one generator: adding, removing or reordering one changes the
    // values that follow it.
    std::mt19937 random (36);
    // Both bounds of the distribution are inclusive, hence size() - 1. The list must not be empty,
    // or the unsigned subtraction would wrap round to a huge index.
    auto pick = [&random] (std::initializer_list<const char*> choices)
    {
        return juce::String (
            *(choices.begin() + (std::uniform_int_distribution<size_t> (0, choices.size() - 1) (random))));
    };
    auto number = [&random] (int low, int high)
    { return std::uniform_int_distribution<int> (low, high) (random); };

    juce::Array<juce::var> pieces;
    for (int i = 0; i < pieceCount; ++i)
    {
        // The raw pointer is owned by nobody until juce::var wraps it at the end of the pass; from
        // then on reference counting frees it.
        auto* piece = new juce::DynamicObject();
        const auto composer =
            pick ({ "Johann Sebastian", "Wolfgang Amadeus", "Frederic", "Erik", "Scott", "Clara" })
            + " Composer" + juce::String (number (1, 1500));
        // The title ends in the piece's index, so no two are equal: piece 12 may be "Menuet en sol
        // n. 12".
        piece->setProperty ("title", pick ({ "Menuet", "Sonate", "Etude", "Valse", "Prelude", "Nocturne" })
                                         + " en " + pick ({ "do", "re", "mi", "fa", "sol", "la" }) + " n. "
                                         + juce::String (i));
        // One value in ten gives an empty composer, about 2,000 pieces. The name was drawn
        // beforehand either way.
        piece->setProperty ("composer", number (0, 9) == 0 ? juce::String() : composer);
        piece->setProperty ("source", pick ({ "mutopia", "imslp", "exercices", "perso" }));
        piece->setProperty ("path", "scores/" + juce::String (i) + ".mid");
        piece->setProperty ("license", "cc0");
        piece->setProperty ("level", number (0, 9));
        piece->setProperty ("era", pick ({ "renaissance", "baroque", "classique", "romantique", "moderne" }));
        piece->setProperty ("century", number (15, 21));
        piece->setProperty ("style", pick ({ "classique", "jazz", "traditionnel", "pop" }));
        piece->setProperty ("country", pick ({ "FR", "DE", "AT", "IT", "US", "RU", "PL" }));
        piece->setProperty ("key", pick ({ "Do majeur", "Sol majeur", "La mineur" }));
        piece->setProperty ("types", juce::Array<juce::var>{ pick ({ "menuet", "sonate", "etude", "valse" }),
                                                             pick ({ "danse", "suite", "variations" }) });
        // The range 0 to 20 holds 21 values, so about one piece in 21 is a starter, some 950 of
        // the 20,000.
        piece->setProperty ("starter", number (0, 20) == 0);
        pieces.add (juce::var (piece));
    }

    auto* source = new juce::DynamicObject();
    source->setProperty ("id", "mutopia");
    source->setProperty ("name", "Mutopia Project");
    auto* root = new juce::DynamicObject();
    root->setProperty ("sources", juce::Array<juce::var>{ juce::var (source) });
    root->setProperty ("pieces", pieces);
    return juce::JSON::toString (juce::var (root), true);
}

/** A folder holding the generated index, made once per run and removed at exit. */
const juce::File& indexFolder()
{
    // TemporaryFile only picks a unique name here; the name is then used for a folder, which must
    // exist before the index is written into it.
    static const juce::TemporaryFile holder;
    // A static initialiser runs once, so later calls return the folder without generating the
    // index again.
    static const bool written = [&]
    {
        holder.getFile().createDirectory();
        return holder.getFile().getChildFile ("library.json").replaceWithText (generatedIndex());
    }();
    juce::ignoreUnused (written);
    return holder.getFile();
}

const mv::Library& loadedLibrary()
{
    static const mv::Library library = []
    {
        mv::Library result;
        juce::String error;
        // Stops the whole run, since timings taken on a library that failed to load would mean
        // nothing.
        if (!mv::Library::load (indexFolder(), result, error))
            std::abort();
        return result;
    }();
    return library;
}

// The library is declared inside the loop, so destroying it is timed too.
void loadWithReindex (benchmark::State& state)
{
    const auto& folder = indexFolder();
    for (auto _ : state)
    {
        mv::Library library;
        juce::String error;
        benchmark::DoNotOptimize (mv::Library::load (folder, library, error));
    }
}
BENCHMARK (loadWithReindex)->Unit (benchmark::kMillisecond);

void readIndexJsonOnly (benchmark::State& state)
{
    const auto file = indexFolder().getChildFile ("library.json");
    for (auto _ : state)
    {
        juce::var index;
        benchmark::DoNotOptimize (mv::readIndexJson (file, index));
    }
}
BENCHMARK (readIndexJsonOnly)->Unit (benchmark::kMillisecond);

void reindexOnly (benchmark::State& state)
{
    // Takes a copy, because reindexing must not touch the shared library.
    auto library = loadedLibrary();
    for (auto _ : state)
        library.reindex();
}
BENCHMARK (reindexOnly)->Unit (benchmark::kMillisecond);

void filterTwoWords (benchmark::State& state)
{
    const auto& library = loadedLibrary();
    mv::LibraryFilter filter;
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::filteredPieces (library, "menuet sol", filter));
}
BENCHMARK (filterTwoWords)->Unit (benchmark::kMillisecond);

void filterQuotedPhrase (benchmark::State& state)
{
    const auto& library = loadedLibrary();
    mv::LibraryFilter filter;
    // The escaped quotes are part of the query, which makes it a phrase rather than separate
    // words.
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::filteredPieces (library, "\"en sol n. 1\"", filter));
}
BENCHMARK (filterQuotedPhrase)->Unit (benchmark::kMillisecond);

void filterTwoWordsWithFacets (benchmark::State& state)
{
    const auto& library = loadedLibrary();
    // Same words as filterTwoWords, so the gap between the two timings comes from the collection
    // and the facets chosen here.
    mv::LibraryFilter filter;
    filter.collection = 1;
    filter.selected[(int) mv::FacetKind::era] = { "baroque", "classique" };
    filter.selected[(int) mv::FacetKind::form] = { "danse" };
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::filteredPieces (library, "menuet sol", filter));
}
BENCHMARK (filterTwoWordsWithFacets)->Unit (benchmark::kMillisecond);

void countFacet (benchmark::State& state)
{
    const auto& library = loadedLibrary();
    const auto kind = (mv::FacetKind) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::facetCounts (library, kind, 1));
}
// DenseRange includes its upper end, so the last argument is facetKindCount - 1, and each facet
// kind gets its own timing.
BENCHMARK (countFacet)->DenseRange (0, mv::facetKindCount - 1)->Unit (benchmark::kMillisecond);

/** The browser's list update, at every keystroke and filter change: the rows (filter and both
    sorts) and the count. Argument 0 "Toutes les partitions" by composer, 1 "Pour commencer"
    (both sorts), 2 easiest first, 3 by composer with the search "sonate" and an era chosen. */
void updateList (benchmark::State& state)
{
    const auto& library = loadedLibrary();
    const auto variant = state.range (0);
    mv::LibraryFilter filter;
    filter.collection = variant == 1 ? 4 : 0;
    juce::String query;
    if (variant == 3)
    {
        query = "sonate";
        filter.selected[(int) mv::FacetKind::era] = { "baroque" };
    }

    size_t shown = 0;
    for (auto _ : state)
    {
        // The two flags per variant are: 0 and 3 true, false; 1 true, true; 2 false, true.
        const auto rows =
            mv::libraryListRows (library, query, filter, variant != 2, variant == 1 || variant == 2);
        benchmark::DoNotOptimize (
            mv::i18n::translatePlural ((int) rows.size(), "%1 partition", "%1 partitions"));
        // Kept outside the loop so the counter can report the row count of the last pass, which
        // shows how much work a variant's timing covers.
        shown = rows.size();
    }
    state.counters["rows"] = (double) shown;
}
BENCHMARK (updateList)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
} // namespace
