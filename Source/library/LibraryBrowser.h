#pragma once

/** The library browser: the dialog in which the learner finds a piece of the song library,
    narrows the list (search text, collection, facet filters shown as removable chips), sorts it
    by composer or easiest first, and opens a piece for practice or for listening, or asks for
    the score editor.

    The browser never loads a song. Opening a piece closes the dialog and calls `onOpen` with
    the piece's index in the library, the listen-only flag and the list as shown (indices in
    row order), so the owner can play on through it. Editing goes through the three
    process-wide `editorHooks`, which the main screen fills when it is built.

    Adding, removing and importing: an add runs on an AddJob thread that the browser polls at
    10 Hz; a browser closed during an add hands the job to DetachedAdd, and the next browser
    takes it over. Only one of adding and importing runs at a time, and no removal is made
    while an add runs. Message boxes and the score import go through process-wide hooks that
    tests replace (no display is needed then).

    Lifetime: the browser holds a reference to a library it does not own and must never outlive
    it. The main screen owns the library and deletes an open browser dialog in its destructor.
    The dialog deletes the browser when it is dismissed.

    Design notes:
    - The list is one vector of piece indices, rebuilt by updateList() at each change of the
      search text, collection, sort order or filters; painting a row reads one piece and never
      scans the library.
    - A chip is never deleted inside its own click: its removal is posted to the message queue
      behind a safe pointer, and does nothing once the browser has gone.
    - Layout strips are taken with the rectangle's own remove operations, which never take more
      than what is left.

    Message thread only.
*/

#include "AddJob.h"
#include "Library.h"
#include "LibrarySearch.h"
#include "look/TouchChoiceBox.h"
#include "recognition/ScoreRecognition.h"
#include "text/ScriptTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace mv
{

class LibraryBrowser : public juce::Component, public juce::ListBoxModel, public juce::Timer
{
public:
    using OpenCallback = std::function<void (int pieceIndex, bool listenOnly, std::vector<int> order)>;

    /** One facet filter list. */
    struct FacetBox
    {
        int kind = 0;     ///< a FacetKind as int
        int minCount = 1; ///< fewest pieces a value needs to be listed
        TouchChoiceBox box;
        juce::StringArray values; ///< the listed values; item id i shows values[i - 2]
    };

    /** The score editor's entry points, filled by the main screen; the browser only reads them.
        An empty hook hides or disables what leads to it. */
    struct EditorHooks
    {
        std::function<void (int pieceIndex)> editPiece;
        std::function<void()> newScore;
        std::function<void (const juce::File& scoreFile, const juce::String& imageName)> openRecognised;
    };

    /** Builds the whole dialog content at 1060 x 660. When the library has no learner's folder
        yet, the learner's folder is scanned into it first. */
    LibraryBrowser (Library& library, OpenCallback onOpen);
    ~LibraryBrowser() override;

    /** The message boxes the actions show. Empty members use the framework's asynchronous
        boxes; tests fill them. */
    struct Prompts
    {
        std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)>
            message;
        /** An OK / cancel question; the answer (1 for OK, 0 for cancel) arrives later. */
        std::function<void (const juce::String& title, const juce::String& message,
                            const juce::String& okText, const juce::String& cancelText,
                            std::function<void (int)> answer)>
            confirm;
    };

    using ScoreImporter = std::function<std::shared_ptr<ScoreImportJob> (
        const juce::File&, ScoreImportDone, ScoreImportProgress, juce::Component*, bool review)>;

    static Prompts& prompts();

    /** How an import starts; empty means importScoreImageAsync. */
    static ScoreImporter& scoreImporter();

    /** At application shutdown, before the main window goes: deletes an open browser dialog
        (which hands a running add over) and the detached add, whose thread is cancelled and
        joined and whose temporary folders are deleted. The framework's own clean-up at exit
        would delete the dialog only after the holder, so the job would outlive everything. */
    static void closeForShutdown();

    /** Opens a browser in a dialog window of its own, centred around centreAround (or the
        screen), resizable from 620 x 400 to 4000 x 4000; Escape closes it. Returns the window
        (which deletes itself when dismissed), or nothing when there is no display to open a
        window on. */
    static juce::DialogWindow* showDialog (juce::Component* centreAround, Library& library,
                                           OpenCallback onOpen);

    /** The one process-wide record of editor hooks, created on first use. */
    static EditorHooks& editorHooks();

    //==============================================================================
    /** Rebuilds the rows from the search text, collection, filters and sort order, selects the
        first row and updates the count, buttons and details. */
    void updateList();

    /** Closes the dialog and calls onOpen with the row's piece; nothing for an invalid row. */
    void openRow (int row, bool listenOnly);

    /** Closes the dialog and hands the selected piece to the editor, when it may be edited. */
    void editSelected();

    /** Closes the dialog and asks the editor for a new score. */
    void newScoreClicked();

    /** Dismisses the enclosing dialog window, which deletes this browser afterwards. */
    void closeDialog();

    /** Refills the seven facet lists from the library's values and counts. */
    void rebuildFacetBoxes();

    /** Makes one chip per chosen facet value and lays the browser out again. */
    void rebuildChips();

    /** Adds a value to the chosen values of its kind (once), then the chips and the list. */
    void selectFacetValue (int kind, const juce::String& value);

    /** The filter the list is built with: the chosen values and the chosen collection. */
    LibraryFilter currentFilter() const;

    /** The shown pieces, as indices into the library's pieces, in row order. */
    const std::vector<int>& shownRows() const noexcept { return rows; }

    //==============================================================================
    // Adding, removing, importing.

    /** Chooses files (or one folder) and starts an add. */
    void addItems (bool folder);

    /** The chooser's continuation: starts an add of these items unless nothing was chosen or
        an add or an import runs. */
    void addChosen (const juce::Array<juce::URL>& chosen);

    /** Switches the progress display, the buttons and the 10 Hz timer for an add. */
    void setAdding (bool adding);

    /** Takes a finished add's outcome over and shows it. */
    void finishAdd();

    /** Shows an add's report (and notes after a blank line) and switches to "Mes partitions". */
    void showAddResult (const AddResult& result, const juce::StringArray& notes);

    /** Asks for confirmation, then moves the selected learner's score to the recycle bin. */
    void removeSelected();

    /** The confirmed removal of the learner's file at path. */
    void removeConfirmed (const juce::String& path);

    /** Chooses a photo, scan or PDF and starts recognising it. */
    void importImage();

    /** The chooser's continuation: stages the first item and starts the import. */
    void importChosen (const juce::Array<juce::URL>& chosen);

    /** The import's end, with the name of the chosen image. */
    void importFinished (const ScoreImportResult& result, const juce::String& imageName);

    /** "Annuler": asks the running add to stop. */
    void cancelAdd();

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    friend struct LibraryBrowserProbe; // the tests' view of the children

    void configureChildren();
    void searchTextChanged();
    bool isEditable (int row) const;
    void takeOverDetachedAdd();
    void setProgressText (const juce::String& text);
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    Library& library;
    OpenCallback onOpen;
    std::vector<int> rows;

    text::ScriptTextEditor searchBox;
    TouchChoiceBox sortBox;
    TouchChoiceBox collectionBox;
    juce::ListBox list;
    juce::Label countLabel;
    juce::Label detailLabel;
    juce::TextButton playButton;
    juce::TextButton listenButton;
    juce::TextButton addFilesButton;
    juce::TextButton addFolderButton;
    juce::TextButton removeButton;
    juce::TextButton importButton;
    juce::TextButton cancelAddButton;
    juce::ShapeButton clearSearchButton;
    juce::TextButton closeButton;
    juce::TextButton editButton;
    juce::TextButton newScoreButton;
    double progressValue = 0.0;
    juce::ProgressBar progressBar{ progressValue };
    juce::String progressText; ///< what progressBar shows, kept for reading back
    std::unique_ptr<AddJob> addJob;
    std::shared_ptr<ScoreImportJob> importJob;
    std::vector<std::unique_ptr<FacetBox>> facetBoxes;
    LibraryFilter filter;
    std::vector<std::unique_ptr<juce::TextButton>> chips;
    juce::TextButton clearFiltersButton;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryBrowser)
};
} // namespace mv
