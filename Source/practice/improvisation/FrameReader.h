#pragma once

/** Reading improvisation frames from their ".impro.json" files.

    A frame is a UTF-8 JSON object tagged "ktr-impro", version 1. Every reading error ends the
    reading with a translated message and leaves the destination unchanged; a rule that cannot
    be read is only a warning kept in the frame. Any thread may read a frame into a frame of its
    own.
*/

#include "Frame.h"

#include <string_view>

namespace mv
{
/** The largest frame file or text read, in UTF-8 bytes (16 MiB, as for song files). */
constexpr juce::int64 maxImproFrameBytes = 16 * 1024 * 1024;

/** Parses a frame. On success every member but `take` is replaced in out; on failure error
    holds the translated message and out is untouched. */
bool readImproFrame (const juce::String& jsonText, ImproFrame& out, juce::String& error);

/** The same from the bytes of a file: refused unless they are well-formed UTF-8. */
bool readImproFrameBytes (std::string_view utf8, ImproFrame& out, juce::String& error);

/** The same from a file: a missing file gives "cadre d'improvisation introuvable : %1". */
bool readImproFrameFile (const juce::File& file, ImproFrame& out, juce::String& error);

/** The pitch classes of a scale written "tonic name" (such as "A minor pentatonic"), as
    (tonic + interval) mod 12 in scale order; empty when the tonic or the name is unreadable.
    The tonic is written to tonicOut (when given) only on success. */
std::vector<int> scaleIntervals (const juce::String& scale, int* tonicOut = nullptr);
} // namespace mv
