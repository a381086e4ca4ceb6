/*
 * Picks an export format from a file's extension and writes a song as MusicXML or MIDI. Both
 * writers build the complete output in memory before writeBytes touches the disk, so a failure
 * while building leaves the target alone. Each returns false with a translated message in error
 * when it fails.
 */
#include "formats/ExportFormats.h"

#include "formats/MidiFileWriter.h"
#include "formats/MusicXmlWriter.h"
#include "formats/MxlPackage.h"
#include "i18n/Translation.h"
#include "song/CheckedFileWriting.h"

namespace mv::editor
{
namespace
{
// The error text is set only on failure; after a success it keeps whatever the caller had in it.
bool writeBytes (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    if (replaceFileThroughTemporary (file, data, size))
        return true;

    error = i18n::translateWithArgs ("Impossible d'écrire %1", { file.getFullPathName() });
    return false;
}
} // namespace

std::optional<ExportFormat> exportFormatFor (const juce::File& file)
{
    // The extension comes with its dot, so ".MXL" becomes "mxl". A file without an extension gives
    // an empty text and no format.
    const auto extension = file.getFileExtension().fromFirstOccurrenceOf (".", false, false).toLowerCase();
    if (extension == "luam")
        return ExportFormat::luam;
    if (extension == "musicxml" || extension == "xml")
        return ExportFormat::musicXml;
    if (extension == "mxl")
        return ExportFormat::mxl;
    if (extension == "mid" || extension == "midi")
        return ExportFormat::midi;
    if (extension == "pdf")
        return ExportFormat::pdf;
    return std::nullopt;
}

bool writeMusicXmlFile (const Song& song, const juce::File& file, juce::String& error,
                        const juce::String& rights, juce::StringArray* losses, const juce::String& footer)
{
    const auto text = songToMusicXml (song, rights, losses, footer);

    // Any extension other than mxl, even an unknown one, gets plain text. The byte count leaves
    // out the string's terminating zero, so none ends up in the file.
    if (exportFormatFor (file) != ExportFormat::mxl)
        return writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), error);

    juce::MemoryBlock package;
    if (!makeMxlPackage (text, package))
    {
        error = i18n::translateWithArgs ("Impossible d'écrire %1", { file.getFullPathName() });
        return false;
    }
    return writeBytes (file, package.getData(), package.getSize(), error);
}

bool writeMidiFile (const Song& song, const juce::File& file, juce::String& error, juce::StringArray* losses,
                    const juce::String& footer)
{
    const auto midi = songToMidiFile (song, losses, footer);

    juce::MemoryOutputStream bytes;
    // The 1 selects the MIDI file format with several simultaneous tracks.
    if (!midi.writeTo (bytes, 1))
    {
        error = i18n::translateWithArgs ("Impossible d'écrire %1", { file.getFullPathName() });
        return false;
    }
    return writeBytes (file, bytes.getData(), bytes.getDataSize(), error);
}
} // namespace mv::editor
