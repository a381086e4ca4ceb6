/*
 * Builds the page that picks the key palette and the display options, each set silently from the
 * given values and wired to one of the dialog's callbacks. The page stores no settings itself: a
 * control's handler reads its state back and passes it on if the dialog has set the callback. The
 * palette list also drives refreshPalette(), which updates the strip, the description and the edit
 * button, lays the page out and asks the dialog for a new size when that button appears or
 * disappears.
 */
#include "DisplayPage.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "views/PaletteGroups.h"

namespace mv
{
namespace
{
// Row heights and the gaps above them, top to bottom.
constexpr int margin = 14;
// preferredHeight() adds these up and resized() cuts them off the page from top to bottom. A new
// row has to go into both, or the last controls run out of space.
constexpr int headingHeight = 24, listGap = 6, listHeight = 32, stripGap = 12, stripHeight = 58;
constexpr int bubbleGap = 10, bubbleHeight = 96, afterBubble = 10;
constexpr int editButtonHeight = 30, afterEditButton = 10;
constexpr int toggleGap = 10, toggleHeight = 28, rowGap = 6, rowHeight = 30;

void styleRowLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, theme::textOnDark);
    label.setJustificationType (juce::Justification::centredLeft);
}

void styleToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::String& tooltip, bool on)
{
    toggle.setButtonText (text);
    toggle.setTooltip (tooltip);
    toggle.setColour (juce::ToggleButton::textColourId, theme::textOnDark);
    toggle.setToggleState (on, juce::dontSendNotification);
}
} // namespace

SettingsPanel::DisplayPage::DisplayPage (SettingsPanel& owner, const Values& values)
    : dialog (owner)
{
    title.setText (i18n::translate ("Code couleur des touches"), juce::dontSendNotification);
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, theme::textOnDark);
    addAndMakeVisible (title);

    // Group titles are section headings; a palette's item id is its table index + 1.
    palettes.setTooltip (
        i18n::translate ("Couleur de la touche à jouer au clavier et de la note à jouer sur la portée"));
    const auto& table = keycolours::palettes();
    for (const auto& group : keycolours::paletteGroups())
    {
        palettes.addSectionHeading (group.name());
        // Items follow the group's own order, and the inner loop finds each member's table row.
        // Row 0 gets id 1, as a ComboBox uses 0 for no selection.
        for (const char* member : group.members)
            for (size_t index = 0; index < table.size(); ++index)
                if (juce::String (table[index].id) == member)
                    palettes.addItem (table[index].name(), (int) index + 1);
    }
    // The subtraction below gives the row's index only because paletteOrDefault() returns a
    // reference into this same table: for row 2 it gives 2, so id 3 is selected. With a reference
    // to a copy it would be meaningless.
    const auto& chosen = keycolours::paletteOrDefault (values.paletteId);
    palettes.setSelectedId ((int) (&chosen - table.data()) + 1, juce::dontSendNotification);
    palettes.onChange = [this]
    {
        const int id = palettes.getSelectedId();
        const auto& rows = keycolours::palettes();
        if (id < 1 || id > (int) rows.size())
            return;
        // The page follows the new palette before the dialog hears of it, so the callback finds
        // the strip and the edit button already up to date.
        refreshPalette();
        if (dialog.onPaletteChanged)
            dialog.onPaletteChanged (juce::String (rows[(size_t) id - 1].id));
    };
    addAndMakeVisible (palettes);
    addAndMakeVisible (preview);
    addAndMakeVisible (description);

    editColours.setButtonText (i18n::translate ("Modifier mes couleurs…"));
    editColours.setTooltip (
        i18n::translate ("Choisis la couleur de chaque note, de chaque doigt et de chaque main"));
    editColours.onClick = [this] { dialog.showCustomEditor (true, {}); };
    addChildComponent (editColours);

    styleToggle (noteNames, i18n::translate ("Noms des notes"), {}, values.showNoteNames);
    // JUCE flips the toggle before onClick runs, so the state reported is the new one. The two
    // toggles below work the same way.
    noteNames.onClick = [this]
    {
        if (dialog.onShowNoteNamesChanged)
            dialog.onShowNoteNamesChanged (noteNames.getToggleState());
    };
    styleToggle (fingers, i18n::translate ("Numéros de doigts"),
                 i18n::translate ("Sur la touche à jouer, quand la partition indique les doigts"),
                 values.showFingers);
    fingers.onClick = [this]
    {
        if (dialog.onShowFingersChanged)
            dialog.onShowFingersChanged (fingers.getToggleState());
    };
    styleToggle (funMode, i18n::translate ("Mode fête : étoiles et feux d'artifice"),
                 i18n::translate ("Quand un morceau ou un exercice est réussi"), values.funMode);
    funMode.onClick = [this]
    {
        if (dialog.onFunModeChanged)
            dialog.onFunModeChanged (funMode.getToggleState());
    };
    for (auto* toggle : { &noteNames, &fingers, &funMode })
        addAndMakeVisible (*toggle);

    styleRowLabel (writingLabel, i18n::translate ("Écriture des notes"));
    writing.addItem (i18n::translate ("Simple : le nom de la touche"), 1);
    writing.addItem (i18n::translate ("Solfège : comme la partition"), 2);
    writing.setTooltip (i18n::translate ("Simple : la touche do s'appelle toujours do. Solfège : la note "
                                         "s'écrit comme sur la partition, si dièse "
                                         "par exemple pour la touche do dans la gamme de do dièse mineur."));
    // Id 2 stands for solfège and any other id for simple, here and in onChange, so both must stay
    // in step with the addItem() calls above.
    writing.setSelectedId (values.noteWriting == NoteWriting::solfege ? 2 : 1, juce::dontSendNotification);
    writing.onChange = [this]
    {
        if (dialog.onNoteWritingChanged)
            dialog.onNoteWritingChanged (writing.getSelectedId() == 2 ? NoteWriting::solfege
                                                                      : NoteWriting::simple);
    };

    styleRowLabel (notationLabel, i18n::translate ("Notation"));
    notation.addItem (i18n::noteNamingChoice (false), 1);
    notation.addItem (i18n::noteNamingChoice (true), 2);
    notation.setTooltip (
        i18n::translate ("Nom des notes sur les touches, la portée et les notes qui tombent. "
                         "Lettres : la notation anglaise, la même dans toutes les langues."));
    notation.setSelectedId (values.noteLetters ? 2 : 1, juce::dontSendNotification);
    notation.onChange = [this]
    {
        if (dialog.onNoteLettersChanged)
            dialog.onNoteLettersChanged (notation.getSelectedId() == 2);
        // The legend's note names follow the naming the main screen has just switched to.
        refreshPalette();
    };

    styleRowLabel (editorViewLabel, i18n::translate ("Éditeur : ouvrir en"));
    editorView.addItem (i18n::translate ("Page A4"), 1);
    editorView.addItem (i18n::translate ("Ligne continue"), 2);
    editorView.setTooltip (i18n::translate (
        "La vue de l'éditeur de partition à l'ouverture. Page A4 : la mise en page de l'impression. Ligne "
        "continue : la portée qui défile, comme en leçon."));
    // True is id 1 here, unlike in the notation and paper lists, where true is id 2.
    editorView.setSelectedId (values.editorPaged ? 1 : 2, juce::dontSendNotification);
    editorView.onChange = [this]
    {
        if (dialog.onEditorViewChanged)
            dialog.onEditorViewChanged (editorView.getSelectedId() == 1);
    };

    styleRowLabel (editorPaperLabel, i18n::translate ("Éditeur : papier"));
    editorPaper.addItem (i18n::translate ("A4"), 1);
    editorPaper.addItem (i18n::translate ("Lettre US"), 2);
    editorPaper.setTooltip (i18n::translate ("Format des pages de l'éditeur, de l'impression et du PDF"));
    editorPaper.setSelectedId (values.editorLetter ? 2 : 1, juce::dontSendNotification);
    editorPaper.onChange = [this]
    {
        if (dialog.onEditorPaperChanged)
            dialog.onEditorPaperChanged (editorPaper.getSelectedId() == 2);
    };

    // Labels and lists are paired by index, so rowLabels and rowLists must keep the same order,
    // which is also the order of the rows on screen.
    for (size_t row = 0; row < rowLabels.size(); ++row)
    {
        addAndMakeVisible (*rowLabels[row]);
        addAndMakeVisible (*rowLists[row]);
    }

    // If a custom palette is selected at the start, the edit button becomes visible here, so
    // dialog.updateSize() is called before this constructor returns.
    refreshPalette();
}

// Works from the list's current selection, so that has to be set first. Without a valid selection
// the page stays as it was.
void SettingsPanel::DisplayPage::refreshPalette()
{
    const int id = palettes.getSelectedId();
    const auto& table = keycolours::palettes();
    if (id < 1 || id > (int) table.size())
        return;

    const auto& palette = table[(size_t) id - 1];
    preview.setPalette (palette);
    preview.repaint();
    description.setText (keycolours::paletteDescription (palette.id));
    description.repaint();

    // The visibility has to change before resized(), which leaves room for the button only when it
    // is visible. The dialog is asked for a new size only on a real change, as nothing else here
    // alters preferredHeight().
    const bool wasVisible = editColours.isVisible();
    editColours.setVisible (palette.custom);
    resized();
    if (wasVisible != palette.custom)
        dialog.updateSize();
}

// The part down to the gap under the bubble takes 262, the options 250 and the bottom margin 14,
// which makes 526, or 566 with the edit button's 30 + 10.
int SettingsPanel::DisplayPage::preferredHeight() const
{
    int height = margin + headingHeight + listGap + listHeight + stripGap + stripHeight + bubbleGap
                 + bubbleHeight + afterBubble;
    // isVisible() is the button's own flag, so the height is right even while the page itself is
    // hidden.
    if (editColours.isVisible())
        height += editButtonHeight + afterEditButton;
    // One toggle, four labelled lists, then two more toggles. resized() loops over rowLabels, so a
    // fifth row there needs the 4 changed here as well.
    height += toggleGap + toggleHeight + 4 * (rowGap + rowHeight) + 2 * (rowGap + toggleHeight);
    return height + margin;
}

void SettingsPanel::DisplayPage::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (20, margin);

    title.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (listGap);
    palettes.setBounds (area.removeFromTop (listHeight));
    area.removeFromTop (stripGap);
    preview.setBounds (area.removeFromTop (stripHeight));
    area.removeFromTop (bubbleGap);
    description.setBounds (area.removeFromTop (bubbleHeight));
    area.removeFromTop (afterBubble);

    if (editColours.isVisible())
    {
        editColours.setBounds (
            area.removeFromTop (editButtonHeight).withWidth (juce::jmin (area.getWidth(), 220)));
        area.removeFromTop (afterEditButton);
    }

    area.removeFromTop (toggleGap);
    noteNames.setBounds (area.removeFromTop (toggleHeight));

    for (size_t row = 0; row < rowLabels.size(); ++row)
    {
        area.removeFromTop (rowGap);
        auto line = area.removeFromTop (rowHeight);
        rowLabels[row]->setBounds (
            line.removeFromLeft (juce::jmin (line.getWidth(), line.getWidth() / 2, 170)));
        rowLists[row]->setBounds (line);
    }

    area.removeFromTop (rowGap);
    fingers.setBounds (area.removeFromTop (toggleHeight));
    area.removeFromTop (rowGap);
    funMode.setBounds (area.removeFromTop (toggleHeight));
}
} // namespace mv
