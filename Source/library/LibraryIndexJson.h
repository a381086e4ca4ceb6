#pragma once

/** Reading the library index "library.json" as JSON, within bounds.

    The index is outside input: a file larger than maxIndexBytes is refused before it is read,
    and the text is read by the checked JSON reader, which refuses nesting deeper than
    maxIndexNesting and numbers past 64 bits. Any thread.
*/

#include <juce_core/juce_core.h>

namespace mv
{
constexpr juce::int64 maxIndexBytes = 64 * 1024 * 1024;
constexpr int maxIndexNesting = 64;

/** Parses text as JSON into result. False, with result void, for text that is not JSON or that
    nests deeper than maxNesting. */
bool parseJsonWithinBounds (const juce::String& text, juce::var& result, int maxNesting = maxIndexNesting);

/** Reads the whole file as text (UTF-8 with or without byte-order mark, UTF-16 with one, else
    Windows-1252, as the framework reads text files) and parses it. False for a file that cannot
    be opened, holds more than maxIndexBytes, or is not JSON within bounds. */
bool readIndexJson (const juce::File& file, juce::var& result);
} // namespace mv
