#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace mv::i18n
{
/** One UI language. The table is built once and never changes; rows are referred to by pointer. */
struct Language
{
    juce::String code;
    juce::String nativeName;
    juce::String frenchName;
    std::array<juce::String, 7> noteNames; // C D E F G A B
    bool rightToLeft = false;
};

/** The 46 UI languages in menu order; the first row (French) is the start-up language. Any thread. */
const std::vector<Language>& uiLanguages();

/** The row whose code equals the text, ignoring case, or nullptr. */
const Language* findLanguage (const juce::String& code);

/** A table code for a code from the command line, the settings or the system, or an empty text.
    "fr-CA" gives "fr", "EN_us" "en", "zh-CN" "zh-Hant", "no" "nb". */
juce::String normaliseLanguageCode (const juce::String& code);

/** The normalised code, "en" when there is none. */
juce::String languageOrEnglish (const juce::String& code);

/** The user's language as a table code, "en" when it is not one of them. */
juce::String systemLanguage();
} // namespace mv::i18n
