/*
 * Cuts stored relative paths into components, either to judge them or to build a file below a
 * folder. Both functions share one splitter, so a backslash separates alike in both.
 */
#include "LibraryPaths.h"

namespace mv
{
namespace
{
juce::StringArray componentsOf (const juce::String& path)
{
    juce::StringArray components;
    components.addTokens (path.replaceCharacter ('\\', '/'), "/", "");
    return components;
}
} // namespace

bool isAcceptedIndexPath (const juce::String& path)
{
    if (path.isEmpty() || path.containsChar (':'))
        return false;

    const auto first = path[0];
    if (first == '/' || first == '\\' || first == '~')
        return false;

    // Whole components are compared: "a/../b" is refused, "a..b" passes.
    return !componentsOf (path).contains ("..");
}

juce::File childFileOf (const juce::File& folder, const juce::String& relativePath)
{
    if (folder == juce::File())
        return {};

    auto fullPath = folder.getFullPathName();
    bool named = false;

    // The trim matters for a root folder: "/" becomes empty, so the result is "/a" and not "//a".
    for (const auto& component : componentsOf (relativePath))
    {
        if (component.isEmpty() || component == ".")
            continue;
        if (component == "..")
            return {};

        // Appending to an absolute path: the File constructor sees no leading "~" to expand.
        fullPath = fullPath.trimCharactersAtEnd (juce::File::getSeparatorString())
                   + juce::File::getSeparatorString() + component;
        named = true;
    }

    return named ? juce::File (fullPath) : juce::File();
}
} // namespace mv
