#pragma once

/** How the Luam reader stops on a fault.

    Every fault of a reading throws Fail, which carries the complete message the user will see
    (already translated, with its "Ligne n : " prefix when the fault has a line). Fail never
    leaves the reader: its entry points turn it into an error text and a false result.
    Any thread.
*/

#include <juce_core/juce_core.h>

#include <string_view>

namespace mv
{
struct Fail
{
    juce::String message;
};

/** Throws Fail with "Ligne <line> : <message>", or the message alone when line <= 0. */
[[noreturn]] void failAt (int line, const juce::String& message);

/** Throws the "feature not supported by this program" message for the feature text. */
[[noreturn]] void unsupportedLuamFeature (int line, const juce::String& feature);

/** The same, naming the Lua construct that a keyword starts (local, for, if, function ...). */
[[noreturn]] void unsupportedLuaConstruct (int line, std::string_view keyword);
} // namespace mv
