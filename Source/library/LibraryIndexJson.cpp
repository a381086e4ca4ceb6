#include "LibraryIndexJson.h"

#include "core/BoundedFileRead.h"
#include "core/CheckedJson.h"

namespace mv
{
bool parseJsonWithinBounds (const juce::String& text, juce::var& result, int maxNesting)
{
    // The checked reader, not juce::JSON: a long run of digits overflows the framework's
    // integer parsing, and its recursion has no depth limit of its own.
    json::Limits limits;
    limits.maxBytes = (size_t) maxIndexBytes;
    limits.maxDepth = maxNesting;

    auto parsed = json::parse (text, limits);
    result = parsed.ok() ? std::move (parsed.value) : juce::var();
    return parsed.ok();
}

bool readIndexJson (const juce::File& file, juce::var& result)
{
    result = juce::var();

    const auto read = readBoundedFileOrWarn (file, (size_t) maxIndexBytes);
    if (!read.ok())
        return false;

    const auto text = juce::String::createStringFromData (read.bytes.data(), (int) read.bytes.size());
    return parseJsonWithinBounds (text, result);
}
} // namespace mv
