/*
 * Builds the keyboard views from a scene and lists them by name in a table. A caller looks a name
 * up with findViewKind() and runs the entry's builder, which returns a component the caller owns.
 * Both builders copy palette, flat spelling and sounding keys from the scene; the panel also takes
 * its zoom settings and the range of the practised hands.
 */
#include "ViewKinds.h"

#include "app/Theme.h"

#include <algorithm>

namespace mv
{
// Hands over all 128 pitches, so soundedKeys needs an entry for each, though only 88 keys show. At
// 1280 pixels a white key is about 24.6 wide.
std::unique_ptr<KeyboardView> buildKeyboardView (ViewScene& scene, int width, int height)
{
    auto view = std::make_unique<KeyboardView> (scene.keyboardState, scene.lesson);
    view->palette = scene.palette;
    view->preferFlats = scene.lesson.song.keyFifths < 0;
    for (int note = 0; note < 128; ++note)
        view->setAppNote (note, scene.soundedKeys[(size_t) note]);

    // The keyboard panel's proportions with all 52 white keys in view.
    view->setKeyWidth ((float) width / 52.0f);
    view->setBlackNoteWidthProportion (0.6f);
    view->setBlackNoteLengthProportion (0.64f);
    view->setBounds (0, 0, width, height);
    return view;
}

std::pair<int, int> practisedRange (const Lesson& lesson)
{
    // Starting values no pitch can have: if no note belongs to the practised hands, low stays
    // above high and the whole song's range is returned instead.
    int low = 128, high = -1;
    for (const auto& note : lesson.song.notes)
        if (Lesson::handMatches (lesson.hands, note.hand))
        {
            low = std::min (low, (int) note.pitch);
            high = std::max (high, (int) note.pitch);
        }
    if (low > high)
        return { lesson.song.lowestPitch(), lesson.song.highestPitch() };
    return { low, high };
}

std::unique_ptr<KeyboardPanel> buildKeyboardPanel (ViewScene& scene, int width, int height)
{
    auto panel = std::make_unique<KeyboardPanel> (scene.keyboardState, scene.lesson);
    auto& keys = panel->keys;
    keys.palette = scene.palette;
    keys.preferFlats = scene.lesson.song.keyFifths < 0;
    for (int note = 0; note < 128; ++note)
        keys.setAppNote (note, scene.soundedKeys[(size_t) note]);

    panel->setBounds (0, 0, width, height);
    panel->setView (scene.settings.keyboardFit, scene.settings.keyboardZoom);
    const auto [low, high] = practisedRange (scene.lesson);
    panel->setSongRange (low, high, false);
    panel->snapToExpected();
    return panel;
}

const std::vector<ViewKind>& viewKinds()
{
    static const std::vector<ViewKind> kinds{
        { "keyboard", "the on-screen keyboard, 88 keys", 1280, 200,
          [] (ViewScene& scene, int width, int height) -> std::unique_ptr<juce::Component>
          { return buildKeyboardView (scene, width, height); } },
        { "panel", "the keyboard panel: keys and control bar (--kbzoom, --kbfit)", 1280, 242,
          [] (ViewScene& scene, int width, int height) -> std::unique_ptr<juce::Component>
          {
              // The bar's controls are drawn for the main screen's dark background.
              struct Backdrop : juce::Component
              {
                  // Owns the panel, since addAndMakeVisible() by reference only makes it a child.
                  std::unique_ptr<KeyboardPanel> panel;
                  void paint (juce::Graphics& g) override { g.fillAll (theme::darkBackground); }
              };
              auto backdrop = std::make_unique<Backdrop>();
              backdrop->setBounds (0, 0, width, height);
              backdrop->panel = buildKeyboardPanel (scene, width, height);
              backdrop->addAndMakeVisible (*backdrop->panel);
              return backdrop;
          } },
    };
    return kinds;
}

// Returns null for an unknown name; otherwise the pointer stays valid, as the table is static and
// never changes.
const ViewKind* findViewKind (const juce::String& name)
{
    for (const auto& kind : viewKinds())
        if (name == kind.name)
            return &kind;
    return nullptr;
}
} // namespace mv
