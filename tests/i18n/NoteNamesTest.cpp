/*
 * Checks how pitches and chord symbols turn into names under different interface languages. Most
 * tests walk a table: each row publishes its language, asks for one name and compares it with the
 * expected text, so a row never depends on the one before it. The language and the letter switch
 * are state shared by the whole process, which is why the fixture puts both back after a test. The
 * last test goes through the real catalogues instead and holds their wording against the chord
 * names the code produces.
 */
#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
/** Names are read through the published language; catalogues don't matter for them. */
class NoteNames : public ::testing::Test
{
protected:
    void use (const char* code) { ASSERT_TRUE (i18n::setCatalogues (code, {}, {})); }

    // Both settings outlive a test, so a letter switch left on would change the names expected by
    // whatever runs next.
    void TearDown() override
    {
        i18n::setNoteLetters (false);
        i18n::setLanguage ("fr");
    }
};

// Expected between a syllable root and a suffix that starts with a letter, as in "Do m7". A digit
// or a slash follows the root directly, as in "Sol7" and "Do/x".
const juce::String nnbsp = juce::String::charToString ((juce::juce_wchar) 0x202F);

TEST_F (NoteNames, NamesFollowTheLanguage)
{
    struct Case
    {
        const char* language;
        int pitch;
        const char* expected;
    };
    // Only the pitch class counts, and it must wrap for negative pitches too: -1 belongs to class
    // 11 and gives "Si", where a bare C++ remainder would give -1. Pitch 127 is 10 * 12 + 7, hence
    // "Sol".
    const Case cases[] = {
        { "fr", 60, "Do" },   { "fr", 61, "Do#" },   { "fr", 62, "Ré" }, { "fr", -1, "Si" },
        { "fr", 127, "Sol" }, { "de", 70, "A#" },    { "de", 71, "H" },  { "en", 70, "A#" },
        { "en", 71, "B" },    { "ja", 66, "ファ#" }, { "ru", 69, "Ля" }, { "vi", 60, "Đô" },
    };
    for (const auto& c : cases)
    {
        use (c.language);
        EXPECT_EQ (i18n::noteName (c.pitch), utf8 (c.expected)) << c.language << " " << c.pitch;
    }
}

TEST_F (NoteNames, SpelledNames)
{
    struct Case
    {
        const char* language;
        int pitch;
        int alteration;
        const char* expected;
    };
    // The letter is that of the natural at pitch minus alteration: 60 with 1 gives 59, so "Si#",
    // and 60 with -2 gives 62, so "Rébb". When that pitch is no natural (60 with -1 gives 61) or
    // the alteration exceeds two, the plain name comes back. German has one exception: a single
    // flat on H is "B", while the double flat stays "Hbb".
    const Case
        cases[] = {
            { "fr", 60, 1, "Si#" },  { "fr", 60, -2, "Rébb" }, { "fr", 61, 0, "Do#" },
            { "fr", 61, -1, "Réb" }, { "fr", 62, 0, "Ré" },    { "fr", 60, 3, "Do" },
            { "fr", 64, 2, "Ré##" }, { "fr", 62, 2, "Do##" },  { "de", 70, -1, "B" },
            { "de", 70, 1, "A#" },   { "de", 71, 0, "H" },     { "de", 59, 0, "H" },
            { "de", 73, -1, "Db" },  { "de", 71, -1, "Cb" },   { "de", 69, -2, "Hbb" },
            { "en", 70, -1, "Bb" },  { "fr", 61, 2, "Si##" },  { "fr", 62, 1, "Ré" },
            { "fr", 60, -1, "Do" }, // Do# and Réb are not naturals
        };
    for (const auto& c : cases)
    {
        use (c.language);
        EXPECT_EQ (i18n::spelledNoteName (c.pitch, c.alteration), utf8 (c.expected))
            << c.language << " " << c.pitch << " " << c.alteration;
    }

    // The flag matters only for pitches that need an accidental; 60 is "Do" either way.
    use ("fr");
    EXPECT_EQ (i18n::noteNameWithFlats (61, true), utf8 ("Réb"));
    EXPECT_EQ (i18n::noteNameWithFlats (61, false), utf8 ("Do#"));
    EXPECT_EQ (i18n::noteNameWithFlats (60, true), utf8 ("Do"));
}

TEST_F (NoteNames, LetterSwitchOverridesTheLanguage)
{
    // German shows the override best, because its own names for 71 and 70 with a flat would be "H"
    // and "B".
    use ("de");
    i18n::setNoteLetters (true);
    EXPECT_TRUE (i18n::noteLetters());
    EXPECT_EQ (i18n::noteName (71), "B");
    EXPECT_EQ (i18n::spelledNoteName (70, -1), "Bb");
    EXPECT_EQ (i18n::localiseChordSymbol ("Bb7"), "Bb7");

    // Publishing another language leaves the switch on, so French answers with letters as well.
    use ("fr");
    EXPECT_EQ (i18n::noteName (62), "D");
    EXPECT_EQ (i18n::localiseChordSymbol ("G7"), "G7");
    EXPECT_EQ (i18n::noteNamingChoice (true), "Lettres : C D E F G A B");

    i18n::setNoteLetters (false);
    EXPECT_EQ (i18n::noteNamingChoice (false), utf8 ("Comme la langue : Do Ré Mi Fa Sol La Si"));
}

TEST_F (NoteNames, ChordSymbolsAreLocalised)
{
    struct Case
    {
        const char* language;
        const char* symbol;
        juce::String expected;
    };
    // Root and final bass are translated separately and the rest is kept: "Cm7/Bb" becomes "Do",
    // the space, "m7/" and "Sib". What doesn't start with a letter from A to G, such as "Hm",
    // comes back unchanged.
    const Case cases[] = {
        { "fr", "Cm7/Bb", "Do" + nnbsp + "m7/Sib" },
        { "fr", "G7", "Sol7" },
        { "fr", "C/x", "Do/x" },
        { "fr", "C/", "Do/" },
        { "fr", "F#", "Fa#" },
        { "fr", "N.C.", "N.C." },
        { "fr", "", "" },
        { "fr", "Hm", "Hm" },
        { "fr", "C/E/G", "Do/E/Sol" }, // only a bass at the very end counts
        { "fr", "Ebmaj7", "Mib" + nnbsp + "maj7" },
        { "it", "Cmaj7", "Do" + nnbsp + "maj7" },
        { "es", "C/E", "Do/Mi" },
        { "de", "Bb7", "B7" },
        { "de", "B", "H" },
        { "de", "B#", "H#" },
        { "de", "Am/B", "Am/H" },
        { "en", "F\xe2\x99\xafm", "F#m" }, // U+266F
        { "en", "B\xe2\x99\xad", "Bb" },   // U+266D
        { "ja", "Cm", "Cm" },              // fixed-do names, but chord roots stay letters
    };
    for (const auto& c : cases)
    {
        use (c.language);
        EXPECT_EQ (i18n::localiseChordSymbol (utf8 (c.symbol)), c.expected) << c.language << " " << c.symbol;
    }
}

// The chord writing option of the settings shows two chords as the program writes them in the
// language: syllables where it writes syllables, letters everywhere else.
TEST_F (NoteNames, EveryCatalogueShowsChordNamesAsTheyAreWritten)
{
    for (const auto& language : i18n::uiLanguages())
    {
        SCOPED_TRACE (language.code);
        ASSERT_TRUE (i18n::setLanguage (language.code));
        // The comparison turns the narrow space into an ordinary one, since the option's text is
        // written with ordinary spaces.
        const auto option = i18n::translate ("Nom : La m7, Sol7 (comme la langue)");
        for (const auto* symbol : { "Am7", "G7" })
            EXPECT_TRUE (option.contains (i18n::localiseChordSymbol (symbol).replace (nnbsp, " ")))
                << option << " lacks " << i18n::localiseChordSymbol (symbol);
    }
}
} // namespace
