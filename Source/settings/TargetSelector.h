#pragma once

/** Finds the control a tour step points at in the live component tree.

    A selector is one or more alternatives joined by " + " (their rectangles are united); an
    alternative is segments joined by " > " (each searched inside what the previous one found);
    a segment is a kind ("id", "button", "combo", "label", "tooltip", "editor", "toggle",
    "rows"), optionally ":" and a value. Values naming visible texts are French and translated
    before comparing, so one table serves every language. Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace mv::tutorial
{
/** The overlay's component ID; the search never looks inside it. */
inline constexpr const char* overlayComponentId = "tutorialOverlay";

/** Components the selector names below root, in search order; the root itself never. */
std::vector<juce::Component*> resolveTargets (juce::Component& root, const juce::String& selector);

/** The spotlight rectangle in the overlay's coordinates: the union of the visible, unclipped
    parts of the targets. When a target sits in a hidden part of the window, reveal (when set) is
    called once and the selector resolved again. Empty when nothing is shown. */
juce::Rectangle<int> targetBounds (juce::Component& root, juce::Component& overlay,
                                   const juce::String& selector, const std::function<void()>& reveal = {});
} // namespace mv::tutorial
