// A Luam song file as anyone may send it. It is read in one pass when written in the usual
// order; the full reading, which parses the statements twice, must give the same song or the
// same message.

#include "song/luam/Fail.h"
#include "song/luam/Reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace
{
struct Reading
{
    bool ok = false;
    juce::String message;
    mv::Song song;
};

template <typename Read>
Reading readWith (Read&& read, std::string_view bytes)
{
    Reading r;
    try
    {
        r.ok = read (bytes, "fuzz", r.song);
    }
    catch (const mv::Fail& fail)
    {
        r.message = fail.message;
    }
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::Song song;
    juce::String error;
    mv::readLuamData ((const char*) data, size, "fuzz", song, error);

    if (size > mv::maxLuamFileBytes)
        return 0;
    const std::string_view bytes ((const char*) data, size);
    const auto fast = readWith (mv::readLuam, bytes);
    const auto full = readWith (mv::readLuamInFull, bytes);
    const auto& a = fast.song;
    const auto& b = full.song;
    const bool same = fast.ok == full.ok && fast.message == full.message && a.title == b.title
                      && a.tempo == b.tempo && a.keyFifths == b.keyFifths
                      && a.timeNumerator == b.timeNumerator && a.notes == b.notes && a.marks == b.marks
                      && a.organEvents == b.organEvents && a.instrument == b.instrument
                      && a.preset == b.preset;
    if (!same)
    {
        std::fprintf (stderr, "the one-pass reading differs: %s / %s\n", fast.message.toRawUTF8(),
                      full.message.toRawUTF8());
        std::abort();
    }
    return 0;
}
