/*
 * Checks the three readers that turn text from a score into numbers. The integer and decimal
 * readers return whether the text was accepted and write the result to an output argument; in
 * their tables an empty optional means a refusal. The finger reader has no failure result and
 * gives 0 for text that is not a single digit from 1 to 5.
 */
#include "formats/ScoreNumbers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace mv::score;

namespace
{
TEST (ScoreNumbers, Integers)
{
    // Spaces around the number are allowed, but not inside it. Ten digits are refused even for
    // 1234567890, which would fit in int32_t.
    const std::vector<std::pair<const char*, std::optional<int32_t>>> cases{
        { " 42 ", 42 },
        { "+7", 7 },
        { "-120", -120 },
        { "0", 0 },
        { "999999999", 999999999 },
        { "-99999999", -99999999 },
        { "-", {} },
        { "+", {} },
        { "+-1", {} },
        { "1234567890", {} },
        { "3.0", {} },
        { "1 2", {} },
        { "", {} },
        { "   ", {} },
        { "12a", {} },
        { "0x10", {} },
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        int32_t value = -777;
        EXPECT_EQ (parseInteger (text, value), expected.has_value());
        // After a refusal the output value is not checked, so callers must look at the result
        // first.
        if (expected)
        {
            EXPECT_EQ (value, *expected);
        }
    }
}

TEST (ScoreNumbers, Decimals)
{
    // A number too small for a double becomes 0, while one too large is refused. Thirty characters
    // are accepted and 31 are not.
    const std::vector<std::pair<const char*, std::optional<double>>> cases{
        { "2.5", 2.5 },
        { "-1e3", -1000.0 },
        { ".5", 0.5 },
        { " 480 ", 480.0 },
        { "1e-400", 0.0 },
        { "1e400", {} },
        { "abc", {} },
        { "", {} },
        { "1/2", {} },
        { "...", {} },
        { "1,5", {} },
        { "inf", {} },
        { "nan", {} },
        { "0x1p3", {} },
        { "1234567890123456789012345678901", {} }, // 31 characters
        { "123456789012345678901234567890", 123456789012345678901234567890.0 },
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        double value = -777.0;
        EXPECT_EQ (parseDecimal (text, value), expected.has_value());
        if (expected)
        {
            EXPECT_DOUBLE_EQ (value, *expected);
        }
    }
}

TEST (ScoreNumbers, FingerDigits)
{
    const std::vector<std::pair<const char*, int32_t>> cases{
        { "3", 3 },  { " 5 ", 5 }, { "1", 1 }, { "0", 0 },  { "6", 0 },
        { "12", 0 }, { "", 0 },    { "x", 0 }, { "-1", 0 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parseFingerDigit (text), expected) << text;
}
} // namespace
