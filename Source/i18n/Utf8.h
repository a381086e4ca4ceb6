#pragma once

#include <juce_core/juce_core.h>

namespace mv
{
/** Every non-ASCII literal in the program goes through here.

    juce::String (const char*) accepts ASCII only, and C++20 u8"" literals are char8_t,
    so French texts are written as ordinary literals (UTF-8 source) and read with this. */
inline juce::String utf8 (const char* text)
{
    return text == nullptr ? juce::String() : juce::String::fromUTF8 (text);
}

inline juce::String utf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace mv
