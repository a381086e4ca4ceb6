// The command line at start: splitting into words, the choice of the UI language and of letter
// note names, and the migration's log lines.

#include "app/CommandLine.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

namespace
{
using namespace mv::commandline;

// Words break at runs of spaces, tabs and line ends, which leave no empty words behind. White
// space inside quotes does not break a word, and the quotes stay in it for valueAfter to strip
// later. A quote may open mid-word, as in --file="a b".luam, and one that is never closed takes
// the rest of the line, options included. A bare pair of quotes still counts as a word.
TEST (CommandLine, SplittingKeepsQuotedStretchesAndTheirQuotes)
{
    const struct
    {
        const char* text;
        const char* words; // joined by "|"
    } cases[] = {
        { "", "" },
        { "  --lang\tde \r\n--letters  ", "--lang|de|--letters" },
        { "--snapshot \"mon image.png\" --lang 'de'", "--snapshot|\"mon image.png\"|--lang|'de'" },
        { "--file=\"a b\".luam x", "--file=\"a b\".luam|x" },
        { "\"never closed --lang de", "\"never closed --lang de" },
        { "\"\" x", "\"\"|x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitWords (c.text).joinIntoString ("|"), juce::String (c.words)) << c.text;
}

// The two quotes need not match: 'x.png" gives x.png, while ""de"" loses only its outer pair and
// keeps "de". The word after the option is taken whatever it looks like, so "--snapshot --lang"
// gives --lang as the snapshot and nothing for the language. An option in last place gives an
// empty value, and --language does not pass for --lang.
TEST (CommandLine, ValuesLoseOneQuoteAtEachEnd)
{
    const struct
    {
        const char* line;
        const char* lang;
        const char* snapshot;
    } cases[] = {
        { "--lang \"de\" --snapshot \"a b.png\"", "de", "a b.png" },
        { "--lang 'pt-BR' --snapshot 'x.png\"", "pt-BR", "x.png" },
        { "--lang \"\"de\"\" --snapshot", "\"de\"", "" },
        { "--snapshot --lang", "", "--lang" },
        { "--language de", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto words = splitWords (c.line);
        EXPECT_EQ (valueAfter (words, "--lang"), juce::String (c.lang)) << c.line;
        EXPECT_EQ (valueAfter (words, "--snapshot"), juce::String (c.snapshot)) << c.line;
    }
}

// Candidates go to the callback in the order option, stored setting, system language, and the
// first one accepted ends the search.
TEST (CommandLine, LanguageFromTheOptionTheSettingOrTheSystem)
{
    // The service accepts "de", "it" and "en" only; the system language is "en".
    const struct
    {
        const char* line;
        const char* stored;
        const char* chosen;
        // Holds refused codes too, in order. An empty candidate must be skipped: "--lang xx" with
        // nothing stored gives "xx|en", not "xx||en".
        const char* tried; // joined by "|"
    } cases[] = {
        { "--lang de", "it", "de", "de" },    { "--lang \"de\"", "", "de", "de" },
        { "--lang xx", "it", "it", "xx|it" }, { "--lang xx", "", "en", "xx|en" },
        { "--lang", "it", "it", "it" },       { "--letters --lang", "", "en", "en" },
        { "", "zz", "en", "zz|en" },          { "--lang de --snapshot a.png", "it", "de", "de" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray tried;
        const auto chosen = chooseLanguage (splitWords (c.line), c.stored, "en",
                                            [&tried] (const juce::String& code)
                                            {
                                                tried.add (code);
                                                return code == "de" || code == "it" || code == "en";
                                            });
        EXPECT_EQ (chosen, juce::String (c.chosen)) << c.line << " / " << c.stored;
        EXPECT_EQ (tried.joinIntoString ("|"), juce::String (c.tried)) << c.line << " / " << c.stored;
    }

    // The system language is applied even when the service refuses it.
    juce::StringArray tried;
    // With no words and no setting, the system language is the sole candidate: it is tried once
    // and returned although the callback says no.
    EXPECT_EQ (chooseLanguage ({}, {}, "qq",
                               [&tried] (const juce::String& code)
                               {
                                   tried.add (code);
                                   return false;
                               }),
               "qq");
    EXPECT_EQ (tried.joinIntoString ("|"), "qq");
}

// The option is matched with its case. A --snapshot run without --letters gives false even when
// the stored setting is true.
TEST (CommandLine, LetterNamesFromTheOptionOrTheSetting)
{
    const struct
    {
        const char* line;
        bool stored;
        bool letters;
        // The setting comes through a callback so that it is read only when the command line does
        // not decide.
        bool askedForTheSetting;
    } cases[] = {
        { "--letters", false, true, false },
        { "", true, true, true },
        { "", false, false, true },
        { "--snapshot a.png", true, false, false },
        { "--snapshot a.png --letters", false, true, false },
        { "--Letters", false, false, true },
    };
    for (const auto& c : cases)
    {
        bool asked = false;
        EXPECT_EQ (chooseNoteLetters (splitWords (c.line),
                                      [&]
                                      {
                                          asked = true;
                                          return c.stored;
                                      }),
                   c.letters)
            << c.line;
        EXPECT_EQ (asked, c.askedForTheSetting) << c.line;
    }
}

TEST (CommandLine, MigrationLogsTheMovedItemsOnly)
{
    mv::MigrationReport report;
    // JUCE builds a String from a plain char pointer as ASCII, so the accented text goes through
    // utf8.
    report.moved = { "/a -> /b", mv::utf8 ("/c -> /d (copie, ancien conservé)") };
    report.failed = { "/e -> /f" };
    // Comparing the whole joined text also fixes the order of the lines and shows that the failed
    // item adds none.
    EXPECT_EQ (
        migrationLogLines (report).joinIntoString ("\n"),
        mv::utf8 ("Données reprises : /a -> /b\nDonnées reprises : /c -> /d (copie, ancien conservé)"));
}
} // namespace
