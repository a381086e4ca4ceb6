/*
 * Edits one working copy of the custom colours, which the note, finger and hand cells, the mode
 * buttons, the list of starting palettes and the reset button all write into. A cell's change goes
 * into the copy and on to applyColours(), which stores it, updates the preview strip and calls the
 * listener. Changes to the mode or to the whole set also go through refreshCells(), since the
 * controls do not follow the copy by themselves. The three sets of cells share one area, and the
 * mode decides which of them is visible.
 */
#include "CustomPaletteEditor.h"

#include "i18n/Translation.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "song/Accidentals.h"
#include "views/PaletteGroups.h"

namespace mv
{
namespace
{
constexpr int modeRadioGroup = 7101;

// Pitch classes of the white keys C D E F G A B, and of the black keys with the white key to
// their left (0 = C ... 6 = B).
constexpr std::array<int, 7> whitePitchClasses{ 0, 2, 4, 5, 7, 9, 11 };
// The pair { 6, 3 } is F sharp, to the right of white key 3 (F). White keys 2 (E) and 6 (B) have
// no pair, as no black key follows them.
constexpr std::array<std::pair<int, int>, 5> blackKeys{
    { { 1, 0 }, { 3, 1 }, { 6, 3 }, { 8, 4 }, { 10, 5 } }
};

void styleLabel (juce::Label& label, const juce::String& text, float height, bool bold, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
    label.setBorderSize ({});
}

const keycolours::Palette& customPalette()
{
    // The table always holds its "custom" row; fall back to the default rather than crash.
    if (const auto* custom = keycolours::findPalette ("custom"))
        return *custom;
    return keycolours::defaultPalette();
}
} // namespace

// refreshCells() comes last because it fills and lays out the cells, labels and buttons set up
// before it. It also decides which cells and which extra hint are visible: until then they are
// only added hidden.
CustomPaletteEditor::CustomPaletteEditor()
    : colours (keycolours::currentCustomColours())
{
    styleLabel (title, i18n::translate ("Mes couleurs"), 18.0f, true, theme::textOnDark);
    styleLabel (subtitle, i18n::translate ("Les touches se colorent…"), 15.0f, false, theme::textOnDark);
    styleLabel (hint, i18n::translate ("Appuie sur une couleur pour la changer."), 13.0f, false,
                theme::mutedOnDark);
    styleLabel (
        fingerHint,
        i18n::translate ("Doigts 1 à 5 (du pouce à l'auriculaire), puis « ? » : le doigt que la partition "
                         "n'indique pas."),
        13.0f, false, theme::mutedOnDark);
    styleLabel (handHint, i18n::translate ("La droite, la gauche et le pédalier (orgue)."), 13.0f, false,
                theme::mutedOnDark);
    fingerHint.setJustificationType (juce::Justification::topLeft);
    for (auto* label : { &hint, &fingerHint, &handHint })
        label->setMinimumHorizontalScale (1.0f); // wrap rather than squeeze
    for (auto* label : { &title, &subtitle, &hint })
        addAndMakeVisible (*label);
    addChildComponent (fingerHint);
    addChildComponent (handHint);

    // The order must match the values of CustomColours::Mode, as chooseMode() casts the index to
    // that type.
    const std::array<std::pair<const char*, const char*>, 3> modes{ {
        { MV_TRANSLATABLE ("Par note"),
          MV_TRANSLATABLE ("Une couleur par note : douze, touches noires comprises") },
        { MV_TRANSLATABLE ("Par doigt"), MV_TRANSLATABLE ("Une couleur par doigt, la même aux deux mains") },
        { MV_TRANSLATABLE ("Par main"), MV_TRANSLATABLE ("Une couleur par main, et une pour le pédalier") },
    } };
    for (int i = 0; i < 3; ++i)
    {
        auto& button = *modeButtons[(size_t) i];
        button.setButtonText (i18n::translate (modes[(size_t) i].first));
        button.setTooltip (i18n::translate (modes[(size_t) i].second));
        button.setClickingTogglesState (true);
        button.setRadioGroupId (modeRadioGroup, juce::dontSendNotification);
        button.setColour (juce::TextButton::buttonOnColourId, theme::accent);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button.onClick = [this, i] { chooseMode (i); };
        addAndMakeVisible (button);
    }

    for (int i = 0; i < 12; ++i)
    {
        auto& cell = noteCells[(size_t) i];
        cell.onPressed = [this, i]
        {
            if (onPreviewNote)
                onPreviewNote (60 + i);
        };
        cell.onColourChanged = [this, i] (juce::Colour c)
        {
            colours.notes[(size_t) i] = c;
            applyColours();
        };
        // An octave of piano keys, C at the left in every language.
        layout::keepUnmirrored (cell);
        addChildComponent (cell);
    }
    // The black keys lie over the white ones, as on a piano.
    for (const auto& [pitchClass, whiteLeft] : blackKeys)
    {
        juce::ignoreUnused (whiteLeft);
        // The cells were added in pitch order, so without this D (2) would lie over C sharp (1)
        // and cover part of it. The false leaves the keyboard focus alone.
        noteCells[(size_t) pitchClass].toFront (false);
    }
    for (int j = 0; j < 6; ++j)
    {
        fingerCells[(size_t) j].onColourChanged = [this, j] (juce::Colour c)
        {
            colours.fingers[(size_t) j] = c;
            applyColours();
        };
        addChildComponent (fingerCells[(size_t) j]);
    }
    for (int k = 0; k < 3; ++k)
    {
        // The conditional yields the member itself, not a copy, so the assignment lands in
        // colours. The order right, left, pedal is the one refreshCells() uses too.
        handCells[(size_t) k].onColourChanged = [this, k] (juce::Colour c)
        {
            (k == 0 ? colours.rightHand : k == 1 ? colours.leftHand : colours.pedal) = c;
            applyColours();
        };
        addChildComponent (handCells[(size_t) k]);
    }

    startFrom.setTextWhenNothingSelected (i18n::translate ("Partir de…"));
    startFrom.setTooltip (
        i18n::translate ("Copie une palette dans la tienne, puis change les couleurs qui ne te vont pas"));
    const auto& table = keycolours::palettes();
    for (const auto& group : keycolours::paletteGroups())
    {
        if (juce::String (group.id) == "custom")
            continue;
        startFrom.addSectionHeading (group.name());
        // The outer loop keeps the group's own order, while the id comes from the table: row 4
        // gets id 5, because 0 means no selection in a ComboBox. A member that the table lacks
        // adds no item.
        for (const char* member : group.members)
            for (size_t index = 0; index < table.size(); ++index)
                if (juce::String (table[index].id) == member)
                    startFrom.addItem (table[index].name(), (int) index + 1);
    }
    startFrom.onChange = [this] { startFromPalette(); };
    addAndMakeVisible (startFrom);

    reset.setButtonText (i18n::translate ("Tout réinitialiser"));
    reset.setTooltip (i18n::translate ("Remet les couleurs de départ"));
    reset.onClick = [this]
    {
        // A fresh object resets the mode as well as the colours, so the visible set of cells can
        // change too.
        colours = keycolours::CustomColours();
        refreshCells();
        applyColours();
    };
    addAndMakeVisible (reset);

    strip.setPalette (customPalette());
    addAndMakeVisible (strip);

    back.setButtonText (i18n::translate ("Retour"));
    back.onClick = [this]
    {
        if (onBack)
            onBack();
    };
    addAndMakeVisible (back);

    refreshCells();
}

// The cells and mode buttons keep showing the old values until refreshCells() is called.
void CustomPaletteEditor::loadStoredColours() { colours = keycolours::currentCustomColours(); }

// Changes the working copy alone: the controls follow at the next refreshCells(), the stored
// colours at the next applyColours().
void CustomPaletteEditor::setMode (keycolours::CustomColours::Mode mode) { colours.mode = mode; }

// The store must come first, since the strip takes its palette from the custom row that
// setCustomColours() rewrites. The listener runs last, after the strip has been given the new
// palette.
void CustomPaletteEditor::applyColours()
{
    keycolours::setCustomColours (colours);
    strip.setPalette (customPalette());
    if (onColoursChanged)
        onColoursChanged (colours);
}

void CustomPaletteEditor::refreshCells()
{
    // Any mode other than finger or hand is shown as per note, so one set of cells is always
    // visible; colours.mode itself stays as it is.
    const int m =
        (colours.mode == keycolours::CustomColours::finger || colours.mode == keycolours::CustomColours::hand)
            ? (int) colours.mode
            : 0;
    // Without notification, or setting these states would call onClick and lead back into
    // chooseMode().
    for (int i = 0; i < 3; ++i)
        modeButtons[(size_t) i]->setToggleState (i == m, juce::dontSendNotification);

    for (int i = 0; i < 12; ++i)
    {
        auto& cell = noteCells[(size_t) i];
        cell.setColour (colours.notes[(size_t) i]);
        cell.setCaption (pitchName (60 + i));
        cell.setVisible (m == 0);
    }
    for (int j = 0; j < 6; ++j)
    {
        auto& cell = fingerCells[(size_t) j];
        cell.setColour (colours.fingers[(size_t) j]);
        cell.setCaption (j < 5 ? juce::String (j + 1) : juce::String ("?"));
        cell.setVisible (m == 1);
    }
    const std::array<juce::Colour, 3> hands{ colours.rightHand, colours.leftHand, colours.pedal };
    const std::array<const char*, 3> handNames{ MV_TRANSLATABLE ("Main droite"),
                                                MV_TRANSLATABLE ("Main gauche"), MV_TRANSLATABLE ("Pédale") };
    for (int k = 0; k < 3; ++k)
    {
        auto& cell = handCells[(size_t) k];
        cell.setColour (hands[(size_t) k]);
        cell.setCaption (i18n::translate (handNames[(size_t) k]));
        cell.setVisible (m == 2);
    }
    fingerHint.setVisible (m == 1);
    handHint.setVisible (m == 2);

    // This shows the stored palette, not the working copy: a caller with edits not yet stored has
    // to call applyColours() afterwards, as chooseMode() and startFromPalette() do.
    strip.setPalette (customPalette());
    strip.repaint();
    resized();
}

void CustomPaletteEditor::chooseMode (int mode)
{
    // The buttons form a radio group: only the click that turns a button on changes the mode.
    if (!modeButtons[(size_t) mode]->getToggleState())
        return;
    colours.mode = (keycolours::CustomColours::Mode) mode;
    refreshCells();
    applyColours();
}

void CustomPaletteEditor::startFromPalette()
{
    const int id = startFrom.getSelectedId();
    const auto& table = keycolours::palettes();
    // Id 0 means that nothing is selected. Valid ids are the table row + 1, so id 3 picks row 2.
    if (id < 1 || id > (int) table.size())
        return;
    colours = keycolours::customFromPalette (colours, table[(size_t) id - 1]);
    // Back to "Partir de…", so that the same palette can be chosen again at once.
    startFrom.setSelectedId (0, juce::dontSendNotification);
    refreshCells();
    applyColours();
}

void CustomPaletteEditor::paint (juce::Graphics& g) { g.fillAll (theme::darkBackground); }

void CustomPaletteEditor::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (20, 14);
    // area shrinks with each row cut from it, so this copy keeps the full rectangle for placing
    // the back button in its bottom right corner.
    const auto inner = area;

    title.setBounds (area.removeFromTop (28));
    area.removeFromTop (8);
    subtitle.setBounds (area.removeFromTop (22));
    area.removeFromTop (4);

    auto modeRow = area.removeFromTop (32);
    const int modeWidth = (modeRow.getWidth() - 12) / 3;
    for (auto* button : modeButtons)
    {
        button->setBounds (modeRow.removeFromLeft (juce::jmin (modeRow.getWidth(), modeWidth)));
        modeRow.removeFromLeft (6);
    }

    area.removeFromTop (14);
    layOutCells (area.removeFromTop (juce::jmin (area.getHeight(), 200)));

    area.removeFromTop (4);
    hint.setBounds (area.removeFromTop (22));
    area.removeFromTop (14);

    auto row = area.removeFromTop (32);
    reset.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 150)));
    row.removeFromRight (juce::jmin (row.getWidth(), 10));
    startFrom.setBounds (row);

    area.removeFromTop (14);
    strip.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 52)));

    // Where the dialog's "Fermer" sits.
    back.setBounds (inner.getRight() - 110, inner.getBottom() - 34, 110, 34);
}

// Places all three sets in the same area, hidden ones too, so a change of mode only has to change
// what is visible.
void CustomPaletteEditor::layOutCells (juce::Rectangle<int> area)
{
    const int left = area.getX();
    const int top = area.getY();
    const int width = area.getWidth();
    const int height = area.getHeight();

    // One octave of a piano: seven white keys side by side, the black ones over them.
    const int a = width / 7;
    for (size_t k = 0; k < whitePitchClasses.size(); ++k)
        noteCells[(size_t) whitePitchClasses[k]].setBounds (left + a * (int) k, top, a, height);
    // Each black key is 6/10 of a white key wide and starts 3/10 before the line between its two
    // white neighbours, which centres it on that line. With a width of 460, a is 65, so C sharp
    // starts at 65 - 19 = 46 and is 39 wide.
    for (const auto& [pitchClass, whiteLeft] : blackKeys)
        noteCells[(size_t) pitchClass].setBounds (left + a * (whiteLeft + 1) - 3 * a / 10, top, 6 * a / 10,
                                                  6 * height / 10);

    // The 40 are five gaps of 8: at a width of 460 each cell is 70 wide and the last one runs from
    // 390 to 460.
    const int fingerWidth = (width - 40) / 6;
    for (int j = 0; j < 6; ++j)
        fingerCells[(size_t) j].setBounds (left + j * (fingerWidth + 8), top, fingerWidth, 110);
    fingerHint.setBounds (left, top + 118, width, 40);

    const int handWidth = (width - 24) / 3;
    for (int k = 0; k < 3; ++k)
        handCells[(size_t) k].setBounds (left + k * (handWidth + 12), top, handWidth, 110);
    handHint.setBounds (left, top + 118, width, 24);
}
} // namespace mv
