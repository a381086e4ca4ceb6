#pragma once

/** Letter case, letter tests and natural ordering that do not depend on the process locale.

    The framework's own character functions call towlower and iswalnum, which leave "É" or "Ř"
    untouched unless the process set LC_CTYPE to a UTF-8 locale. Library folding, sorting and
    the MIDI track-name test must give the same answer in any process, so they come here: the
    rules of the "C.UTF-8" character table, read through a locale object of our own that is
    never installed as the global one (plain Latin-1 and Latin Extended-A rules when the system
    lacks that locale).

    Pure; any thread.
*/

#include <juce_core/juce_core.h>

namespace mv::text
{
juce::juce_wchar toLower (juce::juce_wchar c) noexcept;
bool isUpperCase (juce::juce_wchar c) noexcept;
bool isLowerCase (juce::juce_wchar c) noexcept;
bool isLetterOrDigit (juce::juce_wchar c) noexcept;
bool isWhitespace (juce::juce_wchar c) noexcept;
bool isDigit (juce::juce_wchar c) noexcept;

/** Every character lowered by toLower(). */
juce::String toLowerCase (const juce::String& s);

/** The text without white space (isWhitespace) at either end. */
juce::String trim (const juce::String& s);

/** Natural order ignoring case: runs of digits compare by value ("x 2" before "x 10"), white
    space runs count as one, letters and digits come after other characters, everything else by
    lowered code point. Negative, 0 or positive like strcmp. */
int compareNaturalIgnoringCase (const juce::String& a, const juce::String& b) noexcept;
} // namespace mv::text
