/*
 * Shows the song library as a searchable, filterable list in a dialog, and opens, edits, adds,
 * imports and removes its pieces. The controls feed updateList(), which rebuilds rows, a list of
 * indices into library.pieces; painting, details and the action buttons go from a list row through
 * rows to a piece, so a change of the pieces must be followed by updateList(). Adding files runs
 * in a thread with its own library copy, which a timer polls and whose learner's pieces are then
 * taken over. An image import ends either in the editor or as such an add. Dialogs and jobs that
 * answer later reach the browser through a SafePointer, since it may be closed by then.
 */
#include "LibraryBrowser.h"
#include "text/ScriptText.h"

#include "LibraryListOrder.h"
#include "LibraryPieceTexts.h"
#include "PublicDomainLicence.h"
#include "SongFiles.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/DialogPlacement.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "platform/PrivateWorkFolder.h"
#include "recognition/ScoreRecognition.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
// Collection list ids, in the order the list shows them.
constexpr int firstStepsId = 5;
// Collection and sort ids start at 1 because a juce::ComboBox keeps 0 for "nothing selected".
constexpr int everythingId = 1;
constexpr int piecesId = 2;
constexpr int exercisesId = 3;
constexpr int learnerFilesId = 4;

// Sort list ids.
constexpr int byComposerId = 1;
// Besides being a sort choice, this order is forced by the "Pour commencer" collection, see
// updateList().
constexpr int easiestFirstId = 2;

// Used twice: for the component itself, and again in showDialog() once the window has its native
// title bar.
constexpr int initialWidth = 1060;
constexpr int initialHeight = 660;
constexpr int topRowHeight = 30;
constexpr int sideColumn = 90;   // the close and remove buttons
constexpr int oneRowWidth = 706; // search, collection and sort share the top row from here
constexpr int facetRowHeight = 28;
// A facet box narrower than this cuts its value to a few letters ("Tou…"): the boxes then take
// two rows.
constexpr int narrowestFacetBox = 120;
constexpr int chipRowHeight = 26;
constexpr int toolbarHeight = 28;
constexpr int bottomHeight = 78;
constexpr int gap = 6;

// Ten looks per second at the running add: the progress text moves smoothly and the result is
// taken over at most about a tenth of a second late.
constexpr int addPollMilliseconds = 100;
// Handed to addResultMessage() with the outcome of an add.
constexpr int reportErrorLines = 12;
// 64 MiB (64 × 1024 × 1024 bytes). It applies to the image or PDF chosen for recognition, not to
// the song files added through AddJob here.
constexpr juce::int64 largestImportedFile = 67108864;

/** The collection the list filter understands, from the collection list's id. */
int collectionFromId (int id)
{
    // The two numberings differ, so an id must not be passed on directly: the learner's files are
    // 4 in the list but 2 for the filter, the first steps 5 but 4. Everything, and no selection at
    // all, give 0.
    switch (id)
    {
        case piecesId:
            return 1;
        case exercisesId:
            return 3;
        case learnerFilesId:
            return 2;
        case firstStepsId:
            return 4;
        default:
            return 0;
    }
}

juce::Path crossShape()
{
    // Two crossing strokes on a 10 by 10 square. The button scales the path to its own size, so
    // only the proportions matter, including the 1.6 stroke width.
    juce::Path cross;
    cross.addLineSegment ({ 0.0f, 0.0f, 10.0f, 10.0f }, 1.6f);
    cross.addLineSegment ({ 10.0f, 0.0f, 0.0f, 10.0f }, 1.6f);
    return cross;
}
} // namespace

LibraryBrowser::LibraryBrowser (Library& libraryToShow, OpenCallback openCallback)
    : library (libraryToShow)
    , onOpen (std::move (openCallback))
    , clearSearchButton ("clearSearch", theme::mutedInk, theme::ink, theme::ink)
{
    // The learner's folder is scanned here only while the library has none. Later browsers on the
    // same library start from the pieces it already holds instead of reading the disk again.
    if (library.userFolder == juce::File())
        library.rescanUserScores (userScoresFolder());

    // The collection and sort lists need their initial choice before updateList() below reads
    // them.
    configureChildren();

    // The order here is the order on screen, and resized() gives the first box double width, so
    // the composer must stay first. The second number goes to facetCounts() as the minimum count:
    // 3 for composers, 1 for the rest.
    for (const auto& [kind, minCount] :
         std::initializer_list<std::pair<FacetKind, int>>{ { FacetKind::composer, 3 },
                                                           { FacetKind::era, 1 },
                                                           { FacetKind::century, 1 },
                                                           { FacetKind::style, 1 },
                                                           { FacetKind::level, 1 },
                                                           { FacetKind::form, 1 },
                                                           { FacetKind::country, 1 } })
    {
        // Each box lives on the heap, so the raw pointer its handler captures stays valid when
        // facetBoxes grows and moves its elements.
        auto facet = std::make_unique<FacetBox>();
        facet->kind = (int) kind;
        facet->minCount = minCount;
        auto* raw = facet.get();
        facet->box.onChange = [this, raw]
        {
            // Item 1 is the "all" entry and value i has id i + 2, as rebuildFacetBoxes() numbers
            // them. Id 4 is therefore values[2], while id 1 gives -1 and no selection gives -2,
            // both ignored.
            const auto index = raw->box.getSelectedId() - 2;
            if (index >= 0 && index < raw->values.size())
                selectFacetValue (raw->kind, raw->values[index]);
        };
        addAndMakeVisible (facet->box);
        facetBoxes.push_back (std::move (facet));
    }
    // Comes before the facet counts and the list, because a finished add may bring new pieces into
    // the library.
    takeOverDetachedAdd();
    rebuildFacetBoxes();

    const auto& hooks = editorHooks();
    // Without a hook the button has nothing to call and stays hidden. The hooks must therefore be
    // installed before a browser is created.
    editButton.setVisible ((bool) hooks.editPiece);
    newScoreButton.setVisible ((bool) hooks.newScore);

    // The size is set last: it triggers resized(), which reserves room only for the buttons
    // visible by then.
    updateList();
    setSize (initialWidth, initialHeight);
}

LibraryBrowser::~LibraryBrowser()
{
    // Stopped first, so that no tick looks at addJob while it is handed over.
    stopTimer();
    // The import's callbacks find no browser afterwards; the add goes on (told to stop) in
    // the holder until the next browser takes it.
    if (importJob != nullptr)
        importJob->cancelled = true;
    if (addJob != nullptr)
        DetachedAdd::hold (std::move (addJob));
    chooser.reset();
    chips.clear();
    facetBoxes.clear();
}

// Builds the fixed children once; chips and facet boxes are made elsewhere. Children that start
// hidden go in with addChildComponent(), the others with addAndMakeVisible(). Texts are translated
// at this moment, so a browser keeps the language it was opened in.
void LibraryBrowser::configureChildren()
{
    searchBox.setHint (tr ("Rechercher : titre, auteur, époque, style, type…"), theme::mutedInk);
    // Room for the clear button at the end of the field: its right, or its left once mirrored.
    searchBox.setBorder (layout::mirrored() ? juce::BorderSize<int> (1, 30, 1, 1)
                                            : juce::BorderSize<int> (1, 1, 1, 30));
    searchBox.setJustification (juce::Justification::centredLeft);
    // Escape closes the dialog and Return opens the selected piece, wherever the focus is.
    searchBox.setEscapeAndReturnKeysConsumed (false);
    searchBox.onTextChange = [this] { searchTextChanged(); };
    searchBox.onReturnKey = [this] { openRow (list.getSelectedRow(), false); };
    addAndMakeVisible (searchBox);

    clearSearchButton.setShape (crossShape(), false, true, false);
    // In a button 30 pixels square, 9 pixels on each side leave a cross of 12, while the whole
    // square stays clickable.
    clearSearchButton.setBorderSize (juce::BorderSize<int> (9));
    clearSearchButton.setTooltip (tr ("Effacer"));
    clearSearchButton.onClick = [this]
    {
        // Cleared silently, so searchTextChanged() does not run; the two steps it would do, hiding
        // this button and refreshing the list, follow by hand.
        searchBox.setText ({}, juce::dontSendNotification);
        clearSearchButton.setVisible (false);
        updateList();
    };
    addChildComponent (clearSearchButton);

    closeButton.setButtonText (tr ("Fermer"));
    closeButton.onClick = [this] { closeDialog(); };
    addAndMakeVisible (closeButton);

    collectionBox.addItem (tr ("Pour commencer"), firstStepsId);
    collectionBox.addItem (tr ("Toutes les partitions"), everythingId);
    collectionBox.addItem (tr ("Morceaux"), piecesId);
    collectionBox.addItem (tr ("Exercices"), exercisesId);
    collectionBox.addItem (tr ("Mes partitions"), learnerFilesId);
    // With no starter piece in the library the browser opens on the whole collection instead of
    // "Pour commencer".
    const auto anyStarter = std::any_of (library.pieces.begin(), library.pieces.end(),
                                         [] (const LibraryPiece& piece) { return piece.starter; });
    collectionBox.setSelectedId (anyStarter ? firstStepsId : everythingId, juce::dontSendNotification);
    collectionBox.onChange = [this] { updateList(); };
    addAndMakeVisible (collectionBox);

    clearFiltersButton.setButtonText (tr ("Effacer les filtres"));
    clearFiltersButton.onClick = [this]
    {
        filter.selected.clear();
        rebuildChips();
        updateList();
    };
    addChildComponent (clearFiltersButton);

    sortBox.addItem (tr ("Tri : compositeur"), byComposerId);
    sortBox.addItem (tr ("Tri : du plus facile"), easiestFirstId);
    sortBox.setSelectedId (byComposerId, juce::dontSendNotification);
    sortBox.onChange = [this] { updateList(); };
    addAndMakeVisible (sortBox);

    list.setModel (this);
    list.setRowHeight (26);
    list.setColour (juce::ListBox::backgroundColourId, theme::paper);
    addAndMakeVisible (list);

    countLabel.setColour (juce::Label::textColourId, theme::mutedInk);
    addAndMakeVisible (countLabel);

    detailLabel.setColour (juce::Label::textColourId, theme::ink);
    detailLabel.setJustificationType (juce::Justification::topLeft);
    // At scale 1 the label does not squeeze its letters to make a long detail text fit.
    detailLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (detailLabel);

    playButton.setButtonText (tr ("Jouer ce morceau"));
    playButton.setColour (juce::TextButton::buttonColourId, theme::accent);
    playButton.onClick = [this] { openRow (list.getSelectedRow(), false); };
    addAndMakeVisible (playButton);

    listenButton.setButtonText (tr ("Écouter"));
    listenButton.setTooltip (
        tr ("L'appli joue le morceau : la partition défile et le clavier montre les notes"));
    listenButton.onClick = [this] { openRow (list.getSelectedRow(), true); };
    addAndMakeVisible (listenButton);

    addFilesButton.setButtonText (tr ("Ajouter des fichiers…"));
    addFilesButton.setTooltip (tr ("MIDI, MusicXML, MuseScore, Luam : copiés dans Mes partitions"));
    addFilesButton.onClick = [this] { addItems (false); };
    addAndMakeVisible (addFilesButton);

    addFolderButton.setButtonText (tr ("Ajouter un dossier…"));
    addFolderButton.setTooltip (tr ("Toutes les partitions du dossier et de ses sous-dossiers"));
    addFolderButton.onClick = [this] { addItems (true); };
    addAndMakeVisible (addFolderButton);

    removeButton.setButtonText (tr ("Retirer"));
    removeButton.setTooltip (tr ("Met la partition à la corbeille (seulement Mes partitions)"));
    removeButton.onClick = [this] { removeSelected(); };
    addAndMakeVisible (removeButton);

    importButton.setButtonText (tr ("Importer une photo / un PDF…"));
    importButton.setTooltip (
        tr ("Lit une partition photographiée, scannée ou en PDF et l'ajoute à Mes partitions"));
    importButton.onClick = [this] { importImage(); };
    addChildComponent (importButton);
    // Decided once per browser. When it stays hidden, resized() gives its place in the toolbar to
    // the count.
    importButton.setVisible (isScoreReadingAvailable());

    addChildComponent (progressBar);

    editButton.setButtonText (tr ("Modifier"));
    editButton.onClick = [this] { editSelected(); };
    addChildComponent (editButton);

    newScoreButton.setButtonText (tr ("Nouvelle partition"));
    newScoreButton.setTooltip (
        tr ("Écrire une partition dans l'éditeur ; « Enregistrer » la range dans Mes partitions"));
    newScoreButton.onClick = [this] { newScoreClicked(); };
    addChildComponent (newScoreButton);

    cancelAddButton.setButtonText (tr ("Annuler"));
    cancelAddButton.setTooltip (
        tr ("Arrête l'ajout : les partitions déjà copiées restent dans Mes partitions"));
    cancelAddButton.onClick = [this] { cancelAdd(); };
    addChildComponent (cancelAddButton);
}

// Opens the browser in a modal window that owns it and deletes itself when dismissed, so the
// caller must not delete the returned pointer nor keep it past the closing. The result is nullptr
// when there is no display.
juce::DialogWindow* LibraryBrowser::showDialog (juce::Component* centreAround, Library& library,
                                                OpenCallback onOpen)
{
    // Without a display the framework would fail deep inside window creation.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        DBG ("LibraryBrowser::showDialog: no display");
        return nullptr;
    }

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = tr ("Bibliothèque de partitions");
    options.dialogBackgroundColour = theme::panelBackground;
    options.content.setOwned (new LibraryBrowser (library, std::move (onOpen)));
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    auto* window = options.launchAsync();
    if (window != nullptr)
    {
        // The narrow layouts of resized() serve widths down to this minimum: the collection and
        // sort lists then get a row of their own and the facet boxes two.
        window->setResizeLimits (620, 400, 4000, 4000);
        // The framework sizes the window for its own title bar before switching to the native
        // one, which leaves the content larger than asked: give it back its own size.
        window->setContentComponentSize (initialWidth, initialHeight);
        // Centring needs the final outer size, so it follows the size correction; keepOnScreen()
        // then works on the centred position.
        window->centreAroundComponent (centreAround, window->getWidth(), window->getHeight());
        keepOnScreen (*window);
    }
    return window;
}

LibraryBrowser::EditorHooks& LibraryBrowser::editorHooks()
{
    // One set of hooks for the whole program, returned by reference so that the caller can fill it
    // in.
    static EditorHooks hooks;
    return hooks;
}

//==============================================================================
void LibraryBrowser::searchTextChanged()
{
    // Runs at each change of the text. The clear button is shown only while there is something to
    // clear.
    clearSearchButton.setVisible (searchBox.getText().isNotEmpty());
    updateList();
}

// Joins the chosen facet values with the collection list's choice. The search text is not part of
// it: updateList() passes that separately.
LibraryFilter LibraryBrowser::currentFilter() const
{
    LibraryFilter result;
    result.selected = filter.selected;
    result.collection = collectionFromId (collectionBox.getSelectedId());
    return result;
}

void LibraryBrowser::updateList()
{
    // Under "Pour commencer" the easiest pieces come first whatever the sort list shows.
    rows = libraryListRows (
        library, searchBox.getText(), currentFilter(), sortBox.getSelectedId() == byComposerId,
        sortBox.getSelectedId() == easiestFirstId || collectionBox.getSelectedId() == firstStepsId);

    // The list must learn the new number of rows before a row is selected. The first result is
    // then selected, so Return in the search field opens it at once.
    list.updateContent();
    if (rows.empty())
        list.deselectAllRows();
    else
        list.selectRow (0, false, true);
    // The same number of rows can now stand for other pieces, so the visible rows are drawn again
    // in any case.
    list.repaint();

    countLabel.setText (i18n::translatePlural ((int) rows.size(), "%1 partition", "%1 partitions"),
                        juce::dontSendNotification);
    // Called by hand because the list box reports only a change of row number. If row 0 was
    // selected before and still is, it may name another piece, and the details and buttons would
    // keep describing the old one.
    selectedRowsChanged (list.getSelectedRow());
}

//==============================================================================
int LibraryBrowser::getNumRows() { return (int) rows.size(); }

void LibraryBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // rows is a snapshot: after pieces has shrunk, and until the next updateList(), an index in it
    // can lie past the end.
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row] >= (int) library.pieces.size())
        return;
    const auto& piece = library.pieces[(size_t) rows[(size_t) row]];

    if (selected)
        g.fillAll (theme::accent.withAlpha (0.18f));

    // The source and level column grows to its text where a language writes them longer, up to
    // two fifths of the row; where even that is too narrow, the source gives way to the level.
    const juce::Font sideFont (13.0f);
    // Upper limit of the side column, so the title keeps at least about three fifths of the row.
    const auto widest = width * 2 / 5;
    const auto neededFor = [&sideFont] (const juce::String& text)
    { return (int) std::ceil (mv::text::lineWidth (sideFont, text)) + 4; };
    auto sideText = pieceRowSideText (library, piece);
    if (neededFor (sideText) > widest)
        sideText = pieceRowSideText (library, piece, false);
    // In a row 1000 wide the column is normally 230 and at most 400. A side text needing 300 gets
    // 300; one needing 450 was already shortened to the level above, and the column is sized for
    // that shorter text.
    const auto column = juce::jmin (juce::jmax (juce::jmin (width / 3, 230), neededFor (sideText)), widest);
    g.setColour (theme::mutedInk);
    g.setFont (sideFont);
    // Positions are worked out for left-to-right reading; mirror() turns both the rectangle and
    // the justification, and the two must go together.
    mv::text::drawText (g, sideText,
                        layout::mirror (juce::Rectangle<int> (width - column - 8, 0, column, height), width),
                        layout::mirror (juce::Justification::centredRight), true);

    g.setColour (theme::ink);
    g.setFont (15.0f);
    // The 24 pixels are three margins of 8: before the title, between title and column, and after
    // the column. With width 1000 and column 230 the title ends at 754 and the column starts at
    // 762.
    mv::text::drawText (g, piece.displayTitle(),
                        layout::mirror (juce::Rectangle<int> (8, 0, width - column - 24, height), width),
                        layout::mirror (juce::Justification::centredLeft), true);
}

void LibraryBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { openRow (row, false); }

void LibraryBrowser::returnKeyPressed (int lastRowSelected) { openRow (lastRowSelected, false); }

// A learner's file can be edited whatever its licence; a catalogue piece only when its licence
// counts as public domain, because editing it makes a modified copy. A row outside the list is not
// editable.
bool LibraryBrowser::isEditable (int row) const
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row] >= (int) library.pieces.size())
        return false;
    const auto& piece = library.pieces[(size_t) rows[(size_t) row]];
    return piece.ownFile || isPublicDomainLicence (piece.license);
}

// Brings buttons and details in line with the selected row, -1 meaning none. Besides the list box,
// updateList() and importFinished() call it directly to refresh states that depend on more than
// the row.
void LibraryBrowser::selectedRowsChanged (int row)
{
    const bool valid =
        row >= 0 && row < (int) rows.size() && rows[(size_t) row] < (int) library.pieces.size();
    const auto* piece = valid ? &library.pieces[(size_t) rows[(size_t) row]] : nullptr;

    playButton.setEnabled (valid);
    listenButton.setEnabled (valid);
    editButton.setEnabled (valid);
    // An image import blocks removal here, and importFinished() calls this method again to lift
    // that. While an add runs, removeConfirmed() does the refusing.
    removeButton.setEnabled (valid && piece->ownFile && importJob == nullptr);

    if (valid && piece->ownFile)
    {
        editButton.setButtonText (tr ("Modifier"));
        editButton.setTooltip (tr ("Corriger cette partition de Mes partitions dans l'éditeur"));
    }
    else
    {
        editButton.setButtonText (tr ("Copier et modifier"));
        editButton.setTooltip (
            tr ("La bibliothèque livrée ne change pas : une copie modifiée est rangée dans Mes partitions"));
    }

    // With no row selected the button stays in place, merely disabled, so an empty search result
    // does not shift the layout. It disappears for a piece that may not be edited.
    const bool showEdit = (bool) editorHooks().editPiece && (!valid || isEditable (row));
    // The details take the room the button leaves, so a new layout is needed, but only when the
    // visibility really changes and not at each move through the list.
    if (showEdit != editButton.isVisible())
    {
        editButton.setVisible (showEdit);
        resized();
    }

    detailLabel.setText (valid ? pieceDetailText (*piece) : juce::String(), juce::dontSendNotification);
}

//==============================================================================
void LibraryBrowser::openRow (int row, bool listenOnly)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    // The index, the callback and the displayed order are copied out before the dialog closes, so
    // the call below needs nothing from a browser about to be deleted. The order lets the receiver
    // know the pieces around the opened one as the learner saw them.
    const auto index = rows[(size_t) row];
    auto callback = onOpen;
    auto order = rows;
    closeDialog();
    if (callback)
        callback (index, listenOnly, std::move (order));
}

// Ends the modal state, upon which the window deletes itself and this browser. Callers first copy
// what they still need. Outside a DialogWindow it does nothing.
void LibraryBrowser::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void LibraryBrowser::editSelected()
{
    // The conditions are tested again here and not left to the button's state. As in openRow(),
    // the hook and the index are taken before closing.
    const auto row = list.getSelectedRow();
    auto edit = editorHooks().editPiece;
    if (!edit || !isEditable (row))
        return;

    const auto index = rows[(size_t) row];
    closeDialog();
    edit (index);
}

void LibraryBrowser::newScoreClicked()
{
    // The hook is copied before the dialog closes, and the editor opens only after that.
    auto create = editorHooks().newScore;
    closeDialog();
    if (create)
        create();
}

//==============================================================================
void LibraryBrowser::rebuildFacetBoxes()
{
    // Counts come from the whole library, not from the filtered list, so choosing a value does not
    // change the numbers in the other boxes. filter.selected is left alone: the values already
    // chosen remain, shown by their chips.
    for (auto& facet : facetBoxes)
    {
        facet->box.clear (juce::dontSendNotification);
        facet->values.clear();
        facet->box.addItem (facetAllLabel ((FacetKind) facet->kind), 1);
        for (const auto& [value, count] : facetCounts (library, (FacetKind) facet->kind, facet->minCount))
        {
            // The value is stored before its item is added, so the first value finds a size of 1
            // and gets id 2. The handler set in the constructor relies on this offset.
            facet->values.add (value);
            facet->box.addItem (
                i18n::translateWithArgs (
                    "%1 (%2)", { facetLabel ((FacetKind) facet->kind, value), juce::String (count) }),
                facet->values.size() + 1);
        }
        facet->box.setSelectedId (1, juce::dontSendNotification);
    }
}

void LibraryBrowser::selectFacetValue (int kind, const juce::String& value)
{
    // Creates an empty list the first time a kind is used. Values add up, so one kind can hold
    // several, each with its own chip.
    auto& chosen = filter.selected[kind];
    if (!chosen.contains (value)) // exact and case-sensitive, like the filter itself
        chosen.add (value);
    rebuildChips();
    updateList();
}

void LibraryBrowser::rebuildChips()
{
    // The chips are thrown away and made again from filter.selected, which alone holds the choice.
    // Call this after each change of it.
    for (auto& chip : chips)
        removeChildComponent (chip.get());
    chips.clear();

    const juce::Component::SafePointer<LibraryBrowser> self (this);
    for (const auto& [kind, values] : filter.selected)
        for (const auto& value : values)
        {
            auto chip =
                std::make_unique<juce::TextButton> (facetLabel ((FacetKind) kind, value) + utf8 ("  ✕"));
            chip->setTooltip (tr ("Retirer ce filtre"));
            chip->setColour (juce::TextButton::buttonColourId, theme::accent.withAlpha (0.25f));
            // The face is a light tint of the panel: the framework's white text would vanish.
            chip->setColour (juce::TextButton::textColourOffId, theme::ink);
            // The binding is captured as "kind = kind" because a lambda cannot capture a
            // structured binding directly before C++20.
            chip->onClick = [self, kind = kind, value]
            {
                // rebuildChips() deletes this very chip, which must not happen while its click is
                // still being handled. The work is posted to run afterwards, and the browser may
                // have closed in between.
                juce::MessageManager::callAsync (
                    [self, kind, value]
                    {
                        if (self == nullptr)
                            return;
                        self->filter.deselect (kind, value);
                        self->rebuildChips();
                        self->updateList();
                    });
            };
            addAndMakeVisible (*chip);
            chips.push_back (std::move (chip));
        }

    // The chip row exists only while there are chips, so the parts below it move when the first
    // one comes or the last one goes.
    clearFiltersButton.setVisible (!chips.empty());
    resized();
}

//==============================================================================
void LibraryBrowser::paint (juce::Graphics& g) { g.fillAll (theme::panelBackground); }

// Cuts strips off the window from top and bottom and leaves the middle to the list. Hidden buttons
// get no room, so code that shows or hides one must call this again.
void LibraryBrowser::resized()
{
    // Kept alive to the end of the method: the bounds below are all written for left-to-right
    // reading.
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (12);
    const auto width = area.getWidth();

    // 1. Search, and collection and sort when the row is wide enough.
    auto top = area.removeFromTop (topRowHeight);
    closeButton.setBounds (top.removeFromRight (sideColumn));
    top.removeFromRight (8);
    // At the initial width 1036 pixels remain inside the margins and 938 beside the close button,
    // so the lists fit on top. At exactly 706 they and their gaps take 386, which leaves 320 for
    // the search field.
    const bool listsOnTop = top.getWidth() >= oneRowWidth;
    if (listsOnTop)
    {
        sortBox.setBounds (top.removeFromRight (180));
        top.removeFromRight (8);
        collectionBox.setBounds (top.removeFromRight (190));
        top.removeFromRight (8);
    }
    searchBox.setBounds (top);
    // A square at the end of the field, as wide as the 30 pixel border that configureChildren()
    // keeps free of text.
    const auto crossSide = juce::jmin (top.getHeight(), top.getWidth());
    clearSearchButton.setBounds (top.getRight() - crossSide, top.getY(), crossSide, crossSide);
    area.removeFromTop (gap);

    // 2. Otherwise collection and sort in two halves of a row of their own.
    if (!listsOnTop)
    {
        auto row = area.removeFromTop (topRowHeight);
        collectionBox.setBounds (row.removeFromLeft ((width - 8) / 2));
        row.removeFromLeft (8);
        sortBox.setBounds (row);
        area.removeFromTop (gap);
    }

    // 3. Facet lists: the composer list twice as wide as the others, in one row while every
    //    box keeps room for a value; otherwise rows of (n + 1) / 2 boxes.
    const auto n = (int) facetBoxes.size();
    if (n > 0)
    {
        // n boxes and n - 1 gaps share the width, the first box counting double, hence n + 1
        // units. With 7 boxes in 1036 pixels: (1036 - 42 + 6) / 8 = 125, so the composer gets 250
        // and the others 125.
        const auto unit = (width - gap * n + gap) / (n + 1);
        if (unit >= narrowestFacetBox)
        {
            auto row = area.removeFromTop (facetRowHeight);
            for (int i = 0; i < n; ++i)
            {
                facetBoxes[(size_t) i]->box.setBounds (row.removeFromLeft (i == 0 ? 2 * unit : unit));
                row.removeFromLeft (gap);
            }
        }
        else
        {
            // Rounded up, so 7 boxes make rows of 4 and 3. Each row divides the full width by its
            // own number of boxes: at 700 pixels the first row has boxes of 170, the second of
            // 229.
            const auto perRow = (n + 1) / 2;
            for (int first = 0; first < n; first += perRow)
            {
                if (first > 0)
                    area.removeFromTop (gap);
                const auto k = juce::jmin (perRow, n - first);
                const auto boxWidth = juce::jmax (0, (width - gap * k + gap) / k);
                auto row = area.removeFromTop (facetRowHeight);
                for (int i = first; i < first + k; ++i)
                {
                    facetBoxes[(size_t) i]->box.setBounds (row.removeFromLeft (boxWidth));
                    row.removeFromLeft (gap);
                }
            }
        }
        area.removeFromTop (gap);
    }

    // 4. Chips of the chosen filter values.
    if (!chips.empty())
    {
        auto row = area.removeFromTop (chipRowHeight);
        // Placed before the chips, so that many or long chips cannot push it out of the row.
        clearFiltersButton.setBounds (row.removeFromRight (150));
        row.removeFromRight (8);
        for (auto& chip : chips)
        {
            chip->setBounds (row.removeFromLeft (chip->getBestWidthForHeight (chipRowHeight) + 16));
            row.removeFromLeft (gap);
        }
        area.removeFromTop (gap);
    }

    // 5. Toolbar: the count (or progress) on the left, the actions on the right.
    auto bar = area.removeFromTop (toolbarHeight);
    // Filled from the right, so optional buttons can appear or vanish on the left without moving
    // the ones before them.
    removeButton.setBounds (bar.removeFromRight (sideColumn));
    bar.removeFromRight (8);
    addFolderButton.setBounds (bar.removeFromRight (170));
    bar.removeFromRight (8);
    addFilesButton.setBounds (bar.removeFromRight (170));
    if (importButton.isVisible())
    {
        bar.removeFromRight (8);
        importButton.setBounds (bar.removeFromRight (210));
    }
    if (cancelAddButton.isVisible())
    {
        bar.removeFromRight (8);
        cancelAddButton.setBounds (bar.removeFromRight (100).reduced (0, 1));
        bar.removeFromRight (8);
    }
    if (newScoreButton.isVisible())
    {
        bar.removeFromRight (8);
        newScoreButton.setBounds (bar.removeFromRight (170));
    }
    // The count and the progress bar share this place. Code that shows one must hide the other, as
    // setAdding(), importChosen() and importFinished() do.
    countLabel.setBounds (bar);
    progressBar.setBounds (bar.reduced (0, 3));
    area.removeFromTop (gap);

    // 6. Details and the opening buttons at the bottom; the list takes the rest.
    auto bottom = area.removeFromBottom (bottomHeight);
    playButton.setBounds (bottom.removeFromRight (170).withSizeKeepingCentre (170, 34));
    bottom.removeFromRight (8);
    listenButton.setBounds (bottom.removeFromRight (110).withSizeKeepingCentre (110, 34));
    bottom.removeFromRight (12);
    if (editButton.isVisible())
    {
        editButton.setBounds (bottom.removeFromRight (170).withSizeKeepingCentre (170, 34));
        bottom.removeFromRight (12);
    }
    detailLabel.setBounds (bottom);

    list.setBounds (area.withTrimmedBottom (8));
}

//==============================================================================
LibraryBrowser::Prompts& LibraryBrowser::prompts()
{
    // While a function in here is empty, the ordinary alert windows are used, see showMessage()
    // and removeSelected().
    static Prompts hooks;
    return hooks;
}

LibraryBrowser::ScoreImporter& LibraryBrowser::scoreImporter()
{
    // While empty, importChosen() uses importScoreImageAsync().
    static ScoreImporter importer;
    return importer;
}

void LibraryBrowser::closeForShutdown()
{
    auto& desktop = juce::Desktop::getInstance();
    // Counts down because deleting a dialog takes it off the desktop: the indices still to visit
    // stay the same.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dynamic_cast<LibraryBrowser*> (dialog->getContentComponent()) != nullptr)
                delete dialog; // the modal manager forgets a modal window deleted under it

    // Must follow the deletion of the browsers, since a browser's destructor may just have handed
    // its running add to this holder.
    delete DetachedAdd::instance;
}

void LibraryBrowser::showMessage (juce::MessageBoxIconType icon, const juce::String& title,
                                  const juce::String& message)
{
    if (auto& show = prompts().message)
        show (icon, title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}

void LibraryBrowser::takeOverDetachedAdd()
{
    // Three cases: no add is waiting; one is still running and is polled like a new one; or one
    // has finished, and its pieces go into the library before the constructor fills the list.
    auto job = DetachedAdd::take();
    if (job == nullptr)
        return;

    if (!job->done)
    {
        // Already asked to stop when its browser closed: only its outcome is still to come.
        addJob = std::move (job);
        setAdding (true);
        // Has to come after setAdding(), which enables the button.
        cancelAddButton.setEnabled (false);
        return;
    }

    // The flag can be set shortly before the thread really ends. Waiting without a time limit
    // makes sure nothing writes to the job's results while they are read.
    job->stopThread (-1);
    const auto result = job->result;
    const auto notes = job->notes;
    library.takeUserPieces (job->libraryCopy);
    job.reset();

    // Shown once the browser has its list and its size.
    const juce::Component::SafePointer<LibraryBrowser> self (this);
    juce::MessageManager::callAsync (
        [self, result, notes]
        {
            if (self != nullptr)
                self->showAddResult (result, notes);
        });
}

void LibraryBrowser::addItems (bool folder)
{
    // Held in a member because the file dialog runs on after this method returns and needs its
    // chooser until then. A folder is chosen without a file pattern.
    chooser = std::make_unique<juce::FileChooser> (
        folder ? tr ("Ajouter un dossier de partitions") : tr ("Ajouter des partitions"), juce::File(),
        folder ? juce::String() : songFileWildcard(), true);

    const auto flags = juce::FileBrowserComponent::openMode
                       | (folder ? juce::FileBrowserComponent::canSelectDirectories
                                 : juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::canSelectMultipleItems);
    const juce::Component::SafePointer<LibraryBrowser> self (this);
    chooser->launchAsync (flags,
                          [self] (const juce::FileChooser& chosen)
                          {
                              if (self != nullptr)
                                  self->addChosen (chosen.getURLResults());
                          });
}

void LibraryBrowser::addChosen (const juce::Array<juce::URL>& chosen)
{
    // An empty choice means the dialog was cancelled. The jobs are tested here because one may
    // have begun while the file dialog was open.
    if (chosen.isEmpty() || addJob != nullptr || importJob != nullptr)
        return;

    // The folder has to be known before the job is built, because the job works with its own copy
    // of the library.
    if (library.userFolder == juce::File())
        library.userFolder = userScoresFolder();
    addJob = std::make_unique<AddJob> (library, chosen);
    setAdding (true);
    addJob->startThread();
}

// Switches the toolbar between its normal state and a running add. The Remove button is not
// enabled again here: the updateList() that follows an add decides that from the selection.
void LibraryBrowser::setAdding (bool adding)
{
    // A juce::ProgressBar shows a value outside 0 to 1 as an endless movement, which suits an add
    // whose total is unknown.
    progressValue = adding ? -1.0 : 0.0;
    setProgressText (adding ? tr ("Lecture des partitions…") : juce::String());
    progressBar.setVisible (adding);
    countLabel.setVisible (!adding);
    // Enabled afresh each time, because cancelAdd() leaves the button disabled after the previous
    // add.
    cancelAddButton.setEnabled (true);
    cancelAddButton.setVisible (adding);
    addFilesButton.setEnabled (!adding);
    addFolderButton.setEnabled (!adding);
    importButton.setEnabled (!adding);
    if (adding)
    {
        removeButton.setEnabled (false);
        startTimer (addPollMilliseconds);
    }
    else
    {
        stopTimer();
    }
    resized();
}

void LibraryBrowser::setProgressText (const juce::String& text)
{
    progressText = text;
    progressBar.setTextToDisplay (text);
}

void LibraryBrowser::timerCallback()
{
    if (addJob == nullptr)
    {
        stopTimer();
        return;
    }

    // The message thread just looks at the job here and does not wait for it; finishAdd() joins
    // the thread once the job reports its end.
    if (!addJob->done)
    {
        setProgressText (
            i18n::translatePlural (addJob->examined, "%1 fichier examiné…", "%1 fichiers examinés…"));
        return;
    }
    finishAdd();
}

void LibraryBrowser::finishAdd()
{
    // Taken out of the member first, so the code below, including the refreshed list and buttons,
    // sees no add in progress.
    auto job = std::move (addJob);
    if (job == nullptr)
        return;

    job->stopThread (-1);
    // Copied because the job is destroyed before the message is shown.
    const auto result = job->result;
    const auto notes = job->notes;
    // May replace the whole library, which leaves rows out of date until showAddResult() calls
    // updateList().
    library.takeUserPieces (job->libraryCopy);
    job.reset();

    setAdding (false);
    showAddResult (result, notes);
}

void LibraryBrowser::showAddResult (const AddResult& result, const juce::StringArray& notes)
{
    auto text = addResultMessage (result, reportErrorLines);
    if (!notes.isEmpty())
        text << "\n\n" << notes.joinIntoString ("\n");

    // Shows the learner's files, where the new pieces are. The change is silent so that the list
    // is built once, after the facet counts. Search text and chosen facet values remain in force.
    collectionBox.setSelectedId (learnerFilesId, juce::dontSendNotification);
    rebuildFacetBoxes();
    updateList();

    // Some failed files among successful ones do not make a warning: 3 added and 1 error shows the
    // information icon, 0 added and 1 error the warning. Any note, such as one from an image
    // import, also warns.
    const bool warn =
        (result.added == 0 && !result.errors.isEmpty()) || result.limitReached || !notes.isEmpty();
    showMessage (warn ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                 tr ("Mes partitions"), text);
}

void LibraryBrowser::cancelAdd()
{
    // Just a request. The job ends by itself and the timer then collects its outcome as usual,
    // with the pieces copied so far.
    if (addJob != nullptr)
        addJob->cancelRequested = true;
    cancelAddButton.setEnabled (false);
}

//==============================================================================
void LibraryBrowser::removeSelected()
{
    const auto row = list.getSelectedRow();
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row] >= (int) library.pieces.size())
        return;
    const auto& piece = library.pieces[(size_t) rows[(size_t) row]];
    if (!piece.ownFile)
        return;

    const auto title = tr ("Retirer la partition");
    const auto message = i18n::translateWithArgs ("Mettre « %1 » à la corbeille ?", { piece.displayTitle() });
    const juce::Component::SafePointer<LibraryBrowser> self (this);
    // The answer carries the path and not the row or index, since the list may be filtered or
    // scanned again while the question is open. Result 1 is the confirming button.
    auto answer = [self, path = piece.path] (int result)
    {
        if (result == 1 && self != nullptr)
            self->removeConfirmed (path);
    };

    if (auto& confirm = prompts().confirm)
        confirm (title, message, tr ("Retirer"), tr ("Annuler"), std::move (answer));
    else
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message,
                                            tr ("Retirer"), tr ("Annuler"), nullptr,
                                            juce::ModalCallbackFunction::create (std::move (answer)));
}

void LibraryBrowser::removeConfirmed (const juce::String& path)
{
    juce::String message;
    // The running add has its own copy of the library, whose learner's pieces later replace the
    // ones here, so a removal in between could be undone in the list.
    if (addJob != nullptr)
        message = tr ("Un ajout de partitions est en cours : réessayez quand il sera terminé.");
    else
        library.removeUserPiece (path, message);

    // An empty message stands for success; the list itself shows that the piece has gone.
    if (message.isNotEmpty())
        showMessage (juce::MessageBoxIconType::WarningIcon, tr ("Mes partitions"), message);

    // Done after a failure too, because the score can already be in the bin when its companion is
    // refused.
    rebuildFacetBoxes();
    updateList();
}

//==============================================================================
void LibraryBrowser::importImage()
{
    // An import and an add exclude each other: they share the progress bar, and a successful
    // import may itself start an add.
    if (importJob != nullptr || addJob != nullptr)
        return;

    chooser = std::make_unique<juce::FileChooser> (tr ("Importer une partition (photo, image ou PDF)"),
                                                   juce::File(), scoreImageWildcard(), true);
    const juce::Component::SafePointer<LibraryBrowser> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self] (const juce::FileChooser& chosen)
                          {
                              if (self != nullptr)
                                  self->importChosen (chosen.getURLResults());
                          });
}

void LibraryBrowser::importChosen (const juce::Array<juce::URL>& chosen)
{
    // Tested again because another job may have begun while the file dialog was open.
    if (chosen.isEmpty() || importJob != nullptr || addJob != nullptr)
        return;

    // The chosen file is copied first: recognition then reads a file nobody else changes.
    juce::File staging;
    if (const auto base = privateWorkFolder (" ajout"); base != juce::File())
    {
        // Emptied before each import, so nothing from an earlier image is left beside the new
        // copy. Without a private folder, staging stays an empty File.
        staging = base.getChildFile ("photo");
        staging.deleteRecursively (false);
    }
    const auto collected =
        collectChosenItems ({ chosen.getFirst() }, staging, nullptr, true, largestImportedFile);

    const auto file = collected.files.isEmpty() ? juce::File() : collected.files.getFirst();
    // Nothing usable was collected. The errors are shown if there are any; otherwise the import
    // ends silently. No control has been changed yet, so nothing needs restoring.
    if (file == juce::File() || !file.existsAsFile())
    {
        if (!collected.errors.isEmpty())
            showMessage (juce::MessageBoxIconType::WarningIcon, tr ("Importer une partition"),
                         collected.errors.joinIntoString ("\n"));
        return;
    }

    // Starts at 0 and not at -1 as for an add, because recognition reports how far it has come.
    // importFinished() undoes the control changes made here.
    progressValue = 0.0;
    progressBar.setVisible (true);
    countLabel.setVisible (false);
    importButton.setEnabled (false);
    removeButton.setEnabled (false);
    addFilesButton.setEnabled (false);
    addFolderButton.setEnabled (false);

    const juce::Component::SafePointer<LibraryBrowser> self (this);
    const auto imageName = file.getFileName();
    auto start = scoreImporter() ? scoreImporter() : ScoreImporter (importScoreImageAsync);
    importJob = start (
        file,
        [self, imageName] (const ScoreImportResult& result)
        {
            if (self != nullptr)
                self->importFinished (result, imageName);
        },
        [self] (float fraction)
        {
            // Clamped because a value outside 0 to 1 would turn the bar into its endless movement.
            if (self != nullptr)
                self->progressValue = juce::jlimit (0.0, 1.0, (double) fraction);
        },
        this, true);
}

void LibraryBrowser::importFinished (const ScoreImportResult& result, const juce::String& imageName)
{
    // Must come before selectedRowsChanged() below, which keeps the Remove button disabled while
    // importJob is set.
    importJob.reset();
    progressBar.setVisible (false);
    countLabel.setVisible (true);
    importButton.setEnabled (true);
    addFilesButton.setEnabled (true);
    addFolderButton.setEnabled (true);
    selectedRowsChanged (list.getSelectedRow());

    if (result.success)
    {
        // The hook is copied before the dialog closes. When the result asks for the editor but no
        // hook is installed, the score is added to the learner's files like any other.
        if (auto open = editorHooks().openRecognised; result.openInEditor && open)
        {
            closeDialog();
            open (result.scoreFile, imageName);
            return;
        }

        if (addJob != nullptr)
        {
            showMessage (juce::MessageBoxIconType::WarningIcon, tr ("Importer une partition"),
                         tr ("Un ajout de partitions est en cours : réessayez quand il sera terminé."));
            return;
        }

        if (library.userFolder == juce::File())
            library.userFolder = userScoresFolder();
        // The recognised score goes through the same job as files chosen by hand, so finishAdd()
        // also handles its copying result, the list and the message.
        addJob = std::make_unique<AddJob> (library, juce::Array<juce::URL>{ juce::URL (result.scoreFile) });
        // Set before the thread starts. As notes they appear below the result and give it the
        // warning icon.
        addJob->notes.addArray (result.warnings);
        // Only a folder of the import's own private area is deleted with the job.
        const auto scoreFolder = result.scoreFile.getParentDirectory();
        // Asks for a direct subfolder of the import area. A score in its subfolder "a" gives "a";
        // a score lying in the import area itself gives that area, whose parent does not match, so
        // nothing is marked for deletion.
        if (const auto imports = privateWorkFolder (" import");
            imports != juce::File() && scoreFolder.getParentDirectory() == imports)
            addJob->importFolder = scoreFolder;
        setAdding (true);
        addJob->startThread();
        return;
    }

    // A cancelled import ends without a message, since the user asked for it; other failures show
    // their error.
    if (!result.cancelled)
        showMessage (juce::MessageBoxIconType::WarningIcon, tr ("Importer une partition"), result.error);
}
} // namespace mv
