#include "views/ColourContrast.h"

#include "TestColours.h"

#include <gtest/gtest.h>

using namespace mv::keycolours;
using testcolours::black;
using testcolours::mix;
using testcolours::white;

namespace
{
// The paper of the score view: a light background the notes must stand out on.
const juce::Colour paper (0xfffbf9f4);
} // namespace

TEST (ColourContrast, LuminanceAndRatio)
{
    EXPECT_DOUBLE_EQ (luminance (juce::Colour (white)), 1.0);
    EXPECT_DOUBLE_EQ (luminance (juce::Colour (black)), 0.0);
    EXPECT_DOUBLE_EQ (luminance (juce::Colour (0x00ffffff)), 1.0); // alpha ignored
    EXPECT_NEAR (luminance (juce::Colour (0xff808080)), 0.2158605, 1e-6);
    EXPECT_NEAR (luminance (juce::Colour (0xff00ff00)), 0.7152, 1e-12);

    EXPECT_DOUBLE_EQ (contrastRatio (juce::Colour (white), juce::Colour (black)), 21.0);
    EXPECT_DOUBLE_EQ (contrastRatio (juce::Colour (black), juce::Colour (white)), 21.0);
    EXPECT_DOUBLE_EQ (contrastRatio (paper, paper), 1.0);
}

TEST (ColourContrast, TextOnAColour)
{
    EXPECT_EQ (textColourOn (juce::Colour (white)).getARGB(), 0xff15171cu);
    EXPECT_EQ (textColourOn (juce::Colour (black)).getARGB(), white);
    EXPECT_EQ (textColourOn (juce::Colour (0xffffd43b)).getARGB(), 0xff15171cu); // yellow key
    EXPECT_EQ (textColourOn (juce::Colour (0xff2b3a9e)).getARGB(), white);       // indigo key
}

TEST (ColourContrast, EnsureContrastMovesAColourUntilItReads)
{
    // Already readable: unchanged.
    EXPECT_EQ (ensureContrast (paper, juce::Colour (0xff2b3a9e), 3.0), juce::Colour (0xff2b3a9e));

    // Yellow on paper darkens, step by step, until the ratio is reached, and no further.
    const juce::Colour yellow (0xffffd43b);
    const auto readable = ensureContrast (paper, yellow, 3.0);
    EXPECT_GE (contrastRatio (readable, paper), 3.0);
    auto previous = yellow;
    int steps = 0;
    while (contrastRatio (previous, paper) < 3.0)
    {
        previous = mix (previous, juce::Colour (black), 0.12f);
        ++steps;
    }
    EXPECT_GT (steps, 1);
    EXPECT_EQ (readable, previous);

    // On a dark background the colour lightens.
    const auto onDark = ensureContrast (juce::Colour (0xff15171c), juce::Colour (0xff2b3a9e), 4.5);
    EXPECT_GE (contrastRatio (onDark, juce::Colour (0xff15171c)), 4.5);
    EXPECT_GT (luminance (onDark), luminance (juce::Colour (0xff2b3a9e)));

    // An unreachable ratio stops after 24 steps.
    auto expected = yellow;
    for (int i = 0; i < 24; ++i)
        expected = mix (expected, juce::Colour (black), 0.12f);
    EXPECT_EQ (ensureContrast (paper, yellow, 30.0), expected);
}

TEST (ColourContrast, EdgeOfAKey)
{
    EXPECT_EQ (edgeColour (juce::Colour (white)).getARGB(), 0xff8c8c8cu);
    EXPECT_EQ (edgeColour (juce::Colour (white)), mix (white, black, 0.45f));
    EXPECT_EQ (edgeColour (juce::Colour (0xff2b3a9e)), mix (0xff2b3a9e, white, 0.5f));
    EXPECT_EQ (edgeColour (juce::Colour (black)), mix (black, white, 0.5f));

    // Either side of the luminance 0.35 that separates the two branches.
    EXPECT_EQ (edgeColour (juce::Colour (0xffa0a0a0)), mix (0xffa0a0a0, black, 0.45f));
    EXPECT_EQ (edgeColour (juce::Colour (0xff9f9f9f)), mix (0xff9f9f9f, white, 0.5f));
}
