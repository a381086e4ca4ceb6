#include "FreeFileNames.h"

#include "library/SongFiles.h"

namespace mv::editor
{
juce::File freeFileIn (const juce::File& folder, const juce::String& prefix, const juce::String& suffix)
{
    auto file = fileNamedIn (folder, prefix + suffix);
    if (file == juce::File() || !file.exists())
        return file;

    // As the framework numbers: a bracketed number at the end is counted on from.
    juce::int64 number = 1;
    auto stem = prefix;
    if (prefix.trim().endsWithChar (')'))
    {
        const auto open = prefix.lastIndexOfChar ('(');
        const auto close = prefix.lastIndexOfChar (')');
        if (open > 0 && close > open)
        {
            const auto digits = prefix.substring (open + 1, close);
            if (digits.containsOnly ("0123456789"))
            {
                // Parsed with a cap: a name of forty digits must not overflow the count.
                number = digits.length() > 9 ? 999999999 : digits.getLargeIntValue();
                stem = prefix.substring (0, open);
            }
        }
    }

    do
        file = fileNamedIn (folder, stem + "(" + juce::String (++number) + ")" + suffix);
    while (file.exists());

    return file;
}

juce::File luamTargetBeside (const juce::File& source)
{
    return freeFileIn (source.getParentDirectory(), source.getFileNameWithoutExtension(), ".luam");
}
} // namespace mv::editor
