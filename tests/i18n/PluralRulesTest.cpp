/*
 * Checks which plural form a language picks for a count. A single table pairs languages with
 * counts and the form each must give, and one test walks it row by row; a second test feeds the
 * two ends of the int range. Nothing is shared between rows, so they can be added or reordered
 * freely.
 */
#include "i18n/PluralRules.h"

#include <gtest/gtest.h>

namespace
{
// One language with the counts to try; the second half of each pair is the name of the expected
// form.
struct PluralCase
{
    const char* language;
    std::vector<std::pair<int, const char*>> counts;
};

// One row per rule of the table, with the counts that tell its branches apart.
const PluralCase pluralCases[] = {
    { "ja", { { 0, "other" }, { 1, "other" }, { 2, "other" } } },
    { "zh-Hant", { { 1, "other" } } },
    { "fr", { { 0, "one" }, { 1, "one" }, { 2, "other" }, { -1, "one" } } },
    { "pt", { { 0, "one" }, { 5, "other" } } },
    { "ru",
      { { 1, "one" },
        { 3, "few" },
        { 5, "many" },
        { 11, "many" },
        { 21, "one" },
        { 22, "few" },
        { 12, "many" },
        { -21, "one" } } },
    { "uk", { { 101, "one" }, { 111, "many" }, { 104, "few" } } },
    { "pl", { { 1, "one" }, { 2, "few" }, { 5, "many" }, { 21, "many" }, { 22, "few" }, { 12, "many" } } },
    { "cs", { { 1, "one" }, { 2, "few" }, { 4, "few" }, { 5, "other" }, { 22, "other" } } },
    { "hr", { { 1, "one" }, { 21, "one" }, { 11, "other" }, { 23, "few" }, { 13, "other" } } },
    { "sl", { { 1, "one" }, { 101, "one" }, { 2, "two" }, { 3, "few" }, { 104, "few" }, { 5, "other" } } },
    { "is", { { 1, "one" }, { 21, "one" }, { 11, "other" }, { 2, "other" } } },
    { "lt",
      { { 1, "one" },
        { 21, "one" },
        { 11, "other" },
        { 2, "few" },
        { 9, "few" },
        { 10, "other" },
        { 19, "other" } } },
    { "lv", { { 0, "zero" }, { 10, "zero" }, { 11, "zero" }, { 1, "one" }, { 21, "one" }, { 2, "other" } } },
    { "ro", { { 1, "one" }, { 0, "few" }, { 19, "few" }, { 101, "few" }, { 20, "other" } } },
    { "ga",
      { { 1, "one" },
        { 2, "two" },
        { 3, "few" },
        { 6, "few" },
        { 7, "many" },
        { 10, "many" },
        { 11, "other" } } },
    { "cy", { { 0, "zero" }, { 1, "one" }, { 2, "two" }, { 3, "few" }, { 6, "many" }, { 4, "other" } } },
    { "mt",
      { { 1, "one" },
        { 2, "two" },
        { 0, "few" },
        { 10, "few" },
        { 11, "many" },
        { 19, "many" },
        { 20, "other" } } },
    { "ar",
      { { 0, "zero" },
        { 1, "one" },
        { 2, "two" },
        { 3, "few" },
        { 110, "few" },
        { 11, "many" },
        { 99, "many" },
        { 100, "other" } } },
    { "tl", { { 4, "other" }, { 6, "other" }, { 9, "other" }, { 1, "one" }, { 5, "one" } } },
    { "en", { { 1, "one" }, { 0, "other" }, { 2, "other" } } },
    { "de", { { 1, "one" }, { 21, "other" } } },
    { "xx", { { 1, "one" }, { 2, "other" } } },
};

// Counts are chosen around the exceptions. In Russian 21 is "one" by its last digit, but 11 is
// "many" because the last two digits are looked at as well; -21 gives "one", so the sign plays no
// part. Czech compares the whole number instead, so 22 is "other" although 2 is "few". The code
// "xx" gets the same answers as English.
TEST (PluralRules, EveryRuleOfTheTable)
{
    for (const auto& row : pluralCases)
        for (const auto& [count, expected] : row.counts)
            EXPECT_EQ (mv::i18n::pluralCategory (row.language, count), expected)
                << row.language << " " << count;
}

TEST (PluralRules, ExtremeCountsDoNotOverflow)
{
    // The lowest int has no positive counterpart, so negating it as an int would overflow. Its
    // digits end in 48, and a final 8 means "many" in Russian.
    EXPECT_EQ (mv::i18n::pluralCategory ("ru", std::numeric_limits<int>::min()), "many"); // ...648
    EXPECT_EQ (mv::i18n::pluralCategory ("cs", std::numeric_limits<int>::max()), "other");
}
} // namespace
