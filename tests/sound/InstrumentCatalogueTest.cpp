/*
 * Checks how a catalogue entry is chosen and described, from identifier to row, from family to
 * entry, and from installed folders to credit lines. The choosing tests pass a predicate that
 * accepts or refuses recorded banks and compare the resulting row number. Rows are fixed
 * positions, so inserting or reordering catalogue rows breaks the numbers expected here. The
 * entries are shared and the language is global to the program, so the tests that compare
 * translated text set French first.
 */
#include "sound/InstrumentCatalogue.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
// Named objects rather than inline lambdas, because PickCase stores their addresses and PrintTo
// tells them apart by address.
const instruments::Predicate acceptAll = [] (const instruments::Entry&) { return true; };
const instruments::Predicate refuseAll = [] (const instruments::Entry&) { return false; };

struct PickCase
{
    const char* identifier;
    const instruments::Predicate* allowed; // nullptr: no test
    int expectedRow;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in PickCase's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo (const PickCase& c, std::ostream* os)
{
    const char* test = c.allowed == nullptr ? "no test" : c.allowed == &acceptAll ? "accepted" : "refused";
    *os << "\"" << c.identifier << "\" " << test << " gives row " << c.expectedRow;
}

class InstrumentCataloguePick : public ::testing::TestWithParam<PickCase>
{
};

TEST_P (InstrumentCataloguePick, ReturnsTheExpectedRow)
{
    const auto& c = GetParam();
    // A null pointer becomes an empty Predicate, so the "no test" cases exercise pick with nothing
    // to call.
    const auto* entry =
        instruments::pick (c.identifier, c.allowed != nullptr ? *c.allowed : instruments::Predicate());
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->index, c.expectedRow);
}

// Refusal moves "concert" from row 3 to row 0 and the empty identifier from row 4 to row 0, but
// leaves rows 1 and 32 where they are.
INSTANTIATE_TEST_SUITE_P (Cases, InstrumentCataloguePick,
                          ::testing::Values (PickCase{ "inconnu", &acceptAll, 0 }, // unknown id: row 0
                                             PickCase{ "", &acceptAll, 4 }, // empty: first sampled grand
                                             PickCase{ "", &refuseAll, 0 }, // ... unless refused
                                             PickCase{ "", nullptr, 4 },    // no test: accepted
                                             PickCase{ "concert", &refuseAll, 0 }, // refused bank row
                                             PickCase{ "concert", nullptr, 3 },    //
                                             PickCase{ "droit-synthese", &refuseAll,
                                                       1 }, // synthesised ignores the test
                                             PickCase{ "pedale16", &refuseAll, 32 }));

TEST (InstrumentCatalogue, RowsAndLookups)
{
    const auto& entries = instruments::all();
    ASSERT_EQ (entries.size(), 33u);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The entries and the raw table run in parallel: entry i describes row i.
        const auto& row = instruments::catalogue[i];
        EXPECT_EQ (entries[i].index, (int) i);
        EXPECT_EQ (entries[i].synthesised, row.bankFolder == nullptr);
        // Holding for each i, this also proves that no two rows share an identifier.
        EXPECT_EQ (instruments::indexOf (row.identifier), (int) i);
        // Piano rows use the model of the same number; only recorded pianos carry credits.
        if (i < 15)
        {
            EXPECT_EQ (row.modelOrPreset, (int) i);
        }
    }
    EXPECT_EQ (instruments::indexOf ("pedale16"), 32);
    // Plain lookups report an unknown identifier, as -1 or nullptr, whereas pick falls back to row
    // 0.
    EXPECT_EQ (instruments::indexOf ("piano"), -1);
    EXPECT_EQ (instruments::find ("piano"), nullptr);
    // With 33 rows the valid indices are 0 to 32; -1 and 33 are the nearest ones outside.
    EXPECT_EQ (instruments::at (-1), nullptr);
    EXPECT_EQ (instruments::at (33), nullptr);
    EXPECT_EQ (instruments::at (22)->identifier, "barbarie");
    EXPECT_EQ (instruments::catalogue[22].modelOrPreset, 8);

    const int credited[] = { 3, 4, 5, 12, 13, 14 };
    int credits = 0;
    for (const auto& row : instruments::catalogue)
        credits += row.credit != nullptr ? 1 : 0;
    // Six credits in total, and a credit on each of the six rows listed, together mean that no
    // other row has one.
    EXPECT_EQ (credits, 6);
    for (int row : credited)
        EXPECT_NE (instruments::catalogue[(size_t) row].credit, nullptr);
}

TEST (InstrumentCatalogue, Families)
{
    EXPECT_EQ (instruments::families(), (std::vector<int>{ 0, 1, 2, 3 }));
    EXPECT_EQ (instruments::familyName (4), "");
    EXPECT_EQ (instruments::familyName (-1), "");
    EXPECT_STREQ (instruments::familySourceName (1), "Piano électrique");
    EXPECT_FALSE (instruments::hasFamily (4));

    const auto electric = instruments::inFamily (1);
    // A family need not be contiguous: these four entries span rows 2 to 14, in catalogue order.
    // The assertion guards the indexing below.
    ASSERT_EQ (electric.size(), 4u);
    EXPECT_EQ (electric[0]->index, 2);
    EXPECT_EQ (electric[3]->index, 14);
    EXPECT_EQ (instruments::inFamily (2).back()->index, 32);

    const auto* grand = instruments::at (4);
    // A current entry from another family: the family's first usable entry.
    EXPECT_EQ (instruments::pickInFamily (3, grand, refuseAll)->index, 24);
    // The current entry is kept when usable...
    EXPECT_EQ (instruments::pickInFamily (0, grand, acceptAll), grand);
    // An empty predicate accepts, as it does in pick.
    EXPECT_EQ (instruments::pickInFamily (0, grand, {}), grand);
    // ...else the first synthesised one replaces a refused bank.
    EXPECT_EQ (instruments::pickInFamily (0, grand, refuseAll)->index, 0);
    EXPECT_EQ (instruments::pickInFamily (1, instruments::at (13), refuseAll)->index, 2);
    // An unknown family gives nullptr, even with a usable current entry.
    EXPECT_EQ (instruments::pickInFamily (7, grand, acceptAll), nullptr);
}

TEST (InstrumentCatalogue, NamesFollowTheLanguage)
{
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    // Kept to show later that a language change leaves the entry at the same address, so pointers
    // to entries stay valid.
    const auto* first = &instruments::all()[0];
    EXPECT_EQ (first->name, utf8 ("Piano à queue (synthèse)"));
    EXPECT_EQ (instruments::familyName (3), utf8 ("Synthé"));

    // Catalogue keys are the French names. "Orgue d'église" is only in the English one, so row 15
    // shows the fallback from German to English.
    const auto german = juce::JSON::parse (
        utf8 ("{ \"Piano à queue (synthèse)\": \"Flügel (Synthese)\", \"Synthé\": \"Synth\" }"));
    const auto english = juce::JSON::parse (utf8 ("{ \"Orgue d'église\": \"Church organ\" }"));
    ASSERT_TRUE (i18n::setCatalogues ("de", german, english));
    const auto& entries = instruments::all();
    EXPECT_EQ (&entries[0], first); // same entries, renamed in place
    EXPECT_EQ (entries[0].name, utf8 ("Flügel (Synthese)"));
    EXPECT_EQ (entries[15].name, "Church organ");
    // Identifiers are not translated, so a lookup by identifier works in any language.
    EXPECT_EQ (entries[15].identifier, "fonds8");
    EXPECT_EQ (instruments::familyName (3), "Synth");
    // Each pair holds the French name, then the name in the current language.
    EXPECT_EQ (instruments::localisedNames()[0].first, utf8 ("Piano à queue (synthèse)"));
    EXPECT_EQ (instruments::localisedNames()[0].second, utf8 ("Flügel (Synthese)"));
    EXPECT_EQ (instruments::frenchNames()[32], utf8 ("Orgue pédale 16'"));

    // Switching back must restore the French names, and it leaves French set for whatever test
    // runs next.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_EQ (instruments::all()[0].name, utf8 ("Piano à queue (synthèse)"));
}

// Credits name only the recorded pianos that are installed, with what their banks state.
TEST (InstrumentCatalogue, CreditsListTheInstalledRecordedPianos)
{
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    // The random part of the name keeps simultaneous runs out of each other's folder.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qp-credits-" + juce::Uuid().toString());
    const auto sounds = root.getChildFile ("piano");
    // Nothing has been created on disk yet: a missing folder gives empty credits, without even the
    // heading.
    EXPECT_EQ (instruments::soundCredits ({ sounds }), "");

    ASSERT_TRUE (sounds.getChildFile ("salamander").createDirectory());
    // This bank states no licence, yet its line below ends up with one; the next bank states a
    // licence but no name or address, and its line leaves those two out.
    ASSERT_TRUE (
        sounds.getChildFile ("salamander/instrument.txt")
            .replaceWithText (
                "ktr-piano-instrument 1\nname Salle\ncredit Une Autrice\nurl https://example.org/s\n"));
    ASSERT_TRUE (sounds.getChildFile ("cp80").createDirectory());
    ASSERT_TRUE (sounds.getChildFile ("cp80/instrument.txt")
                     .replaceWithText ("ktr-piano-instrument 1\ncredit Un Auteur\nlicense CC BY 3.0\n"));
    // The text is complete before the folder is deleted, and the checks come after, so a failed
    // one leaves no files behind.
    const auto lines = juce::StringArray::fromLines (instruments::soundCredits ({ sounds }));
    root.deleteRecursively();
    // A heading, one line for each of the two installed banks, and a closing line; credited pianos
    // without a folder add nothing.
    ASSERT_EQ (lines.size(), 4);
    EXPECT_TRUE (lines[0].startsWith (
        utf8 ("Sons de piano enregistrés, utilisés sous licence Creative Commons Attribution (https://")));
    EXPECT_EQ (lines[1], utf8 ("• Piano à queue — Salle — Une Autrice — Creative Commons Attribution 3.0 — "
                               "https://example.org/s"));
    EXPECT_EQ (lines[2], utf8 ("• Piano électrique de scène — Un Auteur — CC BY 3.0"));
    EXPECT_EQ (lines[3], utf8 ("Modifié."));
}
} // namespace
