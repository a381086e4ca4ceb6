/*
 * Fills the editor's document from a blank score, given settings, a song in memory or a file, with
 * setSong() as the common last step. Files are first read into a local Song, so a failed read
 * returns before the document is touched. A Luam file is read a second time as raw bytes, to
 * collect the header comments, rights and signs that go into the document beside the song. open()
 * keeps the lost signs as they are, while importFile() turns them into a header comment.
 */
#include "EditorDocument.h"

#include "FreeFileNames.h"
#include "NoteOrder.h"
#include "PagePainting.h"

#include "core/BoundedFileRead.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "library/SongFiles.h"
#include "song/luam/Reader.h"

#include <algorithm>

namespace mv::editor
{
namespace
{
/** The Luam check of a file's text, read as bytes (the text may hold ill-formed UTF-8). */
LuamCheck checkLuamFile (const juce::File& file, const Song& song)
{
    const auto read = readBoundedFile (file, maxLuamFileBytes);
    auto check = checkLuamFeatures (std::string_view (read.bytes));

    // The Luam writer heads every file with a comment holding the title. Kept as a header
    // comment it would be written again under the writer's own, one more copy per save.
    if (!check.headerComments.isEmpty())
    {
        // A title may hold line breaks but the comment it is compared with is one line, so
        // "Suite", a line break and "II " are compared as "Suite II".
        const auto titleLine = song.title.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ').trimEnd();
        // Only the first comment is tested: a later one that happens to equal the title is kept.
        if (check.headerComments[0] == titleLine)
            check.headerComments.remove (0);
    }

    return check;
}
} // namespace

EditorDocument::EditorDocument()
    : footer (footerCredit())
{
    Song fresh;
    fresh.setTimeSignature (4, 4);
    setSong (fresh, {}, {}, false, {});
}

void EditorDocument::setSong (const Song& newSong, const juce::File& newFile, const juce::File& newTarget,
                              bool fromLuam, const LuamCheck& check)
{
    song = newSong;
    // A stable sort leaves notes that noteLess ranks as equal in the order they came in.
    std::stable_sort (song.notes.begin(), song.notes.end(), noteLess);
    // Copied after the sort, so that the edited and saved songs start with their notes in the same
    // order.
    savedSong = song;

    file = newFile;
    target = newTarget;
    openedFromLuam = fromLuam;

    lostSigns = check.lostSigns;
    headerComments = check.headerComments;
    rights = check.rights;

    // The recorded actions belong to the song just replaced; undoing one now would apply it to the
    // wrong notes.
    undoManager.clearUndoHistory();

    cursor = 0.0;
    hand = 0;
    duration = 1.0;
    dotted = false;
    inputMode = false;
    // The old indices point into the previous note list and could lie past the end of the new one.
    selection.clear();

    ++changeCount;
}

void EditorDocument::newScore (const juce::String& title, int numerator, int denominator, double tempo,
                               int keyFifths, const juce::File& newTarget)
{
    Song fresh;
    fresh.title = title;
    fresh.tempo = tempo;
    fresh.setTimeSignature (numerator, denominator);
    fresh.keyFifths = keyFifths;
    setSong (fresh, {}, newTarget, false, {});
}

void EditorDocument::loadSong (const Song& inMemory, const juce::File& newTarget)
{
    setSong (inMemory, {}, newTarget, false, {});
}

void EditorDocument::startFromSettings (const SongSettings& settings, const juce::File& newTarget)
{
    Song fresh;
    settings.applyTo (fresh);
    setSong (fresh, {}, newTarget, false, {});
}

bool EditorDocument::open (const juce::File& source, juce::String& error)
{
    Song read;
    if (!loadSongFile (source, read, error))
        return false;

    if (isLuamFile (source))
    {
        // The one call here that passes true for openedFromLuam, with the same file as source and
        // target, as the class invariant demands.
        setSong (read, source, source, true, checkLuamFile (source, read));
        return true;
    }

    // The record's lostSigns stays empty for other formats, so it does not block saving; the
    // target is a separate Luam file, not the source.
    LuamCheck check;
    check.headerComments.add (i18n::translateWithArgs ("D'après %1", { source.getFileName() }));
    setSong (read, source, luamTargetBeside (source), false, check);
    return true;
}

bool EditorDocument::importFile (const juce::File& source, juce::String& error,
                                 const juce::String& sourceName)
{
    Song read;
    if (!loadSongFile (source, read, error))
        return false;

    const auto shownName = sourceName.isNotEmpty() ? sourceName : source.getFileName();

    LuamCheck check;
    if (isLuamFile (source))
    {
        check = checkLuamFile (source, read);
        // Added after the comments the source already had. Without a sourceName, a Luam import
        // gets no such line.
        if (sourceName.isNotEmpty())
            check.headerComments.add (i18n::translateWithArgs ("D'après %1", { sourceName }));
        // Must run before lostSigns is cleared below. With the name "Valse" and the signs "a" and
        // "b", the line reads "Importé de Valse ; perdu : a, b".
        if (!check.lostSigns.isEmpty())
            check.headerComments.add (i18n::translateWithArgs (
                "Importé de %1 ; perdu : %2", { shownName, check.lostSigns.joinIntoString (", ") }));
        // An imported copy is a new score: what it lost is noted above, and nothing stops it
        // from being saved.
        check.lostSigns.clear();
    }
    else
    {
        check.headerComments.add (i18n::translateWithArgs ("D'après %1", { shownName }));
    }

    setSong (read, {}, {}, false, check);
    return true;
}

juce::String handName (int hand)
{
    if (hand == 0)
        return i18n::translate ("main droite");
    if (hand == 1)
        return i18n::translate ("main gauche");
    // Every value other than 0 and 1 ends here, not just 2.
    return i18n::translate ("pédalier");
}

// The extension comes with its dot, so the list has dots too: "Song.KTR" is compared as ".ktr". A
// name without an extension gives an empty string, which matches none of them.
bool isLuamFile (const juce::File& candidate)
{
    // Not the framework's extension test, whose case folding follows the process locale.
    return juce::StringArray ({ ".luam", ".ktr", ".luamusic" })
        .contains (text::toLowerCase (candidate.getFileExtension()));
}
} // namespace mv::editor
