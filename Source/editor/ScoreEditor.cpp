/*
 * Puts the score editor on screen: a menu bar, buttons, a paged and a continuous view, and hint
 * and status labels, around one document. Buttons, keys and menu commands change the document,
 * after which afterEdit drops the passing notice, refreshes the controls through updateControls
 * and scrolls the visible view to the cursor. updateControls reads the state afresh, so a change
 * made directly to the document needs a call to it before the controls show it. edit, editNew and
 * importScore load a score and then go through resetAfterOpening, which records what was opened.
 * finishEditing compares against that record when it hands the song back through onClose.
 */
#include "ScoreEditor.h"

#include "MeasureFill.h"
#include "NoteOrder.h"
#include "ScoreSettingsPanel.h"

#include "song/Accidentals.h"
#include "text/ScriptText.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/DialogPlacement.h"
#include "look/FocusOnActivation.h"
#include "look/MirroredLayout.h"
#include "look/ShortcutText.h"
#include "look/Theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mv::editor
{
namespace
{
using Command = EditorMenu::Command;

// Lengths in beats, in the order of the duration buttons and of the keys 3 to 7: index 0 is a
// quarter of a beat on key 3, index 4 is four beats on key 7.
constexpr double durationValues[] = { 0.25, 0.5, 1.0, 2.0, 4.0 };

/** The framework cannot open a window, a dialog or a pop-up menu without a screen. */
bool haveScreen() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }
} // namespace

//==============================================================================
ScoreEditor::ScoreEditor()
{
    listenClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    keyClock = [] { return juce::Time::getMillisecondCounter(); };

    // The bar keeps a pointer to the menu, which the destructor takes away again.
    menuBar.setModel (&menu);

    // Informative results of menu commands pass in the status line; errors keep their box.
    menu.showMessage = [this, previous = menu.showMessage] (const juce::String& text, bool isError)
    {
        // previous is the handler the menu had before this one. It is captured before the
        // assignment takes place, so calling it does not come back here.
        if (isError)
        {
            if (previous)
                previous (text, true);
            return;
        }
        // Line breaks become dots because the status line joins its parts into one line. The
        // notice stays until afterEdit or setPagedView clears it.
        notice = text.replace ("\n", utf8 (" · "));
        updateControls();
    };

    addAndMakeVisible (menuBar);
    addAndMakeVisible (pageView);
    addChildComponent (lineView);
    // The pages read left to right as music does; only their scroll bar moves to the side
    // lines start from in a right-to-left language.
    pageView.viewport.setScrollBarPosition (!layout::mirrored(), true);

    lineView.onChange = [this] { selectionChanged(); };
    pageView.onChange = [this] { selectionChanged(); };
    // The menu calls back through these functions: after a change to the document the editor
    // refreshes itself, and view commands and their ticks are answered here, where the views are
    // held.
    menu.documentChanged = [this] { afterEdit(); };
    menu.runViewCommand = [this] (Command command) { runViewCommand (command); };
    menu.isViewCommandTicked = [this] (Command command) { return isViewCommandTicked (command); };
    menu.closeRequested = [this] { finishEditing(); };

    // Makes a button action out of a menu command, so that the button and the menu entry take the
    // same path.
    const auto run = [this] (Command command) { return [this, command] { menu.run (command); }; };

    // Back to the lesson: the arrow points to where reading starts.
    setupButton (closeButton, utf8 (layout::mirrored() ? "→ " : "← ") + i18n::translate ("Fermer"),
                 i18n::translate ("Revenir à la leçon, sur ce morceau"), run (Command::close));
    // Shortcuts in tips are written in the UI language, as the menus write them.
    const auto shortcut = [] (Command command) { return keys::shortcutText (*EditorMenu::keyFor (command)); };
    // For keystrokes given by their code. The shortcut function above dereferences what keyFor
    // returns without a test, so pass it just those commands that have a key.
    const auto key = [] (int code, juce::ModifierKeys modifiers = {})
    { return keys::shortcutText (juce::KeyPress (code, modifiers, 0)); };
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    const auto ctrlName = keys::modifierText (ctrl);
    const auto shiftName = keys::modifierText (juce::ModifierKeys::shiftModifier);

    setupButton (undoButton, utf8 ("↶"),
                 i18n::translate ("Annuler la dernière action") + " (" + shortcut (Command::undo) + ")",
                 run (Command::undo));
    setupButton (redoButton, utf8 ("↷"), i18n::translate ("Rétablir") + " (" + shortcut (Command::redo) + ")",
                 run (Command::redo));
    // The caption is left empty because updateControls writes it according to whether the editor
    // is listening. The view button below gets its caption the same way.
    setupButton (
        listenButton, {},
        i18n::translateWithArgs ("Écouter depuis la note choisie (%1)", { key (juce::KeyPress::spaceKey) }),
        [this] { listening ? stopListening() : startListening(); });
    setupButton (saveButton, i18n::translate ("Enregistrer"), shortcut (Command::save), run (Command::save));
    setupButton (exportButton, i18n::translate ("Exporter…"), i18n::translate ("MusicXML, MIDI, Luam ou PDF"),
                 [this] { showExportMenu(); });
    setupButton (viewButton, {},
                 i18n::translateWithArgs ("Basculer entre la page A4 (mise en page de l'impression) et la "
                                          "ligne continue (%1)",
                                          { shortcut (Command::toggleView) }),
                 [this] { setPagedView (!paged); });

    setupButton (inputModeButton, i18n::translate ("Saisie"),
                 i18n::translate ("Mode saisie (N) : lettres A à G, clavier MIDI"),
                 [this]
                 {
                     // Calls updateControls instead of afterEdit: the song has not changed, so the
                     // notice and the scroll position are left as they are.
                     document.inputMode = !document.inputMode;
                     ++document.changeCount; // the views draw the cursor by the input mode
                     updateControls();
                 });

    static const char* const durationNames[] = { MV_TRANSLATABLE ("double"), MV_TRANSLATABLE ("croche"),
                                                 MV_TRANSLATABLE ("noire"), MV_TRANSLATABLE ("blanche"),
                                                 MV_TRANSLATABLE ("ronde") };
    for (int i = 0; i < 5; ++i)
    {
        // The vector holds pointers, so the button reference and the component's address stay
        // valid while the vector grows.
        auto& button = *durationButtons.emplace_back (std::make_unique<juce::TextButton>());
        setupButton (button, i18n::translate (durationNames[i]),
                     i18n::translateWithArgs ("Durée (%1)", { juce::String (i + 3) }),
                     [this, i] { chooseDuration (durationValues[i]); });
    }
    setupButton (dottedButton, i18n::translate ("Pointée"), i18n::translate ("Pointée (.)"),
                 [this]
                 {
                     // Choosing the same duration again applies the new dot to the selected notes:
                     // a length of 1 becomes 1.5, and goes back to 1 on the next click.
                     document.dotted = !document.dotted;
                     chooseDuration (document.duration);
                 });
    setupButton (restButton, i18n::translate ("Silence"), i18n::translate ("Silence de la durée choisie (0)"),
                 [this]
                 {
                     // Input mode is switched on before the rest is written, so the button also
                     // works as a way into note entry.
                     document.inputMode = true;
                     document.writeRest();
                     afterEdit();
                 });
    // Ctrl is read at the moment of the click, so one button serves for 1 and for 12 semitones.
    setupButton (semitoneUpButton, utf8 ("♯ ↑"),
                 i18n::translateWithArgs ("Un demi-ton plus haut (%1 : une octave)", { ctrlName }),
                 [this] { transposeBy (juce::ModifierKeys::getCurrentModifiers().isCtrlDown() ? 12 : 1); });
    setupButton (semitoneDownButton, utf8 ("♭ ↓"),
                 i18n::translateWithArgs ("Un demi-ton plus bas (%1 : une octave)", { ctrlName }),
                 [this] { transposeBy (juce::ModifierKeys::getCurrentModifiers().isCtrlDown() ? -12 : -1); });
    setupButton (respellButton, "J", i18n::translate ("Orthographe suivante : do dièse ou ré bémol (J)"),
                 [this]
                 {
                     document.respellSelection();
                     afterEdit();
                 });
    setupButton (octaveUpButton, i18n::translate ("Octave") + utf8 (" ↑"),
                 i18n::translateWithArgs ("Une octave plus haut (%1)",
                                          { key (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier) }),
                 [this] { transposeBy (12); });
    setupButton (
        octaveDownButton, i18n::translate ("Octave") + utf8 (" ↓"),
        i18n::translateWithArgs ("Une octave plus bas (%1)",
                                 { key (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier) }),
        [this] { transposeBy (-12); });
    setupButton (chordButton, i18n::translate ("Accord"),
                 i18n::translateWithArgs ("Les notes jouées ensuite s'ajoutent à l'accord, au doigt sur le "
                                          "clavier à l'écran (%1 + lettre)",
                                          { shiftName }),
                 [this]
                 {
                     // This changes how later notes are entered and not the song, so refreshing
                     // the controls is enough.
                     noteEntry.chordMode = !noteEntry.chordMode;
                     updateControls();
                 });
    setupButton (
        deleteButton, i18n::translate ("Effacer"),
        i18n::translateWithArgs ("Effacer les notes choisies (%1)", { shortcut (Command::deleteSelection) }),
        [this]
        {
            menu.run (Command::deleteSelection);
            afterEdit();
        });

    // The position of a letter is the hand number stored in the document and given to handName, so
    // the order must not change.
    static const char* const handLetters[] = { MV_TRANSLATABLE ("D"), MV_TRANSLATABLE ("G"),
                                               MV_TRANSLATABLE ("P") };
    for (int i = 0; i < 3; ++i)
    {
        auto& button = *handButtons.emplace_back (std::make_unique<juce::TextButton>());
        setupButton (button, i18n::translate (handLetters[i]),
                     i18n::translateWithArgs ("Main : %1 (H : main suivante)", { handName (i) }),
                     [this, i]
                     {
                         // The current hand changes with or without a selection; notes change when
                         // some are selected.
                         document.hand = i;
                         if (!document.selection.empty())
                             document.setSelectionHand (i);
                         afterEdit();
                     });
    }
    // Button 0 shows a dash and passes fingering 0, which clears it; buttons 1 to 5 pass their own
    // number.
    for (int i = 0; i < 6; ++i)
    {
        auto& button = *fingerButtons.emplace_back (std::make_unique<juce::TextButton>());
        setupButton (
            button, i == 0 ? juce::String ("-") : juce::String (i),
            i == 0 ? i18n::translateWithArgs ("Effacer le doigté (%1 puis 0)", { key ('F', ctrl) })
                   : i18n::translateWithArgs ("Doigt %1 (%2 puis %1)", { juce::String (i), key ('F', ctrl) }),
            [this, i]
            {
                document.setSelectionFingering (i);
                afterEdit();
            });
    }

    // The toggles show their state in the accent colour, as selected buttons do everywhere.
    std::vector<juce::TextButton*> toggles{ &inputModeButton, &dottedButton, &chordButton };
    // Runs after the loops that create these buttons; a button added to either list later would
    // miss the accent colours.
    for (auto* list : { &durationButtons, &handButtons })
        for (auto& button : *list)
            toggles.push_back (button.get());
    for (auto* button : toggles)
    {
        button->setColour (juce::TextButton::buttonOnColourId, theme::accent);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (hintLabel);
    addAndMakeVisible (statusLabel);
    titleLabel.setColour (juce::Label::textColourId, theme::textOnDark);
    titleLabel.setFont (juce::Font (18.0f, juce::Font::bold));
    for (auto* label : { &hintLabel, &statusLabel })
    {
        label->setColour (juce::Label::textColourId, theme::textOnDark);
        label->setJustificationType (juce::Justification::topLeft);
    }
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    hintLabel.setFont (juce::Font (15.0f));

    // The editor takes the keys itself, which is why setupButton keeps its buttons from taking the
    // focus.
    setWantsKeyboardFocus (true);

    // Held as a function, so it can be replaced or cleared; edit tests that it is set before
    // asking.
    askRecovery = [this] (std::function<void (bool)> completion)
    { showRecoveryPrompt (std::move (completion)); };
    // The callback is in place before the timer starts, and runs every 30 seconds on the message
    // thread.
    autosaveTimer.callback = [this] { autosaveNow(); };
    autosaveTimer.startTimer (30000);
    // Fills in the captions, states and texts that were left blank above.
    updateControls();
}

ScoreEditor::~ScoreEditor()
{
    // Set before the teardown so that an updateControls call made during it returns at once
    // instead of touching the views.
    destroying = true;
    autosaveTimer.stopTimer();
    autosaveTimer.callback = nullptr;
    stopListening();
    // The bar must let go of the menu here, as one of the two members is destroyed before the
    // other.
    menuBar.setModel (nullptr);
}

// Shared setup for the editor's buttons. They refuse the keyboard focus, and after a click the
// focus is handed back to the editor, so letters and digits go on entering notes.
void ScoreEditor::setupButton (juce::TextButton& button, const juce::String& caption,
                               const juce::String& tooltip, std::function<void()> action)
{
    button.setButtonText (caption);
    button.setTooltip (tooltip);
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    button.onClick = [this, action = std::move (action)]
    {
        action();
        takeFocus();
    };
    addAndMakeVisible (button);
}

//==============================================================================
void ScoreEditor::edit (const Song& song, const juce::File& file)
{
    // Playback is stopped before the document it belongs to is replaced.
    stopListening();
    juce::String error;
    // The file takes precedence when it exists and can be opened. Otherwise the song passed in is
    // loaded without a file, and the reason open failed is not shown.
    if (!file.existsAsFile() || !document.open (file, error))
        document.loadSong (song, {});

    // Must come before the recovery question: openedSong is then the score as opened, and a
    // recovered version counts as a change in finishEditing.
    resetAfterOpening (false);

    // An autosave equal to what has just been loaded holds nothing to recover, so it goes before
    // the test below and no question is asked.
    if (document.autosaveMatches())
        document.autosaveFile().deleteFile();

    if (const auto autosave = document.autosaveFile(); autosave.existsAsFile() && askRecovery)
    {
        // The answer can come long after edit has returned, so the callback holds a SafePointer
        // and its own copy of the autosave path.
        askRecovery (
            [safe = SafePointer<ScoreEditor> (this), autosave] (bool resume)
            {
                // Gone, or another score opened meanwhile: that answer is no longer about it.
                if (safe == nullptr || safe->document.autosaveFile() != autosave)
                    return;
                // Resuming loads the autosaved version into the document; declining deletes the
                // file, so the question does not come back for it.
                if (resume)
                {
                    juce::String ignored;
                    safe->document.restoreAutosave (ignored);
                }
                else
                {
                    autosave.deleteFile();
                }
                safe->updateControls();
            });
    }
}

void ScoreEditor::editNew()
{
    stopListening();
    document.newScore (i18n::translate ("Nouvelle partition"), 4, 4, 90.0, 0, {});
    resetAfterOpening (false);
    document.inputMode = true;
    updateControls();

    // Delays the settings dialog until the message loop runs again, when the caller has had time
    // to show the editor. If the editor is gone or hidden by then, no dialog opens.
    juce::MessageManager::callAsync (
        [safe = SafePointer<ScoreEditor> (this)]
        {
            if (safe != nullptr && safe->isShowing())
                safe->showScoreSettings (true);
        });
}

bool ScoreEditor::importScore (const juce::File& file, const juce::String& displayName)
{
    stopListening();
    juce::String error;
    // On failure the method returns before resetAfterOpening, so the record of the opened song and
    // the note entry state stay as they were. Listening has stopped in both cases.
    if (!document.importFile (file, error, displayName))
        return false;
    // True keeps the chord start across the import, while the rest of the note entry state starts
    // afresh.
    resetAfterOpening (true);
    return true;
}

void ScoreEditor::resetAfterOpening (bool keepChordStart)
{
    // The song and file as opened; finishEditing compares against them to tell whether a saved
    // score really differs.
    openedSong = document.song;
    openedSource = document.file;
    const auto chordStart = noteEntry.chordStart;
    // Assigning a default value also switches chord mode off, so one score's entry state does not
    // carry over into the next. The chord start is copied out first because this line would erase
    // it.
    noteEntry = {};
    if (keepChordStart)
        noteEntry.chordStart = chordStart;
    lineView.reset (0.0);
    updateControls();
}

void ScoreEditor::setPagedView (bool showPages)
{
    paged = showPages;
    // The two views occupy the same rectangle, so exactly one is visible at a time.
    lineView.setVisible (!paged);
    pageView.setVisible (paged);
    notice.clear();
    updateControls();
    // Comes after the switch because showCursor scrolls whichever view paged now selects.
    showCursor();
}

void ScoreEditor::setLetterFormat (bool letter)
{
    // The format is kept in two places: the menu ticks read the page view's copy and the view
    // button's caption reads the document's, so both must be set together.
    pageView.setLetterFormat (letter ? letterPaper : a4Paper);
    document.pageFormat = letter ? letterPaper : a4Paper;
    updateControls();
}

void ScoreEditor::showTitleAs (const juce::String& original, const juce::String& shown)
{
    // The shown title replaces the real one just while the song's title still equals the original;
    // once the score is renamed, the label shows the new name.
    originalTitle = original;
    shownTitle = shown;
    updateControls();
}

//==============================================================================
void ScoreEditor::updateControls()
{
    // Menu and view callbacks can still arrive while the editor is being destroyed.
    if (destroying)
        return;

    const auto& song = document.song;
    // An untitled song gets a placeholder, a song still under its original title gets the title
    // set by showTitleAs if there is one, and otherwise the song's own title is shown.
    titleLabel.setText (song.title.isEmpty() ? i18n::translate ("Partition sans titre")
                        : song.title == originalTitle && shownTitle.isNotEmpty() ? shownTitle
                                                                                 : song.title,
                        juce::dontSendNotification);

    undoButton.setEnabled (document.undoManager.canUndo());
    redoButton.setEnabled (document.undoManager.canRedo());
    // Asks the menu, so the button and the menu entry are enabled under the same rule.
    saveButton.setEnabled (menu.isCommandEnabled (Command::save));

    viewButton.setButtonText (paged ? utf8 ("▤ ")
                                          + (document.pageFormat == letterPaper
                                                 ? i18n::translate ("Page Lettre US")
                                                 : i18n::translate ("Page A4"))
                                    : utf8 ("─ ") + i18n::translate ("Ligne continue"));
    listenButton.setButtonText (listening ? utf8 ("■ ") + i18n::translate ("Arrêter")
                                          : utf8 ("▶ ") + i18n::translate ("Écouter"));

    // The toggles are set without notification: this call mirrors the state and must not act as a
    // click that changes it.
    inputModeButton.setToggleState (document.inputMode, juce::dontSendNotification);
    chordButton.setToggleState (noteEntry.chordMode, juce::dontSendNotification);
    // An exact comparison works because the buttons store these very values. The dot is kept apart
    // in document.dotted, so a dotted note still lights its plain duration along with the dot
    // button.
    for (size_t i = 0; i < durationButtons.size(); ++i)
        durationButtons[i]->setToggleState (document.duration == durationValues[i],
                                            juce::dontSendNotification);
    dottedButton.setToggleState (document.dotted, juce::dontSendNotification);
    for (size_t i = 0; i < handButtons.size(); ++i)
        handButtons[i]->setToggleState (document.hand == (int32_t) i, juce::dontSendNotification);

    const bool selected = !document.selection.empty();
    for (auto* button : { &semitoneUpButton, &semitoneDownButton, &respellButton })
        button->setEnabled (selected);
    for (auto& button : fingerButtons)
        button->setEnabled (selected);

    hintLabel.setText (hintText(), juce::dontSendNotification);
    statusLabel.setText (statusText(), juce::dontSendNotification);

    menu.menuItemsChanged();
    lineView.repaint();
    // An edit can move bars to other pages, so the pages are laid out again before they are
    // repainted.
    pageView.relayout();
    pageView.repaint();
}

// The follow-up to a change of the document. The notice is cleared first because updateControls
// builds the status text from it, and an old message would otherwise outlive the edit it was
// about.
void ScoreEditor::afterEdit()
{
    notice.clear();
    updateControls();
    showCursor();
}

void ScoreEditor::showCursor()
{
    // Scrolls just the view on screen; setPagedView calls this again after a switch, so the other
    // view catches up then.
    if (paged)
        pageView.showBeat (document.cursor);
    else
        lineView.showBeat (document.cursor);
}

void ScoreEditor::takeFocus()
{
    // Also once the window is active again, after a dialog that had the focus has closed.
    takeFocusOnActivation (*this);
}

// Stores the undotted length, and outside input mode also applies it to the selected notes with
// the dot counted in: 2 beats become 3 when dotted. In input mode the selected notes keep their
// length.
void ScoreEditor::chooseDuration (double beats)
{
    document.duration = beats;
    if (!document.inputMode && !document.selection.empty())
        document.setSelectionDuration (document.dotted ? beats * 1.5 : beats);
    afterEdit();
}

void ScoreEditor::transposeBy (int semitones)
{
    document.transposeSelection (semitones);
    afterEdit();
}

//==============================================================================
juce::String ScoreEditor::statusText() const
{
    const auto& song = document.song;
    juce::StringArray parts;

    // Describes the first bar problem and counts the others: with three of them the text ends in
    // "(et 2 autres)".
    if (const auto issues = measureFill (song); !issues.empty())
    {
        auto text = measureFillMessage (issues.front());
        if (issues.size() > 1)
            text << " "
                 << i18n::translateWithArgs ("(et %1 autres)", { juce::String ((int) issues.size() - 1) });
        parts.add (text);
    }

    // Compares the songs themselves instead of keeping a flag, so undoing back to the saved state
    // reads as saved again.
    parts.add (sameSong (song, document.savedSong) ? i18n::translate ("Enregistré")
                                                   : i18n::translate ("Modifié"));

    // A default-constructed File stands for a score that has no place on disk yet.
    parts.add (document.target == juce::File()
                   ? i18n::translate ("pas encore de fichier : « Enregistrer » l'ajoute à la bibliothèque")
                   : document.target.getFileName());

    if (!document.lostSigns.isEmpty())
        parts.add (i18n::translateWithArgs ("garde seulement ce que l'appli lit (perdu : %1)",
                                            { document.lostSigns.joinIntoString (", ") }));

    if (notice.isNotEmpty())
        parts.add (notice);

    if (document.inputMode)
        parts.add (
            i18n::translateWithArgs ("Saisie : A à G, 0 silence, 3 à 7 durée, clavier MIDI ; %1 pour sortir",
                                     { keys::shortcutText (juce::KeyPress (juce::KeyPress::escapeKey)) }));

    return parts.joinIntoString (utf8 ("  ·  "));
}

namespace
{
/** The beat within the bar with two decimals, trailing zeros and point dropped: 1.5, 1, 2.25. */
juce::String beatInBarText (double beat)
{
    // to_chars writes a point whatever the locale. A value too long for the buffer comes back as
    // an error and is shown as "?".
    char buffer[64];
    const auto [end, error] =
        std::to_chars (buffer, buffer + sizeof (buffer), beat, std::chars_format::fixed, 2);
    if (error != std::errc())
        return "?";
    std::string text (buffer, end);
    // Two decimals are always written, so the zeros removed stop at the point at the latest:
    // "10.00" becomes "10." and then "10", never "1".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return juce::String (text);
}

/** "Do#4, une noire, main droite, doigt 3\n   mesure 2, temps 1.5" */
juce::String noteLine (const Song& song, const SongNote& note)
{
    // The name and the octave both depend on the spelling, so the alteration is found first and
    // taken off the pitch.
    const auto alteration = noteAlteration (note, song.keyFifths, NoteWriting::solfege);
    const auto natural = note.pitch - alteration;
    // The octave is that of the unaltered note. Pitch 61 spelled as do dièse has natural 60 and
    // octave 4; pitch 60 spelled as si dièse has natural 59 and octave 3. The second branch rounds
    // down for negative values, since integer division would round towards zero.
    const auto octave = (natural >= 0 ? natural / 12 : (natural - 11) / 12) - 1;

    auto line = i18n::spelledNoteName (note.pitch, alteration) + juce::String (octave) + ", "
                + beatsText (note.length) + ", " + handName (note.hand);
    // Finger 0 means no fingering, so nothing is added.
    if (note.finger > 0)
        line << ", " << i18n::translateWithArgs ("doigt %1", { juce::String (note.finger) });

    const auto beatsInBar = song.beatsPerBar();
    // Bars and beats are counted from 1. With four beats to the bar, a note starting at 4.5 is in
    // bar 2 on beat 1.5.
    const auto bar = std::floor (note.start / beatsInBar + 1e-9) + 1.0;
    const auto beat = std::fmod (note.start, beatsInBar) + 1.0;
    line << "\n   "
         << i18n::translateWithArgs ("mesure %1, temps %2",
                                     { juce::String ((juce::int64) bar), beatInBarText (beat) });
    return line;
}
} // namespace

juce::String ScoreEditor::hintText() const
{
    const auto& selection = document.selection;
    // Without a selection the panel explains how to choose or enter notes.
    if (selection.empty())
        return i18n::translate ("Aucune note choisie.") + "\n\n"
               + i18n::translate ("Clic : choisir une note ; Maj + clic : en ajouter.") + "\n"
               + i18n::translate ("N : saisie, puis A à G ou le clavier MIDI.");

    auto text = selection.size() == 1
                    ? i18n::translate ("Note choisie")
                    : i18n::translateWithArgs ("%1 notes choisies",
                                               { juce::String ((juce::int64) selection.size()) });
    text << "\n";

    const auto& notes = document.song.notes;
    // At most eight notes are described, to keep the panel short. An index beyond the notes of the
    // song is skipped, not read.
    for (size_t i = 0; i < std::min<size_t> (selection.size(), 8); ++i)
        if (selection[i] < notes.size())
            text << "\n" << noteLine (document.song, notes[(size_t) selection[i]]);
    // Marks that more than eight notes are selected; the heading above gives the full number.
    if (selection.size() > 8)
        text << "\n" << utf8 ("…");
    return text;
}

//==============================================================================
void ScoreEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::darkBackground);
    // Paints the toolbar's background behind the buttons. The 68 pixels are the menu bar's 24 and
    // the top row's 44 from resized, so these numbers must change together. Until a toolbar height
    // is known, 38 stands for one row; in a window lower than 68 pixels the band has no height.
    const auto band = std::min (std::max (getHeight() - 68, 0), toolbarHeight < 1 ? 38 : (int) toolbarHeight);
    g.setColour (theme::darkBackground.brighter (0.12f));
    g.fillRect (0, 68, getWidth(), band);
}

void ScoreEditor::resized()
{
    // Declared before the first setBounds, so it goes out of scope after the last one. The code
    // below places everything from left to right.
    const layout::MirrorWhenDone mirrored (*this);
    const int W = getWidth(), H = getHeight();

    // Menu bar and top row.
    const int m = std::min (H, 24);
    menuBar.setBounds (0, 0, W, m);

    // The menu bar and the top row take their height from what is left, so a very low window gives
    // smaller or zero heights, never negative ones.
    const int r = std::min (H - m, 44);
    const int f = std::max (W - 16, 0);
    const int b = std::max (r - 12, 0);
    const int y = m + 6;
    // The wide layout uses larger buttons and gaps and adds the hint panel on the right.
    const bool wide = W >= 1000;

    const int c = std::min (f, wide ? 110 : 84);
    closeButton.setBounds (8, y, c, b);
    // From here x0 is the left end of the free part of the top row and t its remaining width. A
    // window 1000 wide gives f = 984, c = 110, g = 12, so x0 = 130 and t = 862.
    const int g = std::min (f - c, wide ? 12 : 6);
    const int x0 = 8 + c + g;
    int t = f - c - g;

    // Listed from the right edge inwards, which is also the order of priority: when the row is too
    // narrow, undo runs out of room before export does.
    const struct
    {
        juce::TextButton* button;
        int wideWidth, narrowWidth;
    } fromRight[] = { { &exportButton, 112, 90 },
                      { &saveButton, 96, 74 },
                      { &listenButton, 112, 90 },
                      { &redoButton, 96, 74 },
                      { &undoButton, 96, 74 } };
    // A button is as wide as its design asks, or as its text needs in the UI language. In the
    // top row a text may be squeezed as far as the look and feel allows, never cut; the toolbar
    // wraps its groups onto more rows instead, so its texts keep their letters' own width.
    const auto fit = [this] (juce::TextButton& button, int designed, int height, float squeeze)
    {
        // The look and feel's insets: about half the font's height on each side.
        const auto font = getLookAndFeel().getTextButtonFont (button, height);
        // The inset has two upper limits, one from the font and one from the button's smaller
        // side: a button designed as 70 by 30 gets at most 2 + 30 / 4 = 9 pixels on each side.
        const int indent =
            std::min (juce::roundToInt (font.getHeight() * 0.6f), 2 + std::min (height, designed) / 4);
        const float width = mv::text::lineWidth (font, button.getButtonText()) * squeeze;
        const int needed = (int) std::ceil (width) + 2 * indent;
        return std::max (designed, needed);
    };
    const float squeezed = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    for (const auto& item : fromRight)
    {
        // Takes the wanted width or whatever is left of t, so t cannot drop below zero; when it
        // reaches zero the remaining buttons get no width.
        const int w = std::min (t, fit (*item.button, wide ? item.wideWidth : item.narrowWidth, b, squeezed));
        t -= w;
        item.button->setBounds (x0 + t, y, w, b);
        t -= std::min (t, wide ? 6 : 4);
    }
    // The view button comes after the five others, and the title then gets what remains.
    const int v = std::min (t, fit (viewButton, wide ? 150 : 130, b, squeezed));
    viewButton.setBounds (x0 + t - v, y, v, b);
    t = (t - v) - std::min (t - v, 6);
    titleLabel.setBounds (x0, y, t, b);
    // A title of 40 pixels or less would show next to nothing, so it is hidden.
    titleLabel.setVisible (t > 40);

    // Toolbar: whole groups wrap onto new rows.
    const int originX = 8, originY = m + r + 4;
    const int A = std::max (W - 16, 0);
    using Item = std::pair<juce::TextButton*, int>;
    // Each entry holds a button and its designed width; the groups are placed in this order.
    std::vector<std::vector<Item>> groups (6);
    groups[0] = { { &inputModeButton, 70 } };
    for (auto& button : durationButtons)
        groups[1].push_back ({ button.get(), 70 });
    groups[1].push_back ({ &dottedButton, 70 });
    groups[1].push_back ({ &restButton, 70 });
    groups[2] = { { &chordButton, 70 }, { &deleteButton, 70 } };
    groups[3] = { { &semitoneUpButton, 52 },
                  { &semitoneDownButton, 52 },
                  { &octaveUpButton, 80 },
                  { &octaveDownButton, 80 },
                  { &respellButton, 30 } };
    for (auto& button : handButtons)
        groups[4].push_back ({ button.get(), 30 });
    for (auto& button : fingerButtons)
        groups[5].push_back ({ button.get(), 28 });

    // Replaces the designed widths by the fitted ones before any group is measured, so wrapping
    // works with the widths really used.
    for (auto& group : groups)
        for (auto& item : group)
            item.second = fit (*item.first, item.second, 30, 1.0f);

    int x = 0, rowY = 0, rows = 1;
    for (const auto& group : groups)
    {
        int groupWidth = 0;
        for (const auto& item : group)
            groupWidth += item.second;
        // Adds the 4-pixel gaps between the buttons. Seven buttons of 70 pixels need 490 + 24 =
        // 514.
        groupWidth += 4 * ((int) group.size() - 1);
        // A group wraps as a whole, but not when it already starts a row: a group wider than the
        // window would otherwise leave an empty row above it.
        if (x > 0 && A < x + groupWidth)
        {
            ++rows;
            x = 0;
            rowY += 34;
        }
        for (const auto& [button, width] : group)
        {
            // In a group wider than the row, the button that crosses the right edge is narrowed
            // and those after it get zero width.
            button->setBounds (originX + x, originY + rowY, std::min (std::max (A - x, 0), width), 30);
            x += width + 4;
        }
        // Together with the 4 pixels after the last button this leaves 12 pixels between groups.
        x += 8;
    }
    // A row takes 34 pixels, 30 for the button and 4 for the gap, so two rows make 72. paint reads
    // this value to draw the band behind them.
    toolbarHeight = rows * 34 + 4;

    // Status line, side panel and views share what is left.
    const int K = H - m - r;
    // The toolbar is served first, then the status line with up to 28 pixels; the views get the
    // rest.
    const int T = std::min (K, (int) toolbarHeight);
    int M = K - T;
    const int s = M < 0 ? 0 : std::min (M, 28);
    statusLabel.setBounds (10, H - s, W < 21 ? 0 : W - 20, s);
    M -= s;

    int N = W;
    hintLabel.setVisible (wide);
    if (wide)
    {
        hintLabel.setBounds (W - 240, m + r + T + 8, 230, std::max (M - 16, 0));
        // The hint panel takes 230 pixels with a margin of 10 on both sides, which leaves W - 250
        // for the views.
        N = W - 250;
    }
    const juce::Rectangle<int> viewArea (4, m + r + T + 4, std::max (N - 8, 0), std::max (M - 8, 0));
    // Both views get the same bounds, including the hidden one, so switching between them needs no
    // new layout.
    lineView.setBounds (viewArea);
    pageView.setBounds (viewArea);
}

bool ScoreEditor::keyPressed (const juce::KeyPress& key)
{
    // The space bar is caught before the menu and the document see it. Only the key code is
    // compared, so it acts the same with modifiers held.
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        listening ? stopListening() : startListening();
        return true;
    }
    // Menu shortcuts come before note entry: a key that is both a shortcut and an entry key runs
    // the command.
    if (const auto command = EditorMenu::commandForKey (key))
    {
        menu.run (*command);
        afterEdit();
        return true;
    }
    // An unused key returns false, so the framework can offer it to the parent components.
    if (!document.keyPressed (noteEntry, key))
        return false;
    afterEdit();
    return true;
}

void ScoreEditor::visibilityChanged() { takeFocus(); }

//==============================================================================
void ScoreEditor::showScoreSettings (bool isNew)
{
    if (!haveScreen())
        return;

    auto panel =
        std::make_unique<ScoreSettingsPanel> (settingsOf (document.song), isNew, document.footerText());
    // The dialog does not block and may outlast the editor, so its callbacks hold a SafePointer.
    // They are set before release() below, which leaves panel empty.
    panel->onDone = [safe = SafePointer<ScoreEditor> (this), isNew] (const SongSettings& settings,
                                                                     const juce::String& footer)
    {
        if (safe != nullptr)
            safe->applyScoreSettings (settings, footer, isNew);
    };
    panel->onCancel = [safe = SafePointer<ScoreEditor> (this)]
    {
        if (safe != nullptr)
            safe->takeFocus();
    };

    juce::DialogWindow::LaunchOptions options;
    // The dialog now owns the panel and deletes it when it closes.
    options.content.setOwned (panel.release());
    options.dialogTitle =
        isNew ? i18n::translate ("Nouvelle partition") : i18n::translate ("Réglages de la partition");
    options.dialogBackgroundColour = theme::panelBackground;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    if (auto* window = options.launchAsync())
        keepOnScreen (*window);
}

void ScoreEditor::applyScoreSettings (const SongSettings& settings, const juce::String& footer, bool isNew)
{
    // A new score with no notes and nothing to undo is simply started again from the settings.
    // openedSong is taken anew so that the chosen settings alone do not count as an edit. Once
    // something has been done, the settings are applied to the existing song instead.
    if (isNew && !document.undoManager.canUndo() && document.song.notes.empty())
    {
        document.startFromSettings (settings, document.target);
        document.inputMode = true;
        openedSong = document.song;
    }
    else
    {
        document.applySettings (settings);
    }
    if (footer != document.footer)
        document.footer = footer;

    pageView.relayout();
    afterEdit();
    takeFocus();
}

void ScoreEditor::runViewCommand (Command command)
{
    switch (command)
    {
        case Command::showPages:
            setPagedView (true);
            break;
        case Command::showLine:
            setPagedView (false);
            break;
        case Command::formatA4:
            setLetterFormat (false);
            break;
        case Command::formatLetter:
            setLetterFormat (true);
            break;
        // Zooming in and out use the same factor, 1.15, as multiplier and divisor, so one step
        // undoes the other.
        case Command::zoomIn:
            pageView.setZoom (pageView.zoom * 1.15f);
            break;
        case Command::zoomOut:
            pageView.setZoom (pageView.zoom / 1.15f);
            break;
        case Command::fitWidth:
            pageView.fitWidth();
            break;
        case Command::toggleView:
            setPagedView (!paged);
            break;
        // Returns without takeFocus, since the dialog that has just opened should keep the
        // keyboard.
        case Command::scoreSettings:
            showScoreSettings (false);
            return;
        default:
            return;
    }
    takeFocus();
}

bool ScoreEditor::isViewCommandTicked (Command command) const
{
    switch (command)
    {
        case Command::showPages:
            return paged;
        case Command::showLine:
            return !paged;
        // Anything other than letter paper ticks A4, so exactly one of the two formats is ticked.
        case Command::formatA4:
            return pageView.format != letterPaper;
        case Command::formatLetter:
            return pageView.format == letterPaper;
        default:
            return false;
    }
}

void ScoreEditor::showExportMenu()
{
    if (!haveScreen())
        return;

    juce::PopupMenu popup;
    // The item identifiers are the command numbers themselves, which the callback casts back. An
    // export command must therefore not have the value 0, which the pop-up menu returns when it is
    // dismissed.
    popup.addItem ((int) Command::exportMusicXml, i18n::translate ("MusicXML…"));
    popup.addItem ((int) Command::exportMxl, i18n::translate ("MusicXML compressé (.mxl)…"));
    popup.addItem ((int) Command::exportMidi, i18n::translate ("MIDI…"));
    popup.addItem ((int) Command::exportLuam, i18n::translate ("Luam…"));
    popup.addItem ((int) Command::exportPdf, i18n::translate ("PDF…"));
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&exportButton),
                         [safe = SafePointer<ScoreEditor> (this)] (int chosen)
                         {
                             // The editor may have been destroyed while the menu was open, and 0
                             // means that nothing was chosen.
                             if (safe != nullptr && chosen > 0)
                                 safe->menu.run ((Command) chosen);
                         });
}

void ScoreEditor::showRecoveryPrompt (std::function<void (bool)> completion)
{
    // Without a screen there is nobody to ask: the autosaved version stays for next time.
    if (!haveScreen())
        return;

    const auto options =
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::QuestionIcon)
            .withTitle (i18n::translate ("Version non enregistrée"))
            .withMessage (i18n::translateWithArgs (
                "Une version de « %1 » n'a pas été enregistrée (secours automatique). La reprendre ?",
                { document.song.title }))
            .withButton (i18n::translate ("Reprendre"))
            .withButton (i18n::translate ("Ignorer"))
            .withAssociatedComponent (this);

    // The first button answers 1; the second, and closing the box, 0.
    juce::AlertWindow::showAsync (
        options,
        [safe = SafePointer<ScoreEditor> (this), completion = std::move (completion)] (int result)
        {
            // Both buttons lead to the completion, with true for resuming and false for ignoring;
            // if the editor has gone meanwhile, it is not called.
            if (safe != nullptr && completion)
                completion (result == 1);
        });
}

void ScoreEditor::autosaveNow()
{
    // Skips a song equal to its last save and a score that has no target file, so a score not yet
    // given a file is not autosaved.
    if (sameSong (document.song, document.savedSong) || document.target == juce::File())
        return;
    // An error is dropped without a message, as this runs unasked in the background; the timer
    // tries again at its next tick.
    juce::String ignored;
    document.writeAutosave (ignored);
}

void ScoreEditor::finishEditing()
{
    stopListening();
    // The autosave is deleted on closing even when changes are unsaved, because the song is passed
    // on as it stands below. This happens before the test of onClose, so it does not depend on a
    // handler being set.
    document.autosaveFile().deleteFile();
    if (!onClose)
        return;
    // True when the song equals its last save and either differs from what was opened or belongs
    // to another file. Closing untouched gives false, editing and saving gives true, editing
    // without saving gives false, and saving an unchanged song to a new file gives true.
    const bool saved = sameSong (document.song, document.savedSong)
                       && (!sameSong (document.song, openedSong) || document.file != openedSource);
    // The song is handed over in both cases; the flag tells the receiver whether a changed version
    // was saved.
    onClose (document.song, saved);
}
} // namespace mv::editor
