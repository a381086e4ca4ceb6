#pragma once

/** Checked decoding of UTF-8 that comes from outside the program.

    juce::String trusts its bytes: built from ill-formed UTF-8 (a lead byte whose continuation
    bytes are missing, as at the end of a damaged file) it later reads past the end of its
    buffer. Every text read from a file, a setting or a network reply goes through here before
    it becomes a juce::String. No state: any thread.
*/

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace mv
{
/** The replacement character U+FFFD, as UTF-8. */
inline constexpr std::string_view utf8Replacement = "\xEF\xBF\xBD";

/** True when the bytes are well-formed UTF-8: no stray continuation bytes, no truncated or
    overlong sequences, no surrogates, nothing past U+10FFFF. NUL bytes are well-formed. */
bool isValidUtf8 (std::string_view bytes) noexcept;

/** The length of the well-formed sequence starting at bytes[0], or 0 when it is ill-formed
    (or bytes is empty). */
size_t utf8SequenceLength (std::string_view bytes) noexcept;

/** The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed
    part, as the Unicode standard recommends). */
std::string repairedUtf8 (std::string_view bytes);

/** A juce::String of the bytes, ill-formed sequences replaced by U+FFFD. A NUL byte ends the
    text, as everywhere in juce::String. */
juce::String stringFromUtf8 (std::string_view bytes);
} // namespace mv
