#pragma once

/** A text field whose texts read right in the UI language as far as JUCE's editor allows.

    JUCE 7.0.5's `TextEditor` draws its empty-field hint itself, character by character, and its
    typed text from one typeface with no fallback. This field draws the hint through the shaping
    layer (`mv::text::drawText`: joined, ordered, in the language's faces), and types in the
    first face of the UI language when that is not JUCE's default face, so that Japanese,
    Chinese and Thai characters show as glyphs, not empty boxes. The typed text itself is still
    laid out by JUCE: unshaped and left to right (Arabic letters stay unjoined while typing).

    Message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv::text
{
class ScriptTextEditor : public juce::TextEditor
{
public:
    ScriptTextEditor();

    /** The hint shown while the field is empty and has no keyboard focus, in this colour (also
        what `getTextToShowWhenEmpty` returns). */
    void setHint (const juce::String& text, juce::Colour colour);

    void paintOverChildren (juce::Graphics&) override;

private:
    float textHeight; // JUCE's default height for a field, which the hint keeps
    juce::Colour hintColour;
};

/** The font a text field types in for the current UI language at this height: JUCE's default
    font when the language's first face is the one JUCE draws by default, else that face. */
juce::Font typingFont (float height);
} // namespace mv::text
