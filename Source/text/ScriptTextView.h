#pragma once

/** A read-only page of text that scrolls: paragraphs in one or more styles (bold headings
    above plain text), drawn through the text layer, wrapped to the view's width, aligned to
    the start of the UI language's lines (right in Arabic, with the scroll bar on the left) and
    each paragraph that holds no letter of the language's direction read the other way, so
    that an English credit line reads left to right in an Arabic page.

    It stands where JUCE's read-only `TextEditor` would, which draws its text character by
    character from one typeface. The owner sets the colours and indents, then the text.

    Message thread only.
*/

#include "text/StyledText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv::text
{
class ScriptTextView : public juce::Component
{
public:
    ScriptTextView();
    ~ScriptTextView() override;

    /** The text, each span in its own font and colour; shown from its start. */
    void setSpans (std::vector<StyledText::Span> spans);

    /** The spans' texts joined: what the view shows. */
    juce::String getText() const;

    /** Room between the frame and the text: left and right, then top and bottom. */
    void setIndents (int sides, int topAndBottom);
    int getLeftIndent() const noexcept { return sideIndent; }
    int getTopIndent() const noexcept { return topIndent; }

    void setColours (juce::Colour background, juce::Colour outline);

    juce::Viewport& getViewport() noexcept { return viewport; }

    /** Height of the laid-out text at the current width, indents included. */
    int getContentHeight() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    class Page;

    void layOut();

    std::vector<StyledText::Span> spans;
    StyledText laid;
    int sideIndent = 0, topIndent = 0;
    juce::Colour backgroundColour, outlineColour;
    juce::Viewport viewport;
    std::unique_ptr<Page> page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScriptTextView)
};
} // namespace mv::text
