#pragma once

/** The views that can be rendered from a scene, by name: the table behind the "--view" option
    of the view-rendering tool (tools/viewshot), also used by the view tests.

    Adding a view takes one row in viewKinds() (ViewKinds.cpp) and one builder declared here:
    the builder makes the view on the scene's lesson and keyboard state, with the scene's
    palette, sized to the asked width and height, ready to be painted. The view must not
    outlive the scene.

    Message thread only. */

#include "ViewScene.h"
#include "views/ChordGridView.h"
#include "views/KeyboardPanel.h"
#include "views/KeyboardView.h"
#include "views/ResultPanel.h"
#include "views/ScoreView.h"

#include <functional>
#include <memory>

namespace mv
{
struct ViewKind
{
    const char* name;        ///< the value of "--view"
    const char* description; ///< one line for the tool's help (developers' text, not translated)
    int defaultWidth;
    int defaultHeight;
    std::function<std::unique_ptr<juce::Component> (ViewScene&, int width, int height)> build;
};

/** Every view, in the order the tool lists them. */
const std::vector<ViewKind>& viewKinds();

/** The row of that name (exact), or nullptr. */
const ViewKind* findViewKind (const juce::String& name);

/** The 88 keys across the whole width, as the keyboard panel shows them at 52 white keys. */
std::unique_ptr<KeyboardView> buildKeyboardView (ViewScene& scene, int width, int height);

/** The lowest and highest notes of the practised hands (the whole song when they have none):
    the range the keyboard panel frames. */
std::pair<int, int> practisedRange (const Lesson& lesson);

/** The keyboard panel with its control bar, at the scene's keyboard zoom and fit, framed on the
    practised range and showing the notes expected now. */
std::unique_ptr<KeyboardPanel> buildKeyboardPanel (ViewScene& scene, int width, int height);

/** The chord grid of the scene's song (chords recognised or marked, written by name, 4 bars per
    line), settled on the scene's play position. */
std::unique_ptr<ChordGridView> buildChordGridView (ViewScene& scene, int width, int height);

/** The staff score with the scene's score options, its chord row taken from the song's chord
    grid as the main screen builds it. */
std::unique_ptr<ScoreView> buildScoreView (ViewScene& scene, int width, int height);

/** The score editor's view on a document holding the scene's song: the continuous line from
    two beats before the scene's beat, or (system) the four bars from the one holding that beat
    as the paged view shows them; the cursor at the beat and the chord there selected. */
std::unique_ptr<juce::Component> buildEditorView (ViewScene& scene, int width, int height, bool system);

/** The score editor's paged view on a document holding the scene's song, fitted to the width
    and scrolled to the system of the scene's beat; the cursor at the beat and the chord there
    selected. */
std::unique_ptr<juce::Component> buildPagesView (ViewScene& scene, int width, int height);

/** The score editor's whole screen on a song that lives only in memory, drawn by the program's
    look and feel: on its pages or its continuous line, the cursor at the scene's beat and the
    chord there selected. */
std::unique_ptr<juce::Component> buildEditorScreen (ViewScene& scene, int width, int height, bool pages);

/** The score settings panel for the scene's song (not a new score) with the default footer, its
    widgets drawn by the program's look and feel. */
std::unique_ptr<juce::Component> buildScoreSettingsView (ViewScene& scene, int width, int height);

/** The About panel for version "1.0", its widgets drawn by the program's look and feel. */
std::unique_ptr<juce::Component> buildAboutView (int width, int height);
/** The microphone calibration window as a learner finishes it: the room's noise skipped, the
    61-key keyboard chosen, its As skipped, and a calibration already stored. */
std::unique_ptr<juce::Component> buildMicCalibrationView (int width, int height);

/** The settings dialog's panel on page `tab` (0 Display ... 4 Score), every setting at its
    default, drawn by the program's look and feel; never shorter than the panel's own height. */
std::unique_ptr<juce::Component> buildSettingsView (int tab, int width, int height);

/** The Credits panel at that size with the standard sections: the instrument catalogue's sound
    credits and the bullet lines of "CREDITS.txt" in the scene's library folder (the one beside
    the program by default). */
std::unique_ptr<juce::Component> buildCreditsView (ViewScene& scene, int width, int height);

/** The result card at the end of the scene's take: the lesson is driven past the song's end,
    and the card reads a scoring filled from the lesson's counts. */
class ResultShot : public juce::Component
{
public:
    explicit ResultShot (const Lesson& lesson);
    Scoring scoring;
    ResultPanel panel;
    void resized() override { panel.setBounds (getLocalBounds()); }
};
std::unique_ptr<ResultShot> buildResultView (ViewScene& scene, int width, int height);

/** The library browser, as the snapshot mode shows it: the library read from the scene's
    library folder (an unreadable index leaves it empty, unreported) with the learner's pieces
    of the scene's scores folder, without editor hooks. The library lives as long as the view. */
std::unique_ptr<juce::Component> buildLibraryBrowserView (ViewScene& scene, int width, int height);

/** The view with the celebration laid over it, started with seed 7 and advanced by that many
    seconds: for a result view with its take's score, perfection and card, otherwise as for a
    perfect take with no card. */
std::unique_ptr<juce::Component> withCelebration (std::unique_ptr<juce::Component> view, double seconds);
} // namespace mv
