#include "FallingNotesShot.h"

#include "ViewKinds.h"
#include "look/Theme.h"

#include <algorithm>

namespace mv
{
FallingNotesShot::FallingNotesShot (ViewScene& scene, int width, int height)
{
    panel = buildKeyboardPanel (scene, width, height);
    panel->setUnderFallingNotes (true);
    view = std::make_unique<FallingNotesView> (scene.lesson, *panel);
    view->palette = scene.palette;
    panel->keys.hitColourProvider = [v = view.get()] (int note) { return v->hitColour (note); };

    addAndMakeVisible (*view);
    addAndMakeVisible (*panel);
    setBounds (0, 0, width, height);
}

void FallingNotesShot::paint (juce::Graphics& g) { g.fillAll (theme::darkBackground); }

void FallingNotesShot::resized()
{
    // Keys as tall as their proportions allow (5.5 key widths), at least 110 pixels, at most a
    // third of the height; then the bar; at most half the shot.
    const int height = getHeight();
    const double whiteKeys = std::max (panel->targetWindow().width, 1.0);
    const int proportioned = juce::roundToInt (getWidth() / whiteKeys * 5.5);
    const int keys = std::max (std::min (std::max (110, height / 3), proportioned), 70);
    const int panelHeight = std::min (keys + KeyboardPanel::barHeight, height / 2);
    auto area = getLocalBounds();
    panel->setBounds (area.removeFromBottom (panelHeight));
    view->setBounds (area);
}

std::unique_ptr<FallingNotesShot> buildFallingNotesShot (ViewScene& scene, int width, int height)
{
    auto shot = std::make_unique<FallingNotesShot> (scene, width, height);
    // The first tick takes the song in; the second finds the keys held on hit notes.
    shot->view->advance (0.0);
    shot->view->advance (0.0);
    return shot;
}
} // namespace mv
