#pragma once

/** The editor's export targets and the writers of the interchange files.

    A file's extension decides its format. MusicXML is written as plain text or, for ".mxl",
    as a compressed package; MIDI as a Standard MIDI File of format 1. Every file is written
    to a temporary file beside the target, each write and the flush checked, and only then
    renamed over the target: a failed export ("Impossible d'écrire %1") keeps the former file.
    The loss lines of the builders are appended even when the writing then fails.

    Any thread (the editor calls them on the message thread).
*/

#include "song/Song.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace mv::editor
{
enum class ExportFormat
{
    luam = 0,
    musicXml = 1,
    mxl = 2,
    midi = 3,
    pdf = 4
};

/** By extension, in any case: "luam"; "musicxml" or "xml"; "mxl"; "mid" or "midi"; "pdf".
    None for any other ("kar" included: karaoke files are read, never written). */
std::optional<ExportFormat> exportFormatFor (const juce::File& file);

/** songToMusicXml written as a package when the file's format is mxl, else as UTF-8 text. */
bool writeMusicXmlFile (const Song& song, const juce::File& file, juce::String& error,
                        const juce::String& rights, juce::StringArray* losses, const juce::String& footer);

/** songToMidiFile written as a Standard MIDI File of format 1. */
bool writeMidiFile (const Song& song, const juce::File& file, juce::String& error, juce::StringArray* losses,
                    const juce::String& footer);
} // namespace mv::editor
