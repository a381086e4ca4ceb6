// The document's writes in scratch folders: the one-time backup, the refusal while lost signs
// remain and the simplified copy, library names made from titles, exports read back, the
// credit line and the autosave file.

#include "editor/EditorDocument.h"

#include "editor/NoteOrder.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/SongFiles.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mv;
using namespace mv::editor;

namespace
{
// A folder for one test, made on construction and removed with its whole content on destruction.
// Each test declares it before its documents, so it is destroyed after them and no document
// outlives the files it points to.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    // Goes through fileNamedIn because JUCE's getChildFile reads some names as paths: on Unix-like
    // systems one beginning with ~ is taken as a home folder, not as a child.
    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto file = fileNamedIn (folder, name);
        // Plain UTF-8 without a byte order mark and with bare \n: JUCE's default would turn line
        // ends into \r\n, and the later comparisons of the file with the raw literal would fail.
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        return file;
    }

    // Lists direct children, folders included, so that a comparison with the exact list also
    // catches a stray backup, autosave or temporary file.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            result.add (f.getFileName());
        // The file system gives entries in no fixed order. The case-sensitive sort puts Valse.luam
        // before Valse.luam.orig.
        result.sort (false);
        return result;
    }

    // The Uuid keeps tests that run side by side out of each other's files. As a member
    // initialiser it is set before the constructor body creates the folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qp-document-saving-" + juce::Uuid().toString());
};

const char* const valse = R"(-- Valse
-- Recopiée à la main
song { format = "luam", version = "0.5", title = "Valse", copyright = "CC0" }
tempo("1:1", 120)
time_signature("1:1", "3/4")
track "Piano" { staves = 2 }
notes("1:1", "Piano", "C4 E4 G4 |", { hand = "right" })
)";

// The same bar between repeat_start and repeat_end. These two lines are what fills lostSigns on
// opening and makes save refuse.
const char* const valseWithRepeats = R"(-- Valse
song { format = "luam", version = "0.5", title = "Valse" }
tempo("1:1", 120)
time_signature("1:1", "3/4")
track "Piano" { staves = 2 }
repeat_start("1:1")
notes("1:1", "Piano", "C4 E4 G4 |", { hand = "right" })
repeat_end("2:1")
)";

// The credit without its leading "-- ", which the caller adds. It goes through the translation, so
// the comparison holds whichever language is active.
juce::String credit()
{
    return i18n::translateWithArgs ("Partition modifiée dans l'éditeur de %1 (section « Éditer »).",
                                    { "Quenbrel Piano" });
}

// One 4/4 bar for two hands, each note given as start, length and pitch first, then the hand. The
// bass note 48 starts at beat 0 but stands last, so the list is deliberately not in note order.
Song titled (const juce::String& title)
{
    Song song;
    song.title = title;
    song.setTimeSignature (4, 4);
    song.notes = { { 0.0, 1.0, 60, 0, 0, 0, 0 }, { 1.0, 2.0, 64, 0, 0, 0, 0 }, { 0.0, 4.0, 48, 1, 0, 0, 0 } };
    return song;
}

// The modified state is worked out by comparing contents, not kept as a flag: a save has to bring
// savedSong level with song for this to turn false.
bool modified (const EditorDocument& document) { return !sameSong (document.song, document.savedSong); }
} // namespace

// Two different edits are saved in a row. The backup has to hold the text from before the first
// one; a backup renewed at each save would end up holding the version with note 67 instead.
TEST (DocumentSaving, FirstSaveKeepsTheOriginalOnceAndLaterSavesLeaveIt)
{
    Scratch scratch;
    const auto file = scratch.write ("Valse.luam", utf8 (valse));
    EditorDocument document;
    juce::String error;
    ASSERT_TRUE (document.open (file, error)) << error;

    ASSERT_TRUE (document.writeNote (67, 0));
    // Written before the save so that there is an autosave for the save to remove.
    ASSERT_TRUE (document.writeAutosave (error)) << error;
    ASSERT_TRUE (document.save (error)) << error;
    EXPECT_FALSE (modified (document));
    EXPECT_FALSE (document.autosaveFile().exists()) << "a save drops the autosave";

    // Changes the content again, so the second save really writes something other than the first.
    ASSERT_TRUE (document.writeNote (69, 0));
    ASSERT_TRUE (document.save (error)) << error;

    // The exact list rules out a second backup as well as a leftover autosave.
    EXPECT_EQ (scratch.names(), juce::StringArray ({ "Valse.luam", "Valse.luam.orig" }));
    EXPECT_EQ (fileNamedIn (scratch.folder, "Valse.luam.orig").loadFileAsString(), utf8 (valse));
    EXPECT_TRUE (document.openedFromLuam);

    // Reopened after many saves: the kept comments and the credit line, each once.
    for (int i = 0; i < 3; ++i)
    {
        // Every pass reads what the previous one wrote. If opening kept a line that saving adds by
        // itself, the header would grow by one line each time.
        EditorDocument again;
        ASSERT_TRUE (again.open (file, error)) << error;
        ASSERT_TRUE (again.save (error)) << error;
    }
    const auto text = file.loadFileAsString();
    const auto lines = juce::StringArray::fromLines (text);
    // Five saves have gone over the file by now, two above and three in the loop, and the credit
    // still stands there once.
    EXPECT_EQ (std::count (lines.begin(), lines.end(), "-- " + credit()), 1);
    // The first and the last position agree, so the comment has not been doubled.
    EXPECT_EQ (text.indexOf (utf8 ("Recopiée à la main")), text.lastIndexOf (utf8 ("Recopiée à la main")));
    EXPECT_TRUE (text.contains ("copyright = \"CC0\""));
}

// Opening a score with repeats succeeds; the refusal comes at save, where the repeats would be
// overwritten for good. Writing a simplified copy under another name is the way out, and from then
// on the document belongs to the copy.
TEST (DocumentSaving, LostSignsRefuseSaveUntilSavedAsASimplifiedCopy)
{
    Scratch scratch;
    const auto file = scratch.write ("Valse.luam", utf8 (valseWithRepeats));
    EditorDocument document;
    juce::String error;
    ASSERT_TRUE (document.open (file, error)) << error;
    ASSERT_FALSE (document.lostSigns.isEmpty());

    EXPECT_FALSE (document.save (error));
    // The entry of lostSigns as the user reads it, used again below for the header of the copy.
    const auto repeats = i18n::translate ("reprises (développées à l'ouverture)");
    EXPECT_EQ (error, i18n::translateWithArgs (
                          "Cette partition contient des signes que l'éditeur ne garde pas encore : %1",
                          { repeats }));
    // The refusal comes before any writing: the score is untouched, and line for line the folder
    // holds no backup either.
    EXPECT_EQ (file.loadFileAsString(), utf8 (valseWithRepeats));
    EXPECT_EQ (scratch.names(), juce::StringArray ({ "Valse.luam" }));

    const auto copy = scratch.folder.getChildFile ("Copie.luam");
    ASSERT_TRUE (document.saveAs (copy, error)) << error;
    // The copy contains all that the document still has, so nothing stands in the way of later
    // saves.
    EXPECT_TRUE (document.lostSigns.isEmpty());
    EXPECT_EQ (document.targetFile(), copy);
    EXPECT_EQ (document.file, copy);
    // The document no longer stands for the file it was opened from. In the first test this flag
    // stays true and a backup is made; here it is false and none appears.
    EXPECT_FALSE (document.openedFromLuam);
    EXPECT_TRUE (copy.loadFileAsString().contains (
        "-- " + i18n::translateWithArgs ("Copie simplifiée de %1 ; perdu : %2", { "Valse.luam", repeats })));

    // A later edit goes to the copy by plain save, while the score with its repeats keeps its
    // text.
    ASSERT_TRUE (document.writeNote (72, 0));
    EXPECT_TRUE (document.save (error)) << error;
    EXPECT_EQ (file.loadFileAsString(), utf8 (valseWithRepeats));
    EXPECT_FALSE (fileNamedIn (scratch.folder, "Copie.luam.orig").exists());
}

TEST (DocumentSaving, SaveAsMakesTheNameLuamAndNeedsATarget)
{
    Scratch scratch;
    EditorDocument document;
    // The empty second argument leaves the document without a target, which is what makes the next
    // save fail.
    document.loadSong (titled ("Valse"), {});
    juce::String error;
    EXPECT_FALSE (document.save (error));
    EXPECT_EQ (error, i18n::translate ("Aucun fichier où enregistrer la partition."));

    // The extension given is replaced, not added to: Valse.xml becomes Valse.luam, and no file is
    // left under the name that was asked for.
    ASSERT_TRUE (document.saveAs (scratch.folder.getChildFile ("Valse.xml"), error)) << error;
    EXPECT_EQ (scratch.names(), juce::StringArray ({ "Valse.luam" }));
    EXPECT_EQ (document.targetFile(), scratch.folder.getChildFile ("Valse.luam"));
    EXPECT_FALSE (modified (document));
}

TEST (DocumentSaving, LibraryNamesComeFromTheTitleAndStayInTheFolder)
{
    Scratch scratch;
    // Only a path so far. Nothing here creates the folder, so the first saveToLibrary has to.
    const auto library = scratch.folder.getChildFile ("Mes partitions");
    juce::String error;

    // Saves a fresh document each time, so each call must find a new name rather than go over an
    // earlier file. It also checks that score and autosave both land directly in the library,
    // whatever the title looks like, and returns the name chosen.
    const auto saveTitled = [&] (const juce::String& title)
    {
        EditorDocument document;
        document.loadSong (titled (title), {});
        EXPECT_TRUE (document.saveToLibrary (library, error)) << error;
        EXPECT_TRUE (document.targetFile().existsAsFile());
        EXPECT_EQ (document.targetFile().getParentDirectory(), library);
        EXPECT_TRUE (document.writeAutosave (error)) << error;
        EXPECT_EQ (document.autosaveFile().getParentDirectory(), library);
        return document.targetFile().getFileName();
    };

    // The outer spaces, the colon and the question mark go. The next title cleans up to the same
    // name, which is taken by then, so it gets (2).
    EXPECT_EQ (saveTitled ("  Sonate: Nr 1?  "), "Sonate Nr 1.luam");
    EXPECT_EQ (saveTitled ("Sonate: Nr 1?"), "Sonate Nr 1(2).luam");
    EXPECT_EQ (saveTitled (""), i18n::translate ("Partition") + ".luam");
    EXPECT_EQ (saveTitled ("~menuet"), "~menuet.luam");
    // The two dots are kept as the name and .luam is added, which gives three dots in a row: an
    // ordinary file and not the parent folder.
    EXPECT_EQ (saveTitled (".."), "...luam");

    // 128 characters of four bytes each would make a name of 512 bytes.
    juce::String clefs;
    for (int i = 0; i < 128; ++i)
        clefs += utf8 ("𝄞");
    const auto name = saveTitled (clefs);
    // Many file systems allow 255 bytes for a name, and .orig or .edit adds five. The bound leaves
    // 246 bytes for the name; less the five of .luam, that is room for 60 clefs at most, since 60
    // × 4 + 5 = 245.
    EXPECT_LE (name.getNumBytesAsUTF8() + 5 + 4, 255u);
    EXPECT_TRUE (name.startsWith (utf8 ("𝄞𝄞")));
    // A cut counted in bytes alone could fall inside the four bytes of a clef and leave a broken
    // character before the extension.
    EXPECT_TRUE (name.endsWith (utf8 ("𝄞.luam"))) << "cut between characters";

    // Saving again goes over the file it already has in the library.
    EditorDocument document;
    // A third document with the same cleaned title, so its first save takes (3).
    document.loadSong (titled ("Sonate: Nr 1?"), {});
    ASSERT_TRUE (document.saveToLibrary (library, error));
    const auto first = document.targetFile();
    ASSERT_TRUE (document.writeNote (70, 0));
    // The document has a file in this library by now. Looking for a free name again would leave a
    // (4) beside it at each save.
    ASSERT_TRUE (document.saveToLibrary (library, error));
    EXPECT_EQ (document.targetFile(), first);
    EXPECT_EQ (first.getFileName(), "Sonate Nr 1(3).luam");
}

TEST (DocumentSaving, LibraryRefusesWhenEveryNumberedNameIsTaken)
{
    Scratch scratch;
    scratch.write ("Valse.luam", "x");
    // With Valse.luam itself this takes 9999 names. Empty files are enough, since a name counts as
    // taken once the file exists.
    for (int n = 2; n <= 9999; ++n)
        ASSERT_TRUE (scratch.folder.getChildFile ("Valse(" + juce::String (n) + ").luam").create());

    // An empty File means that no name is free. saveToLibrary has to turn it into an error and
    // must not fall back on the unnumbered name, whose text is checked at the end.
    EXPECT_EQ (libraryFileFor (scratch.folder, "Valse"), juce::File());
    EditorDocument document;
    document.loadSong (titled ("Valse"), {});
    juce::String error;
    EXPECT_FALSE (document.saveToLibrary (scratch.folder, error));
    EXPECT_FALSE (error.isEmpty());
    EXPECT_EQ (scratch.folder.getChildFile ("Valse.luam").loadFileAsString(), "x");
}

TEST (DocumentSaving, ExportsReadBackAndChangeNothing)
{
    Scratch scratch;
    EditorDocument document;
    // The target is a path where no file exists yet, so it can be seen below that exporting
    // neither creates it nor moves the document to another file.
    document.loadSong (titled ("Valse"), scratch.folder.getChildFile ("Valse.luam"));
    ASSERT_TRUE (document.writeNote (67, 0));
    // Taken after the edit: the exports must hold the current content, not the last saved one.
    const auto song = document.song;
    juce::String error;

    // The extension alone chooses the format; .musicxml and .xml are both accepted for MusicXML.
    for (const auto* name : { "v.musicxml", "v.xml", "v.mxl", "v.mid", "v.luam" })
    {
        SCOPED_TRACE (name);
        const auto dest = scratch.folder.getChildFile (name);
        ASSERT_TRUE (document.exportTo (dest, error)) << error;
        Song read;
        ASSERT_TRUE (loadSongFile (dest, read, error)) << error;
        // A reader may return notes in its own order, while the document keeps them by noteLess.
        // Without the sort, the comparison by index would pair different notes.
        std::stable_sort (read.notes.begin(), read.notes.end(), noteLess);
        // Stops the test on a difference in size, so that the loop below cannot index past the end
        // of the notes read.
        ASSERT_EQ (read.notes.size(), song.notes.size());
        for (size_t i = 0; i < song.notes.size(); ++i)
        {
            EXPECT_EQ (read.notes[i].pitch, song.notes[i].pitch);
            // The starts pass through each format's own way of writing time, hence a small
            // tolerance instead of equality.
            EXPECT_NEAR (read.notes[i].start, song.notes[i].start, 1e-6);
        }
    }
    const auto pdf = scratch.folder.getChildFile ("v.pdf");
    ASSERT_TRUE (document.exportTo (pdf, error)) << error;
    // A PDF cannot be read back as a song, so its opening signature is checked instead.
    EXPECT_TRUE (pdf.loadFileAsString().startsWith ("%PDF-1.4"));

    EXPECT_EQ (document.targetFile(), scratch.folder.getChildFile ("Valse.luam"));
    EXPECT_TRUE (modified (document)) << "an export is not a save";
    EXPECT_FALSE (document.targetFile().exists());

    // Refusals write nothing.
    const auto before = scratch.names();
    // Refused although no file exists there yet: it is being the document's target that counts,
    // not what is on disk. An export there would be a save that bypasses the backup and the
    // modified state.
    EXPECT_FALSE (document.exportTo (document.targetFile(), error));
    EXPECT_EQ (error, i18n::translate ("Choisis un autre fichier : celui-ci est la partition ouverte."));
    EXPECT_FALSE (document.exportTo (scratch.folder.getChildFile ("v.txt"), error));
    EXPECT_EQ (error,
               i18n::translate ("Format d'export inconnu : choisis .musicxml, .mxl, .mid, .luam ou .pdf."));
    EXPECT_EQ (scratch.names(), before);
}

TEST (DocumentSaving, AutosaveWritesMatchesAndRestores)
{
    Scratch scratch;
    const auto file = scratch.write ("Valse.luam", utf8 (valse));
    EditorDocument document;
    juce::String error;
    ASSERT_TRUE (document.open (file, error)) << error;
    // The suffix follows the whole file name, extension included.
    EXPECT_EQ (document.autosaveFile(), scratch.folder.getChildFile ("Valse.luam.edit"));
    // No autosave exists yet, which counts as not matching and not as an error.
    EXPECT_FALSE (document.autosaveMatches());
    EXPECT_FALSE (document.restoreAutosave (error));
    EXPECT_EQ (error, i18n::translate ("Aucun fichier de secours."));

    ASSERT_TRUE (document.writeNote (72, 0));
    ASSERT_TRUE (document.writeNote (74, 0));
    ASSERT_TRUE (document.writeAutosave (error)) << error;
    // The comparison is with the song in memory, so it holds right after writing although the
    // score on disk is older.
    EXPECT_TRUE (document.autosaveMatches());
    const auto autosaved = document.song;
    EXPECT_EQ (file.loadFileAsString(), utf8 (valse)) << "the autosave leaves the score alone";

    // Reopened as after a crash: the autosave differs from the file and is taken up.
    EditorDocument reopened;
    ASSERT_TRUE (reopened.open (file, error)) << error;
    // This document holds the file's content and the autosave holds two more edits. That
    // difference is how unsaved work is noticed.
    EXPECT_FALSE (reopened.autosaveMatches());
    // Gives the document an edit of its own, so that the restore has something to replace and a
    // history to clear.
    ASSERT_TRUE (reopened.writeNote (60, 0));
    const auto count = reopened.changeCount;
    ASSERT_TRUE (reopened.restoreAutosave (error)) << error;
    EXPECT_TRUE (sameSong (reopened.song, autosaved));
    // savedSong still stands for the score on disk, so the restored work counts as unsaved until
    // the next save.
    EXPECT_TRUE (modified (reopened));
    // Undo steps recorded against the replaced notes would not fit the restored ones.
    EXPECT_FALSE (reopened.undoManager.canUndo());
    EXPECT_TRUE (reopened.selection.empty());
    EXPECT_GT (reopened.changeCount, count);
    // The next save must go to the score and not to the .edit file.
    EXPECT_EQ (reopened.targetFile(), file);

    // An unreadable autosave gives the reader's message.
    ASSERT_TRUE (reopened.autosaveFile().replaceWithText ("song {"));
    EXPECT_FALSE (reopened.autosaveMatches());
    EXPECT_FALSE (reopened.restoreAutosave (error));
    EXPECT_FALSE (error.isEmpty());
    // A damaged autosave must not be reported as an absent one.
    EXPECT_NE (error, i18n::translate ("Aucun fichier de secours."));

    EditorDocument untargeted;
    // The autosave path is derived from the target. Without a target both are the empty File, and
    // writing fails with the same message as save.
    EXPECT_EQ (untargeted.autosaveFile(), juce::File());
    EXPECT_FALSE (untargeted.writeAutosave (error));
    EXPECT_EQ (error, i18n::translate ("Aucun fichier où enregistrer la partition."));
}

// Once the work is in Autre.luam, an autosave left beside Valse.luam would offer those edits again
// when the old score is reopened.
TEST (DocumentSaving, SaveAsDropsTheFormerAutosave)
{
    Scratch scratch;
    const auto file = scratch.write ("Valse.luam", utf8 (valse));
    EditorDocument document;
    juce::String error;
    ASSERT_TRUE (document.open (file, error)) << error;
    ASSERT_TRUE (document.writeNote (72, 0));
    ASSERT_TRUE (document.writeAutosave (error));
    ASSERT_TRUE (document.saveAs (scratch.folder.getChildFile ("Autre.luam"), error)) << error;
    // Valse.luam itself stays, and it has no backup because it was not overwritten.
    EXPECT_EQ (scratch.names(), juce::StringArray ({ "Autre.luam", "Valse.luam" }));
}
