#include "ScriptTextEditor.h"

#include "i18n/Translation.h"
#include "text/ScriptText.h"
#include "text/UiFonts.h"

namespace mv::text
{
juce::Font typingFont (float height)
{
    const auto faces = uiFaces (i18n::currentLanguage(), false);
    if (faces->faces.empty() || faces->startsWithFrameworkFace)
        return juce::Font (height);
    return juce::Font (juce::Typeface::Ptr (faces->faces.front().get()))
        .withHeight (faces->heightOf (0, height));
}

ScriptTextEditor::ScriptTextEditor()
    : textHeight (getFont().getHeight())
{
    setFont (typingFont (textHeight));
}

void ScriptTextEditor::setHint (const juce::String& text, juce::Colour colour)
{
    hintColour = colour;
    setTextToShowWhenEmpty (text, colour);
}

void ScriptTextEditor::paintOverChildren (juce::Graphics& g)
{
    const auto hint = getTextToShowWhenEmpty();
    if (hint.isNotEmpty() && !hasKeyboardFocus (false) && getTotalNumChars() == 0)
    {
        // Where JUCE draws it: from the indents to the right end of the text area.
        const juce::Rectangle<int> area (getLeftIndent(), getTopIndent(),
                                         getWidth() - getBorder().getLeftAndRight() - getLeftIndent(),
                                         getHeight() - getTopIndent());
        if (!area.isEmpty())
        {
            g.setColour (hintColour);
            g.setFont (juce::Font (textHeight));
            drawText (g, hint, area, getJustificationType(), true);
        }
    }
    getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
}
} // namespace mv::text
