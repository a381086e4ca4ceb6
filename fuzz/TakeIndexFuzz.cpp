// "prises.json", which may be damaged on disk. Entries that read must write back the same.

#include "practice/takes/Index.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
juce::File pieceFolder()
{
    // The index only keeps entries whose take file exists: a few names a fuzzer can guess.
    static const juce::File folder = []
    {
        auto f =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("qp-fuzz-takes-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        f.createDirectory();
        for (const char* name : { "a", "b", "c", "d", "prise.luam" })
            f.getChildFile (name).replaceWithText ("x");
        return f;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = pieceFolder();
    const auto entries = mv::readTakeIndexText (std::string_view ((const char*) data, size), folder);

    mv::Song song;
    const auto text = mv::takeIndexText (song, entries).toStdString();
    const auto again = mv::readTakeIndexText (text, folder);
    if (again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].file != entries[i].file || again[i].score != entries[i].score
            || again[i].date != entries[i].date)
            std::abort();
    return 0;
}
