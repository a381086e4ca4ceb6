/*
 * Builds components showing the program's screens, ready to be drawn, from a scene or from fixed
 * data where the song plays no part. A static table names them; findViewKind() picks an entry, and
 * its builder gets the scene and a size and returns a component the caller owns. Small wrapper
 * components keep a view together with the document, library or look and feel it refers to, so
 * that these live as long as the view. buildResultView() also moves the scene itself on past the
 * song's end, and withCelebration() lays a celebration over a finished view.
 */
#include "ViewKinds.h"

#include "FallingNotesShot.h"
#include "editor/EditorView.h"
#include "editor/PagePainting.h"
#include "editor/PageView.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreSettingsPanel.h"
#include "library/LibraryBrowser.h"
#include "look/StudioLookAndFeel.h"
#include "look/Theme.h"
#include "settings/AboutPanel.h"
#include "settings/CreditsPanel.h"
#include "settings/MicCalibrationPanel.h"
#include "settings/SettingsPanel.h"
#include "sound/InstrumentCatalogue.h"
#include "views/Celebration.h"
#include "views/KeyColours.h"
#include "views/ScoreBadge.h"

#include <algorithm>

namespace mv
{
// Sets the state of all 128 pitches, so soundedKeys needs an entry for each. Flats are preferred
// only for a negative keyFifths; 0 counts as sharp. The key width divides the whole width by the
// 52 white keys: 1280 pixels give about 24.6 each.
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
    // Limits that no pitch reaches. Pitches 55, 48 and 60 narrow them to 48 and 60; with no note
    // for the practised hands low stays above high, and the whole song's range is used.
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
    // Built once, on the first call. Where a helper returns a derived type, the lambda names the
    // base pointer as its return type, so that all builders have the same signature. A new entry
    // needs a unique name, because the lookup stops at the first match.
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
                  // Holds the panel for the backdrop's lifetime; adding it as a child by reference
                  // does not pass ownership.
                  std::unique_ptr<KeyboardPanel> panel;
                  void paint (juce::Graphics& g) override { g.fillAll (theme::darkBackground); }
              };
              auto backdrop = std::make_unique<Backdrop>();
              backdrop->setBounds (0, 0, width, height);
              backdrop->panel = buildKeyboardPanel (scene, width, height);
              backdrop->addAndMakeVisible (*backdrop->panel);
              return backdrop;
          } },
        { "chords", "the chord grid, settled on the play position", 1280, 560,
          [] (ViewScene& scene, int width, int height) -> std::unique_ptr<juce::Component>
          { return buildChordGridView (scene, width, height); } },
        { "staff", "the staff score (--score-accidentals, --score-names, --score-colours)", 1280, 560,
          [] (ViewScene& scene, int width, int height) -> std::unique_ptr<juce::Component>
          { return buildScoreView (scene, width, height); } },
        { "falling", "the falling notes over the keyboard panel", 1280, 560,
          [] (ViewScene& scene, int width, int height) -> std::unique_ptr<juce::Component>
          { return buildFallingNotesShot (scene, width, height); } },
        { "editor", "the score editor's screen on its pages, cursor and selection at the beat", 1280, 800,
          [] (ViewScene& scene, int width, int height)
          { return buildEditorScreen (scene, width, height, true); } },
        { "editor-continuous",
          "the score editor's screen on its continuous line, cursor and selection at "
          "the beat",
          1280, 800,
          [] (ViewScene& scene, int width, int height)
          { return buildEditorScreen (scene, width, height, false); } },
        { "editor-line", "the score editor's continuous line, cursor and selection at the beat", 1030, 600,
          [] (ViewScene& scene, int width, int height)
          { return buildEditorView (scene, width, height, false); } },
        { "editor-system", "one system of the score editor's paged view: 4 bars from the beat's", 1030, 300,
          [] (ViewScene& scene, int width, int height)
          { return buildEditorView (scene, width, height, true); } },
        { "pages", "the score editor's paged view, scrolled to the system of the beat", 1280, 800,
          [] (ViewScene& scene, int width, int height) { return buildPagesView (scene, width, height); } },
        { "score-settings", "the score settings panel on the song's settings", 660, 470,
          [] (ViewScene& scene, int width, int height)
          { return buildScoreSettingsView (scene, width, height); } },
        { "mic-calibration", "the microphone calibration window, finished; the song is not used", 920, 600,
          [] (ViewScene&, int width, int height) { return buildMicCalibrationView (width, height); } },
        { "about", "the About panel, version 1.0; the song is not used", 440, 360,
          [] (ViewScene&, int width, int height) { return buildAboutView (width, height); } },
        { "credits", "the Credits panel with the standard sections (--library); the song is not used", 700,
          640,
          [] (ViewScene& scene, int width, int height) { return buildCreditsView (scene, width, height); } },
        { "settings-display", "the settings dialog on its Display page; the song is not used", 460, 640,
          [] (ViewScene&, int width, int height) { return buildSettingsView (0, width, height); } },
        { "settings-instrument", "the settings dialog on its Instrument page", 460, 640,
          [] (ViewScene&, int width, int height) { return buildSettingsView (1, width, height); } },
        { "settings-piano", "the settings dialog on its My piano page", 460, 640,
          [] (ViewScene&, int width, int height) { return buildSettingsView (2, width, height); } },
        { "settings-chords", "the settings dialog on its Chords page", 460, 640,
          [] (ViewScene&, int width, int height) { return buildSettingsView (3, width, height); } },
        { "settings-score", "the settings dialog on its Score page", 460, 640,
          [] (ViewScene&, int width, int height) { return buildSettingsView (4, width, height); } },
        { "result", "the result card at the end of the take", 1280, 560,
          [] (ViewScene& scene, int width, int height) -> std::unique_ptr<juce::Component>
          { return buildResultView (scene, width, height); } },
        { "library", "the library browser (--library, --scores); the song is not used", 1060, 660,
          [] (ViewScene& scene, int width, int height)
          { return buildLibraryBrowserView (scene, width, height); } },
    };
    return kinds;
}

// Compares the whole name, case included, and returns null when nothing matches. The pointer leads
// into the static table, so callers may keep it but must not delete it.
const ViewKind* findViewKind (const juce::String& name)
{
    for (const auto& kind : viewKinds())
        if (name == kind.name)
            return &kind;
    return nullptr;
}
} // namespace mv

namespace mv
{
std::unique_ptr<juce::Component> buildLibraryBrowserView (ViewScene& scene, int width, int height)
{
    // The browser keeps a reference to its library: both live in one component.
    struct LibraryShot : juce::Component
    {
        // Declared before the browser, so it is destroyed after it and the browser's reference
        // holds to the end.
        Library library;
        std::unique_ptr<LibraryBrowser> browser;
        void resized() override { browser->setBounds (getLocalBounds()); }
    };

    auto shot = std::make_unique<LibraryShot>();
    const auto folder =
        scene.settings.libraryFolder == juce::File() ? libraryFolder() : scene.settings.libraryFolder;
    juce::String error;
    // A failed load is not fatal: the error text is dropped, the folder is still recorded, and the
    // user's scores are scanned either way.
    if (!Library::load (folder, shot->library, error))
        shot->library.folder = folder;
    shot->library.rescanUserScores (
        scene.settings.scoresFolder == juce::File() ? userScoresFolder() : scene.settings.scoresFolder);
    shot->browser = std::make_unique<LibraryBrowser> (shot->library, nullptr);
    shot->addAndMakeVisible (*shot->browser);
    // Sizing must wait until the browser exists, because resized() dereferences it without a
    // check.
    shot->setBounds (0, 0, width, height);
    return shot;
}

std::unique_ptr<ChordGridView> buildChordGridView (ViewScene& scene, int width, int height)
{
    auto view = std::make_unique<ChordGridView> (&scene.lesson);
    view->grid = buildChordGrid (scene.lesson.song, view->options);
    view->setBounds (0, 0, width, height);
    // Puts the scroll on its target row directly, since nothing here advances the view towards it.
    view->scrollRow = (float) view->targetRow();
    return view;
}

std::unique_ptr<ScoreView> buildScoreView (ViewScene& scene, int width, int height)
{
    auto view = std::make_unique<ScoreView> (&scene.lesson);
    view->palette = scene.palette;
    view->scoreOptions = scene.settings.score;
    // The same default options serve the chord grid and the view's chord writing, so the symbols
    // and the way they are written agree.
    const ChordOptions options;
    for (const auto& change : buildChordGrid (scene.lesson.song, options).chordChanges())
        view->chordRow.emplace_back (change.beat, change.symbol);
    view->chordWriting = options.writing;
    view->chordRowFromGrid = true;
    view->topReserve = ScoreBadge::coveredTop; // as on the main screen, under the score badge
    view->setBounds (0, 0, width, height);
    return view;
}

namespace
{
// Keeps a document and the view on it together. The document is declared first because the view is
// constructed from it, and so it also outlives the view. The song is loaded only in the
// constructor's body, when the view already exists.
class EditorShot : public juce::Component
{
public:
    explicit EditorShot (const Song& song) { document.loadSong (song, {}); }
    editor::EditorDocument document;
    editor::EditorView view{ document };
    void resized() override { view.setBounds (getLocalBounds()); }
};
} // namespace

std::unique_ptr<juce::Component> buildEditorView (ViewScene& scene, int width, int height, bool system)
{
    auto shot = std::make_unique<EditorShot> (scene.lesson.song);
    auto& document = shot->document;
    // A negative beat is taken as the song's start.
    const double beat = std::max (scene.settings.beat, 0.0);
    document.cursor = beat;
    const auto& notes = document.song.notes;
    // Selects by index the notes starting less than 1/32 beat (0.03125) from the cursor: at beat
    // 4, a start of 4.03 is selected and 4.04 is not. Notes that merely sound on through the beat
    // are left out.
    for (size_t i = 0; i < notes.size(); ++i)
        if (std::abs (notes[i].start - beat) < 1.0 / 32.0)
            document.selection.push_back (i);
    // The first selected note decides the hand; with nothing selected the document keeps its own.
    if (!document.selection.empty())
        document.hand = notes[document.selection.front()].hand;

    shot->addAndMakeVisible (shot->view);
    shot->setBounds (0, 0, width, height);
    if (system)
    {
        const double bar = document.song.beatsPerBar();
        // Rounds down to the start of the beat's bar, counting bars from beat 0. With 4 beats to a
        // bar, beat 9.5 gives a start of 8 and a range of 8 to 24.
        const double start = std::floor (beat / bar) * bar;
        shot->view.setRange (start, start + 4.0 * bar);
    }
    else
        shot->view.reset (beat - 2.0);
    return shot;
}

namespace
{
// The same arrangement for the paged view: the document comes first, as the pages are constructed
// from it.
class PagesShot : public juce::Component
{
public:
    explicit PagesShot (const Song& song) { document.loadSong (song, {}); }
    editor::EditorDocument document;
    editor::PageView pages{ document };
    void resized() override { pages.setBounds (getLocalBounds()); }
};

/** Widgets drawn by the program's look and feel, as in its dialogs. */
class StyledShot : public juce::Component
{
public:
    // Takes ownership of a component that must not be null. The look is set on this parent, from
    // which the content inherits it unless it has its own.
    explicit StyledShot (std::unique_ptr<juce::Component> shown)
        : content (std::move (shown))
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (*content);
    }
    ~StyledShot() override
    {
        // The content goes first, while the look it draws with is still set. The look and feel is
        // a member, destroyed before the base class, so the component has to let go of it here.
        content.reset();
        setLookAndFeel (nullptr);
    }
    void resized() override { content->setBounds (getLocalBounds()); }

private:
    StudioLookAndFeel lookAndFeel;
    std::unique_ptr<juce::Component> content;
};
} // namespace

std::unique_ptr<juce::Component> buildPagesView (ViewScene& scene, int width, int height)
{
    auto shot = std::make_unique<PagesShot> (scene.lesson.song);
    auto& document = shot->document;
    const double beat = std::max (scene.settings.beat, 0.0);
    document.cursor = beat;
    const auto& notes = document.song.notes;
    for (size_t i = 0; i < notes.size(); ++i)
        if (std::abs (notes[i].start - beat) < 1.0 / 32.0)
            document.selection.push_back (i);
    if (!document.selection.empty())
        document.hand = notes[document.selection.front()].hand;

    shot->addAndMakeVisible (shot->pages);
    shot->setBounds (0, 0, width, height);
    // Lays the pages out at their final size, with cursor and selection already set, and only then
    // scrolls to the beat.
    shot->pages.relayout();
    shot->pages.showBeat (beat);
    return shot;
}

std::unique_ptr<juce::Component> buildEditorScreen (ViewScene& scene, int width, int height, bool pages)
{
    auto screen = std::make_unique<editor::ScoreEditor>();
    // Taken before the pointer is moved into the wrapper, which leaves screen null. The editor
    // itself does not move, so the reference stays good as long as the shot lives.
    auto& editor = *screen;
    auto shot = std::make_unique<StyledShot> (std::move (screen));
    shot->setBounds (0, 0, width, height);

    // Has to come before the selection below, which stores indices into the document's notes.
    editor.edit (scene.lesson.song, {});
    editor.setPagedView (pages);
    auto& document = editor.document;
    const double beat = std::max (scene.settings.beat, 0.0);
    document.cursor = beat;
    const auto& notes = document.song.notes;
    for (size_t i = 0; i < notes.size(); ++i)
        if (std::abs (notes[i].start - beat) < 1.0 / 32.0)
            document.selection.push_back (i);
    if (!document.selection.empty())
        document.hand = notes[document.selection.front()].hand;
    // The continuous line is placed two beats before the cursor in either mode, even when the
    // pages are shown.
    editor.lineView.reset (beat - 2.0);
    // Cursor, selection and hand were written straight into the document, so this call waits until
    // all of them are in place.
    editor.afterEdit();
    return shot;
}

std::unique_ptr<juce::Component> buildScoreSettingsView (ViewScene& scene, int width, int height)
{
    auto panel = std::make_unique<editor::ScoreSettingsPanel> (editor::settingsOf (scene.lesson.song), false,
                                                               editor::footerCredit());
    auto shot = std::make_unique<StyledShot> (std::move (panel));
    shot->setBounds (0, 0, width, height);
    return shot;
}

std::unique_ptr<juce::Component> buildAboutView (int width, int height)
{
    auto shot = std::make_unique<StyledShot> (std::make_unique<AboutPanel> ("1.0"));
    shot->setBounds (0, 0, width, height);
    return shot;
}

std::unique_ptr<juce::Component> buildMicCalibrationView (int width, int height)
{
    mic::Result stored;
    mic::parseCalibration ("v1 -62.5 -50.5 21 108 441.27 1 21:3.2 45:1.5 69:2.1 108:12", stored);
    auto panel = std::make_unique<mic::MicCalibrationPanel> (keycolours::defaultPalette(), &stored, false);
    panel->setSize (width, height);
    // Runs a button's handler directly, with no mouse event or message loop. An unknown id or a
    // button without a handler does nothing. It captures panel by reference, so it must not be
    // used once the panel is moved into the shot.
    const auto press = [&] (const char* id)
    {
        if (auto* button = dynamic_cast<juce::Button*> (panel->findChildWithID (id));
            button != nullptr && button->onClick)
            button->onClick();
    };

    press ("skip");

    // The synchronous notification makes the box's change handlers run before the next button is
    // pressed.
    if (auto* sizes = dynamic_cast<juce::ComboBox*> (panel->findChildWithID ("keyboardSize")))
        sizes->setSelectedId (4, juce::sendNotificationSync);

    // Skips on until the calibrator is done. The limit of 8 presses ends the loop even if a press
    // no longer moves it forward.
    for (int i = 0; i < 8 && panel->calibrator().getStep() != mic::Calibrator::done; ++i)
        press ("skip");

    auto shot = std::make_unique<StyledShot> (std::move (panel));
    shot->setBounds (0, 0, width, height);
    return shot;
}

// The tab numbers used by the table run from 0 for Display through Instrument, My piano and Chords
// to 4 for Score. The result can be taller than asked: a panel 700 high turns a requested 640 into
// 700, so callers should read the component's own size.
std::unique_ptr<juce::Component> buildSettingsView (int tab, int width, int height)
{
    SettingsPanel::Values values;
    values.initialTab = tab;
    auto panel = std::make_unique<SettingsPanel> (values);
    panel->tabs().setCurrentTabIndex (tab, false);
    // The panel sizes itself to its tallest page; the picture never cuts it off.
    height = std::max (height, panel->getHeight());
    auto shot = std::make_unique<StyledShot> (std::move (panel));
    shot->setBounds (0, 0, width, height);
    return shot;
}

std::unique_ptr<juce::Component> buildCreditsView (ViewScene& scene, int width, int height)
{
    // Falls back to the default library folder as the library browser does, so both views use the
    // same library.
    const auto folder =
        scene.settings.libraryFolder == juce::File() ? libraryFolder() : scene.settings.libraryFolder;
    const auto sections = CreditsPanel::standardSections (
        instruments::soundCredits(), CreditsPanel::bulletText (folder.getChildFile ("CREDITS.txt")));
    auto shot = std::make_unique<StyledShot> (std::make_unique<CreditsPanel> (sections, width, height));
    shot->setBounds (0, 0, width, height);
    return shot;
}

// The panel receives the address of scoring before the counts are filled in. Only these four
// counts come from the lesson; the other fields of scoring keep their initial values.
ResultShot::ResultShot (const Lesson& lesson)
    : panel (&lesson, &scoring)
{
    scoring.expected = lesson.expectedCount;
    scoring.right = lesson.rightCount;
    scoring.missed = lesson.missedCount;
    scoring.wrong = lesson.wrongCount;
    addAndMakeVisible (panel);
}

std::unique_ptr<ResultShot> buildResultView (ViewScene& scene, int width, int height)
{
    // Finds the latest end, which need not belong to the last note: one from 0 to 8 and one from 4
    // to 5 give 8, and the scene is driven to 16. This comes before the shot is built, because
    // ResultShot copies the lesson's counts in its constructor. The scene stays there for whatever
    // is built on it afterwards.
    double end = 0.0;
    for (const auto& note : scene.lesson.song.notes)
        end = std::max (end, note.start + note.length);
    scene.driveTo (end + 8.0);
    auto view = std::make_unique<ResultShot> (scene.lesson);
    view->setBounds (0, 0, width, height);
    return view;
}

namespace
{
class CelebratedView : public juce::Component
{
public:
    CelebratedView (std::unique_ptr<juce::Component> shown, double seconds)
        : view (std::move (shown))
    {
        // Takes its size from the view, which must therefore have its bounds already. The
        // celebration is added second and so lies on top.
        setBounds (view->getBounds().withPosition (0, 0));
        addAndMakeVisible (*view);
        addAndMakeVisible (celebration);
        celebration.setBounds (getLocalBounds());

        int score = 100;
        bool perfect = true;
        // Only a result view supplies real counts and a card; any other view is celebrated as a
        // perfect 100.
        if (auto* result = dynamic_cast<ResultShot*> (view.get()))
        {
            const auto& counts = result->scoring;
            score = counts.percent();
            // At least one right note is required, so a take without any notes is not perfect.
            perfect = counts.right >= 1 && counts.missed == 0 && counts.wrong == 0 && counts.offRhythm == 0;
            celebration.card = result->panel.cardBounds();
            celebration.cardHeight = celebration.card.getHeight();
        }
        celebration.start (score, perfect, 7);
        // Advances in steps of at most half a second: 1.2 seconds run as 0.5, 0.5 and 0.2. The
        // small threshold ignores a rounding remainder, and zero or negative seconds leave the
        // celebration at its start.
        for (double left = seconds; left > 1e-9; left -= 0.5)
            celebration.advanceBy (std::min (left, 0.5));
    }

private:
    std::unique_ptr<juce::Component> view;
    Celebration celebration;
};
} // namespace

// Takes the view over; it must not be null.
std::unique_ptr<juce::Component> withCelebration (std::unique_ptr<juce::Component> view, double seconds)
{
    return std::make_unique<CelebratedView> (std::move (view), seconds);
}
} // namespace mv
