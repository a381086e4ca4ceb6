/*
 * Turns the raw bytes of a word list into words and compares them byte for byte, over line ends,
 * encodings and broken input. A word's place in the list is its token number, so empty lines
 * inside must stay and only those at the end may go.
 */
#include "recognition/model/OmrVocabulary.h"

#include <gtest/gtest.h>

namespace
{
// Passes the length along, because the UTF-16 cases contain zero bytes.
juce::StringArray read (const std::string& bytes)
{
    return mv::readOmrVocabulary (bytes.data(), bytes.size());
}

std::vector<std::string> lines (const juce::StringArray& words)
{
    std::vector<std::string> result;
    for (const auto& word : words)
        result.push_back (word.toStdString());
    return result;
}
} // namespace

TEST (OmrVocabulary, LinesAsTheyStand)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> words;
    };
    // Cases with zero bytes give their length, or the string would end at the first zero. The pair
    // D834 DD1E is one character, U+1D11E, and becomes four bytes of UTF-8.
    const std::vector<Case> cases{
        { "line feeds, trailing empty lines dropped",
          "<end>\nmeasure\nC4\n\n\n",
          { "<end>", "measure", "C4" } },
        { "CR LF and lone CR", "a\r\nb\rc\r\n", { "a", "b", "c" } },
        { "empty lines inside and blanks are kept", "a\n\n  \n b \nc", { "a", "", "  ", " b ", "c" } },
        { "UTF-8 byte-order mark dropped",
          "\xef\xbb\xbf"
          "clef:G2\n\xc3\xa9",
          { "clef:G2", "\xc3\xa9" } },
        { "UTF-16 little-endian",
          std::string ("\xff\xfe"
                       "a\0\n\0\xe9\0\r\0\n\0",
                       12),
          { "a", "\xc3\xa9" } },
        { "UTF-16 big-endian with a pair",
          std::string ("\xfe\xff\0b\0\n\xd8\x34\xdd\x1e", 10),
          { "b", "\xf0\x9d\x84\x9e" } },
        { "UTF-16 broken: lone surrogate and a dangling byte",
          std::string ("\xff\xfe\x00\xd8x\0y", 7),
          { "\xef\xbf\xbd"
            "x\xef\xbf\xbd" } },
        { "invalid UTF-8 replaced", "a\xff\nb", { "a\xef\xbf\xbd", "b" } },
        { "nothing", "", {} },
        { "only line ends", "\n\r\n\n", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (lines (read (c.bytes)), c.words);
    }
}
