#pragma once

/** Strict readers for the numbers of score files.

    They never depend on the process locale and never overflow: texts are bounded (integers 9
    characters, decimals 30) before they are read. White space around the text (ASCII) is
    ignored. Any thread. */

#include <juce_core/juce_core.h>

#include <cstdint>

namespace mv::score
{
/** 1 to 9 characters after trimming: an optional "+" or "-" then at least one of 0-9 and
    nothing else. "42", " +7 ", "-120" are integers; "-", "+-1", "3.0", "1 2", ten digits are
    not. */
bool parseInteger (const juce::String& text, int32_t& value);

/** 1 to 30 characters after trimming, only "+-0123456789.eE", at least one digit, and a finite
    leading number (as strtod reads it in the "C" locale): "2.5", "-1e3", ".5". */
bool parseDecimal (const juce::String& text, double& value);

/** Exactly one of "1".."5" after trimming gives that finger; anything else 0 (no finger). */
int32_t parseFingerDigit (const juce::String& text);
} // namespace mv::score
