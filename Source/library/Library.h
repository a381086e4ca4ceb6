#pragma once

/** The song library: the pieces of the shipped index "library.json" and the learner's own
    score files, in one list, with the sources (collections and their credits) they name.

    A piece is named by its index in `pieces`. Every change of `pieces` ends with reindex(), so
    each piece's folded search text and composer position always match the list: typing in the
    browser's search field then only tests substrings, and sorting by composer compares ints.

    No lock guards a library: each object is touched by one thread at a time. load() runs on the
    library-loading thread into an object of that thread (or on the message thread in the
    snapshot mode) and uses only file reading, JSON parsing and translation.
*/

#include "FacetVocabulary.h"
#include "song/Song.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace mv
{
struct LibraryPiece
{
    juce::String title;       ///< for an exercise, a French text translated when shown
    juce::String composer;    ///< as written; empty when none
    juce::String source;      ///< id of a Library::Source; "mes-partitions" for the learner's files
    juce::String path;        ///< relative to the library folder, or to the learner's folder (ownFile)
    juce::String license;     ///< licence text of the score
    juce::String attribution; ///< credit line of the score
    double level = 0.0;       ///< difficulty number, 0 when not given (see levelFromDifficulty)
    bool ownFile = false;     ///< a file of the learner's folder
    juce::String era;
    juce::String style;
    juce::String country;
    int century = 0;         ///< 0 when not given
    juce::StringArray types; ///< form identifiers
    bool fingering = false;
    bool exercise = false; ///< the title is a translation key
    juce::String key;
    juce::String searchText; ///< folded, built by Library::reindex; empty until then
    juce::String subtitle;
    juce::String instructions;
    juce::String levelText;
    bool starter = false;      ///< recommended as a first piece
    int composerOrder = 0;     ///< position in composer order, set by Library::reindex
    juce::StringArray regions; ///< region codes where the piece is offered; empty = everywhere
    juce::String hands;
    /** The title and the composer's name as usually written in a UI language, by language code
        (the index's "titles" and "composers"); only where they differ from the original. */
    std::map<juce::String, juce::String> titles;
    std::map<juce::String, juce::String> composers;

    /** The title in the UI language: its own form there, else an exercise's title translated,
        else the original. */
    juce::String shownTitle() const;
    /** The composer in the UI language: its own form there, else "Anonyme" and "Traditionnel"
        translated, else as written. Empty when none. */
    juce::String shownComposer() const;
    /** "Composer — Title", or the title alone, in the UI language. */
    juce::String displayTitle() const;
    /** "Composer — Title" as the index writes them: what a song opened from the library is
        titled, and so what its exports carry. */
    juce::String originalTitle() const;

    /** The piece's values for a facet kind (a FacetKind as int); none for another number. */
    juce::StringArray facetValues (int kind) const;
};

struct Library
{
    struct Source
    {
        juce::String id;
        juce::String name; ///< stands for the source in search texts and lists
        juce::String url;
        juce::String license;
        juce::String credit;
    };

    juce::File folder;     ///< the folder holding "library.json"
    juce::File userFolder; ///< the learner's folder; empty until the first rescan
    std::vector<Source> sources;
    std::vector<LibraryPiece> pieces;            ///< catalogue pieces in index order, then the learner's
    std::vector<LibraryPiece> otherRegionPieces; ///< catalogue pieces not offered in "eu"; listed nowhere

    /** Reads folder/"library.json" and, on success, replaces library with the result, keeping
        the learner's pieces, learner's folder and "mes-partitions" source it held. On failure
        library is left as it was, error holds a translated message and the result is false. */
    static bool load (const juce::File& folder, Library& library, juce::String& error);

    /** Rebuilds searchText and composerOrder of every piece of `pieces`. */
    void reindex();

    /** The first source with exactly this id, or nullptr. */
    const Source* findSource (const juce::String& id) const;

    /** The folded search text of a piece, in the current UI language. */
    juce::String searchTextOf (const LibraryPiece& piece) const;

    /** The file a piece names: its path below userFolder for the learner's files, else below
        folder. An invalid File when the path leads nowhere inside. */
    juce::File fileOf (const LibraryPiece& piece) const;

    /** Opens a piece of this library through loadSongFile and titles the song with the
        piece's display title. A missing file gives "Fichier manquant dans la bibliothèque :
        %1" with the piece's path. On failure song is untouched. Any thread that owns the
        library. */
    bool loadSong (const LibraryPiece& piece, Song& song, juce::String& error) const;

    //==============================================================================
    // The learner's folder. On the message thread for the main library; the adding thread
    // rescans only its own copy.

    /** Replaces the learner's pieces by a fresh scan of folder (every song file below it,
        links followed but not around in cycles), ordered by path; userFolder becomes folder. */
    void rescanUserScores (const juce::File& folder);

    /** Appends the "mes-partitions" source when no source has that id. */
    void ensureUserSource();

    /** Takes the learner's pieces and folder over from other, a copy of this library on which
        a rescan ran. When other still holds the same catalogue, this library becomes other. */
    void takeUserPieces (Library& other);

    /** Moves the learner's file at this path, then its companion, to the recycle bin and
        rescans. False with a translated message when the piece is not one of the learner's
        files or the bin refuses a file. */
    bool removeUserPiece (const juce::String& path, juce::String& error);

    /** removeUserPiece for pieces[index]; refused unless that piece is one of the learner's. */
    bool removeUserPieceAt (int index, juce::String& error);
};

/** Builds a library from the parsed index: false when it is not an object with a "pieces"
    array. The result holds only catalogue pieces and sources, and is not reindexed. */
bool libraryFromIndex (const juce::var& index, const juce::File& folder, Library& result);

/** "Bibliotheque" beside the running executable. */
juce::File libraryFolder();

/** The learner's folder: documents / "Quenbrel Piano" / "Mes partitions". Read afresh at each
    call; nothing is created. Any thread. */
juce::File userScoresFolder();

/** The piece a file of the learner's folder gives (its path relative to folder); the title is
    empty when the name gives none, and such a file is not listed. */
LibraryPiece userPieceFor (const juce::File& file, const juce::File& folder);
} // namespace mv
