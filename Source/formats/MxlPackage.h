#pragma once

/** Compressed MusicXML: the zip package of one MusicXML document.

    Exactly three entries, in this order: "mimetype" (stored, so that the type can be read at
    a fixed place), "META-INF/container.xml" pointing at the score, and "score.musicxml", both
    deflated at level 9. Every entry carries the time of the export. Any thread.
*/

#include <juce_core/juce_core.h>

namespace mv::editor
{
/** The whole package in memory; false only when the framework cannot build it. */
bool makeMxlPackage (const juce::String& musicXml, juce::MemoryBlock& package);

/** The container text naming "score.musicxml" as the root file (188 bytes). */
juce::String mxlContainerText();
} // namespace mv::editor
