/*
 * Draws the repeat control and turns its two buttons into steps of -1 and +1 for the owner. The
 * label and the icon's colour are pulled from the owner's callbacks: poll composes the label and
 * asks for a repaint when it differs from the last one, and paint composes it afresh. No pass
 * count is stored here, so a click changes the label only through the owner's own count.
 */
#include "app/mainscreen/LoopControl.h"

#include "app/mainscreen/StepControlFrame.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

#include <cmath>

namespace mv
{
LoopControl::LoopControl()
    : minusButton (stepcontrol::minusSign())
    , plusButton ("+")
{
    const auto title = i18n::translate ("En boucle");
    setTitle (title);
    minusButton.setTooltip (title + " " + stepcontrol::minusSign() + " 1");
    plusButton.setTooltip (title + " + 1");
    minusButton.onClick = [this]
    {
        if (onStep)
            onStep (-1);
    };
    plusButton.onClick = [this]
    {
        if (onStep)
            onStep (+1);
    };
    addAndMakeVisible (minusButton);
    addAndMakeVisible (plusButton);
}

LoopControl::~LoopControl() = default;

juce::String LoopControl::updateLabel() const
{
    if (endless && endless())
        return utf8 ("\xe2\x88\x9e");

    const int n = repeatCount ? repeatCount() : 1;
    const int k = currentPass ? currentPass() : 1;
    // With 3 passes wanted, pass 1 gives "× 3", pass 2 gives "2 / 3" and a pass of 5 is held at "3
    // / 3"; with 1 wanted the label stays "× 1" whatever the pass.
    if (n < 2 || k < 2)
        return utf8 ("\xc3\x97 ") + juce::String (n);
    return juce::String (juce::jmin (k, n)) + " / " + juce::String (n);
}

bool LoopControl::iconIsAccent() const
{
    return (endless && endless()) || (repeatCount && repeatCount() > 1);
}

void LoopControl::poll()
{
    auto label = updateLabel();
    // The icon's accent needs no check of its own: it depends on endless and on a count above 1,
    // and a change in either changes the label too.
    if (label == shownLabel)
        return;
    shownLabel = std::move (label);
    ++repaintCount;
    repaint();
}

void LoopControl::resized() { stepcontrol::layOutButtons (getLocalBounds(), minusButton, plusButton); }

void LoopControl::paint (juce::Graphics& g)
{
    const auto h = static_cast<float> (getHeight());
    const auto w = static_cast<float> (getWidth());
    stepcontrol::paintFrame (g, getLocalBounds());

    // A circular arrow: an arc open at the top right, with its head at the end.
    const auto iconColour = iconIsAccent() ? theme::accent : theme::ink;
    const float cx = h + 0.42f * h, cy = 0.5f * h, radius = 0.22f * h;
    const float endAngle = juce::MathConstants<float>::twoPi - 0.2f;
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, 0.6f, endAngle, true);
    g.setColour (iconColour);
    g.strokePath (arc, juce::PathStrokeType (juce::jmax (0.07f * h, 1.6f), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    // Path angles run clockwise from twelve o'clock, so the arc's end, 0.2 short of a full turn,
    // lies at (sin, -cos) of -0.2, just left of the top.
    const float ex = cx + radius * std::sin (-0.2f), ey = cy - radius * std::cos (-0.2f);
    juce::Path head;
    head.addTriangle (ex + 0.11f * h, ey, ex - 0.05f * h, ey - 0.1f * h, ex - 0.05f * h, ey + 0.1f * h);
    g.fillPath (head);

    const float contentRight = juce::jmax (h, w - h);
    const float left = h + 0.78f * h;
    g.setColour (theme::ink);
    g.setFont (juce::Font (0.52f * h, juce::Font::bold));
    mv::text::drawText (g, updateLabel(),
                        juce::Rectangle<float> (left, 0.0f, juce::jmax (0.0f, contentRight - left), h),
                        juce::Justification::centredLeft, false);
}
} // namespace mv
