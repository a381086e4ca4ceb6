#pragma once

/** Where the captions of one key go: the computer-key badge, and on a key the lesson expects
    its outline, note name, hand mark and finger disc.

    Pure layout, separate from the painting so that the rules that drop a caption (too narrow,
    too low, nothing to show) can be checked without reading pixels. The keyboard view lays a
    key out and then draws exactly what the layout holds, with the fonts named here.

    Measures text with the default typeface; message thread (like all font use here).
*/

#include <juce_graphics/juce_graphics.h>

namespace mv::keycaptions
{
/** Fonts of the captions. */
juce::Font badgeFont();             ///< bold 11
juce::Font handMarkFont();          ///< bold 9.5
juce::Font nameFont (float size);   ///< bold
juce::Font fingerFont (float disc); ///< bold, 0.7 of the disc

/** The computer key that plays a note, in a small badge near the top of the key. */
struct Badge
{
    bool shown = false;
    juce::Rectangle<float> box;
    float usedHeight = 0.0f; ///< 20 when shown, else 0
};

/** The badge of `caption` at the top of `area`: none when the caption is empty, when the badge
    (text width + 6, at least 14) is wider than the area less 2, or when the area is lower
    than 19. */
Badge layoutBadge (juce::Rectangle<float> area, const juce::String& caption);

/** What an expected key should carry; an empty text or finger 0 asks for nothing. */
struct ExpectedCaptionRequest
{
    juce::String caption;           ///< computer key, or empty
    juce::String name;              ///< note name, or empty when names are off
    juce::String handMark;          ///< "MD", "MG", "P" translated, or empty with one hand
    int finger = 0;                 ///< 0 when fingers are off or unknown
    bool underFallingNotes = false; ///< outline and badge only
};

struct ExpectedCaptions
{
    juce::Rectangle<float> outline; ///< always drawn, 2 pixels, in the key's edge colour
    float corner = 1.0f;
    Badge badge;

    bool hasName = false;
    float nameSize = 0.0f;
    juce::Rectangle<float> nameBox; ///< the name is centred in it

    bool hasHandMark = false;
    juce::Rectangle<float> handMarkBox; ///< the pill

    bool hasFinger = false;
    juce::Rectangle<float> disc;
};

/** The captions of an expected key drawn in `key` (rounded with `corner`); they start at
    `contentTop` (below the black keys on a white key). */
ExpectedCaptions layoutExpectedCaptions (juce::Rectangle<float> key, float corner, float contentTop,
                                         const ExpectedCaptionRequest& request);
} // namespace mv::keycaptions
