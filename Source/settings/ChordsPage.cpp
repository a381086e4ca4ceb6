/*
 * Edits a private copy of the chord options through lists and toggles. The constructor fills each
 * control from the copy without notifying, then a change by the learner writes one field back and
 * calls report(), which hands the whole record to the dialog's callback. List positions stand for
 * enum values: itemOf() turns a value into an item id and valueOf() turns it back. The constructor
 * sets no size, so the layout waits until the page is given its bounds.
 */
#include "ChordsPage.h"

#include "i18n/Translation.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"

namespace mv
{
namespace
{
constexpr int marginX = 20, marginY = 14;
constexpr int labelHeight = 24, labelGap = 4, listHeight = 30, pairGap = 10;
constexpr int toggleHeight = 28, toggleGap = 4, afterToggles = 18;
constexpr int headingHeight = 24, headingGap = 6, gridRowHeight = 30, gridLabelWidth = 170,
              gridListWidth = 90;
constexpr int noteHeight = 40;

// Takes the untranslated text and translates it here, as fillList() and styleToggle() do, so
// callers pass the French source string and not a translated one.
void styleLabel (juce::Label& label, const char* text)
{
    label.setText (i18n::translate (text), juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, theme::textOnDark);
    label.setJustificationType (juce::Justification::centredLeft);
}

// Ids run from 1 in list order because JUCE keeps 0 for "nothing selected". The order is therefore
// part of the meaning: moving an item changes the value that valueOf() reads from it.
void fillList (juce::ComboBox& list, std::initializer_list<const char*> items, int selected)
{
    int id = 1;
    for (const char* item : items)
        list.addItem (i18n::translate (item), id++);
    list.setSelectedId (selected, juce::dontSendNotification);
}

void styleToggle (juce::ToggleButton& toggle, const char* text, bool on)
{
    toggle.setButtonText (i18n::translate (text));
    toggle.setColour (juce::ToggleButton::textColourId, theme::textOnDark);
    toggle.setToggleState (on, juce::dontSendNotification);
}

/** Item id 1 for value 0 (and anything outside 1..last), else value + 1. */
int itemOf (int value, int last) { return value >= 1 && value <= last ? value + 1 : 1; }

/** Value 0 for item 1 (and no item), else item − 1. */
int valueOf (int item, int last) { return item >= 2 && item <= last + 1 ? item - 1 : 0; }
} // namespace

// The page keeps a reference to the dialog, which must outlive it, but works on its own copy of
// the options. The handlers capture this; they belong to member controls and so go away with the
// page.
SettingsPanel::ChordsPage::ChordsPage (SettingsPanel& owner, const Values& values)
    : dialog (owner)
    , chosen (values.chordOptions)
{
    styleLabel (writingLabel, MV_TRANSLATABLE ("Écriture des accords"));
    // The last argument of itemOf() and valueOf() is the highest enum value, one less than the
    // number of items, and must change along with the list. Value 2 selects id 3, "Masqués", and
    // id 3 reads back as 2. A stored value outside 0..2 shows the first item, while the copy keeps
    // that value until the learner picks another item.
    fillList (writing,
              { MV_TRANSLATABLE ("Nom : La m7, Sol7 (comme la langue)"), MV_TRANSLATABLE ("Code : Am7, G7"),
                MV_TRANSLATABLE ("Masqués") },
              itemOf ((int) chosen.writing, 2));
    writing.setTooltip (i18n::translate (
        "Au-dessus de la portée et dans la grille d'accords. Nom : la notation de la langue (réglage "
        "« Notation » compris). Code : les lettres internationales."));
    writing.onChange = [this]
    {
        chosen.writing = (ChordWriting) valueOf (writing.getSelectedId(), 2);
        report();
    };

    styleLabel (sourceLabel, MV_TRANSLATABLE ("Accords affichés"));
    fillList (source,
              { MV_TRANSLATABLE ("Ceux du morceau, sinon d'après les notes"),
                MV_TRANSLATABLE ("Seulement ceux écrits dans le morceau"),
                MV_TRANSLATABLE ("Toujours d'après les notes") },
              itemOf ((int) chosen.source, 2));
    source.setTooltip (i18n::translate ("Un morceau peut porter ses accords. Sinon, l'appli les reconnaît "
                                        "d'après les notes jouées ; une mesure sans accord sûr reste vide."));
    source.onChange = [this]
    {
        chosen.source = (ChordSource) valueOf (source.getSelectedId(), 2);
        report();
    };

    styleLabel (stepLabel, MV_TRANSLATABLE ("Accords reconnus"));
    // Four items here, so the highest value is 3: "Un par temps" has id 4 and is stored as 3.
    fillList (step,
              { MV_TRANSLATABLE ("Un ou deux par mesure"), MV_TRANSLATABLE ("Un par mesure"),
                MV_TRANSLATABLE ("Un par demi-mesure"), MV_TRANSLATABLE ("Un par temps") },
              itemOf ((int) chosen.step, 3));
    step.onChange = [this]
    {
        chosen.step = (ChordStep) valueOf (step.getSelectedId(), 3);
        report();
    };

    // The vocabulary is a number, not a flag: only 1 shows as ticked, and a click stores 1 or 0.
    styleToggle (simple, MV_TRANSLATABLE ("Accords simples seulement (trois sons)"), chosen.vocabulary == 1);
    simple.setTooltip (i18n::translate (
        "Accords reconnus : majeurs, mineurs, diminués, augmentés, sus et quinte seule ; pas de 7, 6 ni 9."));
    // JUCE flips the toggle before it calls onClick, so getToggleState() already gives the new
    // state.
    simple.onClick = [this]
    {
        chosen.vocabulary = simple.getToggleState() ? 1 : 0;
        report();
    };

    styleToggle (bass, MV_TRANSLATABLE ("Écrire la basse des renversements (Do/Mi)"), chosen.bass);
    bass.onClick = [this]
    {
        chosen.bass = bass.getToggleState();
        report();
    };

    styleLabel (heading, MV_TRANSLATABLE ("Grille d'accords"));
    heading.setFont (juce::Font (16.0f, juce::Font::bold));

    styleLabel (gridLabel, MV_TRANSLATABLE ("Mesures par ligne"));
    // Here the id is the number of bars itself, 2 to 8, so this list needs no itemOf() or
    // valueOf().
    for (int bars = 2; bars <= 8; ++bars)
        gridPerLine.addItem (juce::String (bars), bars);
    // Only the list is clamped: the stored value is reported once the learner picks an item.
    gridPerLine.setSelectedId (juce::jlimit (2, 8, (int) chosen.gridPerLine), juce::dontSendNotification);
    // An empty selection has id 0 and is ignored, which keeps it out of the options. Until an item
    // is picked, a change to another control reports the stored number unclamped: a stored 12
    // shows as 8 but still goes out as 12.
    gridPerLine.onChange = [this]
    {
        if (const int id = gridPerLine.getSelectedId(); id >= 2)
        {
            chosen.gridPerLine = id;
            report();
        }
    };

    styleToggle (percent, MV_TRANSLATABLE ("« % » pour un accord qui continue"), chosen.gridPercent);
    percent.onClick = [this]
    {
        chosen.gridPercent = percent.getToggleState();
        report();
    };

    // The display list stands on the main screen's start side: the left, or the right once
    // the screen is mirrored.
    note.setText (
        i18n::translate (
            layout::mirrored()
                ? MV_TRANSLATABLE (
                    "La grille s'affiche avec « Grille d'accords » dans la liste d'affichage, à droite.")
                : MV_TRANSLATABLE (
                    "La grille s'affiche avec « Grille d'accords » dans la liste d'affichage, à gauche.")),
        juce::dontSendNotification);
    note.setFont (juce::Font (13.0f));
    note.setColour (juce::Label::textColourId, theme::textOnDark.withAlpha (0.75f));
    note.setJustificationType (juce::Justification::topLeft);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &writingLabel, &writing, &sourceLabel, &source, &stepLabel, &step, &simple, &bass, &heading,
             &gridLabel, &gridPerLine, &percent, &note })
        addAndMakeVisible (c);
}

// The callback is looked up on the dialog at each report, so it can be set after the page is
// built; while it is empty, the change stays in the page's copy.
void SettingsPanel::ChordsPage::report()
{
    if (dialog.onChordOptionsChanged)
        dialog.onChordOptionsChanged (chosen);
}

// Rows are cut from the top in reading order, so each removeFromTop() depends on those before it.
// The full column takes 454 pixels: 204 for the three label and list pairs, 78 for the toggles,
// 144 from the heading to the note, and 28 of margins. In a shorter page the last rows are
// squeezed first, beginning with the note.
void SettingsPanel::ChordsPage::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (marginX, marginY);
    for (auto [label, list] : { std::pair<juce::Label*, juce::ComboBox*>{ &writingLabel, &writing },
                                { &sourceLabel, &source },
                                { &stepLabel, &step } })
    {
        label->setBounds (area.removeFromTop (labelHeight));
        area.removeFromTop (labelGap);
        list->setBounds (area.removeFromTop (listHeight));
        area.removeFromTop (pairGap);
    }
    simple.setBounds (area.removeFromTop (toggleHeight));
    area.removeFromTop (toggleGap);
    bass.setBounds (area.removeFromTop (toggleHeight));
    area.removeFromTop (afterToggles);

    heading.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (headingGap);
    auto row = area.removeFromTop (gridRowHeight);
    // The label gets at most half the row, which leaves room for the list: a row of 300 gives 150
    // to the label and 90 to the list, a row of 400 gives 170 and 90.
    gridLabel.setBounds (row.removeFromLeft (juce::jmin (row.getWidth() / 2, gridLabelWidth)));
    gridPerLine.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), gridListWidth)));

    area.removeFromTop (headingGap);
    percent.setBounds (area.removeFromTop (toggleHeight));
    area.removeFromTop (pairGap);
    note.setBounds (area.removeFromTop (noteHeight));
}
} // namespace mv
