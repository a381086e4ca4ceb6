/*
 * Checks the three sets of files embedded in the program: translations, course songs and
 * traditional songs. One test fixes the size and order of the lists, and the other runs the same
 * lookups on each set through the function pointers in ResourceSet. Both directions are covered,
 * from resource name to bytes and from file name to resource name.
 */
#include "i18n/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Points at the functions and tables of one set. Entry i of names and entry i of files describe
// the same resource, and both lists hold size entries.
struct ResourceSet
{
    const char* name;
    const char* (*lookup) (const char*, int&);
    const char* (*forFile) (const char*);
    const char* const* names;
    const char* const* files;
    int size;
};

const ResourceSet sets[] = {
    { "translations", TranslationsData::getNamedResource, TranslationsData::resourceNameForFile,
      TranslationsData::namedResourceList, TranslationsData::originalFilenames,
      TranslationsData::namedResourceListSize },
    { "course", CourseSongsData::getNamedResource, CourseSongsData::resourceNameForFile,
      CourseSongsData::namedResourceList, CourseSongsData::originalFilenames,
      CourseSongsData::namedResourceListSize },
    { "traditional", TraditionalSongsData::getNamedResource, TraditionalSongsData::resourceNameForFile,
      TraditionalSongsData::namedResourceList, TraditionalSongsData::originalFilenames,
      TraditionalSongsData::namedResourceListSize },
};

TEST (EmbeddedResources, SetsListTheirFilesInOrder)
{
    // This must stop the test on failure, because index 44 is valid only in a list of at least 45
    // entries.
    ASSERT_EQ (TranslationsData::namedResourceListSize, 45);
    EXPECT_STREQ (TranslationsData::namedResourceList[44], "zhHant_json");
    EXPECT_STREQ (TranslationsData::originalFilenames[44], "zh-Hant.json");

    // A resource name is the file name without hyphens, with the dot as an underscore, and with an
    // underscore in front of a leading digit: 01-StartWithMiddleC.luam gives
    // _01StartWithMiddleC_luam.
    const char* course[] = { "_01StartWithMiddleC_luam",   "_02ChordOfCMajor_luam",    "_03UpAndDown_luam",
                             "_04ClairDeLaLune_luam",      "_05ChordOfFMajor_luam",    "_06DownAndUp_luam",
                             "_07IntervalsRightHand_luam", "_08IntervalsLeftHand_luam" };
    ASSERT_EQ (CourseSongsData::namedResourceListSize, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ (CourseSongsData::namedResourceList[i], course[i]);
    EXPECT_STREQ (CourseSongsData::originalFilenames[0], "01-StartWithMiddleC.luam");

    // The numbers in these names start at 02, so index i holds number i + 2.
    const char* traditional[] = { "_02LavendersBlue_luam",   "_03SkipToMyLou_luam",  "_04FrereJacques_luam",
                                  "_05ScarboroughFair_luam", "_06Greensleeves_luam", "_07AmazingGrace_luam" };
    ASSERT_EQ (TraditionalSongsData::namedResourceListSize, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ (TraditionalSongsData::namedResourceList[i], traditional[i]);
}

TEST (EmbeddedResources, LookupComparesWholeNames)
{
    for (const auto& set : sets)
    {
        // Holds addresses, not texts, so two names that lead to the same data are caught.
        std::set<const char*> seen;
        for (int i = 0; i < set.size; ++i)
        {
            // The start value -1 makes a lookup that never sets the size fail the check below.
            int size = -1;
            const char* data = set.lookup (set.names[i], size);
            ASSERT_NE (data, nullptr) << set.name << " " << set.names[i];
            EXPECT_GT (size, 0);
            EXPECT_EQ (data[size], 0) << "resources end with a zero byte";
            EXPECT_TRUE (seen.insert (data).second) << "two names give one resource";
            EXPECT_STREQ (set.forFile (set.files[i]), set.names[i]);
        }

        // Null, empty and unknown names, then near misses of ar_json: one letter short, one space
        // too long, and in capitals. A failed lookup must also reset the size from 99 to 0.
        for (const char* bad : { (const char*) nullptr, "", "unknown", "ar_jso", "ar_json ", "AR_JSON" })
        {
            int size = 99;
            EXPECT_EQ (set.lookup (bad, size), nullptr) << set.name << " " << (bad ? bad : "null");
            EXPECT_EQ (size, 0);
        }
        EXPECT_EQ (set.forFile ("missing.luam"), nullptr);
        EXPECT_EQ (set.forFile (nullptr), nullptr);
    }

    int size = 0;
    EXPECT_EQ (CourseSongsData::getNamedResource ("en_json", size), nullptr) << "sets are separate";
}
} // namespace
