#pragma once

/** The library browser: the dialog in which the learner finds a piece of the song library,
    narrows the list (search text, collection, facet filters shown as removable chips), sorts it
    by composer or easiest first, and opens a piece for practice or for listening, or asks for
    the score editor.

    The browser never loads a song. Opening a piece closes the dialog and calls `onOpen` with
    the piece's index in the library, the listen-only flag and the list as shown (indices in
    row order), so the owner can play on through it. Editing goes through the three
    process-wide `editorHooks`, which the main screen fills when it is built.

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

#include "Library.h"
#include "LibrarySearch.h"
#include "app/TouchChoiceBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace mv
{
struct ScoreImportJob;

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

    /** Opens a browser in a dialog window of its own, centred around centreAround (or the
        screen), resizable from 620 x 400 to 4000 x 4000; Escape closes it. Does nothing when
        there is no display to open a window on. */
    static void showDialog (juce::Component* centreAround, Library& library, OpenCallback onOpen);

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

    Library& library;
    OpenCallback onOpen;
    std::vector<int> rows;

    juce::TextEditor searchBox;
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
    std::shared_ptr<ScoreImportJob> importJob;
    std::vector<std::unique_ptr<FacetBox>> facetBoxes;
    LibraryFilter filter;
    std::vector<std::unique_ptr<juce::TextButton>> chips;
    juce::TextButton clearFiltersButton;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryBrowser)
};
} // namespace mv
