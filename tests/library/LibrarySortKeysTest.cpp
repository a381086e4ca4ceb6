#include "library/LibrarySortKeys.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "song/midi/TrackNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

using namespace mv;

namespace
{
/** Leaves the process in the plain "C" character locale for the scope, as a program that never
    calls setlocale would be. */
struct PlainCLocale
{
    PlainCLocale()
        : previous (std::setlocale (LC_CTYPE, nullptr))
    {
        std::setlocale (LC_CTYPE, "C");
    }
    ~PlainCLocale() { std::setlocale (LC_CTYPE, previous.c_str()); }
    std::string previous;
};

void expectFolds()
{
    const std::pair<const char*, const char*> cases[] = {
        { "Œuvres complètes – Ré mineur", "oeuvres completes - re mineur" },
        { "Ř", "r" },
        { "Á", "a" },
        { "l’été", "l'ete" },
        { "Straße ẞ", "strasse ss" },
        { "Æsop — ÉTUDE −1 ‐ ‑", "aesop - etude -1 - -" },
        { "a‒b", "a‒b" },     // the figure dash stays
        { "ĐÑÇ Ÿ", "đnc y" }, // đ is outside the table
        { "", "" },
    };
    for (const auto& [input, folded] : cases)
        EXPECT_EQ (foldText (utf8 (input)), utf8 (folded)) << input;
}
} // namespace

TEST (FoldText, LowersAndStripsAccentsWhateverTheProcessLocale)
{
    expectFolds();

    const PlainCLocale plain;
    ASSERT_NE (utf8 ("É").toLowerCase(), utf8 ("é")) << "the process still lowers accented letters";
    expectFolds();
    // The MIDI track names share the locale-free letter test and lower case.
    EXPECT_EQ (handFromTrackName (utf8 ("Pédalier")), 2);
    EXPECT_EQ (handFromTrackName (utf8 ("Pédale et main droite")), 0);
    EXPECT_EQ (handFromTrackName (utf8 ("PÉDALE")), 2);
    EXPECT_LT (text::compareNaturalIgnoringCase (utf8 ("É 2"), utf8 ("é 10")), 0);
}

TEST (ComposerSortKey, SurnameOfCommonWritings)
{
    const std::pair<const char*, const char*> cases[] = {
        { "j. s. bach", "bach" },
        { "bach, johann sebastian", "bach" },
        { "  de falla , manuel", "de falla" },
        { "johann strauss ii", "strauss" },
        { "scott joplin jr.", "joplin" },
        { "harry connick jr. sr", "connick" },
        { "jr", "jr" }, // one word alone is never dropped
        { "jr.", "jr." },
        { "  ", "" },
        { "", "" },
    };
    for (const auto& [composer, key] : cases)
        EXPECT_EQ (composerSortKey (composer), juce::String (key)) << composer;
}

TEST (ComposerOrder, ComposersFirstThenKeyComposerNaturalTitleIndex)
{
    auto record = [] (const char* composer, const char* title, int index)
    {
        const auto folded = text::trim (foldText (utf8 (composer)));
        return ComposerSortRecord{ composerSortKey (folded), folded, foldText (utf8 (title)), index };
    };

    std::vector<ComposerSortRecord> records = {
        record ("", "Air", 0),
        record ("Mozart", "Sonate 10", 1),
        record ("J. S. Bach", "Menuet", 2),
        record ("Mozart", "Sonate 2", 3),
        record ("C. P. E. Bach", "Solfeggietto", 4),
        record ("Mozart", "sonate 2", 5), // equal folded title: list order decides
        record ("Érik Satie", "Gymnopédie", 6),
        record ("", "Adagio", 7),
    };
    std::sort (records.begin(), records.end(), composerOrderLess);

    std::vector<int> order;
    for (const auto& r : records)
        order.push_back (r.index);
    // "bach" ties between two composers: "c. p. e. bach" < "j. s. bach" by whole text.
    EXPECT_EQ (order, (std::vector<int>{ 4, 2, 3, 5, 1, 6, 7, 0 }));
}

TEST (FacetValueOrder, NumbersForCenturiesAndLevelsLabelsForTheRest)
{
    ASSERT_TRUE (i18n::setLanguage ("fr"));

    auto sorted = [] (FacetKind kind, juce::StringArray values)
    {
        std::sort (values.begin(), values.end(),
                   [kind] (const juce::String& a, const juce::String& b)
                   { return facetValueLess (kind, a, b); });
        return values.joinIntoString (",");
    };

    EXPECT_EQ (sorted (FacetKind::era, { "contemporain", "classique", "baroque" }),
               "baroque,classique,contemporain");
    // By label, not by identifier: in German the contemporary period comes last.
    auto german = std::make_unique<juce::DynamicObject>();
    german->setProperty ("Baroque", "Barock");
    german->setProperty ("Classique (1750-1820)", "Klassik");
    german->setProperty ("Romantique", "Romantik");
    german->setProperty ("Contemporain", utf8 ("Zeitgenössisch"));
    ASSERT_TRUE (i18n::setCatalogues ("de", juce::var (german.release()), {}));
    EXPECT_EQ (sorted (FacetKind::era,
                       { "romantique", "contemporain", "renaissance", "moderne", "classique", "baroque" }),
               "baroque,classique,moderne,renaissance,romantique,contemporain");
    ASSERT_TRUE (i18n::setLanguage ("fr"));

    EXPECT_EQ (sorted (FacetKind::century, { "18", "10", "9" }), "9,10,18");
    EXPECT_EQ (sorted (FacetKind::level, { "3", "1", "0", "2" }), "0,1,2,3");
    // Whole folded text, first names included: "Érik" among the e's, before "Johann".
    EXPECT_EQ (sorted (FacetKind::composer, { "Johann Strauss", utf8 ("Érik Satie"), "Alban Berg" }),
               utf8 ("Alban Berg,Érik Satie,Johann Strauss"));
    // By label: "États-Unis" (US) folds to "etats-unis", after "Allemagne" (DE), before "France".
    EXPECT_EQ (sorted (FacetKind::country, { "FR", "US", "DE" }), "DE,US,FR");

    const std::pair<const char*, int> numbers[] = { { " 12", 12 },
                                                    { "+7x", 7 },
                                                    { "-3", -3 },
                                                    { "abc", 0 },
                                                    { "", 0 },
                                                    { "99999999999", 2147483647 },
                                                    { "-99999999999", -2147483647 - 1 } };
    for (const auto& [value, number] : numbers)
        EXPECT_EQ (leadingInteger (value), number) << value;
}
