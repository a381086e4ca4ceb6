/*
 * Lets the user pick an instrument family and an instrument, and edit the organ's pedal split and
 * the table that ties its divisions to MIDI devices. The constructor fills the controls without
 * notification; after that, each accepted change goes out through the dialog's callbacks. A new
 * family refills the instrument list and shows or hides the organ section. Changes to the console
 * or to the learn state end in refreshLearnRows, which derives the four rows from both and lays
 * the page out again. preferredHeight and resized add up the same distances, so a change in one
 * needs the same change in the other.
 */
#include "InstrumentPage.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "song/Accidentals.h"
#include "text/ScriptText.h"

#include <cmath>

namespace mv
{
namespace
{
constexpr int marginX = 20, marginY = 14;
constexpr int headingHeight = 24, headingGap = 6, listHeight = 32, sectionGap = 18, afterLists = 10;
// warningHeight and noteHeight are upper limits handed to noteHeightFor, not fixed heights: a
// short text takes less, an empty one nothing.
constexpr int warningHeight = 42, warningGap = 6, noteHeight = 60;
constexpr int splitListWidth = 100, hintHeight = 30, rowHeight = 30, rowGap = 4;
// These widths are what a control gets when the row is wide enough; resized caps them at what is
// left of the row.
constexpr int nameWidth = 86, clearWidth = 72, learnWidth = 104, columnGap = 6, noConsoleWidth = 160;

/** The height a small note needs for its text at this width, up to `most`: the fewest whole
    lines that show it uncut as the label draws it, and nothing when it has no text, so that no
    empty band stands between the lists and the organ section. */
int noteHeightFor (const juce::Label& label, int width, int most)
{
    const auto text = label.getText();
    if (text.isEmpty() || !label.isVisible())
        return 0;
    const auto border = label.getBorderSize();
    const auto font = label.getFont();
    // A width that the border alone uses up skips the loop, so fitsUncut is not asked about an
    // empty or negative width, and the limit is returned.
    for (int lines = 1; width > border.getLeftAndRight(); ++lines)
    {
        // With a 13 px font and 2 px of vertical border, the heights tried are 15, 28, 41 and 54.
        // Under a limit of 60 a fifth line would need 67, so the loop stops and the limit itself
        // is returned.
        const int textHeight = (int) std::ceil ((float) lines * font.getHeight());
        if (textHeight + border.getTopAndBottom() >= most)
            break;
        if (mv::text::fitsUncut (font, text, { width - border.getLeftAndRight(), textHeight }, lines,
                                 label.getMinimumHorizontalScale()))
            return textHeight + border.getTopAndBottom();
    }
    return most;
}

// MIDI note numbers in ascending order, which the constructor's search relies on to settle ties
// downwards. The list's item ids are the index plus one. defaultSplit has to stay one of these
// notes, since that search starts from it.
constexpr std::array<int, 5> splitNotes{ 36, 41, 43, 48, 53 };
constexpr int defaultSplit = 48;

// The order must follow the values of organ::Division, because the constructor turns a row's index
// into its division and takes the name from the same index. The texts are translated only when the
// rows are built.
constexpr std::array<const char*, 4> divisionNames{ MV_TRANSLATABLE ("Grand-Orgue"),
                                                    MV_TRANSLATABLE ("Récit"), MV_TRANSLATABLE ("Positif"),
                                                    MV_TRANSLATABLE ("Pédale") };

void styleHeading (juce::Label& label, const char* text)
{
    label.setText (i18n::translate (text), juce::dontSendNotification);
    label.setFont (juce::Font (16.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, theme::textOnDark);
}

// A minimum scale of 1 keeps the label from squeezing its text sideways. noteHeightFor measures
// with the label's own scale, so the height it finds matches what is drawn.
void styleSmall (juce::Label& label, juce::Colour colour)
{
    label.setFont (juce::Font (13.0f));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::topLeft);
    label.setMinimumHorizontalScale (1.0f);
}

juce::String learnText() { return i18n::translate ("Apprendre"); }
} // namespace

SettingsPanel::InstrumentPage::InstrumentPage (SettingsPanel& owner, const Values& values)
    : dialog (owner)
    , available (values.isInstrumentAvailable)
    , reducedBankId (values.reducedBankInstrumentId)
    , organLesson (values.organLesson)
    , assignments (values.console)
{
    styleHeading (categoryTitle, MV_TRANSLATABLE ("Catégorie"));
    for (const int family : instruments::families())
    {
        // Ids are the family plus one, because a ComboBox keeps id 0 for "nothing selected". The
        // handler below subtracts the one again.
        category.addItem (instruments::familyName (family), family + 1);
        category.setItemEnabled (family + 1, instruments::hasFamily (family));
    }
    category.setTooltip (
        i18n::translate ("Famille d'instruments : piano, piano électrique, orgue ou synthé"));
    category.onChange = [this]
    {
        const int family = category.getSelectedId() - 1;
        // No selection gives family -1. Choosing the current family again stops here too, so it
        // neither resets the instrument nor reports anything.
        if (family < 0 || category.getSelectedId() == categoryId)
            return;
        const auto* e = instruments::pickInFamily (
            family, nullptr, [this] (const instruments::Entry& x) { return isAvailable (x); });
        if (e == nullptr)
        {
            // The family has nothing that can be played, so the list silently goes back to the
            // last accepted family. categoryId is still the old one because it is only set after
            // this test.
            category.setSelectedId (categoryId, juce::dontSendNotification);
            return;
        }
        // Set before updateOrganRows, which decides from categoryId whether the organ section
        // shows. fillInstrumentList selects the new instrument without notification, so the report
        // has to be made here.
        categoryId = category.getSelectedId();
        fillInstrumentList (family, e);
        updateOrganRows();
        if (dialog.onInstrumentChanged)
            dialog.onInstrumentChanged (e->identifier);
    };

    styleHeading (instrumentTitle, MV_TRANSLATABLE ("Instrument"));
    instrument.setTooltip (i18n::translate ("Le son de l'appli ; il change tout de suite"));
    instrument.onChange = [this]
    {
        const int id = instrument.getSelectedId();
        // The id minus one indexes entries, so anything outside 1 to the list's size is refused
        // before the lookup below.
        if (id < 1 || id > (int) entries.size() || id == instrumentId)
            return;
        instrumentId = id;
        if (dialog.onInstrumentChanged)
            dialog.onInstrumentChanged (entries[(size_t) id - 1]->identifier);
        updateNotes();
    };

    styleSmall (warning, theme::warning);
    addChildComponent (warning);
    styleSmall (notes, theme::mutedOnDark);

    styleHeading (organTitle, MV_TRANSLATABLE ("Orgue : claviers"));
    splitOn.setButtonText (i18n::translate ("Pédalier sur le bas du clavier"));
    splitOn.setTooltip (
        i18n::translate ("Pendant une leçon d'orgue, les touches graves de ton clavier jouent le pédalier."));
    splitOn.setColour (juce::ToggleButton::textColourId, theme::textOnDark);
    splitOn.setToggleState (values.pedalSplitOn, juce::dontSendNotification);
    splitOn.onClick = [this] { reportSplit(); };

    splitText.setText (i18n::translate ("Pédalier : touches sous la note"), juce::dontSendNotification);
    splitText.setColour (juce::Label::textColourId, theme::textOnDark);
    // The nearest candidate; of two equally near, the lower one.
    int best = defaultSplit;
    for (size_t i = 0; i < splitNotes.size(); ++i)
    {
        // The octave number puts middle C, note 60, in octave 4: note 48 gives 48 / 12 - 1 = 3,
        // and 41 gives 2.
        split.addItem (pitchName (splitNotes[i]) + juce::String (splitNotes[i] / 12 - 1), (int) i + 1);
        // A stored 45 is 3 away from the default 48 but 2 from 43, so 43 is selected. A stored 42
        // is 1 away from both 41 and 43; the strict comparison keeps 41, which is met first.
        if (std::abs (splitNotes[i] - values.pedalSplit) < std::abs (best - values.pedalSplit))
            best = splitNotes[i];
    }
    split.setTooltip (i18n::translate (
        "Les touches sous cette note jouent le pédalier ; cette note et celles au-dessus jouent les mains."));
    // best is an element of splitNotes throughout, so the search finds it and the id lies between
    // 1 and 5.
    split.setSelectedId ((int) (std::find (splitNotes.begin(), splitNotes.end(), best) - splitNotes.begin())
                             + 1,
                         juce::dontSendNotification);
    split.onChange = [this] { reportSplit(); };

    styleSmall (hint, theme::mutedOnDark);

    for (size_t d = 0; d < rows.size(); ++d)
    {
        auto& r = rows[d];
        r.division = (organ::Division) d;
        r.name.setText (i18n::translate (divisionNames[d]), juce::dontSendNotification);
        r.name.setFont (juce::Font (14.0f, juce::Font::bold));
        r.name.setColour (juce::Label::textColourId, theme::textOnDark);
        r.device.setFont (juce::Font (13.0f));
        r.device.setColour (juce::Label::textColourId, theme::mutedOnDark);
        r.device.setMinimumHorizontalScale (0.8f);
        r.learn.setTooltip (
            i18n::translate ("Appuie ensuite sur une touche du clavier MIDI qui joue ce clavier de "
                             "l'orgue : l'appareil et son canal sont retenus."));
        r.learn.onClick = [this, d] { startLearn ((organ::Division) d); };
        r.clear.setButtonText (i18n::translate ("Effacer"));
        r.clear.onClick = [this, d] { clearDivision ((organ::Division) d); };
        // Added hidden: updateOrganRows, at the end of the constructor, decides whether they show.
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{ &r.name, &r.device, &r.learn, &r.clear })
            addChildComponent (c);
    }

    noConsole.setButtonText (i18n::translate ("Aucune console"));
    noConsole.setTooltip (i18n::translate (
        "Efface les quatre claviers : toutes les notes MIDI jouent comme avec un seul clavier."));
    noConsole.onClick = [this] { clearConsole(); };

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &categoryTitle, &category, &instrumentTitle, &instrument, &notes })
        addAndMakeVisible (c);
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &organTitle, &splitOn, &splitText,
                                                                       &split, &hint, &noConsole })
        addChildComponent (c);

    refreshLearnRows();

    // A missing bank cannot be played: open on what the sound engine falls back to instead.
    const auto* initial = instruments::find (values.instrumentId);
    // A synthesised instrument needs no bank, and without a predicate no bank counts as missing,
    // so only an unknown id or a refused sampled instrument is replaced.
    if (initial == nullptr || (!initial->synthesised && available && !available (*initial)))
        initial = instruments::pick ({}, available);
    categoryId = initial->family + 1;
    category.setSelectedId (categoryId, juce::dontSendNotification);
    fillInstrumentList (initial->family, initial);

    // During an organ lesson the sound comes from the lesson, so both lists are locked, while the
    // split and the console stay editable.
    if (organLesson)
    {
        category.setEnabled (false);
        instrument.setEnabled (false);
    }
    updateOrganRows();
    updateNotes();
}

bool SettingsPanel::InstrumentPage::isAvailable (const instruments::Entry& entry) const
{
    return entry.synthesised || !available || available (entry);
}

// Rebuilds the list for one family without notification. Missing instruments stay in it, greyed,
// so that id minus one remains the index into entries. If selected is null or not in the family,
// instrumentId stays 0 and the list shows no selection.
void SettingsPanel::InstrumentPage::fillInstrumentList (int family, const instruments::Entry* selected)
{
    instrument.clear (juce::dontSendNotification);
    entries = instruments::inFamily (family);
    anyGreyed = false;
    instrumentId = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = *entries[i];
        const bool ok = isAvailable (e);
        const int id = (int) i + 1;
        instrument.addItem (ok ? e.name : i18n::translateWithArgs ("%1 (non installé)", { e.name }), id);
        instrument.setItemEnabled (id, ok);
        anyGreyed = anyGreyed || !ok;
        if (selected != nullptr && e.identifier == selected->identifier)
            instrumentId = id;
    }
    instrument.setSelectedId (instrumentId, juce::dontSendNotification);
    updateNotes();
}

void SettingsPanel::InstrumentPage::updateNotes()
{
    juce::String text;
    if (organLesson)
        text << i18n::translate ("Leçon d'orgue : le son et la registration sont imposés par la leçon. Ton "
                                 "instrument revient avec les autres morceaux.")
             << "\n";
    // instrumentId can be 0 when nothing is selected, hence the range check before entries is
    // indexed.
    if (reducedBankId.isNotEmpty() && instrumentId >= 1 && instrumentId <= (int) entries.size()
        && entries[(size_t) instrumentId - 1]->identifier == reducedBankId)
        text << i18n::translate (
            "Version allégée de ce piano, livrée avec l'appli : moins de nuances de jeu, notes "
            "longues raccourcies.")
             << "\n";
    if (anyGreyed)
        text << i18n::translate ("Les instruments grisés ne sont pas installés sur cet ordinateur.") << "\n";
    // Each sentence ends in a line break; trim removes the last one. With no sentence at all the
    // text is empty and noteHeightFor gives the label no height.
    notes.setText (text.trim(), juce::dontSendNotification);
}

void SettingsPanel::InstrumentPage::updateOrganRows()
{
    organVisible = organLesson || categoryId == instruments::organFamily + 1;
    // A learn left pending here would wait for a key with no row on screen to show it or stop it.
    if (!organVisible)
        cancelLearn();
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &organTitle, &splitOn, &splitText,
                                                                       &split, &hint, &noConsole })
        c->setVisible (organVisible);
    for (auto& r : rows)
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{ &r.name, &r.device, &r.learn, &r.clear })
            c->setVisible (organVisible);
    // Has to come after the loop that shows every part of the rows, because it hides the device
    // text of the row being learnt again. The dialog is resized last, once organVisible is
    // settled.
    refreshLearnRows();
    dialog.updateSize();
}

void SettingsPanel::InstrumentPage::refreshLearnRows()
{
    bool pedalAssigned = false;
    for (const auto& a : assignments.bindings)
        pedalAssigned = pedalAssigned || a.division == organ::Division::pedal;

    for (auto& r : rows)
    {
        // learning keeps its last division after a learn has ended, so it means something only
        // while learnPending is set.
        const bool learningThis = learnPending && learning == (int) r.division;
        const bool assigned = std::any_of (assignments.bindings.begin(), assignments.bindings.end(),
                                           [&] (const auto& a) { return a.division == r.division; });
        r.device.setText (deviceLabel (assignments, r.division), juce::dontSendNotification);
        r.learn.setButtonText (learningThis ? i18n::translate ("Appuie sur une touche de ce clavier…")
                                            : learnText());
        r.device.setVisible (organVisible && !learningThis);
        // "Effacer" also works on an unassigned row while that row is learning, as clearDivision
        // ends the learn first.
        r.clear.setEnabled (assigned || learningThis);
    }
    noConsole.setEnabled (!assignments.bindings.empty());

    // Once a binding gives the pedal its own keyboard, the split controls are disabled and the
    // hint says why.
    splitOn.setEnabled (!pedalAssigned);
    splitText.setEnabled (!pedalAssigned);
    split.setEnabled (!pedalAssigned);
    hint.setText (pedalAssigned
                      ? i18n::translate ("Une Pédale est déclarée : le bas du clavier ne joue plus le "
                                         "pédalier.")
                      : juce::String(),
                  juce::dontSendNotification);
    // The rows need a new layout because a learning row gives the device text's room to its
    // button.
    resized();
}

juce::String SettingsPanel::InstrumentPage::deviceLabel (const organ::Console& console,
                                                         organ::Division division)
{
    // The first binding of the division is the one described. The device's own identifier stands
    // in for an empty name, and a channel below 1 means every channel.
    for (const auto& a : console.bindings)
        if (a.division == division)
        {
            const auto device = a.name.isNotEmpty() ? a.name : a.device;
            return a.channel < 1
                       ? i18n::translateWithArgs ("%1, tous les canaux", { device })
                       : i18n::translateWithArgs ("%1, canal %2", { device, juce::String (a.channel) });
        }
    return utf8 ("—");
}

void SettingsPanel::InstrumentPage::setSoundStatus (const juce::String& status)
{
    warning.setText (status, juce::dontSendNotification);
    warning.setVisible (status.isNotEmpty());
    resized();
}

// Reports nothing, neither a cancel nor a console change, so the caller does not get its own
// console back.
void SettingsPanel::InstrumentPage::setConsole (const organ::Console& console)
{
    assignments = console;
    learnPending = false;
    refreshLearnRows();
}

void SettingsPanel::InstrumentPage::cancelLearn()
{
    if (!learnPending)
        return;
    // Cleared before the callback, so a callback that comes back into this page finds it idle and
    // the cancel is reported once.
    learnPending = false;
    if (dialog.onCancelLearn)
        dialog.onCancelLearn();
    refreshLearnRows();
}

void SettingsPanel::InstrumentPage::startLearn (organ::Division division)
{
    if (learnPending && learning == (int) division)
    {
        cancelLearn();
        return;
    }
    // Moving a pending learn to another division is no cancel: the main screen re-arms it.
    learnPending = true;
    learning = (int) division;
    // State and rows are up to date before the callback runs, so a callback that answers at once
    // with setConsole is not overwritten afterwards.
    refreshLearnRows();
    if (dialog.onLearnDivision)
        dialog.onLearnDivision (division);
}

void SettingsPanel::InstrumentPage::clearDivision (organ::Division division)
{
    // Ends any pending learn, whichever row it belongs to, so the listener hears of the cancel
    // before it gets the changed console.
    cancelLearn();
    auto& b = assignments.bindings;
    // Removes every binding of the division, not just the first one that deviceLabel shows.
    b.erase (
        std::remove_if (b.begin(), b.end(), [division] (const auto& a) { return a.division == division; }),
        b.end());
    refreshLearnRows();
    if (dialog.onConsoleChanged)
        dialog.onConsoleChanged (assignments);
}

void SettingsPanel::InstrumentPage::clearConsole()
{
    cancelLearn();
    assignments.bindings.clear();
    refreshLearnRows();
    if (dialog.onConsoleChanged)
        dialog.onConsoleChanged (assignments);
}

// Serves both the toggle and the list, and passes on the two values together whichever one
// changed.
void SettingsPanel::InstrumentPage::reportSplit()
{
    const int id = split.getSelectedId();
    const int note = id >= 1 && id <= (int) splitNotes.size() ? splitNotes[(size_t) id - 1] : defaultSplit;
    if (dialog.onPedalSplitChanged)
        dialog.onPedalSplitChanged (splitOn.getToggleState(), note);
}

// Without warning or notes the height is 180: 28 of margins, 124 for the two headed lists, 18 and
// 10 of gaps. The organ section adds 316: 150 down to the rows, 136 for four rows and 30 for the
// last button.
int SettingsPanel::InstrumentPage::preferredHeight() const
{
    // What resized takes from the top, in the same order.
    int height = 2 * marginY + 2 * (headingHeight + headingGap + listHeight) + sectionGap + afterLists;
    // The heights of the notes depend on the page's width, so that has to be set before the result
    // means anything.
    const int width = getWidth() - 2 * marginX;
    if (hasWarning())
        height += noteHeightFor (warning, width, warningHeight) + warningGap;
    height += noteHeightFor (notes, width, noteHeight);
    if (organVisible)
        height += 8 + headingHeight + 4 + 28 + 4 + listHeight + 14 + hintHeight + 6
                  + (int) rows.size() * (rowHeight + rowGap) + 2 + 28;
    return height;
}

void SettingsPanel::InstrumentPage::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (marginX, marginY);
    categoryTitle.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (headingGap);
    category.setBounds (area.removeFromTop (listHeight));
    area.removeFromTop (sectionGap);
    instrumentTitle.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (headingGap);
    instrument.setBounds (area.removeFromTop (listHeight));
    area.removeFromTop (afterLists);

    if (hasWarning())
    {
        warning.setBounds (area.removeFromTop (noteHeightFor (warning, area.getWidth(), warningHeight)));
        area.removeFromTop (warningGap);
    }
    notes.setBounds (area.removeFromTop (noteHeightFor (notes, area.getWidth(), noteHeight)));
    if (!organVisible)
        return;

    area.removeFromTop (8);
    organTitle.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (4);
    splitOn.setBounds (area.removeFromTop (28));
    area.removeFromTop (4);
    auto splitRow = area.removeFromTop (listHeight);
    split.setBounds (splitRow.removeFromRight (juce::jmin (splitRow.getWidth(), splitListWidth)));
    splitRow.removeFromRight (juce::jmin (splitRow.getWidth(), 8));
    splitText.setBounds (splitRow);
    area.removeFromTop (14);
    hint.setBounds (area.removeFromTop (hintHeight));
    area.removeFromTop (6);

    for (auto& r : rows)
    {
        auto line = area.removeFromTop (rowHeight);
        area.removeFromTop (rowGap);
        r.name.setBounds (line.removeFromLeft (juce::jmin (line.getWidth(), nameWidth)));
        r.clear.setBounds (line.removeFromRight (juce::jmin (line.getWidth(), clearWidth)));
        line.removeFromRight (juce::jmin (line.getWidth(), columnGap));
        // In a row of 400 px, the name, "Effacer" and a gap leave 236. A learning row gives all of
        // it to the button with its longer prompt; otherwise the button takes 104, a gap 6, and
        // the device text the remaining 126.
        if (learnPending && learning == (int) r.division)
        {
            r.learn.setBounds (line);
            continue;
        }
        r.learn.setBounds (line.removeFromRight (juce::jmin (line.getWidth(), learnWidth)));
        line.removeFromRight (juce::jmin (line.getWidth(), columnGap));
        r.device.setBounds (line);
    }
    area.removeFromTop (2);
    noConsole.setBounds (area.removeFromTop (28).withWidth (juce::jmin (area.getWidth(), noConsoleWidth)));
}
} // namespace mv
