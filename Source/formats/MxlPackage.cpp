/*
 * Builds the zip of a compressed score in memory: three named streams are queued on a builder,
 * which then writes them into the caller's block in the order they were added.
 */
#include "formats/MxlPackage.h"

namespace mv::editor
{
juce::String mxlContainerText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<container>\n"
           "  <rootfiles>\n"
           "    <rootfile full-path=\"score.musicxml\" "
           "media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
           "  </rootfiles>\n"
           "</container>\n";
}

bool makeMxlPackage (const juce::String& musicXml, juce::MemoryBlock& package)
{
    static constexpr const char mimetype[] = "application/vnd.recordare.musicxml";
    const auto container = mxlContainerText();
    const auto now = juce::Time::getCurrentTime();

    // The builder owns the streams; they read the texts in place.
    juce::ZipFile::Builder builder;
    // Level 0 stores the type uncompressed, and the minus one keeps the string's terminating zero
    // out of the entry.
    builder.addEntry (new juce::MemoryInputStream (mimetype, sizeof (mimetype) - 1, false), 0, "mimetype",
                      now);
    builder.addEntry (
        new juce::MemoryInputStream (container.toRawUTF8(), container.getNumBytesAsUTF8(), false), 9,
        "META-INF/container.xml", now);
    builder.addEntry (new juce::MemoryInputStream (musicXml.toRawUTF8(), musicXml.getNumBytesAsUTF8(), false),
                      9, "score.musicxml", now);

    // False makes the stream replace whatever the block already held instead of appending to it.
    juce::MemoryOutputStream out (package, false);
    return builder.writeToStream (out, nullptr);
}
} // namespace mv::editor
