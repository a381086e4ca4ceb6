#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

namespace juce
{
// Failures show colours as ARGB hexadecimal rather than as raw bytes.
inline void PrintTo (const Colour& colour, std::ostream* os) { *os << "0x" << colour.toDisplayString (true); }
} // namespace juce

namespace testcolours
{
/** Every expected mix goes through the framework's own mixing, as the program's does. */
inline juce::Colour mix (juce::uint32 a, juce::uint32 b, float p)
{
    return juce::Colour (a).interpolatedWith (juce::Colour (b), p);
}

inline juce::Colour mix (juce::Colour a, juce::Colour b, float p) { return a.interpolatedWith (b, p); }

constexpr juce::uint32 black = 0xff000000u;
constexpr juce::uint32 white = 0xffffffffu;
} // namespace testcolours
