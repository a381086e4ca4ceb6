// The editor screen without a display: its layout at the two window sizes and the narrow cases,
// the status line and side panel, keys, opening and resetting, autosave and recovery, what
// closing reports, listening with explicit times and note entry from played keys.

#include "editor/ScoreEditor.h"

#include "editor/MeasureFill.h"
#include "editor/NoteOrder.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/StudioLookAndFeel.h"
#include "look/Theme.h"
#include "song/luam/Reader.h"
#include "text/ScriptText.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;
using Command = EditorMenu::Command;

namespace
{
// A temporary folder for one test. The folder's initializer runs before the constructor's body, so
// the path is settled when the directory is created, and the destructor removes everything under
// it, autosave files included.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    // Writes the text with "\n" line ends on each platform. A failed write is reported as a test
    // failure, but the file is returned all the same, so the caller carries on.
    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        return file;
    }

    // The random part of the name keeps two runs at the same time from sharing a folder, where one
    // would delete the other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qp-score-editor-" + juce::Uuid().toString());
};

// One full 3/4 bar of three one-beat notes for the right hand. Tests rely on this: the score has 3
// notes, and beat 3.0 is the start of the empty second bar, where they place the cursor to add
// more.
const char* const valse = R"(song { format = "luam", version = "0.5", title = "Valse" }
tempo("1:1", 120)
time_signature("1:1", "3/4")
track "Piano" { staves = 2 }
notes("1:1", "Piano", "C4 E4 G4 |", { hand = "right" })
)";

// Start and length are in beats, a length of 1 being "une noire". Hand 0 is the right, 1 the left
// and 2 the pedal; finger 0 leaves the note without a fingering.
SongNote note (double start, double length, int pitch = 60, int hand = 0, int finger = 0)
{
    SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    n.finger = finger;
    return n;
}

// A 4/4 song, so its bars begin at beats 0, 4, 8 and so on. It is sorted here because tests select
// notes by their index in the sorted song, not by their place in the list passed in.
Song songOf (std::vector<SongNote> notes, double tempo = 120.0)
{
    Song song;
    song.title = "Essai";
    song.tempo = tempo;
    song.setTimeSignature (4, 4);
    song.notes = std::move (notes);
    song.sort();
    return song;
}

// The key code is the character as given, and the same character is passed as the typed text.
juce::KeyPress letter (char c) { return juce::KeyPress (c, juce::ModifierKeys(), (juce::juce_wchar) c); }
// No text character goes with it, so the editor has to recognise the shortcut from its key code
// and modifier alone.
juce::KeyPress ctrl (int code) { return juce::KeyPress (code, juce::ModifierKeys::ctrlModifier, 0); }

/** An editor with every outside effect recorded: notes sent, recovery questions, menu errors,
    the close report; the clocks are ours. */
struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        // Set before the editor is built, so that texts it takes while being constructed are
        // already the French ones the tests compare.
        ASSERT_TRUE (i18n::setLanguage ("fr"));
        editor = std::make_unique<ScoreEditor>();
        // Keeps a score saved to the library inside the scratch folder, away from the user's own
        // scores.
        editor->menu.libraryFolder = scratch.folder.getChildFile ("Mes partitions");
        editor->playNote = [this] (int32_t pitch, bool on) { sent.push_back ({ pitch, on }); };
        // The question is only counted and its answer function kept. A test answers later by
        // calling recovery (true) or recovery (false), or after the editor has been destroyed.
        editor->askRecovery = [this] (std::function<void (bool)> done)
        {
            ++questions;
            recovery = std::move (done);
        };
        editor->onClose = [this] (const Song& song, bool saved)
        {
            closedSong = song;
            closed.push_back (saved);
        };
        // Both clocks return fixture members, so time stands still unless a test changes them, and
        // listening steps can be given as exact offsets from hiResNow.
        editor->listenClock = [this] { return hiResNow; };
        editor->keyClock = [this] { return msNow; };
        // The handler already in place is captured before being replaced. Errors stop here, in the
        // list, while informative messages still go to it, which is how they reach the status
        // line.
        editor->menu.showMessage =
            [this, notices = editor->menu.showMessage] (const juce::String& text, bool isError)
        {
            if (isError)
                errors.add (text);
            else
                notices (text, false);
        };
        editor->setSize (1280, 800);
    }
    // The editor must go while the recording members still exist. Destroying it during listening
    // sends note-offs through playNote into sent, and sent is declared after editor, so without
    // this reset it would be destroyed first.
    void TearDown() override { editor.reset(); }

    struct Sent
    {
        int32_t pitch;
        bool on;
        bool operator== (const Sent&) const = default;
    };

    // Dereferences the editor, so it must not be called after a test has reset it.
    EditorDocument& document() { return editor->document; }
    // Compares the contents of the two songs rather than asking the undo history, so a test can
    // make a score count as saved by copying song into savedSong.
    bool modified() { return !sameSong (document().song, document().savedSong); }

    Scratch scratch;
    std::unique_ptr<ScoreEditor> editor;
    std::vector<Sent> sent;
    int questions = 0;
    std::function<void (bool)> recovery;
    std::vector<bool> closed;
    Song closedSong;
    juce::StringArray errors;
    double hiResNow = 1000.0;
    uint32_t msNow = 5000;
};

using ScoreEditorScreen = Fixture;
using ScoreEditorListening = Fixture;
using ScoreEditorEntry = Fixture;

juce::Rectangle<int> boundsOf (const juce::Component& c) { return c.getBounds(); }
} // namespace

//==============================================================================
TEST_F (ScoreEditorScreen, WideAndNarrowLayouts)
{
    // Expected rectangles for one window size. The hint flag says whether the side panel shows,
    // and the last three buttons reveal where the toolbar's groups wrapped.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> close, view, undo, redo, listen, save, exportButton, title;
        int toolbarHeight;
        juce::Rectangle<int> status, views;
        bool hint;
        juce::Rectangle<int> deleteButton, semitoneUp, firstFinger;
    };
    // The numbers hang together: two toolbar rows make 2 * 34 + 4 = 72, so the views begin at 72 +
    // 72 = 144. At 1280 they are 1280 - 250 - 8 = 1022 wide beside the panel; at 900 there is no
    // panel and they take 900 - 8 = 892. Their height leaves 4 pixels above the status line: 772 -
    // 144 - 4 = 624.
    const Case cases[] = {
        { 1280,
          800,
          { 8, 30, 110, 32 },
          { 580, 30, 150, 32 },
          { 736, 30, 96, 32 },
          { 838, 30, 96, 32 },
          { 940, 30, 112, 32 },
          { 1058, 30, 96, 32 },
          { 1160, 30, 112, 32 },
          { 130, 30, 444, 32 },
          72,
          { 10, 772, 1260, 28 },
          { 4, 144, 1022, 624 },
          true,
          { 693, 72, 70, 30 },
          { 775, 72, 52, 30 },
          { 8, 106, 28, 30 } },
        { 900,
          560,
          { 8, 30, 84, 32 },
          { 340, 30, 130, 32 },
          { 474, 30, 74, 32 },
          { 552, 30, 74, 32 },
          { 630, 30, 90, 32 },
          { 724, 30, 74, 32 },
          { 802, 30, 90, 32 },
          { 98, 30, 236, 32 },
          72,
          { 10, 532, 880, 28 },
          { 4, 144, 892, 384 },
          false,
          { 693, 72, 70, 30 },
          { 8, 106, 52, 30 },
          { 446, 106, 28, 30 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        editor->setSize (c.width, c.height);
        EXPECT_EQ (boundsOf (editor->menuBar), juce::Rectangle<int> (0, 0, c.width, 24));
        EXPECT_EQ (boundsOf (editor->closeButton), c.close);
        EXPECT_EQ (boundsOf (editor->viewButton), c.view);
        EXPECT_EQ (boundsOf (editor->undoButton), c.undo);
        EXPECT_EQ (boundsOf (editor->redoButton), c.redo);
        EXPECT_EQ (boundsOf (editor->listenButton), c.listen);
        EXPECT_EQ (boundsOf (editor->saveButton), c.save);
        EXPECT_EQ (boundsOf (editor->exportButton), c.exportButton);
        EXPECT_EQ (boundsOf (editor->titleLabel), c.title);
        EXPECT_TRUE (editor->titleLabel.isVisible());
        EXPECT_EQ (editor->toolbarHeight, c.toolbarHeight);
        // The first two groups begin at the same places in both sizes. Only later ones move: at
        // 900 the semitone button drops from x 775 on the first row to x 8 on the second, which
        // pushes the fingers right to 446.
        EXPECT_EQ (boundsOf (editor->inputModeButton), juce::Rectangle<int> (8, 72, 70, 30));
        EXPECT_EQ (boundsOf (*editor->durationButtons[0]), juce::Rectangle<int> (90, 72, 70, 30));
        EXPECT_EQ (boundsOf (editor->deleteButton), c.deleteButton);
        EXPECT_EQ (boundsOf (editor->semitoneUpButton), c.semitoneUp);
        EXPECT_EQ (boundsOf (*editor->fingerButtons[0]), c.firstFinger);
        EXPECT_EQ (boundsOf (editor->statusLabel), c.status);
        EXPECT_EQ (editor->hintLabel.isVisible(), c.hint);
        if (c.hint)
        {
            EXPECT_EQ (boundsOf (editor->hintLabel), juce::Rectangle<int> (1040, 148, 230, 616));
        }
        EXPECT_EQ (boundsOf (editor->pageView), c.views);
        EXPECT_EQ (boundsOf (editor->lineView), c.views);
    }
}

TEST_F (ScoreEditorScreen, SidePanelFromAThousandPixelsAndTitleOnlyWithRoom)
{
    // One pixel either side of the threshold: at 999 the views have 991 pixels, at 1000 the panel
    // takes 250 and leaves them 742.
    editor->setSize (999, 600);
    EXPECT_FALSE (editor->hintLabel.isVisible());
    EXPECT_EQ (editor->pageView.getWidth(), 999 - 8);
    editor->setSize (1000, 600);
    EXPECT_TRUE (editor->hintLabel.isVisible());
    EXPECT_EQ (editor->pageView.getWidth(), 1000 - 250 - 8);

    // Narrow: the title gets the width less 664.
    editor->setSize (704, 600);
    // 704 - 664 = 40 is still too narrow to show, 41 is enough. The label keeps its computed width
    // while hidden, so the width and the visibility are checked separately.
    EXPECT_EQ (editor->titleLabel.getWidth(), 40);
    EXPECT_FALSE (editor->titleLabel.isVisible());
    editor->setSize (705, 600);
    EXPECT_EQ (editor->titleLabel.getWidth(), 41);
    EXPECT_TRUE (editor->titleLabel.isVisible());
}

TEST_F (ScoreEditorScreen, ToolbarWrapsWholeGroupsAndNarrowsAnOverWideOne)
{
    // 300 pixels: each group on a row of its own; the 7 buttons of the lengths group do not fit.
    editor->setSize (300, 600);
    // Six groups make six rows: 6 * 34 + 4 = 208.
    EXPECT_EQ (editor->toolbarHeight, 6 * 34 + 4);
    EXPECT_EQ (boundsOf (*editor->durationButtons[0]), juce::Rectangle<int> (8, 106, 70, 30));
    // Buttons of this group are 74 pixels apart, so the fourth starts at 8 + 3 * 74 = 230. The row
    // ends at 300 - 8 = 292, which leaves 62 of its 70 pixels; the buttons after it get no width
    // at all.
    EXPECT_EQ (boundsOf (*editor->durationButtons[3]), juce::Rectangle<int> (230, 106, 62, 30));
    EXPECT_EQ (editor->durationButtons[4]->getWidth(), 0);
    EXPECT_EQ (editor->restButton.getWidth(), 0);
    EXPECT_EQ (editor->chordButton.getY(), 140);
    EXPECT_EQ (editor->fingerButtons[0]->getY(), 72 + 5 * 34);

    // Too short for the toolbar: it keeps what there is and the views get nothing.
    editor->setSize (300, 150);
    // The toolbar would need 72 + 208 = 280 pixels of height. The heights left over must come out
    // as 0 and not negative.
    EXPECT_EQ (editor->pageView.getHeight(), 0);
    EXPECT_EQ (editor->statusLabel.getHeight(), 0);
}

// The toolbar's buttons keep their letters' own width in every language: a group that would
// not fit goes onto a row of its own rather than squeeze its texts (Russian names of the note
// lengths took 70 % of their width). The hand buttons hold one or two letters.
TEST (ScoreEditorToolbar, EveryLanguageShowsItsButtonTextsUnsqueezed)
{
    for (const auto& language : i18n::uiLanguages())
    {
        SCOPED_TRACE (language.code);
        ASSERT_TRUE (i18n::setLanguage (language.code));
        // In the program's look, whose insets and font the texts are measured in below.
        StudioLookAndFeel look;
        // Declared after the look, so it is destroyed first; a component must not outlive the look
        // and feel it was given.
        ScoreEditor editor;
        editor.setLookAndFeel (&look);
        editor.setSize (1280, 800);
        std::vector<juce::TextButton*> buttons{ &editor.inputModeButton,    &editor.dottedButton,
                                                &editor.restButton,         &editor.chordButton,
                                                &editor.deleteButton,       &editor.semitoneUpButton,
                                                &editor.semitoneDownButton, &editor.octaveUpButton,
                                                &editor.octaveDownButton,   &editor.respellButton };
        // These buttons are held by pointer in lists, unlike the members named above, so they are
        // gathered separately into the same check.
        for (auto* group : { &editor.durationButtons, &editor.handButtons, &editor.fingerButtons })
            for (auto& button : *group)
                buttons.push_back (button.get());
        for (auto* button : buttons)
        {
            // Asks the look itself where it would draw the text and in which font, so the check
            // follows the real insets. The result is dereferenced, which requires each button to
            // have a place for its text.
            const auto place = *look.textPlaceOf (*button);
            // The text width is fractional and the area is in whole pixels, hence the half pixel
            // of tolerance.
            EXPECT_LE (text::lineWidth (place.font, place.text), (float) place.area.getWidth() + 0.5f)
                << place.text << " in " << button->getWidth() << " px";
            EXPECT_LE (button->getRight(), 1280 - 8) << place.text;
        }
        for (const auto& button : editor.handButtons)
        {
            EXPECT_GE (button->getButtonText().length(), 1);
            EXPECT_LE (button->getButtonText().length(), 2) << button->getButtonText();
        }
    }
    // The language is set for the whole process, so French is put back for whatever test runs
    // next.
    i18n::setLanguage ("fr");
}

TEST_F (ScoreEditorScreen, ToolbarBandIsTheBackgroundBrightened)
{
    editor->setSize (1280, 800);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // The band begins at y 68, 4 pixels above the first row of buttons at 72. Column 2 lies left
    // of the buttons, which start at x 8, so the pixel shows only the painted background.
    EXPECT_EQ (image.getPixelAt (2, 100), juce::Colour (53, 57, 70)); // in the band, beside the buttons
    EXPECT_EQ (image.getPixelAt (2, 150), theme::darkBackground);     // below it
    EXPECT_EQ (image.getPixelAt (2, 66), theme::darkBackground);      // above it

    // Before the first layout the band is 38 pixels high.
    ScoreEditor unlaid;
    unlaid.setSize (200, 200);
    juce::Image canvas (juce::Image::RGB, 200, 200, true);
    juce::Graphics g (canvas);
    // setSize has already laid the editor out, so the height is put back to 0 by hand to reach the
    // state before a layout. The fallback of 38 equals one toolbar row, 34 + 4, and covers y 68 to
    // 105.
    unlaid.toolbarHeight = 0;
    unlaid.paint (g);
    EXPECT_EQ (canvas.getPixelAt (1, 68 + 37), juce::Colour (53, 57, 70));
    EXPECT_EQ (canvas.getPixelAt (1, 68 + 38), theme::darkBackground);
}

TEST_F (ScoreEditorScreen, StatusLineJoinsProblemsStateAndFile)
{
    // Bars 3 and 5 each need a fifth voice at once: more than a staff holds.
    editor->edit (songOf ({}), {});
    // Single whole notes fill bars 1, 2 and 4. In bars 3 and 5 the five notes start half a beat
    // apart and all end with the bar: the last one of bar 3 starts at 10 and lasts 2, so all five
    // sound together from beat 10 to 12 and no two can share a chord.
    std::vector<SongNote> notes = { note (0, 4), note (4, 4), note (12, 4) };
    for (const double bar : { 8.0, 16.0 })
        for (int line = 0; line < 5; ++line)
            notes.push_back (note (bar + 0.5 * line, 4.0 - 0.5 * line, 60 + 2 * line));
    // Put straight into the document, past the editor's own editing, so savedSong stays the empty
    // song and the state reads "Modifié". Nothing refreshes the controls either, hence the
    // explicit updateControls.
    document().song = songOf (notes);
    // The status line names the first overfull bar and counts the others, so two entries give "et
    // 1 autres".
    ASSERT_EQ (measureFill (document().song).size(), 2u);
    editor->updateControls();
    EXPECT_EQ (
        editor->statusLabel.getText(),
        utf8 ("Mesure 3 trop pleine (et 1 autres)  ·  Modifié  ·  pas encore de fichier : « Enregistrer » "
              "l'ajoute à la bibliothèque"));

    // Saved with a file, a passing notice and input mode.
    document().savedSong = document().song;
    document().target = scratch.folder.getChildFile ("Essai.luam");
    editor->notice = utf8 ("Exporté : essai.pdf");
    document().inputMode = true;
    document().lostSigns.add ("dynamics");
    editor->updateControls();
    EXPECT_EQ (
        editor->statusLabel.getText(),
        utf8 ("Mesure 3 trop pleine (et 1 autres)  ·  Enregistré  ·  Essai.luam  ·  garde seulement ce que "
              "l'appli lit (perdu : dynamics)  ·  Exporté : essai.pdf  ·  Saisie : A à G, 0 silence, 3 à 7 "
              "durée, clavier MIDI ; Échap pour sortir"));

    // An informative menu message becomes the notice on one line; the next edit clears it.
    editor->menu.showMessage (utf8 ("Exporté : a\nperdu : b"), false);
    // The status text is a single line, so the line break in the message has to become a
    // separator.
    EXPECT_EQ (editor->notice, utf8 ("Exporté : a · perdu : b"));
    editor->afterEdit();
    EXPECT_TRUE (editor->notice.isEmpty());
}

TEST_F (ScoreEditorScreen, SidePanelListsEightSelectedNotesThenAnEllipsis)
{
    EXPECT_EQ (
        editor->hintLabel.getText(),
        utf8 ("Aucune note choisie.\n\nClic : choisir une note ; Maj + clic : en ajouter.\nN : saisie, puis "
              "A à G ou le clavier MIDI."));

    std::vector<SongNote> notes;
    // Beat 4.5 is half a beat into bar 2, which the panel counts from 1 as "mesure 2, temps 1.5".
    // Pitch 61 is Do#4, 60 being Do4.
    notes.push_back (note (4.5, 1, 61, 0, 3));
    // Eight more notes at beats 9 to 16 with pitches 49 to 56. The fourth is pitch 52 at beat 12,
    // shown as Mi3 in bar 4 on beat 1; the last is pitch 56, Sol#3, the ninth selected note that
    // must be cut off.
    for (int i = 1; i < 9; ++i)
        notes.push_back (note (8 + i, 0.5, 48 + i, 1));
    editor->edit (songOf (notes), {});
    document().selection = { 0 };
    editor->updateControls();
    EXPECT_EQ (editor->hintLabel.getText(),
               utf8 ("Note choisie\n\nDo#4, une noire, main droite, doigt 3\n   mesure 2, temps 1.5"));

    document().selection = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    editor->updateControls();
    const auto text = editor->hintLabel.getText();
    EXPECT_TRUE (text.startsWith ("9 notes choisies\n\n")) << text;
    EXPECT_TRUE (text.endsWith (utf8 ("\n…"))) << text;
    int listed = 0;
    // Each listed note has exactly one "mesure " in its text, so counting that word counts the
    // notes.
    for (auto at = text.indexOf ("mesure "); at >= 0; at = text.indexOf (at + 1, "mesure "))
        ++listed;
    EXPECT_EQ (listed, 8);
    EXPECT_FALSE (text.contains ("Sol#3")) << "the ninth note is not listed";
    EXPECT_TRUE (text.contains (utf8 ("Mi3, une croche, main gauche\n   mesure 4, temps 1"))) << text;
}

TEST_F (ScoreEditorScreen, ControlsFollowTheDocument)
{
    editor->edit (songOf ({ note (0, 1) }), {});
    // With nothing selected and nothing edited, undo and the buttons that change notes are off.
    // Saving stays on even for an unmodified score as long as it has no file to go to.
    EXPECT_FALSE (editor->undoButton.isEnabled());
    EXPECT_FALSE (editor->semitoneUpButton.isEnabled());
    EXPECT_FALSE (editor->fingerButtons[3]->isEnabled());
    EXPECT_TRUE (editor->saveButton.isEnabled()) << "no target yet";
    EXPECT_EQ (editor->viewButton.getButtonText(), utf8 ("▤ Page A4"));
    EXPECT_EQ (editor->listenButton.getButtonText(), utf8 ("▶ Écouter"));
    EXPECT_EQ (editor->titleLabel.getText(), "Essai");

    // Calling onClick directly runs the handler at once; triggerClick would post a message, and no
    // message loop runs in this test.
    editor->durationButtons[1]->onClick();
    editor->handButtons[1]->onClick();
    editor->inputModeButton.onClick();
    EXPECT_EQ (document().duration, 0.5);
    EXPECT_EQ (document().hand, 1);
    EXPECT_TRUE (document().inputMode);
    EXPECT_TRUE (editor->durationButtons[1]->getToggleState());
    EXPECT_FALSE (editor->durationButtons[2]->getToggleState());
    EXPECT_TRUE (editor->handButtons[1]->getToggleState());
    EXPECT_TRUE (editor->inputModeButton.getToggleState());

    // The paper format is kept while the line view is shown, so the button names the letter page
    // again once pages return.
    editor->setLetterFormat (true);
    editor->setPagedView (false);
    EXPECT_EQ (document().pageFormat, (int32_t) letterPaper);
    EXPECT_EQ (editor->viewButton.getButtonText(), utf8 ("─ Ligne continue"));
    EXPECT_TRUE (editor->lineView.isVisible());
    EXPECT_FALSE (editor->pageView.isVisible());
    editor->setPagedView (true);
    EXPECT_EQ (editor->viewButton.getButtonText(), utf8 ("▤ Page Lettre US"));

    // Out of input mode a length button also sets the selected notes' length, dotted.
    editor->inputModeButton.onClick();
    document().selection = { 0 };
    editor->dottedButton.onClick();
    // The button chosen above set the duration to 0.5, and the dot makes it 0.5 * 1.5 = 0.75. The
    // selected note takes this new length whatever its old one, here 1.
    EXPECT_EQ (document().song.notes[0].length, 0.75);
    EXPECT_TRUE (editor->undoButton.isEnabled());
    EXPECT_TRUE (editor->semitoneUpButton.isEnabled());
    // The index in fingerButtons is the finger number itself, so button 4 sets finger 4.
    editor->fingerButtons[4]->onClick();
    EXPECT_EQ (document().song.notes[0].finger, 4);
    editor->octaveUpButton.onClick();
    EXPECT_EQ (document().song.notes[0].pitch, 72);
    editor->chordButton.onClick();
    EXPECT_TRUE (editor->noteEntry.chordMode);
    EXPECT_TRUE (editor->chordButton.getToggleState());

    EXPECT_TRUE (editor->isViewCommandTicked (Command::showPages));
    EXPECT_TRUE (editor->isViewCommandTicked (Command::formatLetter));
    EXPECT_FALSE (editor->isViewCommandTicked (Command::formatA4));
    EXPECT_FALSE (editor->isViewCommandTicked (Command::zoomIn));
    const auto zoom = editor->pageView.zoom;
    editor->runViewCommand (Command::zoomIn);
    // One step multiplies the zoom by 1.15 and stops at the maximum, so the expected value holds
    // whatever zoom the layout began with.
    EXPECT_FLOAT_EQ (editor->pageView.zoom, std::min (zoom * 1.15f, PageView::maxZoom));
}

TEST_F (ScoreEditorScreen, KeysListenRunShortcutsOrReachTheDocument)
{
    editor->edit (songOf ({ note (0, 1), note (1, 1, 62) }), {});

    // Space is tried without and then with Shift and a text character. Both must toggle listening,
    // so the second press stops what the first began.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (editor->listening);
    EXPECT_EQ (editor->listenButton.getButtonText(), utf8 ("■ Arrêter"));
    EXPECT_TRUE (editor->keyPressed (
        juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    EXPECT_FALSE (editor->listening);

    EXPECT_TRUE (editor->keyPressed (ctrl ('L')));
    EXPECT_FALSE (editor->paged);
    EXPECT_TRUE (editor->keyPressed (ctrl ('L')));
    EXPECT_TRUE (editor->paged);

    // The cursor goes behind both notes, so the typed E becomes a third note instead of joining a
    // chord. The letter alone also turns input mode on.
    document().cursor = 2.0;
    EXPECT_TRUE (editor->keyPressed (letter ('e')));
    EXPECT_TRUE (document().inputMode);
    EXPECT_EQ (document().song.notes.size(), 3u);
    EXPECT_TRUE (editor->statusLabel.getText().contains ("Saisie : "));
    EXPECT_TRUE (editor->keyPressed (ctrl ('Z')));
    EXPECT_EQ (document().song.notes.size(), 2u);

    // False tells the framework that the key was not used, so it can be offered to other
    // components.
    EXPECT_FALSE (editor->keyPressed (letter ('x')));
}

TEST_F (ScoreEditorScreen, OpeningResetsAsEachWayNeeds)
{
    const auto file = scratch.write ("Valse.luam", valse);
    // Leaves values behind that differ from the starting ones, so a reset that is skipped shows
    // up. Each way of opening clears its own set of them, which is what the checks after each call
    // tell apart.
    const auto dirty = [this]
    {
        editor->noteEntry.lastPitch = 70;
        editor->noteEntry.chordStart = 3.0;
        editor->noteEntry.lastKeyTime = 99;
        editor->noteEntry.chordMode = true;
        editor->lineView.reset (40.0);
    };

    dirty();
    editor->edit (songOf ({ note (0, 1) }), file);
    EXPECT_EQ (document().file, file);
    EXPECT_EQ (editor->currentFile(), file);
    EXPECT_EQ (editor->openedSource, file);
    // The song passed in is titled "Essai". With a file that can be read, the file's content wins
    // and the passed song is not used.
    EXPECT_EQ (editor->openedSong.title, "Valse");
    EXPECT_EQ (editor->noteEntry.lastPitch, 60);
    EXPECT_EQ (editor->noteEntry.chordStart, 0.0);
    EXPECT_FALSE (editor->noteEntry.chordMode);
    EXPECT_EQ (editor->lineView.firstBeat, 0.0);

    // A missing file: the song handed over, with no file.
    editor->edit (songOf ({ note (0, 1) }), scratch.folder.getChildFile ("absent.luam"));
    EXPECT_EQ (document().file, juce::File());
    EXPECT_EQ (document().song.title, "Essai");

    dirty();
    editor->editNew();
    EXPECT_EQ (document().song.title, "Nouvelle partition");
    EXPECT_TRUE (document().inputMode);
    EXPECT_EQ (editor->openedSource, juce::File());
    EXPECT_EQ (editor->noteEntry.lastKeyTime, 0u);
    EXPECT_EQ (editor->noteEntry.chordStart, 0.0);

    // An import keeps the chord start; a failed one changes nothing.
    dirty();
    EXPECT_FALSE (editor->importScore (scratch.write ("broken.musicxml", "<not xml"), "photo.jpg"));
    EXPECT_EQ (document().song.title, "Nouvelle partition");
    // Still the 99 from dirty: a failed import must leave the current score and its entry state
    // alone, so nothing may be reset before the reading has succeeded.
    EXPECT_EQ (editor->noteEntry.lastKeyTime, 99u);
    EXPECT_EQ (editor->lineView.firstBeat, 40.0);
    EXPECT_TRUE (editor->importScore (file, "photo.jpg"));
    // An import has no file of its own, even when it was read from a .luam file as here, so saving
    // cannot silently overwrite the source.
    EXPECT_EQ (document().file, juce::File());
    EXPECT_EQ (editor->openedSource, juce::File());
    EXPECT_EQ (editor->noteEntry.chordStart, 3.0);
    EXPECT_EQ (editor->noteEntry.lastKeyTime, 0u);
    EXPECT_EQ (editor->noteEntry.lastPitch, 60);
    EXPECT_EQ (editor->lineView.firstBeat, 0.0);

    // Each of them stops listening.
    editor->startListening();
    ASSERT_TRUE (editor->listening);
    editor->edit (songOf ({ note (0, 1) }), {});
    EXPECT_FALSE (editor->listening);
}

TEST_F (ScoreEditorScreen, AutosaveAndRecovery)
{
    const auto file = scratch.write ("Valse.luam", valse);
    // The extension is replaced as a whole: Valse.luam becomes Valse.luam.edit, next to the score.
    const auto autosave = file.withFileExtension ("luam.edit");

    // A matching autosave file goes without a question.
    editor->edit ({}, file);
    ASSERT_EQ (document().autosaveFile(), autosave);
    juce::String error;
    // Nothing was edited, so the autosave holds the same song as the file. On reopening there is
    // nothing to recover, and it is deleted without asking.
    ASSERT_TRUE (document().writeAutosave (error)) << error;
    editor->edit ({}, file);
    EXPECT_FALSE (autosave.exists());
    EXPECT_EQ (questions, 0);

    // An unreadable one is offered; "Ignorer" removes it.
    autosave.replaceWithText ("pas du Luam");
    editor->edit ({}, file);
    EXPECT_EQ (questions, 1);
    ASSERT_TRUE (recovery);
    recovery (false);
    EXPECT_FALSE (autosave.exists());

    // A different version is offered; "Reprendre" restores it as modified.
    editor->enterNote (72, 0); // not in input mode: nothing
    ASSERT_EQ (document().song.notes.size(), 3u);
    document().inputMode = true;
    document().cursor = 3.0;
    editor->enterNote (72, 0);
    ASSERT_EQ (document().song.notes.size(), 4u);
    editor->autosaveNow();
    ASSERT_TRUE (autosave.existsAsFile());
    editor->edit ({}, file);
    // Until the question is answered the editor shows the file's own 3 notes. Only recovery (true)
    // swaps in the 4 of the autosave.
    EXPECT_EQ (document().song.notes.size(), 3u);
    EXPECT_EQ (questions, 2);
    recovery (true);
    EXPECT_EQ (document().song.notes.size(), 4u);
    EXPECT_TRUE (modified());
    EXPECT_TRUE (editor->statusLabel.getText().contains ("Modifié"));

    // An answer that comes after the editor is gone does nothing.
    editor->edit ({}, file);
    EXPECT_EQ (questions, 3);
    // A copy of the answer function, which outlives the editor. Answering false normally deletes
    // the autosave, so the file still being there proves that the function noticed the editor was
    // gone.
    auto late = recovery;
    editor.reset();
    late (false);
    EXPECT_TRUE (autosave.existsAsFile());
}

TEST_F (ScoreEditorScreen, AutosaveWritesOnlyAModifiedScoreWithATarget)
{
    const auto file = scratch.write ("Valse.luam", valse);
    const auto autosave = file.withFileExtension ("luam.edit");
    editor->edit ({}, file);
    editor->autosaveNow();
    EXPECT_FALSE (autosave.exists()) << "not modified";

    editor->edit (songOf ({ note (0, 1) }), {});
    document().inputMode = true;
    editor->enterNote (64, 0);
    ASSERT_TRUE (modified());
    editor->autosaveNow();
    // Searches the whole scratch folder, the library folder included, since without a target there
    // is no single path to look at.
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFiles, true, "*.edit").size(), 0)
        << "no target";

    editor->edit ({}, file);
    document().inputMode = true;
    editor->enterNote (64, 0);
    // Called directly instead of waiting out the 30000 ms interval; it has to do the same as
    // autosaveNow.
    editor->autosaveTimer.timerCallback();
    EXPECT_TRUE (autosave.existsAsFile());
    EXPECT_TRUE (editor->autosaveTimer.isTimerRunning());
    EXPECT_EQ (editor->autosaveTimer.getTimerInterval(), 30000);

    // Closing drops it.
    editor->menu.askToSave = [] (auto done) { done (EditorMenu::Unsaved::discard); };
    editor->menu.run (Command::close);
    EXPECT_FALSE (autosave.exists());
}

TEST_F (ScoreEditorScreen, ClosingReportsWhetherChangesWereSaved)
{
    const auto file = scratch.write ("Valse.luam", valse);
    const auto other = scratch.write ("Autre.luam", juce::String (valse).replace ("Valse", "Autre"));

    // What a test does between opening the file and closing the editor, and what onClose should
    // then report. Opening another file from the menu counts as true even though no note was
    // changed.
    struct Case
    {
        const char* what;
        std::function<void (Fixture&)> act;
        bool saved;
    };
    const Case cases[] = {
        { "no change", [] (Fixture&) {}, false },
        { "changed and saved",
          [] (Fixture& f)
          {
              f.document().inputMode = true;
              f.editor->enterNote (65, 0);
              f.editor->menu.run (Command::save);
          },
          true },
        { "another file opened", [&] (Fixture& f) { f.editor->menu.openChosenFile (other); }, true },
        { "changes discarded",
          [] (Fixture& f)
          {
              f.document().inputMode = true;
              f.editor->enterNote (65, 0);
              f.editor->menu.askToSave = [] (auto done) { done (EditorMenu::Unsaved::discard); };
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The saving case changes the file on disk, so it is rewritten before each round; every
        // case starts from the same three notes.
        file.replaceWithText (valse);
        closed.clear();
        editor->edit ({}, file);
        c.act (*this);
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
        editor->menu.run (Command::close);
        ASSERT_EQ (closed.size(), 1u);
        EXPECT_EQ (closed[0], c.saved);
    }

    // "Annuler" at the question keeps the editor open.
    closed.clear();
    editor->menu.askToSave = [] (auto done) { done (EditorMenu::Unsaved::cancel); };
    editor->enterNote (67, 0);
    // Without an unsaved change the question would not come up, and the check below would say
    // nothing about "Annuler".
    ASSERT_TRUE (modified());
    editor->menu.run (Command::close);
    EXPECT_TRUE (closed.empty());
}

TEST_F (ScoreEditorScreen, EditTypeSaveAndCloseEndToEnd)
{
    const auto file = scratch.write ("Valse.luam", valse);
    Song fromLesson;
    juce::String error;
    ASSERT_TRUE (readLuamFile (file, fromLesson, error)) << error;

    editor->edit (fromLesson, file);
    // Start of the second bar. Each plain letter enters a one-beat note and moves the cursor on,
    // so C, D and E land on beats 3, 4 and 5.
    document().cursor = 3.0;
    for (const auto key : { 'c', 'd', 'e' })
        ASSERT_TRUE (editor->keyPressed (letter (key)));
    // With Shift the letter joins the chord just entered instead of starting a new one, so G,
    // pitch 67, shares beat 5 with the E.
    ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('G', juce::ModifierKeys::shiftModifier, 'G')));
    ASSERT_TRUE (editor->keyPressed (ctrl ('S')));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_TRUE (editor->statusLabel.getText().contains (utf8 ("Enregistré")));
    editor->closeButton.onClick();

    ASSERT_EQ (closed.size(), 1u);
    EXPECT_TRUE (closed[0]);
    Song readBack;
    ASSERT_TRUE (readLuamFile (file, readBack, error)) << error;
    // The song given to onClose and the one read back from the disk must agree, so what the caller
    // receives is what was saved.
    EXPECT_TRUE (sameSong (readBack, closedSong));
    std::vector<std::pair<double, int>> written;
    // Leaves out the three notes the file had to begin with, at beats 0 to 2.
    for (const auto& n : readBack.notes)
        if (n.start >= 3.0)
            written.push_back ({ n.start, n.pitch });
    EXPECT_EQ (written, (std::vector<std::pair<double, int>>{ { 3, 60 }, { 4, 62 }, { 5, 64 }, { 5, 67 } }));
}

//==============================================================================
TEST (ListenEvents, TimesOfEachKindOfNote)
{
    struct Case
    {
        const char* what;
        std::vector<SongNote> notes;
        double startBeat, msPerBeat;
        std::vector<ListenEvent> expected;
    };
    // Times are in ms from the start beat, and a note is released 5 ms before its end. At 500 ms a
    // beat, four beats heard from beat 2 end at 1000 and are released at 995. A note of 0.5 ms
    // would be released before it began, so it gets 1 ms. At 8 ms a beat, pitch 60 starts at 4 and
    // is released at 5, just when pitch 64 starts.
    const Case cases[] = {
        { "a note begun before the start sounds at 0",
          { note (0, 4, 60) },
          2,
          500,
          { { 0, 60, true }, { 995, 60, false } } },
        { "a note ending at the start is skipped",
          { note (0, 2 + 5e-10, 60), note (2, 1, 62) },
          2,
          500,
          { { 0, 62, true }, { 495, 62, false } } },
        { "a very short note still lasts 1 ms",
          { note (1, 0.001, 60) },
          0,
          500,
          { { 500, 60, true }, { 501, 60, false } } },
        { "note-offs before note-ons at equal times",
          { note (0.625, 1, 64), note (0.5, 0.25, 60) },
          0,
          8,
          { { 4, 60, true }, { 5, 60, false }, { 5, 64, true }, { 8, 64, false } } },
        { "no notes", {}, 0, 500, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto song = songOf (c.notes);
        // Undoes the sorting of songOf. The last-but-one case lists the later note first, so the
        // events have to be put in order by listenEventsFor itself.
        song.notes = c.notes; // song order as given
        const auto events = listenEventsFor (song, c.startBeat, c.msPerBeat);
        // Must stop the test on a mismatch, because the loop below uses the same index in both
        // lists.
        ASSERT_EQ (events.size(), c.expected.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_NEAR (events[i].time, c.expected[i].time, 1e-6) << i;
            EXPECT_EQ (events[i].pitch, c.expected[i].pitch) << i;
            EXPECT_EQ (events[i].on, c.expected[i].on) << i;
        }
    }
}

TEST_F (ScoreEditorListening, OverlappingNotesOfOnePitchAndStopping)
{
    editor->edit (songOf ({ note (0, 2, 60), note (1, 2, 60), note (1, 4, 67) }), {});
    editor->startListening();
    ASSERT_TRUE (editor->listening);
    // 60000 / 120 = 500 ms for a beat.
    EXPECT_EQ (editor->msPerBeat, 500.0);

    // 600 ms is beat 1.2, so the notes of beats 0 and 1 have begun. The step takes an absolute
    // time, not the time since the last step.
    editor->listenStep (hiResNow + 600);
    EXPECT_EQ (sent, (std::vector<Sent>{ { 60, true }, { 60, true }, { 67, true } }));
    EXPECT_NEAR (editor->pageView.systemViews.front()->playPosition, 1.2, 1e-9);
    editor->listenStep (hiResNow + 1000);
    // The first 60 was released at 995, but the second, begun at 500, still sounds. One release
    // must therefore take only one entry of that pitch from the list.
    EXPECT_EQ (editor->soundingPitches, (std::vector<int32_t>{ 60, 67 }));

    sent.clear();
    editor->stopListening();
    // Stopping releases each pitch that still sounds, once. Otherwise they would hang on the
    // instrument.
    EXPECT_EQ (sent, (std::vector<Sent>{ { 60, false }, { 67, false } }));
    EXPECT_FALSE (editor->listening);
    EXPECT_EQ (editor->pageView.systemViews.front()->playPosition, -1.0);
    sent.clear();
    editor->stopListening();
    EXPECT_TRUE (sent.empty());

    // To the end in the line view: the last event stops it.
    editor->setPagedView (false);
    editor->startListening();
    editor->listenStep (hiResNow + 1000);
    EXPECT_NEAR (editor->lineView.playPosition, 2.0, 1e-9);
    // The last release, of pitch 67, is due at 5 * 500 - 5 = 2495 ms. A step far beyond it must
    // still send every remaining event before stopping.
    editor->listenStep (hiResNow + 10000);
    EXPECT_FALSE (editor->listening);
    EXPECT_TRUE (editor->soundingPitches.empty());
    EXPECT_EQ (editor->lineView.playPosition, -1.0);
    EXPECT_EQ (editor->listenButton.getButtonText(), utf8 ("▶ Écouter"));

    // Destroying the editor releases what still sounds.
    editor->startListening();
    editor->listenStep (hiResNow + 100);
    sent.clear();
    editor.reset();
    // At 100 ms only the first 60 has begun, so only that one is released. The call goes through
    // playNote during destruction, which is why the fixture must still be whole at that point.
    EXPECT_EQ (sent, (std::vector<Sent>{ { 60, false } }));
}

TEST_F (ScoreEditorListening, StartBeatAndTempo)
{
    struct Case
    {
        const char* what;
        double tempo;
        double cursor;
        std::vector<uint64_t> selection;
        double startBeat, msPerBeat;
    };
    // The tempo is held between 20 and 400: 60000 / 20 = 3000 and 60000 / 400 = 150 ms a beat. A
    // selection takes priority over the cursor, so notes 1 and 2 start at beat 2 although the
    // cursor is at 0. The song ends at beat 4, and from there on nothing would be left to play, so
    // it starts over from 0.
    const Case cases[] = {
        { "tempo 10 plays as 20", 10, 0, {}, 0, 3000 },
        { "tempo 600 plays as 400", 600, 0, {}, 0, 150 },
        { "from the cursor", 120, 1.5, {}, 1.5, 500 },
        { "from the first selected note", 120, 0, { 1, 2 }, 2, 500 },
        { "a cursor at the end plays from 0", 120, 4, {}, 0, 500 },
        { "a cursor past the end plays from 0", 120, 9, {}, 0, 500 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor->edit (songOf ({ note (0, 2, 60), note (2, 1, 62), note (3, 1, 64) }, c.tempo), {});
        document().cursor = c.cursor;
        document().selection = c.selection;
        editor->startListening();
        EXPECT_TRUE (editor->listening);
        EXPECT_EQ (editor->listenStartBeat, c.startBeat);
        EXPECT_EQ (editor->msPerBeat, c.msPerBeat);
        EXPECT_EQ (editor->listenStartTime, hiResNow);
        editor->stopListening();
    }

    // Without notes listening does not start, and the button keeps its "Écouter" text.
    editor->edit (songOf ({}), {});
    editor->startListening();
    EXPECT_FALSE (editor->listening);
    EXPECT_EQ (editor->listenButton.getButtonText(), utf8 ("▶ Écouter"));
}

//==============================================================================
TEST_F (ScoreEditorEntry, PlayedKeysMakeNotesAndChords)
{
    // Start, pitch and hand of each note in song order: by start, and here by rising pitch within
    // a chord, whatever the order the keys were played in.
    const auto notesAt = [this]
    {
        std::vector<std::tuple<double, int, int>> result;
        for (const auto& n : document().song.notes)
            result.push_back ({ n.start, n.pitch, n.hand });
        return result;
    };
    using Notes = std::vector<std::tuple<double, int, int>>;

    // Outside input mode nothing changes, not even the chord window.
    editor->edit (songOf ({}), {});
    editor->enterNote (60, 1000);
    EXPECT_TRUE (document().song.notes.empty());
    EXPECT_EQ (editor->noteEntry.lastKeyTime, 0u);

    // 60 goes to the right hand, 59 to the left; keys 60 ms apart follow each other.
    document().inputMode = true;
    editor->enterNote (60, 1000);
    // The chord window is shorter than 60 ms: a gap of exactly 60 already starts the next note,
    // which is why this one lands on beat 1.
    editor->enterNote (59, 1060);
    EXPECT_EQ (notesAt(), (Notes{ { 0, 60, 0 }, { 1, 59, 1 } }));
    EXPECT_EQ (document().cursor, 2.0);
    EXPECT_EQ (editor->noteEntry.lastPitch, 59);

    // Three keys within 60 ms: one right-hand chord of two notes and one left-hand note.
    editor->edit (songOf ({}), {});
    document().inputMode = true;
    editor->enterNote (64, 2000);
    editor->enterNote (48, 2030);
    // The gap is measured from the previous key, not the first: 2089 - 2030 = 59 joins the chord
    // although 89 ms have passed since it began.
    editor->enterNote (67, 2089);
    EXPECT_EQ (notesAt(), (Notes{ { 0, 48, 1 }, { 0, 64, 0 }, { 0, 67, 0 } }));
    EXPECT_EQ (document().cursor, 1.0);

    // The pedal hand keeps every key.
    editor->edit (songOf ({}), {});
    document().inputMode = true;
    // Hand 2 switches off the split at pitch 60, by which 70 would go to the right hand and 36 to
    // the left.
    document().hand = 2;
    editor->enterNote (36, 1000);
    editor->enterNote (70, 2000);
    EXPECT_EQ (notesAt(), (Notes{ { 0, 36, 2 }, { 1, 70, 2 } }));

    // Chord mode: keys seconds apart stack until it is switched off.
    editor->edit (songOf ({}), {});
    document().inputMode = true;
    editor->chordButton.onClick();
    editor->enterNote (60, 1000);
    editor->enterNote (64, 4000);
    editor->enterNote (67, 9000);
    editor->chordButton.onClick();
    // With chord mode off the time decides again. 11 seconds after the last key, 72 starts a new
    // note at beat 1.
    editor->enterNote (72, 20000);
    EXPECT_EQ (notesAt(), (Notes{ { 0, 60, 0 }, { 0, 64, 0 }, { 0, 67, 0 }, { 1, 72, 0 } }));

    // A refused note (already in the chord) still opens the window, and leaves lastPitch.
    editor->edit (songOf ({}), {});
    document().inputMode = true;
    editor->enterNote (64, 1000);
    editor->enterNote (67, 1010);
    editor->enterNote (64, 1050);
    EXPECT_EQ (editor->noteEntry.lastKeyTime, 1050u);
    EXPECT_EQ (editor->noteEntry.lastPitch, 67);
    // 1100 - 1050 = 50 ms after the refused key, so 72 joins the chord. Counted from the last
    // accepted key, at 1010, the gap would be 90 ms and it would start a new note.
    editor->enterNote (72, 1100);
    EXPECT_EQ (notesAt(), (Notes{ { 0, 64, 0 }, { 0, 67, 0 }, { 0, 72, 0 } }));

    // Time 0 is the key clock's now.
    msNow = 777;
    editor->enterNote (74, 0);
    EXPECT_EQ (editor->noteEntry.lastKeyTime, 777u);
}

TEST_F (ScoreEditorEntry, ClickingANoteMakesItTheOctaveReference)
{
    editor->edit (songOf ({ note (0, 1, 50, 1), note (1, 1, 79) }), {});
    editor->noteEntry.fingeringPending = true;
    // Sets the document as a click on the second note would leave it, then calls selectionChanged,
    // the step that carries the choice over to note entry.
    document().selection = { 1 };
    document().cursor = 1.0;
    editor->selectionChanged();
    EXPECT_FALSE (editor->noteEntry.fingeringPending);
    EXPECT_EQ (editor->noteEntry.lastPitch, 79);
    EXPECT_EQ (editor->noteEntry.chordStart, 1.0);
    EXPECT_TRUE (editor->hintLabel.getText().startsWith ("Note choisie"));

    document().cursor = 2.0;
    document().selection.clear();
    ASSERT_TRUE (editor->keyPressed (letter ('a')));
    // From 79, A5 at 81 is 2 semitones away and A4 at 69 is 10. From the starting reference of 60
    // the result would have been 57, so 81 shows that the click counted. The new note is last
    // because its start, beat 2, is the latest.
    EXPECT_EQ (document().song.notes.back().pitch, 81) << "the A nearest the clicked G5";
}
