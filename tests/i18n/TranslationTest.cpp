/*
 * Checks the path of a text from its French source to the screen: lookup in the current catalogue,
 * then the English one, then the source text itself, followed by the choice of plural form and the
 * filling in of arguments. The published language and its catalogues are shared by the whole
 * process, so the tests set them first and the fixture returns to French afterwards. Small
 * catalogues written inline make the fallbacks visible, while other tests load the embedded ones.
 * The last test changes the language while a second thread translates.
 */
#include "i18n/Translation.h"
#include "i18n/EmbeddedResources.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <thread>

using namespace mv;

namespace
{
// Decodes the literal as UTF-8 explicitly, because the keys contain accented letters that must
// match the source texts.
juce::var json (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }

class Translation : public ::testing::Test
{
protected:
    void TearDown() override { i18n::setLanguage ("fr"); }

    // German with a few texts, English as its fallback.
    void useFixtureGerman()
    {
        // The gaps are deliberate: "Arrêt" and "%1 notes" exist only in English, and "Vide" has an
        // empty translation. Plural entries are filed under the French plural text, which is
        // therefore the key that translatePlural must find.
        ASSERT_TRUE (i18n::setCatalogues ("de", json (R"({ "Lecture": "Wiedergabe",
                                                     "Vide": "",
                                                     "%1 fausses notes": { "one": "%1 falsche Note", "other": "%1 falsche Noten" },
                                                     "%1 pièces de %2": { "one": "%1 Stück von %2", "other": "%1 Stücke von %2" } })"),
                                          json (R"({ "Lecture": "Play", "Arrêt": "Stop",
                                                     "%1 notes": { "one": "%1 note", "other": "%1 notes" } })")));
    }
};

TEST_F (Translation, FrenchReturnsTheSourceText)
{
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_EQ (i18n::translate ("Répéter"), utf8 ("Répéter"));
    // French counts 0 as singular, unlike English, so the first source text is used here.
    EXPECT_EQ (i18n::translatePlural (0, "%1 note juste", "%1 notes justes"), "0 note juste");
    EXPECT_EQ (i18n::translatePlural (1, "%1 note juste", "%1 notes justes"), "1 note juste");
    EXPECT_EQ (i18n::translatePlural (2, "%1 note juste", "%1 notes justes"), "2 notes justes");
    EXPECT_EQ (tr ("Arrêt"), utf8 ("Arrêt"));
}

TEST_F (Translation, LooksUpCurrentThenEnglishThenFrench)
{
    useFixtureGerman();
    EXPECT_EQ (i18n::translate ("Lecture"), "Wiedergabe");
    EXPECT_EQ (i18n::translate ("Arrêt"), "Stop");                        // absent in German
    EXPECT_EQ (i18n::translate ("Vide"), "Vide");                         // empty translation is absent
    EXPECT_EQ (i18n::translate ("Inconnu ici"), "Inconnu ici");           // absent everywhere
    EXPECT_EQ (i18n::translate ("%1 fausses notes"), "%1 falsche Noten"); // plural read plainly: "other"
    EXPECT_EQ (i18n::translate (nullptr), "");
}

TEST_F (Translation, PluralFormsFollowTheLanguageThatAnswers)
{
    useFixtureGerman();
    // The singular argument is not in the catalogue; the entry is found through "%1 fausses
    // notes", and the count then selects "one" or "other".
    EXPECT_EQ (i18n::translatePlural (1, "%1 fausse note", "%1 fausses notes"), "1 falsche Note");
    EXPECT_EQ (i18n::translatePlural (3, "%1 fausse note", "%1 fausses notes"), "3 falsche Noten");
    EXPECT_EQ (i18n::translatePlural (1, "%1 note", "%1 notes"), "1 note"); // English rule
    // The form follows the language whose catalogue supplied the entry. German has no "%1 notes",
    // so English answers and 0 takes "other".
    EXPECT_EQ (i18n::translatePlural (0, "%1 note", "%1 notes"), "0 notes");
    // The count fills %1, so the extra arguments start at %2.
    EXPECT_EQ (i18n::translatePlural (1, "%1 pièce de %2", "%1 pièces de %2", { "Bach" }),
               utf8 ("1 Stück von Bach"));
    EXPECT_EQ (i18n::translatePlural (0, "%1 clé", "%1 clés"), utf8 ("0 clé")); // French rule: 0 is "one"
    EXPECT_EQ (i18n::translatePlural (2, "%1 clé", "%1 clés"), utf8 ("2 clés"));
}

TEST_F (Translation, RussianAndJapanesePlurals)
{
    // The third argument is the English catalogue; leaving it empty means that only the Russian
    // entry can answer.
    ASSERT_TRUE (i18n::setCatalogues (
        "ru", json (R"({ "%1 notes": { "one": "%1 нота", "few": "%1 ноты", "many": "%1 нот" } })"), {}));
    const std::pair<int, const char*> cases[] = { { 1, "1 нота" },    { 3, "3 ноты" },   { 5, "5 нот" },
                                                  { 11, "11 нот" },   { 21, "21 нота" }, { 22, "22 ноты" },
                                                  { -21, "-21 нота" } };
    for (const auto& [count, expected] : cases)
        EXPECT_EQ (i18n::translatePlural (count, "%1 note", "%1 notes"), utf8 (expected)) << count;

    // An entry may be a plain string instead of a set of forms, and it then serves every count
    // tried here.
    ASSERT_TRUE (i18n::setCatalogues ("ja", json (R"({ "%1 notes": "%1 音" })"), {}));
    for (int count : { 0, 1, 2, 100 })
        EXPECT_EQ (i18n::translatePlural (count, "%1 note", "%1 notes"), juce::String (count) + utf8 (" 音"));
}

TEST_F (Translation, ArgumentSubstitution)
{
    const std::vector<juce::String> ab{ "a", "b" };
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Placeholders count from 1, and one without a matching argument stays as written, like %0 and
    // %3 with two arguments. The whole run of digits is read as one number: %01 is argument 1,
    // while the twelve-digit one must neither overflow into a valid index nor be taken as %1
    // followed by digits.
    const Case cases[] = {
        { "%1 / %2", "a / b" },
        { "%2%1", "ba" },
        { "%1 et encore %1", "a et encore a" },
        { "%0 %3", "%0 %3" },
        { "100 %", "100 %" },
        { "%", "%" },
        { "%x", "%x" },
        { "%123456789012", "%123456789012" },
        { "%01", "a" },
        { "é%1ü", "éaü" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (i18n::substituteArgs (utf8 (c.text), ab), utf8 (c.expected)) << c.text;

    EXPECT_EQ (i18n::substituteArgs ("%2", { "only" }), "%2");
    EXPECT_EQ (i18n::translateWithArgs ("Ligne %1 : %2", { "3", "x" }), "Ligne 3 : x");
}

TEST_F (Translation, CatalogueReadingKeepsOnlyNonEmptyEntries)
{
    auto catalogue = i18n::catalogueFromJson (
        json (R"({ "a": "A", "b": "", "c": { "one": "", "other": "" }, "d": { "few": "D" }, "a": "A2" })"));
    // Only "a" and "d" remain: "b" is empty, and "c" has nothing but empty forms.
    EXPECT_EQ (catalogue.size(), 2u);
    EXPECT_EQ (catalogue.at ("a").plainText, "A2");   // later duplicate wins
    EXPECT_EQ (catalogue.at ("d").text ("one"), "D"); // no "one", no "other": first form
    EXPECT_TRUE (i18n::catalogueFromJson (json ("[1, 2]")).empty());
}

TEST_F (Translation, SwitchingLanguageNormalisesAndRefusesUnknownCodes)
{
    // Case, separator and region are dropped before the lookup, so "EN_us" becomes "en" and
    // "pt-BR" becomes "pt".
    ASSERT_TRUE (i18n::setLanguage ("EN_us"));
    EXPECT_EQ (i18n::currentLanguage(), "en");
    EXPECT_FALSE (i18n::isRightToLeft());

    ASSERT_TRUE (i18n::setLanguage ("pt-BR"));
    EXPECT_EQ (i18n::currentLanguage(), "pt");

    // A refused code must leave the published language as it was; the same holds for setCatalogues
    // below.
    EXPECT_FALSE (i18n::setLanguage ("xx"));
    EXPECT_FALSE (i18n::setLanguage (""));
    EXPECT_EQ (i18n::currentLanguage(), "pt");

    ASSERT_TRUE (i18n::setLanguage ("ar"));
    EXPECT_TRUE (i18n::isRightToLeft());

    EXPECT_FALSE (i18n::setCatalogues ("xx", {}, {}));
    EXPECT_EQ (i18n::currentLanguage(), "ar");
}

TEST_F (Translation, EmbeddedCataloguesLoadByName)
{
    const auto names = i18n::catalogueNames();
    ASSERT_EQ (names.size(), 45);
    EXPECT_EQ (names[0], "ar");
    EXPECT_EQ (names[10], "en");
    EXPECT_EQ (names[44], "zh-Hant");
    // French is the source language, so it has no catalogue, and loading it gives an empty one.
    EXPECT_FALSE (names.contains ("fr"));

    // English translates every text of the program, so its catalogue is never empty.
    EXPECT_FALSE (i18n::loadCatalogue ("en").empty());
    EXPECT_TRUE (i18n::loadCatalogue ("fr").empty());
    // A name that is not in the list yields an empty catalogue, even when it resembles a path to
    // an existing one.
    EXPECT_TRUE (i18n::loadCatalogue ("../en").empty());

    // Every embedded catalogue is valid JSON with a "strings" object for its own language.
    for (int i = 0; i < TranslationsData::namedResourceListSize; ++i)
    {
        int size = 0;
        // The resource list and names must run in the same order, since index i serves both; the
        // "language" property below confirms it.
        auto* data = TranslationsData::getNamedResource (TranslationsData::namedResourceList[i], size);
        ASSERT_NE (data, nullptr);
        juce::var parsed;
        ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (data, size), parsed).wasOk()) << names[i];
        EXPECT_EQ (parsed.getProperty ("language", {}).toString(), names[i]);
        EXPECT_TRUE (parsed.getProperty ("strings", {}).isObject()) << names[i];
    }
}

TEST_F (Translation, ReadersSeeWholeStatesWhileTheLanguageChanges)
{
    // Published before the reader starts, so that its first lookup already finds a known state.
    useFixtureGerman();
    std::atomic<bool> stop{ false };
    // The reader only counts unexpected texts; the verdict falls after the join, when the count
    // can no longer change.
    std::atomic<int> mixed{ 0 };

    std::thread reader (
        [&]
        {
            while (!stop)
            {
                auto text = i18n::translate ("Lecture");
                if (text != "Wiedergabe" && text != "Lecture" && text != "Play")
                    ++mixed;
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        useFixtureGerman();
        i18n::setLanguage ("fr");
    }
    // Must come before the join, because the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_EQ (mixed.load(), 0);
}
} // namespace
