/*
 * Puts a whole-name check in front of four generated resource tables. Each namespace exposes the
 * generated lists under its own name; getNamedResource searches them with indexOf and calls the
 * generated lookup only on a match, while resourceNameForFile searches the file names and answers
 * with the resource name at the same index. The four namespaces repeat one pattern, so a change to
 * one belongs in the others too.
 */
#include "EmbeddedResources.h"

#include "CourseSongsDataRaw.h"
#include "ImagesDataRaw.h"
#include "TraditionalSongsDataRaw.h"
#include "TranslationsDataRaw.h"

#include <cstring>

namespace
{
// Linear, case-sensitive search for the first equal entry, -1 when there is none. The list must
// hold at least size non-null strings, since strcmp reads each entry up to the match.
int indexOf (const char* const* list, int size, const char* text)
{
    // strcmp must not be given a null pointer, so this test has to come before the loop.
    if (text == nullptr || *text == 0)
        return -1;

    for (int i = 0; i < size; ++i)
        if (std::strcmp (list[i], text) == 0)
            return i;

    return -1;
}
} // namespace

namespace TranslationsData
{
const char* const* const namedResourceList = TranslationsDataRaw::namedResourceList;
const char* const* const originalFilenames = TranslationsDataRaw::originalFilenames;
const int namedResourceListSize = TranslationsDataRaw::namedResourceListSize;

const char* getNamedResource (const char* resourceName, int& dataSizeInBytes)
{
    // Cleared before the check, so that a refused name leaves 0 and not the caller's old value.
    dataSizeInBytes = 0;
    if (indexOf (namedResourceList, namedResourceListSize, resourceName) < 0)
        return nullptr;

    return TranslationsDataRaw::getNamedResource (resourceName, dataSizeInBytes);
}

const char* resourceNameForFile (const char* sourceFileName)
{
    // One size bounds both lists, which holds only while entry i of one describes entry i of the
    // other.
    const auto index = indexOf (originalFilenames, namedResourceListSize, sourceFileName);
    return index < 0 ? nullptr : namedResourceList[index];
}
} // namespace TranslationsData

namespace CourseSongsData
{
const char* const* const namedResourceList = CourseSongsDataRaw::namedResourceList;
const char* const* const originalFilenames = CourseSongsDataRaw::originalFilenames;
const int namedResourceListSize = CourseSongsDataRaw::namedResourceListSize;

const char* getNamedResource (const char* resourceName, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    if (indexOf (namedResourceList, namedResourceListSize, resourceName) < 0)
        return nullptr;

    return CourseSongsDataRaw::getNamedResource (resourceName, dataSizeInBytes);
}

const char* resourceNameForFile (const char* sourceFileName)
{
    const auto index = indexOf (originalFilenames, namedResourceListSize, sourceFileName);
    // The nullptr for an unlisted file may be passed straight to getNamedResource, which refuses
    // it through indexOf.
    return index < 0 ? nullptr : namedResourceList[index];
}
} // namespace CourseSongsData

namespace TraditionalSongsData
{
const char* const* const namedResourceList = TraditionalSongsDataRaw::namedResourceList;
const char* const* const originalFilenames = TraditionalSongsDataRaw::originalFilenames;
const int namedResourceListSize = TraditionalSongsDataRaw::namedResourceListSize;

const char* getNamedResource (const char* resourceName, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    if (indexOf (namedResourceList, namedResourceListSize, resourceName) < 0)
        return nullptr;

    return TraditionalSongsDataRaw::getNamedResource (resourceName, dataSizeInBytes);
}

const char* resourceNameForFile (const char* sourceFileName)
{
    const auto index = indexOf (originalFilenames, namedResourceListSize, sourceFileName);
    return index < 0 ? nullptr : namedResourceList[index];
}
} // namespace TraditionalSongsData

namespace ImagesData
{
const char* const* const namedResourceList = ImagesDataRaw::namedResourceList;
const char* const* const originalFilenames = ImagesDataRaw::originalFilenames;
const int namedResourceListSize = ImagesDataRaw::namedResourceListSize;

const char* getNamedResource (const char* resourceName, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    if (indexOf (namedResourceList, namedResourceListSize, resourceName) < 0)
        return nullptr;

    return ImagesDataRaw::getNamedResource (resourceName, dataSizeInBytes);
}

const char* resourceNameForFile (const char* sourceFileName)
{
    const auto index = indexOf (originalFilenames, namedResourceListSize, sourceFileName);
    return index < 0 ? nullptr : namedResourceList[index];
}
} // namespace ImagesData
