#pragma once

/** Element lookups for score import.

    Element names match without regard to case everywhere in the import ("measure" also finds
    "Measure"). The framework's own hasTagName() and getChildByName() do the same but log an
    assertion for every case-differing match in debug builds, and getChildElement (i) in a loop
    is quadratic; these walk the child list once. Attribute names and values and texts are
    compared exactly by the callers. Any thread. */

#include <juce_core/juce_core.h>

namespace mv::score
{
/** True when the element's tag name equals `name` ignoring case (text elements never match). */
inline bool isNamed (const juce::XmlElement& element, juce::StringRef name)
{
    return element.getTagName().equalsIgnoreCase (name);
}

/** The first child element named `name` (ignoring case), or null. */
const juce::XmlElement* firstChildNamed (const juce::XmlElement& element, juce::StringRef name);

/** Calls fn (const juce::XmlElement&) for every child element named `name`, in order. */
template <typename Fn>
void forEachChildNamed (const juce::XmlElement& element, juce::StringRef name, Fn&& fn)
{
    for (const auto* child : element.getChildIterator())
        if (isNamed (*child, name))
            fn (*child);
}

/** The text of the first child named `name` with the texts of all its descendants joined,
    trimmed at both ends; empty when there is no such child. */
juce::String childText (const juce::XmlElement& element, juce::StringRef name);
} // namespace mv::score
