/*
 * Looks up the first child of a given name, or its text; a missing child and an empty one give the
 * same text.
 */
#include "XmlLookup.h"

namespace mv::score
{
const juce::XmlElement* firstChildNamed (const juce::XmlElement& element, juce::StringRef name)
{
    for (const auto* child : element.getChildIterator())
        if (isNamed (*child, name))
            return child;
    return nullptr;
}

juce::String childText (const juce::XmlElement& element, juce::StringRef name)
{
    if (const auto* child = firstChildNamed (element, name))
        return child->getAllSubText().trim();
    return {};
}
} // namespace mv::score
