#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace mv
{
/** True when the bytes are well-formed UTF-8 in the strict sense: no stray continuation byte,
    no truncated or overlong sequence, no surrogate, nothing above U+10FFFF. JUCE's own check
    lets several of these through, and its decoder then reads past the end of the text, so
    bytes from outside must pass here before they become a juce::String. Any thread. */
bool isWellFormedUtf8 (const char* data, std::size_t size) noexcept;

/** The text the bytes hold, or nothing when they are not well-formed UTF-8 or hold a NUL byte
    (which a juce::String would silently cut off). Any thread. */
std::optional<juce::String> checkedUtf8 (const char* data, std::size_t size);
} // namespace mv
