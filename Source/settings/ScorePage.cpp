/*
 * Builds three labelled two-choice lists from one table, with a explanatory note below them. The
 * lists are the only state: the initial options merely select an item in each, and options() reads
 * the selections back into a new record. A change in any list sends that whole record to the
 * function given at construction.
 */
#include "ScorePage.h"

#include "i18n/Translation.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"

namespace mv::solfege
{
namespace
{
constexpr int marginX = 20, marginY = 14, rowHeight = 30, rowGap = 10, noteGap = 6, noteHeight = 60;
constexpr int labelWidth = 170;
} // namespace

ScorePage::ScorePage (const ScoreOptions& initial, std::function<void (const ScoreOptions&)> change)
    : onChange (std::move (change))
{
    // One row of the page. The position in the table is the index that options() reads, so
    // reordering rows here means changing the indices there as well.
    struct Row
    {
        const char* label;
        const char* first;
        const char* second;
        const char* tooltip;
        // Item 2 is selected when true, item 1 otherwise; an accidentals or namesPlace value other
        // than 1 therefore shows the first choice and is reported back as 0.
        bool secondChosen;
    };
    const std::array<Row, 3> rows{ {
        { MV_TRANSLATABLE ("Altérations"), MV_TRANSLATABLE ("Devant chaque note altérée"),
          MV_TRANSLATABLE ("Armure à la clé"),
          MV_TRANSLATABLE (
              "Devant chaque note altérée : plus facile pour débuter. Armure à la clé : comme une vraie "
              "partition, les dièses ou les bémols de la tonalité sont écrits une fois après la clé, et "
              "seules les autres altérations sont écrites devant la note, jusqu'à la barre de mesure."),
          initial.accidentals == 1 },
        { MV_TRANSLATABLE ("Nom des notes"), MV_TRANSLATABLE ("Sous la note"),
          MV_TRANSLATABLE ("Au-dessus de la note"), nullptr, initial.namesPlace == 1 },
        { MV_TRANSLATABLE ("Couleur des notes"), MV_TRANSLATABLE ("Encre noire"),
          MV_TRANSLATABLE ("Code couleur"),
          MV_TRANSLATABLE (
              "Code couleur : toutes les notes de la partition prennent la couleur du code choisi dans "
              "Affichage, pas seulement la note à jouer."),
          initial.colourNotes },
    } };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& label = labels[i];
        label.setText (i18n::translate (rows[i].label), juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, theme::textOnDark);
        label.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);

        auto& list = lists[i];
        list.addItem (i18n::translate (rows[i].first), 1);
        list.addItem (i18n::translate (rows[i].second), 2);
        // The note names row has no tooltip, and its null pointer must not reach translate.
        if (rows[i].tooltip != nullptr)
            list.setTooltip (i18n::translate (rows[i].tooltip));
        list.setSelectedId (rows[i].secondChosen ? 2 : 1, juce::dontSendNotification);
        list.onChange = [this]
        {
            // Inside the lambda this name is the page's own function, not the list's onChange that
            // is being assigned; calling it while empty would throw.
            if (onChange)
                onChange (options());
        };
        addAndMakeVisible (list);
    }

    note.setText (i18n::translate ("Le nom des notes s'affiche quand « Noms des notes » est coché dans "
                                   "Affichage. Le code couleur est celui d'Affichage."),
                  juce::dontSendNotification);
    note.setColour (juce::Label::textColourId, theme::textOnDark.withAlpha (0.75f));
    note.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (note);
}

ScoreOptions ScorePage::options() const
{
    // Ids are 1 and 2 because a ComboBox keeps 0 for "nothing selected", which would count as the
    // first choice here.
    ScoreOptions o;
    o.accidentals = lists[0].getSelectedId() == 2 ? 1 : 0;
    o.namesPlace = lists[1].getSelectedId() == 2 ? 1 : 0;
    o.colourNotes = lists[2].getSelectedId() == 2;
    return o;
}

void ScorePage::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (marginX, marginY);
    for (size_t i = 0; i < lists.size(); ++i)
    {
        auto row = area.removeFromTop (rowHeight);
        area.removeFromTop (rowGap);
        // The label takes at most half the row: a page 460 wide leaves 420, split 170 and 250,
        // while one 300 wide leaves 260, split 130 and 130.
        labels[i].setBounds (row.removeFromLeft (juce::jmin (row.getWidth() / 2, labelWidth)));
        lists[i].setBounds (row);
    }
    area.removeFromTop (noteGap);
    // Three rows of 30 + 10 and the gap of 6 put the note at y = 140; on a short page it gets only
    // the height that is left.
    note.setBounds (area.removeFromTop (noteHeight));
}
} // namespace mv::solfege
