#pragma once

/** The score editor's screen: menu bar, a top row of buttons (close, undo, redo, listen, save,
    export, view) with the score's title, a toolbar of note-entry buttons that wraps by groups,
    a side panel on the selected notes (from 1000 pixels wide), a status line and either the
    continuous line or the paged view of the edited document.

    The main screen creates one editor over itself, sets playNote and onClose, hands the note
    writing and note-name display to both views, calls setLetterFormat and setPagedView from
    its settings, then edit or editNew, and deletes the editor on the message thread after
    onClose has been called. While the editor is open the main screen hands it every played
    note-on (enterNote) and its back button runs the menu's "Fermer" (command 13).

    The screen owns the document for its whole life and replaces its content when another
    score is opened. It runs the 30-second autosave and offers to resume an autosaved version
    (askRecovery), opens the score settings dialog, plays the score through playNote from the
    selected note or the cursor (a 10 ms timer walks a sorted list of timed note-ons and
    note-offs) and writes the notes played on a keyboard at the cursor, keys struck within
    60 ms of each other making one chord per hand.

    Seams for tests: askRecovery, listenClock (the high-resolution millisecond counter that
    listening starts from), keyClock (the millisecond counter enterNote takes for time 0),
    listenStep (now) and the menu's own callbacks.

    On destruction the autosave timer stops, listening stops (sounding notes are released
    through playNote) and the menu bar lets go of the menu before the members go. Asynchronous
    completions (recovery prompt, settings dialog, export pop-up) hold a safe pointer and do
    nothing once the editor is gone.

    Message thread only.
*/

#include "EditorDocument.h"
#include "EditorMenu.h"
#include "EditorView.h"
#include "NoteEntryState.h"
#include "PageView.h"

#include "look/MirroredLayout.h"
#include "song/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mv::editor
{
/** One timed event of a listening: milliseconds from its start, a pitch, on or off. */
struct ListenEvent
{
    double time = 0.0;
    int32_t pitch = 0;
    bool on = false;
};

/** The timed note-ons and note-offs that play the song from `startBeat` at `msPerBeat`: notes
    ending at or before the start are left out, a note begun earlier sounds at 0 for what is
    left of it, each note-off comes 5 ms before its note's end but at least 1 ms after its
    note-on; sorted by time, note-offs first at equal times, song order otherwise. */
std::vector<ListenEvent> listenEventsFor (const Song& song, double startBeat, double msPerBeat);

class ScoreEditor : public juce::Component, private juce::Timer
{
public:
    /** A framework timer running one callback: the autosave's. */
    class Every : public juce::Timer
    {
    public:
        std::function<void()> callback;
        void timerCallback() override
        {
            if (callback)
                callback();
        }
    };

    /** The screen on a new, empty document, shown as pages; the autosave timer runs from here. */
    ScoreEditor();
    ~ScoreEditor() override;

    //==========================================================================
    // Set by the owner.

    /** Asks whether to resume an autosaved version; the completion gets true to resume. The
        default is showRecoveryPrompt. */
    std::function<void (std::function<void (bool)>)> askRecovery;
    /** Sounds (on) or releases one note while listening; may be empty. */
    std::function<void (int32_t pitch, bool on)> playNote;
    /** Hands the song back when the editor closes, with whether changes were saved (or another
        file was opened and saved); may be empty. The editor is still inside its close command
        when this runs: delete it later, not from here. */
    std::function<void (const Song& song, bool savedChanges)> onClose;

    /** The clocks: framework counters by default. */
    std::function<double()> listenClock; ///< high-resolution milliseconds (listening start)
    std::function<uint32_t()> keyClock;  ///< milliseconds, for enterNote's time 0

    //==========================================================================
    // Called by the main screen.

    /** Opens the song for editing with the file it came from (none, or a missing or unreadable
        file: the song alone, with no file). Resets the note entry and the line view; deletes a
        matching autosave file and offers one that differs. */
    void edit (const Song& song, const juce::File& file);
    /** A new score "Nouvelle partition" in 4/4 at 90 in input mode; the score settings dialog
        follows on the message thread. */
    void editNew();

    /** While the edited song keeps the title `original`, the title line shows `shown` (a
        library piece's title in the UI language); the song itself, and so its files and
        exports, keep the original. */
    void showTitleAs (const juce::String& original, const juce::String& shown);
    /** Takes a score file of another format as a new, untitled score shown under displayName
        (when not empty). False, with nothing changed, when the file cannot be read. */
    bool importScore (const juce::File& file, const juce::String& displayName);

    /** Pages (true) or the continuous line; shows the cursor in the view chosen. */
    void setPagedView (bool paged);
    /** US Letter (true) or A4 pages, for the paged view and the document. */
    void setLetterFormat (bool letter);

    /** A note-on played on any keyboard (time: the framework's millisecond counter, 0 for now).
        In input mode it is written at the cursor in the hand its pitch chooses (below
        noteEntry.splitPoint: left), keys within 60 ms of each other making a chord. */
    void enterNote (int32_t pitch, uint32_t time);

    /** The file the document was last opened from or saved to; none for a new or imported
        score not yet saved. */
    const juce::File& currentFile() const { return document.file; }

    //==========================================================================
    // Listening.

    void startListening();
    /** Stops and releases every sounding note through playNote; safe when not listening. */
    void stopListening();
    /** One tick of the listening clock, `now` on listenClock's scale. */
    void listenStep (double now);
    bool isListening() const { return listening; }

    //==========================================================================
    // Inside the editor.

    /** Refreshes every control, the status line and the side panel; runs after every change. */
    void updateControls();
    /** After an edit: clears the notice, refreshes, shows the cursor in the view in use. */
    void afterEdit();
    void showScoreSettings (bool isNew);
    void applyScoreSettings (const SongSettings& settings, const juce::String& footer, bool isNew);
    void runViewCommand (EditorMenu::Command command);
    bool isViewCommandTicked (EditorMenu::Command command) const;
    /** The views' onChange: a click moved the cursor or the selection. */
    void selectionChanged();
    /** The export pop-up menu under the export button. */
    void showExportMenu();
    /** The default askRecovery: "Version non enregistrée" with "Reprendre" and "Ignorer". */
    void showRecoveryPrompt (std::function<void (bool)> completion);
    /** Writes the autosave file when the score is modified and has a target. */
    void autosaveNow();
    /** The menu's closeRequested: stops listening, drops the autosave file, calls onClose. */
    void finishEditing();

    /** The status line and side panel texts as updateControls shows them. */
    juce::String statusText() const;
    juce::String hintText() const;

    //==========================================================================
    EditorDocument document;
    EditorView lineView{ document };
    PageView pageView{ document };
    bool paged = true;
    EditorMenu menu{ document, *this };
    layout::MirroredMenuBar menuBar;
    juce::String notice; ///< a passing message of the menu, shown in the status line
    NoteEntryState noteEntry;
    Song openedSong;         ///< as it was when the document was opened, created or imported
    juce::File openedSource; ///< the document's file at that moment

    juce::TextButton closeButton, undoButton, redoButton, listenButton, saveButton, exportButton, viewButton;
    juce::Label titleLabel;
    juce::String originalTitle, shownTitle; // see showTitleAs
    juce::TextButton inputModeButton, dottedButton, restButton, semitoneUpButton, semitoneDownButton,
        respellButton, chordButton, octaveUpButton, octaveDownButton, deleteButton;
    int32_t toolbarHeight = 0;
    std::vector<std::unique_ptr<juce::TextButton>> durationButtons, handButtons, fingerButtons;
    juce::Label hintLabel, statusLabel;

    std::vector<ListenEvent> listenEvents;
    uint64_t nextEvent = 0;
    double listenStartTime = 0.0;
    double listenStartBeat = 0.0;
    double msPerBeat = 500.0;
    bool listening = false;
    std::vector<int32_t> soundingPitches;

    Every autosaveTimer;

    //==========================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void setupButton (juce::TextButton& button, const juce::String& caption, const juce::String& tooltip,
                      std::function<void()> action);
    void resetAfterOpening (bool keepChordStart);
    void showCursor();
    void takeFocus();
    void chooseDuration (double beats);
    void transposeBy (int semitones);

    double listenEndBeat = 0.0; ///< the song's length when listening started
    bool destroying = false;    ///< set by the destructor: no more refreshing

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScoreEditor)
};
} // namespace mv::editor
