/*
 * Draws a tempo readout between two step buttons and reports clicks as -1 or +1, leaving the tempo
 * itself to the owner. The owner sets the tempo and onStep callbacks and calls poll() at its
 * ticks; tempoStepTarget() gives the tempo that a step aims at. Both poll() and paint() read the
 * tempo through roundedTempo(), so the label and the test for a change round alike.
 */
#include "app/mainscreen/TempoControl.h"

#include "app/mainscreen/StepControlFrame.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

#include <cmath>

namespace mv
{
int tempoStepTarget (int roundedTempo, int step) noexcept
{
    const int e = roundedTempo;
    // Integer division does the snapping. Down from 92: (96 / 5) * 5 - 5 = 90; from 90, 94 / 5 is
    // 18, so 85. Up from 92: 18 * 5 + 5 = 95. The result is not clamped: 0 steps down to -5.
    return step < 1 ? ((e + 4) / 5) * 5 - 5 : (e / 5) * 5 + 5;
}

TempoControl::TempoControl()
    : minusButton (stepcontrol::minusSign())
    , plusButton ("+")
{
    const auto title = i18n::translate ("Tempo");
    setTitle (title);
    minusButton.setTooltip (title + " " + stepcontrol::minusSign() + " 5");
    plusButton.setTooltip (title + " + 5");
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

TempoControl::~TempoControl() = default;

int TempoControl::roundedTempo() const
{
    if (!tempo)
        return 0;
    // A tempo that is not a number, or beyond any int, shows as 0 rather than as garbage.
    const auto value = std::round (tempo());
    return std::isfinite (value) && std::abs (value) < 1.0e9 ? static_cast<int> (value) : 0;
}

void TempoControl::poll()
{
    const int rounded = roundedTempo();
    // shownTempo starts at -1, so a first poll with no callback set still finds a change, to 0.
    if (rounded == shownTempo)
        return;
    shownTempo = rounded;
    ++repaintCount;
    repaint();
}

void TempoControl::resized() { stepcontrol::layOutButtons (getLocalBounds(), minusButton, plusButton); }

void TempoControl::paint (juce::Graphics& g)
{
    const auto h = static_cast<float> (getHeight());
    const auto w = static_cast<float> (getWidth());
    stepcontrol::paintFrame (g, getLocalBounds());

    // A quarter note: a tilted head and its stem.
    g.setColour (theme::ink);
    juce::Path head;
    head.addEllipse (-0.16f * h, -0.11f * h, 0.32f * h, 0.22f * h);
    g.fillPath (head, juce::AffineTransform::rotation (-0.35f).translated (h + 0.42f * h, 0.68f * h));
    g.fillRect (juce::Rectangle<float> (h + 0.42f * h + 0.13f * h, 0.18f * h, 1.6f, 0.5f * h));

    // In a control narrower than two heights w - h would fall inside the minus button; the text
    // then gets a width of 0, not a negative one.
    const float contentRight = juce::jmax (h, w - h);
    const float left = h + 0.68f * h;
    g.setFont (juce::Font (0.56f * h, juce::Font::bold));
    mv::text::drawText (g, "= " + juce::String (roundedTempo()),
                        juce::Rectangle<float> (left, 0.0f, juce::jmax (0.0f, contentRight - left), h),
                        juce::Justification::centredLeft, false);
}
} // namespace mv
