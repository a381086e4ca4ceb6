#pragma once

/** A whole import of one PDF or image file, without the review: recognition with the import
    page limits (PageOptions' defaults), then the recognised song written as a Luam file in a
    folder of its own inside the learner's private " import" folder (PrivateWorkFolder.h), from
    which the library browser copies it or the editor opens it.

    Threads: recognition workers for the recognition; `saveImportedSong` and the names on any
    thread. */

#include "RecognitionDriver.h"

#include <juce_core/juce_core.h>

namespace mv
{

/** Recognises the file with the import limits: "Format non pris en charge : %1 (image ou PDF
    attendu)." for a file that is neither; PDF files with the printed model, images with the
    camera model; the file name without extension as the fallback title. */
bool recogniseScoreFile (const juce::File& file, OmrResult& result, juce::String& error,
                         const OmrProgress& progress = {}, const OmrCancelled& cancelled = {});

/** Recognition and saving in one call: `savedFile` is the Luam file written. Progress 1.0 once
    both succeeded; otherwise false with the message of the step that failed. */
bool runScoreImport (const juce::File& file, juce::File& savedFile, juce::String& error,
                     const OmrProgress& progress = {}, const OmrCancelled& cancelled = {},
                     juce::StringArray* warnings = nullptr);

/** Writes the song (titled after the source file when it has no title) as a Luam file in a new
    folder named by a random identifier inside the private import folder. "Aucune note reconnue
    dans %1." for a song without notes; "Impossible de créer le dossier %1" when the private
    folder cannot be made or is not the learner's own; the Luam writer's messages. */
bool saveImportedSong (Song song, const juce::File& source, juce::File& savedFile, juce::String& error,
                       juce::StringArray* warnings = nullptr);

/** A file name without extension for the title: its legal part, else the source file's name,
    else "partition"; a device name of the system (CON, NUL, COM1 …, before any dot, in any
    case) gets "_" in front. */
juce::String safeFileName (const juce::String& title, const juce::File& source);

/** The legal file-name form of the text, without blanks and dots at either end, at most 80
    characters. */
juce::String legalNamePart (const juce::String& text);

/** The file-chooser patterns of the importable files. */
juce::String scoreImageWildcard();

/** Whether the file can be imported (its extension, in any case). */
bool isScoreImageFile (const juce::File& file);
} // namespace mv
