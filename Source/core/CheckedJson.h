#pragma once

/** The one way the program reads JSON that comes from outside: files, settings, catalogues.

    juce::JSON cannot be given such text: its parser recurses once per nesting level (a few
    hundred thousand "[" overflow the stack), its integers and exponents overflow signed
    arithmetic, it trusts its juce::String to be well-formed UTF-8, and it keeps "\uD83C\uDFB9"
    as two lone surrogates, so a character past U+FFFF written by juce::JSON::toString does not
    read back. This reader accepts RFC 8259 JSON and gives the same juce::var values as
    juce::JSON::parse would:

    - objects are DynamicObjects (a repeated key keeps its last value), arrays are var arrays;
    - an integer is an int when it fits, else an int64; a number with a fraction or an exponent
      is a double; null is a void var;
    - strings are checked UTF-8; surrogate pairs in escapes are joined; a lone surrogate escape
      becomes U+FFFD; "\u0000" is refused, as juce::String cannot hold it; "\a", which
      juce::JSON::toString writes for U+0007, is read too.

    Refused before any value is built: a text longer than the limit, ill-formed UTF-8 (unless
    the caller asks for it to be replaced by U+FFFD), nesting deeper than the limit, an integer
    past 64 bits or a number past the double range. Each refusal names its kind, so a reader can
    give its own format message. Anything but whitespace after the value is a syntax fault.

    No state: any thread.
*/

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string_view>

namespace mv::json
{
struct Limits
{
    /** The longest text read, in bytes. */
    size_t maxBytes = 16 * 1024 * 1024;
    /** The deepest nesting of arrays and objects: [[1]] is 2. */
    int maxDepth = 64;
    /** Replace ill-formed UTF-8 by U+FFFD instead of refusing the text. */
    bool repairUtf8 = false;
};

enum class Fault
{
    none,
    tooBig,
    badUtf8,
    tooDeep,
    badNumber, // an integer past 64 bits, or a number past the range of double
    syntax,
    unreadable // parseFile only: the file is missing or cannot be read
};

struct Parsed
{
    juce::var value;
    Fault fault = Fault::none;
    size_t offset = 0; // the byte where the fault was found

    bool ok() const noexcept { return fault == Fault::none; }
};

/** Parses one JSON value (of any kind) from UTF-8 bytes. */
Parsed parse (std::string_view utf8, const Limits& limits = {});

/** The same for a text already held as a juce::String. */
Parsed parse (const juce::String& text, const Limits& limits = {});

/** The contents of a file; a longer file than limits.maxBytes is refused before it is read. */
Parsed parseFile (const juce::File& file, const Limits& limits = {});
} // namespace mv::json
