#pragma once

/** A text of several styles laid out once for a width, then measured and drawn: a tour bubble's
    bold title flowing into its plain text, or a page of credits whose headings are bold.

    Each span has its own font size and weight (the font's typeface name is ignored: the UI
    language chooses the faces, as everywhere in the text layer) and its own colour. The text is
    shaped, ordered in the UI language's direction and wrapped at the width; "\n" starts a new
    paragraph. Lines are as high as the tallest span's font.

    Plain values: built on the message thread or any thread that draws into its own image.
*/

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace mv::text
{
class StyledText
{
public:
    struct Span
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
    };

    StyledText() = default;

    /** The spans wrapped at width (no limit when 0 or less), each line placed by the horizontal
        flags of the justification. Paragraphs read in the UI language's direction; with
        directionFromText, one holding no letter written that way reads the other way (text the
        learner wrote, a credit line in English in an Arabic page). */
    StyledText (const std::vector<Span>& spans, float width, juce::Justification justification,
                bool directionFromText = false);

    float getHeight() const;
    float getWidth() const noexcept { return width; }
    int getNumLines() const;

    /** Draws the lines with the block's top left corner at the point. */
    void draw (juce::Graphics&, juce::Point<float> topLeft) const;

private:
    struct Laid;
    std::shared_ptr<const Laid> laid;
    float width = 0.0f;
};
} // namespace mv::text
