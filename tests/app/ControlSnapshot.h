#pragma once

/** Headless pictures of one component painted over a flat background, for probing colours. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace apptest
{
inline const juce::Colour snapshotBackground (0xff3a5068);

/** The component, sized w x h, painted over snapshotBackground. */
inline juce::Image snapshotOver (juce::Component& component, int w, int h)
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (snapshotBackground); }
    } backdrop;
    backdrop.setBounds (0, 0, w, h);
    backdrop.addAndMakeVisible (component);
    component.setBounds (0, 0, w, h);
    auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
    backdrop.removeChildComponent (&component);
    return image;
}

/** Channel-wise closeness, for anti-aliased edges. */
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (diff (actual.getRed(), expected.getRed()) <= tolerance
        && diff (actual.getGreen(), expected.getGreen()) <= tolerance
        && diff (actual.getBlue(), expected.getBlue()) <= tolerance
        && diff (actual.getAlpha(), expected.getAlpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
}
} // namespace apptest
