/*
 * Reads the language code out of environment variables: variable() fetches and trims one,
 * languagePart() cuts encoding and modifier off.
 */
#include "SystemLocale.h"

#include "core/CheckedUtf8.h"

#include <cstdlib>

namespace mv::i18n::systemLocale
{
namespace
{
juce::String variable (const char* name)
{
    const char* value = std::getenv (name);
    return value == nullptr ? juce::String() : stringFromUtf8 (value).trim();
}

/** "fr_FR.UTF-8@euro" -> "fr_FR"; the C locale names no language. */
juce::String languagePart (const juce::String& localeName)
{
    auto code =
        localeName.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false);
    if (code == "C" || code == "POSIX")
        return {};
    return code;
}
} // namespace

juce::String displayLanguage()
{
    // LANGUAGE is a colon-separated list: "pt_BR:en" gives "pt_BR".
    return languagePart (variable ("LANGUAGE").upToFirstOccurrenceOf (":", false, false));
}

juce::String userLanguage()
{
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        auto value = variable (name);
        // The first variable with text decides, even as "C": LC_ALL=C gives an empty result
        // whatever LANG holds.
        if (value.isNotEmpty())
            return languagePart (value);
    }
    return {};
}
} // namespace mv::i18n::systemLocale
