#pragma once

/** The falling notes over the keyboard panel on a scene, for the falling-notes tests: the view
    is never advanced behind the test's back, and its probes know where each key's lane is. */

#include "ViewTestSupport.h"

#include "views/KeyColours.h"
#include "viewshot/FallingNotesShot.h"

#include <memory>

namespace viewtest
{
struct FallingStage
{
    static constexpr int width = 1248;
    static constexpr int height = 560;

    std::unique_ptr<mv::ViewScene> scene;
    std::unique_ptr<mv::FallingNotesShot> shot;
    mv::FallingNotesView* view = nullptr;
    juce::Image image;

    void show (const mv::Song& song, mv::ViewSceneSettings settings = {})
    {
        shot.reset();
        scene = std::make_unique<mv::ViewScene> (song, settings);
        shot = std::make_unique<mv::FallingNotesShot> (*scene, width, height);
        view = shot->view.get();
    }

    mv::Lesson& lesson() { return scene->lesson; }

    static mv::ViewSceneSettings sceneAt (double beat, int mode = mv::Lesson::waitMode,
                                          int hands = mv::Lesson::practiseBothHands,
                                          const mv::keycolours::Palette* palette = nullptr)
    {
        mv::ViewSceneSettings settings;
        settings.beat = beat;
        settings.mode = mode;
        settings.hands = hands;
        settings.palette = palette;
        return settings;
    }

    const juce::Image& paint (const juce::String& suffix = {})
    {
        image = snapshotAndKeep (*view, suffix);
        return image;
    }

    juce::Rectangle<float> key (int note) const { return shot->panel->keyBoundsIn (*view, note); }

    /** An x in the key's lane that no black key's lane covers and away from its edge line. */
    float freeX (int note) const
    {
        const auto r = key (note);
        float left = r.getX() + 3.0f, right = r.getRight() - 3.0f;
        if (mv::keycolours::isBlackKey (note))
            return r.getCentreX();
        if (mv::keycolours::isBlackKey (note - 1))
            left = std::max (left, key (note - 1).getRight() + 1.0f);
        if (mv::keycolours::isBlackKey (note + 1))
            right = std::min (right, key (note + 1).getX() - 1.0f);
        return (left + right) / 2.0f;
    }

    /** The y of a beat in the last paint's window. */
    float yOf (double beat) const { return view->currentWindow().yOf (beat); }

    juce::Colour at (float x, float y) const { return pixel (image, x, y); }

    /** What a white key's free lane shows at that row when nothing is drawn over it. */
    juce::Colour backgroundAt (int emptyKey, float y) const { return at (freeX (emptyKey), y); }

    juce::Colour paletteColour (const mv::SongNote& note) const
    {
        return mv::keycolours::colourFor (
            *view->palette, note.pitch, note.hand, note.finger,
            mv::keycolours::keyContextFor (scene->lesson.song.keyFifths, false));
    }
};
} // namespace viewtest
