#pragma once

/** The falling notes over the keyboard panel, as the main screen lays them out when the display
    shows falling notes: the view on top, the panel below with its keys under the bars and its
    control bar at the bottom, the keyboard taking its held-key colours from the view. Built on a
    scene for the view-rendering tool, the view tests and the benchmarks.

    The panel's keys are as tall as their proportions allow, between 110 pixels (70 for very
    narrow keys) and a third of the height, plus the bar, at most half the height; the view
    takes the rest. The component itself never advances the view (a first paint can be
    probed as it is); buildFallingNotesShot advances it twice by nothing, so that the keys held
    on hit notes glow and take their colours.

    Must not outlive the scene. Message thread only. */

#include "ViewScene.h"
#include "views/FallingNotesView.h"
#include "views/KeyboardPanel.h"

#include <memory>

namespace mv
{
class FallingNotesShot : public juce::Component
{
public:
    FallingNotesShot (ViewScene& scene, int width, int height);

    std::unique_ptr<KeyboardPanel> panel;
    std::unique_ptr<FallingNotesView> view;

    void paint (juce::Graphics&) override;
    void resized() override;
};

std::unique_ptr<FallingNotesShot> buildFallingNotesShot (ViewScene& scene, int width, int height);
} // namespace mv
