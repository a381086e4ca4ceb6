/*
 * Checks the table of interface languages, the reduction of language codes to the codes in that
 * table, and the choice of a language from the locale variables. Codes that match nothing
 * normalise to an empty string, and the functions that must name a language then answer English.
 * The environment belongs to the whole process, so the SystemLanguage fixture saves the variables
 * before each of its tests and restores them afterwards.
 */
#include "i18n/Languages.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mv;

namespace
{
TEST (Languages, TableHoldsTheFortySixLanguagesInMenuOrder)
{
    const auto& table = i18n::uiLanguages();
    ASSERT_EQ (table.size(), 46u);
    EXPECT_EQ (table.front().code, "fr");
    EXPECT_EQ (table[1].code, "en");
    EXPECT_EQ (table.back().code, "vi");

    int rightToLeft = 0;
    for (const auto& language : table)
    {
        // Compares addresses: the search must return the table's own entry, so two entries with
        // one code could not both pass.
        EXPECT_EQ (i18n::findLanguage (language.code), &language);
        for (const auto& name : language.noteNames)
            EXPECT_TRUE (name.isNotEmpty()) << language.code;
        rightToLeft += language.rightToLeft ? 1 : 0;
    }
    // The count and the next line together show that Arabic is the only language written from
    // right to left.
    EXPECT_EQ (rightToLeft, 1);
    EXPECT_TRUE (i18n::findLanguage ("ar")->rightToLeft);
    EXPECT_EQ (i18n::findLanguage ("ZH-hant"), i18n::findLanguage ("zh-Hant"));
    EXPECT_EQ (i18n::findLanguage ("xx"), nullptr);
    EXPECT_EQ (i18n::findLanguage ("pt")->noteNames[0], utf8 ("Dó"));
}

TEST (Languages, CodesAreNormalised)
{
    // Case, surrounding spaces and the region after a hyphen or underscore do not matter. Every
    // Chinese code listed leads to zh-Hant, and some codes lead to a different one, such as nn to
    // nb and in to id. The part before the first separator decides, so x-fr is unknown and not
    // French.
    const std::pair<const char*, const char*> cases[] = {
        { "fr-CA", "fr" },
        { "EN_us", "en" },
        { "zh-Hans", "zh-Hant" },
        { "zh-CN", "zh-Hant" },
        { "ZH-HANT", "zh-Hant" },
        { "Fr", "fr" },
        { "  de  ", "de" },
        { "fil", "tl" },
        { "no", "nb" },
        { "nn_NO", "nb" },
        { "in", "id" },
        { "sh", "sr" },
        { "pt-BR", "pt" },
        { "", "" },
        { "xx", "" },
        { "-", "" },
        { "x-fr", "" },
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ (i18n::normaliseLanguageCode (code), expected) << code;

    EXPECT_EQ (i18n::languageOrEnglish ("xx"), "en");
    EXPECT_EQ (i18n::languageOrEnglish ("de_AT"), "de");
}

/** Sets the locale variables for one test and restores them afterwards. */
class SystemLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied into a std::string because the pointer from getenv may no longer be
        // valid after setenv.
        for (auto* name : names)
            if (auto* value = std::getenv (name))
                saved.emplace_back (name, value);
    }

    void TearDown() override
    {
        // Everything is unset first, so a variable that was absent before the test is absent
        // again; only those that had a value are in saved.
        for (auto* name : names)
            ::unsetenv (name);
        for (auto& [name, value] : saved)
            ::setenv (name, value.c_str(), 1);
    }

    void set (const char* language, const char* all, const char* messages, const char* lang)
    {
        // The arguments follow the order of names. A null pointer removes the variable, while an
        // empty string leaves it set but empty.
        const char* values[] = { language, all, messages, lang };
        for (size_t i = 0; i < 4; ++i)
        {
            if (values[i] == nullptr)
                ::unsetenv (names[i]);
            else
                ::setenv (names[i], values[i], 1);
        }
    }

    static constexpr const char* names[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };
    std::vector<std::pair<const char*, std::string>> saved;
};

TEST_F (SystemLanguage, ComesFromTheLocaleVariables)
{
    struct Case
    {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // Of a list such as de_DE:fr the first entry is used, and an empty LANGUAGE is passed over. An
    // unknown language in LANGUAGE gives English at once: the "xx" case does not go on to fr_FR in
    // LANG.
    const Case cases[] = {
        { "de_DE:fr", "it_IT.UTF-8", nullptr, nullptr, "de" }, // display language first
        { nullptr, "it_IT.UTF-8", "es_ES", "fr_FR", "it" },    // then LC_ALL
        { "", nullptr, "es_ES.UTF-8@euro", "fr_FR", "es" },    // then LC_MESSAGES
        { nullptr, nullptr, nullptr, "pt_BR.UTF-8", "pt" },    // then LANG
        { nullptr, nullptr, nullptr, "C.UTF-8", "en" },        // the C locale names no language
        { nullptr, nullptr, nullptr, nullptr, "en" },
        { "xx", nullptr, nullptr, "fr_FR", "en" }, // not a UI language
        { nullptr, nullptr, nullptr, "zh_TW.UTF-8", "zh-Hant" },
    };
    for (const auto& c : cases)
    {
        set (c.language, c.all, c.messages, c.lang);
        EXPECT_EQ (i18n::systemLanguage(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
    }
}
} // namespace
