/*
 * Checks how a facet value becomes the text a learner reads: a known identifier gets a French
 * label, which is then translated if the current catalogue has a text for it, and an unknown value
 * comes back unchanged. The fixture sets French before and after each test, because the language
 * and its catalogues are shared by the whole process. The later tests go after the cached labels:
 * they must follow a change of language, also while two threads are reading them.
 */
#include "library/FacetVocabulary.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mv;

namespace
{
struct FacetLabels : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
    void TearDown() override { i18n::setLanguage ("fr"); }
};

juce::var strings (std::initializer_list<std::pair<const char*, const char*>> entries)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [french, translated] : entries)
        object->setProperty (juce::Identifier (utf8 (french)), utf8 (translated));
    // The var takes a counted reference to the released object and frees it with the last copy.
    return juce::var (object.release());
}
} // namespace

TEST_F (FacetLabels, IdentifiersAreExactAndUnknownValuesComeBackAsTheyAre)
{
    ASSERT_TRUE (i18n::setCatalogues (
        "de",
        strings ({ { "France", "Frankreich" }, { "Intermédiaire", "Mittelstufe" }, { "Anonyme", "Anonym" } }),
        strings ({})));

    // Matching is exact: "FR" gives France and then Frankreich, while "fr" is no identifier and
    // stays "fr". Century 18 has a French label but no German text, so the French one is shown. A
    // kind outside the enum, here 9, must return the value too.
    const struct
    {
        FacetKind kind;
        const char* value;
        const char* label;
    } cases[] = {
        { FacetKind::country, "FR", "Frankreich" },
        { FacetKind::country, "fr", "fr" },
        { FacetKind::era, "Baroque", "Baroque" },
        { FacetKind::era, "baroque", "Baroque" }, // no German text: the French label
        { FacetKind::century, "22", "22" },
        { FacetKind::century, "18", "XVIIIe siècle" },
        { FacetKind::level, "2", "Mittelstufe" },
        { FacetKind::form, "passacaille", "passacaille" },
        { FacetKind::form, "etude", "Étude" },
        { FacetKind::composer, "France", "France" },  // names of composers are never translated
        { FacetKind::composer, "Anonyme", "Anonym" }, // but the index's word for an unknown one is
        { FacetKind::country, "", "" },
        { (FacetKind) 9, "FR", "FR" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (facetLabel (c.kind, utf8 (c.value)), utf8 (c.label)) << (int) c.kind << " " << c.value;
}

TEST_F (FacetLabels, AChangeOfLanguageRefillsTheCache)
{
    EXPECT_EQ (facetLabel (FacetKind::country, "DE"), "Allemagne");
    ASSERT_TRUE (i18n::setCatalogues ("de", strings ({ { "Allemagne", "Deutschland" } }), strings ({})));
    // The same lookup as two lines above, so a label kept from the French catalogue would show up
    // here.
    EXPECT_EQ (facetLabel (FacetKind::country, "DE"), "Deutschland");
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_EQ (facetLabel (FacetKind::country, "DE"), "Allemagne");
}

TEST_F (FacetLabels, AllValuesTexts)
{
    EXPECT_EQ (facetAllLabel (FacetKind::country), "Tous les pays");
    EXPECT_EQ (facetAllLabel (FacetKind::era), utf8 ("Toutes les époques"));
    EXPECT_EQ (facetAllLabel ((FacetKind) 7), "");
    EXPECT_EQ (facetAllLabel ((FacetKind) -1), "");
}

// Run under ThreadSanitizer too: the cache is shared by the loading and the message threads.
TEST_F (FacetLabels, TwoThreadsWhileTheLanguageChanges)
{
    const auto german = strings ({ { "France", "Frankreich" } }), none = strings ({});
    std::atomic<bool> stop{ false };
    std::atomic<int> wrong{ 0 }, calls{ 0 };

    auto reader = [&]
    {
        const juce::String allowed[] = { "France", "Frankreich" };
        while (!stop)
            for (auto kind : { FacetKind::country, FacetKind::form, FacetKind::century })
            {
                // Only the country label is compared; the other two kinds just keep the cache
                // busy.
                const auto label = facetLabel (kind, kind == FacetKind::country ? "FR" : "12");
                ++calls;
                if (kind == FacetKind::country && label != allowed[0] && label != allowed[1])
                    ++wrong;
            }
    };

    std::thread first (reader), second (reader);
    // At least 200 switches are made, then more until the readers have done 5000 lookups, so
    // slow-starting threads still overlap with them. The cap of 100000 ends the loop if they do
    // not progress.
    for (int i = 0; i < 200 || (calls.load() < 5000 && i < 100000); ++i)
    {
        if (i % 2 == 0)
            i18n::setCatalogues ("de", german, none);
        else
            i18n::setLanguage ("fr");
    }
    // Must come before the joins: the readers leave their loop only on this flag.
    stop = true;
    first.join();
    second.join();

    EXPECT_EQ (wrong.load(), 0);
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_EQ (facetLabel (FacetKind::country, "FR"), "France");
}
