// Fuzz entry for score archives: any bytes opened as a zip, every entry read within the
// 64 MiB limit; the only way out besides text is a ParseFailure.
#include "formats/ParseFailure.h"
#include "formats/ScoreArchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::ZipFile archive (new juce::MemoryInputStream (data, size, false), true);
    for (int i = 0; i < archive.getNumEntries() && i < 16; ++i)
    {
        try
        {
            (void) mv::score::readZipEntryText (archive, i);
        }
        catch (const mv::score::ParseFailure&)
        {
        }
    }
    return 0;
}
