#include "ViewKinds.h"

namespace mv
{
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

const std::vector<ViewKind>& viewKinds()
{
    static const std::vector<ViewKind> kinds{
        { "keyboard", "the on-screen keyboard, 88 keys", 1280, 200,
          [] (ViewScene& scene, int width, int height) -> std::unique_ptr<juce::Component>
          { return buildKeyboardView (scene, width, height); } },
    };
    return kinds;
}

const ViewKind* findViewKind (const juce::String& name)
{
    for (const auto& kind : viewKinds())
        if (name == kind.name)
            return &kind;
    return nullptr;
}
} // namespace mv
