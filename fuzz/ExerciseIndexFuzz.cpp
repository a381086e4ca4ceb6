// Feeds arbitrary bytes to the exercise index reader the way an "index.json" beside song files
// is read, and matches its entries against a few song paths.

#include "app/mainscreen/LessonInfoFromIndex.h"
#include "library/LibraryIndexJson.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;

    juce::var index;
    if (!mv::parseJsonWithinBounds (juce::String::createStringFromData (data, (int) size), index))
        return 0;

    for (const char* path : { "/cours/semaine1/gamme.luam", "C:\\cours\\Gamme.LUAM", "/", "" })
    {
        mv::Song song;
        (void) mv::lessonInfoFromExercises (index, path, song);
    }
    return 0;
}
