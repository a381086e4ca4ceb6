/*
 * Shows styled text on a page that scrolls inside a viewport. New text, new indents and a new size
 * all lead to one layout step, which wraps the spans, stores the result in `laid` and gives the
 * page the matching height. Painting draws that stored layout and never wraps anything itself, so
 * a change to anything the layout reads has to run the step again.
 */
#include "ScriptTextView.h"

#include "i18n/Translation.h"

namespace mv::text
{
/** The scrolled page: as tall as the text, painting it. */
class ScriptTextView::Page : public juce::Component
{
public:
    explicit Page (ScriptTextView& v)
        : view (v)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        view.laid.draw (g, { (float) view.sideIndent, (float) view.topIndent });
    }

private:
    ScriptTextView& view;
};

ScriptTextView::ScriptTextView()
    : page (std::make_unique<Page> (*this))
{
    viewport.setViewedComponent (page.get(), false);
    viewport.setScrollBarsShown (true, false);
    // The scroll bar at the end lines finish on: the left in a right-to-left language.
    viewport.setScrollBarPosition (!i18n::isRightToLeft(), true);
    addAndMakeVisible (viewport);
}

// The viewport does not own the page, and `page`, declared after it, is destroyed first; detaching
// here ends the viewport's use of it before that.
ScriptTextView::~ScriptTextView() { viewport.setViewedComponent (nullptr, false); }

void ScriptTextView::setSpans (std::vector<StyledText::Span> newSpans)
{
    spans = std::move (newSpans);
    layOut();
    viewport.setViewPosition (0, 0);
}

juce::String ScriptTextView::getText() const
{
    juce::String all;
    for (const auto& span : spans)
        all += span.text;
    return all;
}

void ScriptTextView::setIndents (int sides, int topAndBottom)
{
    sideIndent = std::max (sides, 0);
    topIndent = std::max (topAndBottom, 0);
    layOut();
}

void ScriptTextView::setColours (juce::Colour background, juce::Colour outline)
{
    backgroundColour = background;
    outlineColour = outline;
    repaint();
}

int ScriptTextView::getContentHeight() const { return (int) std::ceil (laid.getHeight()) + 2 * topIndent; }

void ScriptTextView::layOut()
{
    // Laid out for the width left beside a scroll bar, so that showing one never re-wraps.
    const int width = std::max (viewport.getWidth() - viewport.getScrollBarThickness(), 0);
    // With a viewport 298 wide, a scroll bar of 8 and side indents of 10, the page is 290 wide and
    // the text wraps at 270. The floor of 1 matters because `StyledText` stops wrapping at width
    // 0.
    laid = StyledText (spans, (float) std::max (width - 2 * sideIndent, 1),
                       i18n::isRightToLeft() ? juce::Justification::topRight : juce::Justification::topLeft,
                       true);
    // The height is read from `laid`, so the page is sized after the new layout is stored.
    page->setSize (width, getContentHeight());
    page->repaint();
}

void ScriptTextView::paint (juce::Graphics& g) { g.fillAll (backgroundColour); }

void ScriptTextView::paintOverChildren (juce::Graphics& g)
{
    g.setColour (outlineColour);
    g.drawRect (getLocalBounds());
}

void ScriptTextView::resized()
{
    viewport.setBounds (getLocalBounds().reduced (1));
    layOut();
}
} // namespace mv::text
