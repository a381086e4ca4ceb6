#include "ScoreNumbers.h"

#include "song/luam/Numbers.h"

#include <cmath>
#include <string_view>

namespace mv::score
{
namespace
{
bool isAsciiSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/** The text's UTF-8 bytes without ASCII white space at either end. */
std::string_view trimmed (const juce::String& text)
{
    std::string_view view (text.toRawUTF8(), text.getNumBytesAsUTF8());
    while (!view.empty() && isAsciiSpace (view.front()))
        view.remove_prefix (1);
    while (!view.empty() && isAsciiSpace (view.back()))
        view.remove_suffix (1);
    return view;
}

bool isDigit (char c) { return c >= '0' && c <= '9'; }
} // namespace

bool parseInteger (const juce::String& text, int32_t& value)
{
    auto view = trimmed (text);
    if (view.empty() || view.size() > 9)
        return false;

    bool negative = false;
    if (view.front() == '+' || view.front() == '-')
    {
        negative = view.front() == '-';
        view.remove_prefix (1);
    }
    if (view.empty())
        return false;

    // At most nine digits: the value fits in 32 bits.
    int64_t result = 0;
    for (char c : view)
    {
        if (!isDigit (c))
            return false;
        result = result * 10 + (c - '0');
    }
    value = (int32_t) (negative ? -result : result);
    return true;
}

bool parseDecimal (const juce::String& text, double& value)
{
    const auto view = trimmed (text);
    if (view.empty() || view.size() > 30)
        return false;

    bool hasDigit = false;
    for (char c : view)
    {
        if (isDigit (c))
            hasDigit = true;
        else if (std::string_view ("+-.eE").find (c) == std::string_view::npos)
            return false;
    }
    if (!hasDigit)
        return false;

    // The leading number, as the C library reads it in the "C" locale (0 when there is none).
    const auto read = readCNumber (view);
    if (!std::isfinite (read.value))
        return false;
    value = read.value;
    return true;
}

int32_t parseFingerDigit (const juce::String& text)
{
    const auto view = trimmed (text);
    if (view.size() == 1 && view.front() >= '1' && view.front() <= '5')
        return view.front() - '0';
    return 0;
}
} // namespace mv::score
