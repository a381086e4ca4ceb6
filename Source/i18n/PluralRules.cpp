/*
 * Picks the plural category of a count for one language. The magnitude, its last digit i and its
 * last two digits h are computed once, then the branches compare the code in turn and the first
 * match returns. A code that no branch names reaches the last line, which gives "one" for 1 and
 * "other" for the rest.
 */
#include "PluralRules.h"

#include <cstdlib>

namespace mv::i18n
{
namespace
{
bool isAny (const juce::String& code, std::initializer_list<const char*> codes)
{
    for (auto* c : codes)
        if (code == c)
            return true;
    return false;
}

bool between (int value, int low, int high) { return value >= low && value <= high; }
} // namespace

juce::String pluralCategory (const juce::String& code, int count)
{
    // Work in 64 bits so that the magnitude of INT_MIN is representable.
    const auto n = std::llabs ((long long) count);
    const int i = (int) (n % 10);
    const int h = (int) (n % 100);
    // 22 gives i 2 and h 22, so it qualifies; 112 gives h 12 and does not.
    const bool fewEnding = between (i, 2, 4) && !between (h, 12, 14);
    const bool oneEnding = i == 1 && h != 11;

    if (isAny (code, { "ja", "zh-Hant", "id", "th", "vi" }))
        return "other";

    if (isAny (code, { "fr", "pt" }))
        return n <= 1 ? "one" : "other";

    if (isAny (code, { "ru", "uk", "be" }))
        return oneEnding ? "one" : fewEnding ? "few" : "many";

    // Only 1 itself is "one" here: 21 ends in 1 but falls through to "many", where the branch
    // above answers "one".
    if (code == "pl")
        return n == 1 ? "one" : fewEnding ? "few" : "many";

    // The magnitude of INT_MIN does not fit an int, so n is capped at 5 before the cast; 22
    // becomes 5 and gives "other".
    if (isAny (code, { "cs", "sk" }))
        return n == 1 ? "one" : between ((int) std::min (n, 5LL), 2, 4) ? "few" : "other";

    if (isAny (code, { "hr", "bs", "sr" }))
        return oneEnding ? "one" : fewEnding ? "few" : "other";

    if (code == "sl")
        return h == 1 ? "one" : h == 2 ? "two" : between (h, 3, 4) ? "few" : "other";

    if (isAny (code, { "mk", "is" }))
        return oneEnding ? "one" : "other";

    if (code == "lt")
    {
        // The teens must go first: 11 would otherwise be "one" and 12 "few".
        if (between (h, 11, 19))
            return "other";
        return i == 1 ? "one" : i >= 2 ? "few" : "other";
    }

    if (code == "lv")
        return (i == 0 || between (h, 11, 19)) ? "zero" : oneEnding ? "one" : "other";

    // h brings 101 to 119 back to "few", while 20 and 100 are "other".
    if (code == "ro")
        return n == 1 ? "one" : (n == 0 || between (h, 1, 19)) ? "few" : "other";

    if (code == "ga")
    {
        if (n == 1)
            return "one";
        if (n == 2)
            return "two";
        if (n >= 3 && n <= 6)
            return "few";
        if (n >= 7 && n <= 10)
            return "many";
        return "other";
    }

    if (code == "cy")
    {
        switch (n)
        {
            case 0:
                return "zero";
            case 1:
                return "one";
            case 2:
                return "two";
            case 3:
                return "few";
            case 6:
                return "many";
            default:
                return "other";
        }
    }

    if (code == "mt")
    {
        if (n == 1)
            return "one";
        if (n == 2)
            return "two";
        if (n == 0 || between (h, 3, 10))
            return "few";
        if (between (h, 11, 19))
            return "many";
        return "other";
    }

    if (code == "ar")
    {
        if (n == 0)
            return "zero";
        if (n == 1)
            return "one";
        if (n == 2)
            return "two";
        // 100, 101 and 102 leave h at 0 to 2 and so end in "other"; 103 is "few" again and 111 is
        // "many".
        if (between (h, 3, 10))
            return "few";
        if (between (h, 11, 99))
            return "many";
        return "other";
    }

    if (code == "tl")
        return (i == 4 || i == 6 || i == 9) ? "other" : "one";

    return n == 1 ? "one" : "other";
}
} // namespace mv::i18n
