// The document's writes: saving over the target with a one-time backup, saving under another
// name or into the learner's folder, exporting, and the autosave file.

#include "EditorDocument.h"

#include "NoteOrder.h"
#include "PdfExport.h"

#include "formats/ExportFormats.h"
#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "library/SongFiles.h"
#include "song/CheckedFileWriting.h"
#include "song/luam/Reader.h"
#include "song/luam/Writer.h"

#include <algorithm>

namespace mv::editor
{
namespace
{
/** A file named like another with a suffix appended to its full name ("Valse.luam.orig"),
    built from the path so that no name is read as a home folder. */
juce::File withSuffix (const juce::File& file, const char* suffix)
{
    return juce::File (file.getFullPathName() + suffix);
}

/** The longest name, in UTF-8 bytes, of a title-made base name: 255 bytes leave room for
    "(9999)", ".luam", ".edit" or ".orig" and the ".tmp" of a checked write. */
constexpr size_t maxBaseNameBytes = 255 - 6 - 5 - 5 - 4;

// Cuts before the first character that would pass the limit: "éé" is 4 bytes, so with a limit of 3
// it becomes "é".
juce::String cutToBytes (const juce::String& text, size_t maxBytes)
{
    if (text.getNumBytesAsUTF8() <= maxBytes)
        return text;

    // Whole characters only: a cut inside a multi-byte sequence would leave ill-formed UTF-8.
    juce::String cut;
    size_t bytes = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        cut += juce::String::charToString (c);
    }
    return cut;
}

/** Keeps a copy of the file under the backup's name, written whole before it appears. */
bool copyChecked (const juce::File& source, const juce::File& backup)
{
    juce::MemoryBlock bytes;
    return source.loadFileAsData (bytes)
           && replaceFileThroughTemporary (backup, bytes.getData(), bytes.getSize());
}
} // namespace

// Returns the first free name made from the title, such as "Valse.luam", then "Valse(2).luam", up
// to "Valse(9999).luam", or an empty File when all of them are taken.
juce::File libraryFileFor (const juce::File& folder, const juce::String& title)
{
    // Trimmed again after the cut, which may have left a space at the end.
    auto base = cutToBytes (juce::File::createLegalFileName (title.trim()), maxBaseNameBytes).trim();
    if (base.isEmpty())
        base = i18n::translate ("Partition");

    for (int n = 1; n <= 9999; ++n)
    {
        const auto candidate =
            fileNamedIn (folder, base + (n == 1 ? juce::String() : "(" + juce::String (n) + ")") + ".luam");
        // exists() follows links, so a link whose destination is gone would look like a free name
        // without the second test.
        if (candidate != juce::File() && !candidate.exists() && !candidate.isSymbolicLink())
            return candidate;
    }
    return {};
}

// Works on a copy of headerComments, so repeated saves don't pile up lines. The credit is left out
// when the same text is already there; the extra line goes last.
juce::StringArray EditorDocument::headerCommentsFor (const juce::String& extraLine) const
{
    auto lines = headerComments;
    const auto credit = i18n::translateWithArgs (
        "Partition modifiée dans l'éditeur de %1 (section « Éditer »).", { productName });
    if (!lines.contains (credit, false))
        lines.add (credit);
    if (extraLine.isNotEmpty())
        lines.add (extraLine);
    return lines;
}

// Writes the song over the target. The refusals and the backup come before the write, and the
// document's state changes after it, so a failure leaves the song marked as unsaved.
bool EditorDocument::save (juce::String& error, juce::StringArray* warnings)
{
    // Writing would drop these signs from the target, so the save stops here; saveAs accepts them
    // and notes the loss in the new file.
    if (!lostSigns.isEmpty())
    {
        error = i18n::translateWithArgs (
            "Cette partition contient des signes que l'éditeur ne garde pas encore : %1",
            { lostSigns.joinIntoString (", ") });
        return false;
    }
    if (target == juce::File())
    {
        error = i18n::translate ("Aucun fichier où enregistrer la partition.");
        return false;
    }

    const auto autosave = autosaveFile();

    // Applies when the target is the very file the song was opened from. "Valse.luam" is kept as
    // "Valse.luam.orig"; an existing backup is left as it is, so later saves don't replace the
    // first copy. If the copy fails, the target is not touched.
    if (openedFromLuam && target == file && target.existsAsFile())
    {
        const auto backup = withSuffix (target, ".orig");
        if (!backup.exists() && !backup.isSymbolicLink() && !copyChecked (target, backup))
        {
            error = i18n::translateWithArgs ("Impossible de garder l'original : %1",
                                             { backup.getFullPathName() });
            return false;
        }
    }

    if (!saveLuamFile (song, target, error, headerCommentsFor ({}), rights, warnings))
        return false;

    savedSong = song;
    // The target is now a file written from here, not one that was opened, so later saves make no
    // backup of it.
    if (file != target)
    {
        file = target;
        openedFromLuam = false;
    }
    // Removed after the write succeeded; until then it may hold the newest copy of the edits.
    autosave.deleteFile();
    return true;
}

// Makes the written file the document's new target. Another extension is replaced, so "Valse.mid"
// becomes "Valse.luam" in the same folder.
bool EditorDocument::saveAs (const juce::File& dest, juce::String& error, juce::StringArray* warnings)
{
    const auto luam =
        dest.hasFileExtension ("luam")
            ? dest
            : fileNamedIn (dest.getParentDirectory(), dest.getFileNameWithoutExtension() + ".luam");
    if (luam == juce::File())
    {
        error = i18n::translateWithArgs ("Impossible d'écrire %1", { dest.getFullPathName() });
        return false;
    }

    // Saving over the opened file goes through save, which keeps the backup and refuses to lose
    // signs.
    if (luam == file && openedFromLuam)
        return save (error, warnings);

    // Built while file and lostSigns still describe the source; both are changed once the write
    // succeeds.
    juce::String extraLine;
    if (!lostSigns.isEmpty())
        extraLine = i18n::translateWithArgs ("Copie simplifiée de %1 ; perdu : %2",
                                             { file.getFileName(), lostSigns.joinIntoString (", ") });

    if (!saveLuamFile (song, luam, error, headerCommentsFor (extraLine), rights, warnings))
        return false;

    // autosaveFile() is derived from target, so the former one must be removed before target
    // changes. It stays when the new target would use the same path.
    if (const auto former = autosaveFile(); former != withSuffix (luam, ".edit"))
        former.deleteFile();
    target = luam;
    file = luam;
    openedFromLuam = false;
    lostSigns.clear();
    savedSong = song;
    return true;
}

// A target already inside the folder, at any depth, is saved in place; otherwise the song gets a
// free name there through saveAs, and that file becomes the target for the next call.
bool EditorDocument::saveToLibrary (const juce::File& folder, juce::String& error,
                                    juce::StringArray* warnings)
{
    if (target != juce::File() && target.isAChildOf (folder))
        return save (error, warnings);

    if (!folder.isDirectory() && !folder.createDirectory())
    {
        error = i18n::translateWithArgs ("Impossible de créer le dossier %1", { folder.getFullPathName() });
        return false;
    }

    const auto dest = libraryFileFor (folder, song.title);
    if (dest == juce::File())
    {
        error = i18n::translateWithArgs ("Aucun nom libre pour « %1 » dans le dossier %2",
                                         { song.title.trim(), folder.getFullPathName() });
        return false;
    }
    return saveAs (dest, error, warnings);
}

// Writes a copy and leaves target, file and savedSong alone, so unsaved changes still count as
// unsaved afterwards. The format follows from the destination's file name.
bool EditorDocument::exportTo (const juce::File& dest, juce::String& error, juce::StringArray* warnings)
{
    const auto format = exportFormatFor (dest);
    if (!format)
    {
        error = i18n::translate ("Format d'export inconnu : choisis .musicxml, .mxl, .mid, .luam ou .pdf.");
        return false;
    }
    // Writing here would go around the backup and the lost-signs check in save.
    if (dest == file || dest == target)
    {
        error = i18n::translate ("Choisis un autre fichier : celui-ci est la partition ouverte.");
        return false;
    }

    const auto footerLine = footerText();
    switch (*format)
    {
        case ExportFormat::luam:
            return saveLuamFile (song, dest, error, headerCommentsFor (footerLine), rights, warnings);
        case ExportFormat::musicXml:
        case ExportFormat::mxl:
            return writeMusicXmlFile (song, dest, error, rights, warnings, footerLine);
        case ExportFormat::midi:
            return writeMidiFile (song, dest, error, warnings, footerLine);
        case ExportFormat::pdf:
            return exportPdf (song, dest, error, nullptr, pageFormat, footerLine);
    }
    return false;
}

// "Valse.luam" gives "Valse.luam.edit"; without a target the result is an empty File, which the
// callers test for.
juce::File EditorDocument::autosaveFile() const
{
    return target == juce::File() ? juce::File() : withSuffix (target, ".edit");
}

// Does not touch savedSong, so the document still counts as changed after an autosave.
bool EditorDocument::writeAutosave (juce::String& error) const
{
    const auto autosave = autosaveFile();
    if (autosave == juce::File())
    {
        error = i18n::translate ("Aucun fichier où enregistrer la partition.");
        return false;
    }
    return saveLuamFile (song, autosave, error, headerCommentsFor ({}), rights, nullptr);
}

// Tells whether the autosave holds the same song as the editor. A missing and an unreadable file
// both answer false.
bool EditorDocument::autosaveMatches() const
{
    const auto autosave = autosaveFile();
    if (autosave == juce::File() || !autosave.existsAsFile())
        return false;

    Song read;
    juce::String error;
    if (!readLuamFile (autosave, read, error))
        return false;
    // Brings the notes into the editor's order before comparing; the stable sort keeps equal notes
    // in file order.
    std::stable_sort (read.notes.begin(), read.notes.end(), noteLess);
    return sameSong (read, song);
}

// Replaces the song only once the file has been read in full, so a failure leaves the current one.
// savedSong stays, so the restored song is compared with the last save.
bool EditorDocument::restoreAutosave (juce::String& error)
{
    const auto autosave = autosaveFile();
    Song read;
    juce::String readError;
    if (autosave == juce::File() || !autosave.existsAsFile() || !readLuamFile (autosave, read, readError))
    {
        error = readError.isNotEmpty() ? readError : i18n::translate ("Aucun fichier de secours.");
        return false;
    }

    std::stable_sort (read.notes.begin(), read.notes.end(), noteLess);
    song = std::move (read);
    // Undo steps and selection indexes refer to the notes just replaced.
    undoManager.clearUndoHistory();
    selection.clear();
    ++changeCount;
    return true;
}
} // namespace mv::editor
