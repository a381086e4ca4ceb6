#pragma once

/** What one recognition found and read: the grand-staff systems of every page, the tokens and
    song of each, and the song of all systems joined. Plain values, copied when the review reads
    a score again, moved into the review, and shared between threads only through a shared
    pointer. */

#include "OmrSource.h"
#include "OmrStats.h"
#include "song/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace mv
{
struct PageWorkspace;

/** One grand-staff system found on a page. */
struct FoundSystem
{
    /** Zero-based index of the page it was found on. */
    std::int32_t page = 0;
    /** Where it lies on its straightened page. */
    juce::Rectangle<std::int32_t> area;
    /** Its picture (single channel), at most 384 pixels high. */
    juce::Image image;
    /** The model's tokens, separated by single blanks; empty until read. */
    juce::String tokens;
    /** Why it was not read; empty when it was. */
    juce::String error;
    /** The song read from this system alone. */
    Song song;
};

struct OmrResult
{
    /** The model that actually read the systems. */
    OmrSource source = OmrSource::printed;
    /** Page by page, each page's systems from top to bottom. */
    std::vector<FoundSystem> systems;
    /** The MusicXML of every system read, joined into one score. */
    juce::String musicXml;
    OmrStats stats;
    /** The pages of the file that were left out, each with its note ("Page 3 du PDF trop lourde
        à dessiner : laissée de côté."), for the review. */
    juce::StringArray pageNotes;
    /** The song read from `musicXml`. */
    Song song;

    /** Finds the systems of a page image and appends them. `workspace` is the calling worker's
        own (one per thread). */
    void addPage (const juce::Image& page, int pageIndex, PageWorkspace& workspace);
};
} // namespace mv
