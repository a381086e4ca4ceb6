#include "i18n/Utf8Check.h"

#include <gtest/gtest.h>

#include <string>

TEST (Utf8Check, AcceptsOnlyWellFormedSequences)
{
    const std::pair<std::string, bool> cases[] = {
        { "", true },
        { "plain ASCII", true },
        { "P\xc3\xa9"
          "dale \xe2\x88\x92 \xf0\x9f\x8e\xb9 \xf4\x8f\xbf\xbf",
          true },                              // é − 🎹 U+10FFFF
        { "\xfb\x5b\x69", false },             // a five-byte lead
        { "\x80", false },                     // stray continuation
        { "a\xc3", false },                    // cut short at the end
        { "\xe2\x88", false },                 // cut short
        { "\xe2(\xa1", false },                // broken continuation
        { "\xc0\xaf", false },                 // overlong '/'
        { "\xe0\x80\xaf", false },             // overlong
        { "\xf0\x80\x80\xaf", false },         // overlong
        { "\xed\xa0\xbd\xed\xb8\x80", false }, // an encoded surrogate pair
        { "\xf4\x90\x80\x80", false },         // above U+10FFFF
        { "\xff", false },
    };
    for (const auto& [bytes, wellFormed] : cases)
        EXPECT_EQ (mv::isWellFormedUtf8 (bytes.data(), bytes.size()), wellFormed) << bytes;

    EXPECT_EQ (mv::checkedUtf8 ("\xc3\xa9t\xc3\xa9", 5), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    EXPECT_FALSE (mv::checkedUtf8 ("a\0b", 3).has_value()); // a NUL would cut the text short
    EXPECT_FALSE (mv::checkedUtf8 ("\xfb\x5b\x69", 3).has_value());
}
