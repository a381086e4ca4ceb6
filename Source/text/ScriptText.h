#pragma once

/** The drawing calls every text of the interface goes through, in place of JUCE's
    `Graphics::drawText`/`drawFittedText` and `Font::getStringWidthFloat`, which in JUCE 7.0.5
    draw each character as its own glyph, left to right, from one typeface.

    Texts are shaped with HarfBuzz, ordered with FriBidi in the paragraph direction of the UI
    language, drawn with the typefaces of that language (`uiFaces`) and fall back face by face
    for characters the first face lacks. Laid-out texts are cached (`ShapedTextCache`).

    The size and weight come from the graphics context's current font (its typeface name is
    ignored: the language chooses the faces) and the colour from its current fill, as with
    JUCE's calls.

    Plain texts keep JUCE's own drawing: when the language's first face is the one JUCE draws
    by default (DejaVu Sans) and every character is one that face holds and that needs no
    shaping (Latin, Greek and Cyrillic letters without combining marks), JUCE draws the text
    itself and the result is what it always was.

    Message thread, or any thread that draws into its own image.
*/

#include <juce_graphics/juce_graphics.h>

namespace mv::text
{
/** One line in the area, like `Graphics::drawText`: cut with "…" when too wide and
    `useEllipsis` is set. */
void drawText (juce::Graphics&, const juce::String&, juce::Rectangle<float> area, juce::Justification,
               bool useEllipsis = true);
void drawText (juce::Graphics&, const juce::String&, juce::Rectangle<int> area, juce::Justification,
               bool useEllipsis = true);

/** The text fitted into the area, like `Graphics::drawFittedText`: on one line when it fits,
    squeezed horizontally down to `minimumHorizontalScale` if need be (0: JUCE's default of
    0.7); else wrapped into at most `maxLines` lines (no more than the area's height holds);
    what still does not fit is cut with "…". */
void drawFittedText (juce::Graphics&, const juce::String&, juce::Rectangle<int> area, juce::Justification,
                     int maxLines, float minimumHorizontalScale = 0.0f);

/** True when `drawFittedText` with these arguments shows the whole text, on one line, squeezed
    or wrapped as it allows, without cutting it with "…". Measures only: nothing is drawn. */
bool fitsUncut (const juce::Font&, const juce::String&, juce::Rectangle<int> area, int maxLines,
                float minimumHorizontalScale = 0.0f);

/** The width of the text on one line in this font's size and weight, as drawn by these calls. */
float lineWidth (const juce::Font&, const juce::String&);

/** True when these calls leave the text to JUCE's own drawing in the current UI language. */
bool drawnByFramework (const juce::Font&, const juce::String&);
} // namespace mv::text
