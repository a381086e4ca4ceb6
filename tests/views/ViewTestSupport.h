#pragma once

/** Helpers of the view tests: songs written as short tables, snapshots that are also kept as
    PNG files beside the test executable (folder "view-snapshots", named after the test), so
    that a failing probe can be looked at, and pixel probes. */

#include "TestColours.h"
#include "viewshot/ViewSnapshot.h"

#include <gtest/gtest.h>

#include "song/Song.h"

#include <cmath>
#include <initializer_list>

namespace viewtest
{
struct N
{
    double start, length;
    int pitch, hand = 0, finger = 0;
};

/** A 4/4 song at 60 beats per minute (a second is a beat). */
inline mv::Song songOf (std::initializer_list<N> notes, int keyFifths = 0)
{
    mv::Song song;
    song.tempo = 60.0;
    song.keyFifths = keyFifths;
    for (const auto& n : notes)
    {
        mv::SongNote note;
        note.start = n.start;
        note.length = n.length;
        note.pitch = n.pitch;
        note.hand = n.hand;
        note.finger = n.finger;
        song.notes.push_back (note);
    }
    return song;
}

inline juce::File snapshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("view-snapshots");
}

/** The component's snapshot, also written as "<suite>.<test><suffix>.png". */
inline juce::Image snapshotAndKeep (juce::Component& component, const juce::String& suffix = {})
{
    auto image = mv::snapshotOf (component);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto name = juce::String (info->test_suite_name()) + "." + info->name() + suffix;
    name = name.replaceCharacters ("/", "_");
    juce::String error;
    EXPECT_TRUE (mv::writePng (image, snapshotFolder().getChildFile (name + ".png"), error)) << error;
    return image;
}

inline juce::Colour pixel (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

/** True when every channel is within `tolerance` (anti-aliasing and premultiplied rounding). */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance
           && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** An opaque colour laid over another, as painting an alpha colour over it gives. */
inline juce::Colour over (juce::Colour below, juce::Colour above) { return below.overlaidWith (above); }
} // namespace viewtest

#define EXPECT_COLOUR_NEAR(actual, expected) \
    EXPECT_PRED2 ([] (juce::Colour a, juce::Colour b) { return viewtest::near (a, b); }, actual, expected)
