#include "core/CheckedUtf8.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::string_view_literals;

struct Case
{
    std::string_view bytes;
    bool valid;
    std::string_view repaired;
};

TEST (CheckedUtf8, ValidatesAndRepairsIllFormedSequences)
{
    const Case cases[] = {
        { "", true, "" },
        { "plain", true, "plain" },
        { "F\xC3\xBCr \xF0\x9F\x8E\xB9", true, "F\xC3\xBCr \xF0\x9F\x8E\xB9" },
        { "a\0b"sv, true, "a\0b"sv },
        // A five-byte lead, as in a damaged setting: one replacement each, nothing read past the end.
        { "\xFB\x5B\x69", false, "\xEF\xBF\xBD[i" },
        // Truncated at the end: one replacement for the whole truncated sequence.
        { "ab\xE2\x82", false, "ab\xEF\xBF\xBD" },
        { "\xF0\x9F\x8E", false, "\xEF\xBF\xBD" },
        // Stray continuation bytes, overlong forms, surrogates and values past U+10FFFF.
        { "\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xE0\x80\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xE2\x82x", false, "\xEF\xBF\xBDx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (std::string (c.bytes)));
        EXPECT_EQ (mv::isValidUtf8 (c.bytes), c.valid);
        EXPECT_EQ (mv::repairedUtf8 (c.bytes), std::string (c.repaired));
    }
}

TEST (CheckedUtf8, ToStringGivesAWellFormedString)
{
    // The bytes of a damaged file, without a terminating NUL after them.
    const std::string bytes = "\xFB\x5B\x69";
    const auto text = mv::stringFromUtf8 (std::string_view (bytes.data(), bytes.size()));
    EXPECT_EQ (text.trim(), juce::String::fromUTF8 ("\xEF\xBF\xBD[i"));
    EXPECT_EQ (mv::stringFromUtf8 ("\xF0\x9F\x8E\xB9"), juce::String::charToString (0x1F3B9));
}
} // namespace
