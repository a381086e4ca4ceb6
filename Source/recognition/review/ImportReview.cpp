/*
 * Lets the learner check a recognised score and turns the ticked systems and the field values into
 * one Song. The constructor fills the fields from `result` and makes one row per system; the rows
 * point into `result`, so replacing it means rebuilding them. accept() joins the kept systems,
 * applies the settings and hands the song over, while the destructor covers closings that produced
 * none. A reread works on a copy in a worker and returns through the message queue to
 * finishReread(). Button states are derived from `rereading`, so that flag changes before they are
 * refreshed.
 */
#include "ImportReview.h"

#include "i18n/Translation.h"
#include "look/DialogPlacement.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "recognition/RecognitionDriver.h"
#include "recognition/model/OmrWorkers.h"
#include "text/ScriptText.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
// Any source other than camera counts as printed here, so the result is one of these two.
OmrSource otherSource (OmrSource source)
{
    return source == OmrSource::camera ? OmrSource::printed : OmrSource::camera;
}

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, theme::ink);
}

/** At most this many measure numbers are listed; a reading this poor shows in its systems. */
constexpr int listedMeasures = 8;

// Starts from a copy of the page notes and adds at most one line about time signatures. With 11
// invalid measures the line lists the first 8 and a closing mark; with exactly 8 it lists them all
// without the mark.
juce::StringArray notesOf (const OmrResult& result)
{
    auto notes = result.pageNotes;
    const auto& measures = result.stats.invalidTimeMeasures;
    if (!measures.empty())
    {
        juce::StringArray numbers;
        for (size_t i = 0; i < measures.size() && i < (size_t) listedMeasures; ++i)
            numbers.add (juce::String (measures[i]));
        if (measures.size() > (size_t) listedMeasures)
            numbers.add (juce::String::fromUTF8 ("\xe2\x80\xa6"));
        notes.add (
            i18n::translateWithArgs ("Chiffrage de mesure illisible, le précédent est gardé (mesures : %1).",
                                     { numbers.joinIntoString (", ") }));
    }
    return notes;
}
} // namespace

// One prompt shared by all reviews, created on first use. It is returned by reference so that a
// caller can assign it; while it is empty, warn() shows a message box.
std::function<void (const juce::String&, const juce::String&)>& ImportReview::warningPrompt()
{
    static std::function<void (const juce::String&, const juce::String&)> prompt;
    return prompt;
}

// The controls are set up first, then the rows, then the texts that depend on them: summaryText()
// counts rows. setSize() comes last because it triggers resized(), which needs the rows and the
// visibility of the notes label.
ImportReview::ImportReview (OmrResult r, std::function<void (Song)> addSong, std::function<void()> cancel)
    : result (std::move (r))
    , onAccept (std::move (addSong))
    , onCancel (std::move (cancel))
{
    styleLabel (titleLabel, i18n::translate ("Titre"));
    styleLabel (tempoLabel, i18n::translate ("Tempo"));
    styleLabel (beatsLabel, i18n::translate ("Temps par mesure"));
    styleLabel (octaveLabel, i18n::translate ("Octave MD / MG"));
    styleLabel (modelLabel, {});
    styleLabel (summaryLabel, {});
    for (auto* label : { &titleLabel, &tempoLabel, &beatsLabel, &octaveLabel, &modelLabel, &summaryLabel })
        addAndMakeVisible (*label);
    styleLabel (notesLabel, {});
    notesLabel.setColour (juce::Label::textColourId, theme::danger);
    // Added hidden; updateNotes() decides whether it shows.
    addChildComponent (notesLabel);

    titleEditor.setMultiLine (false);
    // Colours first: the editor gives text the colour in force when it is inserted.
    titleEditor.setColour (juce::TextEditor::backgroundColourId, theme::paper);
    titleEditor.setColour (juce::TextEditor::textColourId, theme::ink);
    titleEditor.setColour (juce::TextEditor::outlineColourId, theme::faintInk);
    titleEditor.setText (result.song.title, false);
    addAndMakeVisible (titleEditor);

    tempoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tempoSlider.setRange (30.0, 220.0, 1.0);
    // Set before the value box is measured below, since getTextFromValue() includes the suffix.
    tempoSlider.setTextValueSuffix (i18n::translate (" à la noire"));
    // The value box holds the widest value with its words in the UI language.
    const int tempoBox = juce::jmax (
        110,
        (int) std::ceil (text::lineWidth (juce::Font (16.0f), tempoSlider.getTextFromValue (220.0))) + 10);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, tempoBox, 24);
    // A tempo that is missing or not positive starts at 90. The slider holds values to its range
    // and whole steps, so a read tempo of 250 shows, and is later applied, as 220.
    tempoSlider.setValue (result.song.tempo > 0.0 ? result.song.tempo : 90.0, juce::dontSendNotification);
    tempoSlider.setColour (juce::Slider::textBoxTextColourId, theme::ink);
    tempoSlider.setColour (juce::Slider::textBoxBackgroundColourId, theme::paper);
    tempoSlider.setColour (juce::Slider::textBoxOutlineColourId, theme::faintInk);
    addAndMakeVisible (tempoSlider);

    // Each item's id is its number of beats, so readSettings() can use the id directly. Ids start
    // at 1 because a ComboBox keeps 0 for "nothing selected".
    for (int beats = 1; beats <= 12; ++beats)
        beatsBox.addItem (juce::String (beats), beats);
    // Fractional bars are rounded to a listed value: 3.5 beats selects 4, and 15 selects 12.
    beatsBox.setSelectedId (std::clamp ((int) std::lround (result.song.beatsPerBar()), 1, 12),
                            juce::dontSendNotification);
    addAndMakeVisible (beatsBox);

    const auto octaveTip =
        i18n::translate ("Décaler d'une octave les notes de cette main (si le modèle s'est trompé d'octave)");
    for (auto* box : { &octaveRightBox, &octaveLeftBox })
    {
        // Ids are the shift plus 3, so -2 to +2 become 1 to 5 and stay clear of the reserved 0. Id
        // 3 is therefore "no shift", and readSettings() subtracts the 3 again.
        for (int shift = -2; shift <= 2; ++shift)
            box->addItem ((shift > 0 ? "+" : "") + juce::String (shift), shift + 3);
        box->setSelectedId (3, juce::dontSendNotification);
        box->setTooltip (octaveTip);
        addAndMakeVisible (*box);
    }

    rowsViewport.setScrollBarsShown (true, false);
    // The `false` leaves ownership here: `rowsHolder` is a member, and the viewport must not
    // delete it.
    rowsViewport.setViewedComponent (&rowsHolder, false);
    addAndMakeVisible (rowsViewport);

    rereadButton.setTooltip (
        i18n::translate ("Le modèle « photo » lit mieux les photos de téléphone ; le modèle "
                         "« imprimé », les PDF et les scans nets."));
    rereadButton.onClick = [this] { startReread(); };
    addAndMakeVisible (rereadButton);

    addButton.setButtonText (i18n::translate ("Ajouter à Mes partitions"));
    addButton.onClick = [this] { accept (false); };
    addAndMakeVisible (addButton);

    cancelButton.setButtonText (i18n::translate ("Annuler"));
    // Only closes the window. `accepted` is still false, so the destructor is what reports the
    // cancellation.
    cancelButton.onClick = [this] { closeWindow (0); };
    addAndMakeVisible (cancelButton);

    editButton.setButtonText (i18n::translate ("Corriger dans l'éditeur"));
    editButton.setTooltip (i18n::translate (
        "Corriger note par note dans l'éditeur de partition ; « Enregistrer » la range dans Mes partitions"));
    editButton.onClick = [this] { accept (true); };
    addChildComponent (editButton);

    buildRows();
    updateModelLine();
    summaryText();
    updateNotes();
    setSize (900, 680);
}

ImportReview::~ImportReview()
{
    // Tells a running reread to stop, and makes its calls already posted do nothing. The flag is
    // shared with the worker, so it outlives this review.
    if (rereadCancel != nullptr)
        rereadCancel->store (true);
    // The rows point into the result: they go first.
    rowsHolder.removeAllChildren();
    rows.clear();
    // accept() sets `accepted` before closing, so a review that handed its song over does not also
    // report a cancellation.
    if (!accepted && onCancel)
        onCancel();
}

// resized() reserves room for the button only while it is visible, so the layout has to be redone
// here.
void ImportReview::showEditButton (bool show)
{
    editButton.setVisible (show);
    resized();
}

// Must run again after each change of `result.systems`, because each row keeps a pointer to its
// system. New rows have no bounds until resized() places them.
void ImportReview::buildRows()
{
    rowsHolder.removeAllChildren();
    rows.clear();
    for (size_t i = 0; i < result.systems.size(); ++i)
    {
        // A click on the toggle changes the counts and may enable or disable the accept buttons.
        // The repaint also redraws the row's picture, which is dimmed when the system is not kept.
        auto row = std::make_unique<SystemRow> (result.systems[i], (int) i,
                                                [this]
                                                {
                                                    summaryText();
                                                    repaint();
                                                });
        rowsHolder.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
}

void ImportReview::updateModelLine()
{
    const bool camera = result.source == OmrSource::camera;
    modelLabel.setText (
        camera ? i18n::translate ("Lu par le modèle « photo » (expérimental : vérifiez chaque système).")
               : i18n::translate ("Lu par le modèle « imprimé »."),
        juce::dontSendNotification);
    modelLabel.setColour (juce::Label::textColourId, camera ? theme::danger : theme::ink);

    rereadButton.setButtonText (camera ? i18n::translate ("Relire avec le modèle « imprimé »")
                                       : i18n::translate ("Relire avec le modèle « photo »"));
    // The button offers the model that was not used for this reading, and is hidden when that
    // model is not installed.
    rereadButton.setVisible (isOmrModelInstalled (otherSource (result.source)));
    rereadButton.setEnabled (!rereading);
}

// Recounts from the rows and also sets the accept buttons, so it has to run after any change to
// the rows, the toggles or `rereading`. Unreadable systems are counted whether kept or not.
// Example: three rows, two kept with 40 and 35 notes and one with an error, give 2 systems out of
// 3, 75 notes, 1 unreadable.
void ImportReview::summaryText()
{
    int kept = 0, notes = 0, unreadable = 0;
    for (const auto& row : rows)
    {
        if (row->isKept())
        {
            ++kept;
            notes += (int) row->foundSystem().song.notes.size();
        }
        if (row->foundSystem().error.isNotEmpty())
            ++unreadable;
    }

    // `kept` picks the singular or plural text and fills %1; the list supplies the values from %2
    // on.
    const auto systems = i18n::translatePlural (kept, "%1 système gardé sur %2", "%1 systèmes gardés sur %2",
                                                { juce::String ((int) rows.size()) });
    const auto noteCount = i18n::translatePlural (notes, "%1 note", "%1 notes");
    const auto text =
        unreadable > 0
            ? i18n::translateWithArgs (
                "%1, %2, %3. Vérifiez les notes : la lecture automatique peut se tromper.",
                { systems, noteCount, i18n::translatePlural (unreadable, "%1 illisible", "%1 illisibles") })
            : i18n::translateWithArgs ("%1, %2. Vérifiez les notes : la lecture automatique peut se tromper.",
                                       { systems, noteCount });
    summaryLabel.setText (text, juce::dontSendNotification);
    addButton.setEnabled (kept > 0 && !rereading);
    editButton.setEnabled (kept > 0 && !rereading);
}

ImportReview::Settings ImportReview::readSettings() const
{
    Settings settings;
    // A title of spaces only becomes empty, which accept() and applySettings() take as "keep the
    // title that was read".
    settings.title = titleEditor.getText().trim();
    settings.tempo = tempoSlider.getValue();
    // An id of 0, meaning no selection, counts as one beat.
    settings.beatsPerBar = beatsBox.getSelectedId() < 2 ? 1 : beatsBox.getSelectedId();
    settings.octaveRight = octaveRightBox.getSelectedId() - 3;
    settings.octaveLeft = octaveLeftBox.getSelectedId() - 3;
    return settings;
}

void ImportReview::applySettings (Song& song, const Settings& settings)
{
    if (settings.title.isNotEmpty())
        song.title = settings.title;
    // These limits are wider than the slider's, so they matter only for settings that did not come
    // from the slider.
    song.tempo = std::clamp (settings.tempo, 10.0, 400.0);
    song.beatsInBar = std::max (settings.beatsPerBar, 1);
    // Hand 0 takes the right-hand shift, any other hand the left. Pitch 60 with a shift of +1
    // becomes 72; 120 would become 132 and is held at 127.
    for (auto& note : song.notes)
        note.pitch = std::clamp (
            note.pitch + 12 * (note.hand == 0 ? settings.octaveRight : settings.octaveLeft), 0, 127);
    // Sorts after the pitches have moved, so the order reflects the final notes.
    song.sort();
}

// Builds the song from the kept systems, then applies the fields, closes the window and hands the
// song over, in that order. If the systems can't be joined, a warning is shown and the review
// stays open with its state unchanged.
void ImportReview::accept (bool inEditor)
{
    // The pointers lead into `result.systems` and are used before the window closes. They follow
    // row order, which is the order of the systems in the result.
    std::vector<const FoundSystem*> kept;
    for (const auto& row : rows)
        if (row->isKept())
            kept.push_back (&row->foundSystem());

    const auto settings = readSettings();
    Song song;
    juce::String error;
    if (!songFromKeptSystems (kept, settings.title.isNotEmpty() ? settings.title : result.song.title, song,
                              error))
    {
        warn (i18n::translate ("Importer une partition"), error);
        return;
    }

    applySettings (song, settings);
    // Has to be set before closeWindow(): if the review is deleted there, its destructor would
    // otherwise run `onCancel` for a song that was accepted.
    accepted = true;
    // A copy of the callback, because the members may be gone after closeWindow(). Without an
    // `onEdit`, even a request for the editor falls back to `onAccept`.
    auto handOver = inEditor && onEdit ? onEdit : onAccept;
    closeWindow (1); // may delete this review: only locals from here on
    if (handOver)
        handOver (std::move (song));
}

// Visibility changes the layout, so resized() must follow: through setSize() in the constructor,
// and directly in finishReread().
void ImportReview::updateNotes()
{
    const auto notes = notesOf (result);
    notesLabel.setText (notes.joinIntoString ("\n"), juce::dontSendNotification);
    notesLabel.setVisible (!notes.isEmpty());
}

// Runs the other model on a copy of the result in a worker. The worker never touches the review
// itself: progress, result and errors are posted to the message thread, where the safe pointer and
// the stop flag are checked before use. A second call while one reread is running does nothing.
void ImportReview::startReread()
{
    if (rereading)
        return;
    rereading = true;
    // A new flag for each reread, held jointly by the review, the worker's lambdas and the posted
    // calls, so whichever lasts longest can still read it.
    auto stop = std::make_shared<std::atomic<bool>> (false);
    rereadCancel = stop;

    rereadButton.setEnabled (false);
    addButton.setEnabled (false);
    editButton.setEnabled (false);
    summaryLabel.setText (i18n::translate ("Relecture en cours…"), juce::dontSendNotification);

    // The worker changes this copy, so the rows can go on drawing from `result` meanwhile, and a
    // failed reread leaves the old reading intact.
    auto copy = std::make_shared<OmrResult> (result);
    const auto source = otherSource (result.source);
    const auto title = result.song.title;
    const juce::Component::SafePointer<ImportReview> self (this);

    auto work = [copy, source, title, stop, self]
    {
        juce::String error;
        // The flag is tested here to avoid posting useless calls, and again on arrival, because
        // the review can close between the two. A fraction of 0.256 shows as 26 %.
        const OmrProgress progress = [stop, self] (double fraction)
        {
            if (stop->load())
                return;
            juce::MessageManager::callAsync (
                [self, stop, fraction]
                {
                    if (self != nullptr && !stop->load())
                        self->summaryLabel.setText (
                            i18n::translateWithArgs ("Relecture en cours… %1 %",
                                                     { juce::String ((int) std::lround (fraction * 100.0)) }),
                            juce::dontSendNotification);
                });
        };
        const bool ok =
            rereadOmrResult (*copy, source, title, error, progress, [stop] { return stop->load(); });
        // Posted even when the reading failed; `ok` and `error` tell finishReread() which case it
        // is. Capturing `copy` keeps the new result alive until then.
        juce::MessageManager::callAsync (
            [self, stop, ok, error, copy]
            {
                if (self != nullptr && !stop->load())
                    self->finishReread (ok, error, copy);
            });
    };
    // Sets the same flag as the destructor, so a worker stopped this way does not reach
    // finishReread().
    auto cancel = [stop] { stop->store (true); };
    // An error raised by the worker ends in the same failure branch, with a null result.
    auto onError = [self, stop] (const juce::String& what)
    {
        juce::MessageManager::callAsync (
            [self, stop, what]
            {
                if (self != nullptr && !stop->load())
                    self->finishReread (
                        false, i18n::translateWithArgs ("Erreur pendant la relecture : %1", { what }),
                        nullptr);
            });
    };
    startOmrWorker (std::move (work), std::move (cancel), std::move (onError));
}

// Ends a reread on the message thread. On success the new reading replaces the old one, and the
// keep toggles start again from their defaults; the title, tempo, beats and octave fields are left
// as they stand. On failure the earlier reading and its rows remain.
void ImportReview::finishReread (bool success, const juce::String& error, std::shared_ptr<OmrResult> fresh)
{
    // Cleared first, because updateModelLine() and summaryText() enable the buttons according to
    // it.
    rereading = false;
    rereadCancel.reset();

    if (success && fresh != nullptr)
    {
        // The earlier title carries over to the new result, where accept() falls back on it when
        // the title field is empty.
        fresh->song.title = result.song.title;
        // The rows point into the systems that the assignment below replaces, so they must be gone
        // before it.
        rowsHolder.removeAllChildren();
        rows.clear();
        result = std::move (*fresh);
        buildRows();
        updateNotes();
        resized();
        updateModelLine();
        summaryText();
        repaint();
        return;
    }

    // These two calls enable the buttons again and replace the progress text with the usual
    // summary.
    updateModelLine();
    summaryText();
    repaint();
    warn (i18n::translate ("Relire la partition"), error);
}

// Does nothing when the review is not inside a dialog window. Otherwise the modal state ends, and
// the review may be deleted with its window.
void ImportReview::closeWindow (int value)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (value);
}

void ImportReview::warn (const juce::String& title, const juce::String& message)
{
    if (auto& prompt = warningPrompt())
        prompt (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {},
                                                this);
}

void ImportReview::paint (juce::Graphics& g) { g.fillAll (theme::panelBackground); }

void ImportReview::resized()
{
    // Kept as a named object for the whole function, so that its end comes after the last
    // setBounds(). Everything below is laid out left to right.
    const layout::MirrorWhenDone mirrored (*this);
    auto b = getLocalBounds().reduced (12);

    // The first column is as wide as the longer of its two words in the UI language needs.
    const auto widthFor = [] (const juce::Label& label)
    {
        return (int) std::ceil (text::lineWidth (label.getFont(), label.getText()))
               + label.getBorderSize().getLeftAndRight();
    };
    const int labelWidth = std::max ({ 60, widthFor (titleLabel), widthFor (tempoLabel) });

    auto row1 = b.removeFromTop (28);
    titleLabel.setBounds (row1.removeFromLeft (labelWidth));
    titleEditor.setBounds (row1);

    b.removeFromTop (6);
    auto row2 = b.removeFromTop (28);
    // Room for the longer ways some languages write "Temps par mesure" and "Octave MD / MG"
    // (Thai, Arabic); the same in every language, so that the Arabic row is the French one
    // mirrored.
    // The slider's track gives way to a wide value box before the boxes after it do.
    constexpr int afterSlider = 12 + 150 + 60 + 12 + 160 + 64 + 6 + 64;
    tempoLabel.setBounds (row2.removeFromLeft (labelWidth));
    // The slider wants at least 240, or its value box plus 130 for the track, but gets no more
    // than the 528 reserved for what follows leaves over. At a width of 900 with labels of 60, 816
    // remain and the limit is 288: a box of 110 gives 240, while one of 180 asks for 310 and gets
    // 288. In a narrow window the limit stops at 0.
    tempoSlider.setBounds (
        row2.removeFromLeft (juce::jlimit (0, std::max (0, row2.getWidth() - afterSlider),
                                           std::max (240, 130 + tempoSlider.getTextBoxWidth()))));
    row2.removeFromLeft (12);
    beatsLabel.setBounds (row2.removeFromLeft (150));
    beatsBox.setBounds (row2.removeFromLeft (60));
    row2.removeFromLeft (12);
    octaveLabel.setBounds (row2.removeFromLeft (160));
    octaveRightBox.setBounds (row2.removeFromLeft (64));
    row2.removeFromLeft (6);
    octaveLeftBox.setBounds (row2.removeFromLeft (64));

    b.removeFromTop (6);
    auto row3 = b.removeFromTop (28);
    rereadButton.setBounds (row3.removeFromRight (280));
    row3.removeFromRight (8);
    modelLabel.setBounds (row3);

    // The strip takes height only while there are notes, so the rows move up when it is hidden.
    if (notesLabel.isVisible())
    {
        b.removeFromTop (4);
        notesLabel.setBounds (b.removeFromTop (40));
    }

    b.removeFromTop (8);
    // The bottom bar is cut off before the viewport is placed, so the rows get what is left. Its
    // buttons fill from the right, and the summary takes the remainder.
    auto bottom = b.removeFromBottom (36);
    cancelButton.setBounds (bottom.removeFromRight (110));
    bottom.removeFromRight (8);
    addButton.setBounds (bottom.removeFromRight (220));
    bottom.removeFromRight (8);
    if (editButton.isVisible())
    {
        editButton.setBounds (bottom.removeFromRight (200));
        bottom.removeFromRight (8);
    }
    summaryLabel.setBounds (bottom);

    b.removeFromBottom (8);
    rowsViewport.setBounds (b);

    // Leaves room for the vertical scroll bar, so the rows need no sideways scrolling.
    const int w = b.getWidth() - rowsViewport.getScrollBarThickness() - 4;
    int y = 0;
    for (const auto& row : rows)
    {
        // The extra 170 holds what SystemRow::paint() draws around the picture: 30 for the toggle,
        // a gap of 8 and 120 for the staves. The step of 180 leaves 10 between rows, so after a
        // picture 160 high the next row starts 340 further down.
        const int h = SystemRow::pictureHeight (row->foundSystem().image, w);
        row->setBounds (0, y, w, h + 170);
        y += h + 180;
    }
    // At least as high as the viewport, even with few rows or none.
    rowsHolder.setSize (std::max (w, 0), std::max (rowsViewport.getHeight(), y));
}

void showImportReview (juce::Component* parent, OmrResult result, std::function<void (Song)> onAdd,
                       std::function<void()> onCancel, std::function<void (Song)> onEditSong)
{
    // No review exists yet at this point, so `onCancel` is called directly instead of by the
    // destructor.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        DBG ("showImportReview: no display");
        if (onCancel)
            onCancel();
        return;
    }

    auto review =
        std::make_unique<ImportReview> (std::move (result), std::move (onAdd), std::move (onCancel));
    // Must come before showEditButton(), whose argument is read from this member.
    review->onEdit = std::move (onEditSong);
    review->showEditButton (review->onEdit != nullptr);
    // Read while `review` still owns the component: release() below empties the pointer, and the
    // window may resize its content.
    const int width = review->getWidth(), height = review->getHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = i18n::translate ("Vérifier la partition lue");
    options.dialogBackgroundColour = theme::panelBackground;
    options.content.setOwned (review.release());
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    if (auto* window = options.launchAsync())
    {
        // The framework sizes the window for its own title bar before switching to the native
        // one, which leaves the content larger than asked: give it back its own size.
        window->setContentComponentSize (width, height);
        // Centred again because the size has just changed.
        window->centreAroundComponent (parent, window->getWidth(), window->getHeight());
        keepOnScreen (*window);
    }
}
} // namespace mv
