#pragma once

#include <juce_core/juce_core.h>

namespace mv::i18n
{
/** "zero", "one", "two", "few", "many" or "other": the plural category of count in a UI language
    (code compared exactly; unknown codes follow the English rule). Negative counts use their
    magnitude. Pure; any thread. */
juce::String pluralCategory (const juce::String& languageCode, int count);
} // namespace mv::i18n
