#pragma once

/** Data carried inside the executable: the translation catalogues, the two built-in song
    collections and the logo image. Each set answers by resource name (the source file name made into an
    identifier: "zh-Hant.json" gives "zhHant_json", "01-StartWithMiddleC.luam" gives
    "_01StartWithMiddleC_luam") and lists its resource names and source file names in parallel.

    Names are compared whole, unlike the generated lookup underneath, which matches a 32-bit
    hash: a null, empty or unknown name gives nullptr and a size of 0. Every resource is
    followed by a zero byte, so text resources read as null-terminated UTF-8. Any thread.
*/

/** The 45 translation catalogues, "ar.json" to "zh-Hant.json". */
namespace TranslationsData
{
const char* getNamedResource (const char* resourceName, int& dataSizeInBytes);
const char* resourceNameForFile (const char* sourceFileName);
extern const char* const* const namedResourceList;
extern const char* const* const originalFilenames;
extern const int namedResourceListSize;
} // namespace TranslationsData

/** The eight songs of the beginner course. */
namespace CourseSongsData
{
const char* getNamedResource (const char* resourceName, int& dataSizeInBytes);
const char* resourceNameForFile (const char* sourceFileName);
extern const char* const* const namedResourceList;
extern const char* const* const originalFilenames;
extern const int namedResourceListSize;
} // namespace CourseSongsData

/** The six traditional songs. */
namespace TraditionalSongsData
{
const char* getNamedResource (const char* resourceName, int& dataSizeInBytes);
const char* resourceNameForFile (const char* sourceFileName);
extern const char* const* const namedResourceList;
extern const char* const* const originalFilenames;
extern const int namedResourceListSize;
} // namespace TraditionalSongsData

/** The images: "QuenbrelLogo.png", the logo of the About and Credits banners. */
namespace ImagesData
{
const char* getNamedResource (const char* resourceName, int& dataSizeInBytes);
const char* resourceNameForFile (const char* sourceFileName);
extern const char* const* const namedResourceList;
extern const char* const* const originalFilenames;
extern const int namedResourceListSize;
} // namespace ImagesData
