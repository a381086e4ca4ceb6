// Luam write then read: a song that the reader gave must come back from the writer unchanged,
// unless the writer said in its warnings what it changed.

#include "song/luam/Reader.h"
#include "song/luam/Writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// Prints the field and the whole written text, then aborts so that the fuzzer keeps the input. It
// never returns, so the first difference found is the only one reported.
[[noreturn]] void changed (const char* what, const juce::String& text)
{
    std::fprintf (stderr, "silent change: %s\n--- written ---\n%s\n", what, text.toRawUTF8());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::Song song;
    juce::String error;
    if (!mv::readLuamData ((const char*) data, size, "fuzz", song, error))
        return 0;

    juce::StringArray warnings;
    const auto text = mv::writeLuam (song, {}, {}, &warnings);

    mv::Song back;
    // A named UTF-8 copy: the reader takes a pointer and a length in bytes, not characters.
    const auto bytes = text.toStdString();
    if (!mv::readLuamData (bytes.data(), bytes.size(), "fuzz", back, error))
    {
        // Text that does not read back is tolerated only when the writer gave a warning.
        if (warnings.isEmpty())
            changed (("the written text does not read: " + error).toRawUTF8(), text);
        return 0;
    }
    // One warning, whatever it is about, excuses the whole song from the comparison below.
    if (!warnings.isEmpty())
        return 0;

    // The lists are compared element by element, so both songs are sorted first: a mere difference
    // in order should not count as a change.
    song.sort();
    back.sort();
    if (back.title != song.title)
        changed ("title", text);
    if (back.composer != song.composer)
        changed ("composer", text);
    if (back.tempo != song.tempo)
        changed ("tempo", text);
    // The numbers are compared separately: 3/4 coming back as 6/8 is a change, though both bars
    // last equally long.
    if (back.timeSignatureNumerator() != song.timeSignatureNumerator()
        || back.timeSignatureDenominator() != song.timeSignatureDenominator()
        || back.beatsPerBar() != song.beatsPerBar())
        changed ("metre", text);
    if (back.keyFifths != song.keyFifths)
        changed ("key", text);
    if (back.notes != song.notes)
        changed ("notes", text);
    if (back.marks != song.marks)
        changed ("marks", text);
    if (back.instrument != song.instrument)
        changed ("instrument", text);
    if (back.preset != song.preset)
        changed ("preset", text);
    if (back.organEvents != song.organEvents)
        changed ("organ events", text);
    return 0;
}
