#pragma once

/** Shared by the library browser tests: the browser's children as the tests see them, small
    libraries written as tables, editor hooks set for one test, and the message loop. */

#include "library/LibraryBrowser.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace mv
{
/** The browser's children, for the tests only. */
struct LibraryBrowserProbe
{
    LibraryBrowser& b;

    juce::TextEditor& search() { return b.searchBox; }
    TouchChoiceBox& sort() { return b.sortBox; }
    TouchChoiceBox& collection() { return b.collectionBox; }
    juce::ListBox& list() { return b.list; }
    juce::Label& count() { return b.countLabel; }
    juce::Label& detail() { return b.detailLabel; }
    juce::TextButton& play() { return b.playButton; }
    juce::TextButton& listen() { return b.listenButton; }
    juce::TextButton& addFiles() { return b.addFilesButton; }
    juce::TextButton& addFolder() { return b.addFolderButton; }
    juce::TextButton& remove() { return b.removeButton; }
    juce::TextButton& import() { return b.importButton; }
    juce::ShapeButton& clearSearch() { return b.clearSearchButton; }
    juce::TextButton& close() { return b.closeButton; }
    juce::TextButton& edit() { return b.editButton; }
    juce::TextButton& newScore() { return b.newScoreButton; }
    juce::TextButton& clearFilters() { return b.clearFiltersButton; }
    juce::TextButton& cancelAdd() { return b.cancelAddButton; }
    juce::ProgressBar& progress() { return b.progressBar; }
    double progressValue() const { return b.progressValue; }
    const juce::String& progressText() const { return b.progressText; }
    std::unique_ptr<AddJob>& addJob() { return b.addJob; }
    std::shared_ptr<ScoreImportJob>& importJob() { return b.importJob; }
    TouchChoiceBox& facet (int kind) { return b.facetBoxes[(size_t) kind]->box; }
    int facetCount() const { return (int) b.facetBoxes.size(); }
    const juce::StringArray& facetValues (int kind) { return b.facetBoxes[(size_t) kind]->values; }
    std::vector<juce::TextButton*> chips()
    {
        std::vector<juce::TextButton*> result;
        for (auto& chip : b.chips)
            result.push_back (chip.get());
        return result;
    }
};
} // namespace mv

namespace browsertest
{
/** One piece as a table row; everything else keeps its default. */
struct P
{
    const char* title;
    const char* composer = "";
    double level = 0.0;
    bool starter = false;
    const char* source = "quenbrel";
    const char* era = "";
    bool exercise = false;
    bool ownFile = false;
    const char* license = "cc0";
};

/** A reindexed library of these pieces with the sources "quenbrel" and "mes-partitions", and a
    learner's folder set (to a place that does not exist) so the browser scans nothing. */
inline mv::Library libraryOf (std::initializer_list<P> rows)
{
    mv::Library library;
    library.userFolder = juce::File ("/nonexistent/Mes partitions");
    library.sources.push_back ({ "quenbrel", "Quenbrel", {}, "cc0", {} });
    library.ensureUserSource();
    int i = 0;
    for (const auto& row : rows)
    {
        mv::LibraryPiece piece;
        piece.title = juce::String::fromUTF8 (row.title);
        piece.composer = juce::String::fromUTF8 (row.composer);
        piece.level = row.level;
        piece.starter = row.starter;
        piece.source = row.source;
        piece.era = row.era;
        piece.exercise = row.exercise;
        piece.ownFile = row.ownFile;
        piece.license = row.license;
        piece.path = "p" + juce::String (i++) + ".luam";
        library.pieces.push_back (piece);
    }
    library.reindex();
    return library;
}

/** Sets the process-wide editor hooks for one test and empties them afterwards. */
struct ScopedHooks
{
    explicit ScopedHooks (bool edit, bool create = false)
    {
        auto& hooks = mv::LibraryBrowser::editorHooks();
        if (edit)
            hooks.editPiece = [this] (int index) { edited.push_back (index); };
        if (create)
            hooks.newScore = [this] { ++created; };
    }
    ~ScopedHooks() { mv::LibraryBrowser::editorHooks() = {}; }

    std::vector<int> edited;
    int created = 0;
};

/** Lets posted messages arrive. */
inline void pump (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The pieces' titles in the browser's row order, joined by "|". */
inline juce::String shownTitles (const mv::LibraryBrowser& browser, const mv::Library& library)
{
    juce::StringArray titles;
    for (auto index : browser.shownRows())
        titles.add (library.pieces[(size_t) index].title);
    return titles.joinIntoString ("|");
}
} // namespace browsertest
