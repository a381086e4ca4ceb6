#include "LibraryBrowser.h"
#include "text/ScriptText.h"

#include "LibraryListOrder.h"
#include "LibraryPieceTexts.h"
#include "PublicDomainLicence.h"
#include "app/Theme.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "import/ScoreRecognition.h"

#include <algorithm>

namespace mv
{
namespace
{
// Collection list ids, in the order the list shows them.
constexpr int firstStepsId = 5;
constexpr int everythingId = 1;
constexpr int piecesId = 2;
constexpr int exercisesId = 3;
constexpr int learnerFilesId = 4;

// Sort list ids.
constexpr int byComposerId = 1;
constexpr int easiestFirstId = 2;

constexpr int initialWidth = 1060;
constexpr int initialHeight = 660;
constexpr int topRowHeight = 30;
constexpr int sideColumn = 90;   // the close and remove buttons
constexpr int oneRowWidth = 706; // search, collection and sort share the top row from here
constexpr int facetRowHeight = 28;
constexpr int chipRowHeight = 26;
constexpr int toolbarHeight = 28;
constexpr int bottomHeight = 78;
constexpr int gap = 6;

/** The collection the list filter understands, from the collection list's id. */
int collectionFromId (int id)
{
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
    if (library.userFolder == juce::File())
        library.rescanUserScores (userScoresFolder());

    configureChildren();

    for (const auto& [kind, minCount] :
         std::initializer_list<std::pair<FacetKind, int>>{ { FacetKind::composer, 3 },
                                                           { FacetKind::era, 1 },
                                                           { FacetKind::century, 1 },
                                                           { FacetKind::style, 1 },
                                                           { FacetKind::level, 1 },
                                                           { FacetKind::form, 1 },
                                                           { FacetKind::country, 1 } })
    {
        auto facet = std::make_unique<FacetBox>();
        facet->kind = (int) kind;
        facet->minCount = minCount;
        auto* raw = facet.get();
        facet->box.onChange = [this, raw]
        {
            const auto index = raw->box.getSelectedId() - 2;
            if (index >= 0 && index < raw->values.size())
                selectFacetValue (raw->kind, raw->values[index]);
        };
        addAndMakeVisible (facet->box);
        facetBoxes.push_back (std::move (facet));
    }
    rebuildFacetBoxes();

    const auto& hooks = editorHooks();
    editButton.setVisible ((bool) hooks.editPiece);
    newScoreButton.setVisible ((bool) hooks.newScore);

    updateList();
    setSize (initialWidth, initialHeight);
}

LibraryBrowser::~LibraryBrowser()
{
    chooser.reset();
    chips.clear();
    facetBoxes.clear();
}

void LibraryBrowser::configureChildren()
{
    searchBox.setTextToShowWhenEmpty (tr ("Rechercher : titre, auteur, époque, style, type…"),
                                      theme::mutedInk);
    searchBox.setBorder ({ 1, 1, 1, 30 });
    searchBox.setJustification (juce::Justification::centredLeft);
    // Escape closes the dialog and Return opens the selected piece, wherever the focus is.
    searchBox.setEscapeAndReturnKeysConsumed (false);
    searchBox.onTextChange = [this] { searchTextChanged(); };
    searchBox.onReturnKey = [this] { openRow (list.getSelectedRow(), false); };
    addAndMakeVisible (searchBox);

    clearSearchButton.setShape (crossShape(), false, true, false);
    clearSearchButton.setBorderSize (juce::BorderSize<int> (9));
    clearSearchButton.setTooltip (tr ("Effacer"));
    clearSearchButton.onClick = [this]
    {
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

    // Adding, removing and importing get their actions with the learner's folder tools.
    addFilesButton.setButtonText (tr ("Ajouter des fichiers…"));
    addFilesButton.setTooltip (tr ("MIDI, MusicXML, MuseScore, Luam : copiés dans Mes partitions"));
    addAndMakeVisible (addFilesButton);

    addFolderButton.setButtonText (tr ("Ajouter un dossier…"));
    addFolderButton.setTooltip (tr ("Toutes les partitions du dossier et de ses sous-dossiers"));
    addAndMakeVisible (addFolderButton);

    removeButton.setButtonText (tr ("Retirer"));
    removeButton.setTooltip (tr ("Met la partition à la corbeille (seulement Mes partitions)"));
    addAndMakeVisible (removeButton);

    importButton.setButtonText (tr ("Importer une photo / un PDF…"));
    importButton.setTooltip (
        tr ("Lit une partition photographiée, scannée ou en PDF et l'ajoute à Mes partitions"));
    addChildComponent (importButton);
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
    addChildComponent (cancelAddButton);
}

void LibraryBrowser::showDialog (juce::Component* centreAround, Library& library, OpenCallback onOpen)
{
    // Without a display the framework would fail deep inside window creation.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        DBG ("LibraryBrowser::showDialog: no display");
        return;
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
    if (auto* window = options.launchAsync())
    {
        window->setResizeLimits (620, 400, 4000, 4000);
        // The framework sizes the window for its own title bar before switching to the native
        // one, which leaves the content larger than asked: give it back its own size.
        window->setContentComponentSize (initialWidth, initialHeight);
        window->centreAroundComponent (centreAround, window->getWidth(), window->getHeight());
    }
}

LibraryBrowser::EditorHooks& LibraryBrowser::editorHooks()
{
    static EditorHooks hooks;
    return hooks;
}

//==============================================================================
void LibraryBrowser::searchTextChanged()
{
    clearSearchButton.setVisible (searchBox.getText().isNotEmpty());
    updateList();
}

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

    list.updateContent();
    if (rows.empty())
        list.deselectAllRows();
    else
        list.selectRow (0, false, true);
    list.repaint();

    countLabel.setText (i18n::translatePlural ((int) rows.size(), "%1 partition", "%1 partitions"),
                        juce::dontSendNotification);
    selectedRowsChanged (list.getSelectedRow());
}

//==============================================================================
int LibraryBrowser::getNumRows() { return (int) rows.size(); }

void LibraryBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row] >= (int) library.pieces.size())
        return;
    const auto& piece = library.pieces[(size_t) rows[(size_t) row]];

    if (selected)
        g.fillAll (theme::accent.withAlpha (0.18f));

    const auto column = juce::jmin (width / 3, 230);
    g.setColour (theme::mutedInk);
    g.setFont (13.0f);
    mv::text::drawText (g, pieceRowSideText (library, piece),
                        juce::Rectangle<int> (width - column - 8, 0, column, height),
                        juce::Justification::centredRight, true);

    g.setColour (theme::ink);
    g.setFont (15.0f);
    mv::text::drawText (g, piece.displayTitle(), juce::Rectangle<int> (8, 0, width - column - 24, height),
                        juce::Justification::centredLeft, true);
}

void LibraryBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { openRow (row, false); }

void LibraryBrowser::returnKeyPressed (int lastRowSelected) { openRow (lastRowSelected, false); }

bool LibraryBrowser::isEditable (int row) const
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row] >= (int) library.pieces.size())
        return false;
    const auto& piece = library.pieces[(size_t) rows[(size_t) row]];
    return piece.ownFile || isPublicDomainLicence (piece.license);
}

void LibraryBrowser::selectedRowsChanged (int row)
{
    const bool valid =
        row >= 0 && row < (int) rows.size() && rows[(size_t) row] < (int) library.pieces.size();
    const auto* piece = valid ? &library.pieces[(size_t) rows[(size_t) row]] : nullptr;

    playButton.setEnabled (valid);
    listenButton.setEnabled (valid);
    editButton.setEnabled (valid);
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

    const bool showEdit = (bool) editorHooks().editPiece && (!valid || isEditable (row));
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

    const auto index = rows[(size_t) row];
    auto callback = onOpen;
    auto order = rows;
    closeDialog();
    if (callback)
        callback (index, listenOnly, std::move (order));
}

void LibraryBrowser::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void LibraryBrowser::editSelected()
{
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
    auto create = editorHooks().newScore;
    closeDialog();
    if (create)
        create();
}

//==============================================================================
void LibraryBrowser::rebuildFacetBoxes()
{
    for (auto& facet : facetBoxes)
    {
        facet->box.clear (juce::dontSendNotification);
        facet->values.clear();
        facet->box.addItem (facetAllLabel ((FacetKind) facet->kind), 1);
        for (const auto& [value, count] : facetCounts (library, (FacetKind) facet->kind, facet->minCount))
        {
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
    auto& chosen = filter.selected[kind];
    if (!chosen.contains (value)) // exact and case-sensitive, like the filter itself
        chosen.add (value);
    rebuildChips();
    updateList();
}

void LibraryBrowser::rebuildChips()
{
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
            chip->onClick = [self, kind = kind, value]
            {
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

    clearFiltersButton.setVisible (!chips.empty());
    resized();
}

//==============================================================================
void LibraryBrowser::paint (juce::Graphics& g) { g.fillAll (theme::panelBackground); }

void LibraryBrowser::resized()
{
    auto area = getLocalBounds().reduced (12);
    const auto width = area.getWidth();

    // 1. Search, and collection and sort when the row is wide enough.
    auto top = area.removeFromTop (topRowHeight);
    closeButton.setBounds (top.removeFromRight (sideColumn));
    top.removeFromRight (8);
    const bool listsOnTop = top.getWidth() >= oneRowWidth;
    if (listsOnTop)
    {
        sortBox.setBounds (top.removeFromRight (180));
        top.removeFromRight (8);
        collectionBox.setBounds (top.removeFromRight (190));
        top.removeFromRight (8);
    }
    searchBox.setBounds (top);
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

    // 3. Facet lists: the composer list twice as wide as the others, in one row while they fit.
    const auto n = (int) facetBoxes.size();
    if (n > 0)
    {
        const auto unit = (width - gap * n + gap) / (n + 1);
        if (unit >= 0)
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
        cancelAddButton.setBounds (bar.removeFromRight (100).reduced (0, 1));
    if (newScoreButton.isVisible())
    {
        bar.removeFromRight (8);
        newScoreButton.setBounds (bar.removeFromRight (170));
    }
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

void LibraryBrowser::timerCallback() {}
} // namespace mv
