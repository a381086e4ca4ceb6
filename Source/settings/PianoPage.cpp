/*
 * Builds the settings page for the sound source, MIDI output, microphone and computer keyboards.
 * The constructor fills the controls from a Values snapshot without notifying, then each user
 * change goes straight to an optional callback on the owning dialog. List item ids carry the
 * meaning, so the code that fills a list and the code that reads it back must use the same
 * mapping. The page keeps only the keyboard layout and the MIDI identifiers as its own state;
 * updatePcRows() derives the keyboard rows from the former and must run after it changes.
 */
#include "PianoPage.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "practice/computerkeys/RawKeys.h"
#include "settings/MicCalibrationPanel.h"

namespace mv
{
namespace
{
constexpr int marginX = 20, marginY = 14;
constexpr int headingHeight = 24, headingGap = 6, listHeight = 32, sectionGap = 18;
constexpr int noteHeight = 60, rowHeight = 30, rowGap = 6, toggleHeight = 28;
constexpr int calibrateWidth = 320, swapWidth = 110;

void styleHeading (juce::Label& label, const char* text)
{
    label.setText (i18n::translate (text), juce::dontSendNotification);
    label.setFont (juce::Font (16.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, theme::textOnDark);
}

void styleNote (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (13.0f));
    label.setColour (juce::Label::textColourId, theme::mutedOnDark);
    label.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 forbids squeezing the text horizontally, so long translations wrap instead of
    // becoming narrow.
    label.setMinimumHorizontalScale (1.0f);
}

/** Captions of keys joined by single spaces, then " …". */
juce::String captionRun (const pckeys::KeyCaptions& captions, std::initializer_list<int> scanCodes)
{
    juce::StringArray keys;
    for (const int code : scanCodes)
        keys.add (captions.caption (code));
    return keys.joinIntoString (" ") + utf8 (" …");
}
} // namespace

// The starting selections are set with dontSendNotification, so opening the page does not report
// the stored settings back as changes.
SettingsPanel::PianoPage::PianoPage (SettingsPanel& owner, const Values& values)
    : dialog (owner)
    , safeDialog (&owner)
    , pcLayout (values.pcLayout)
{
    styleHeading (sourceHeading, MV_TRANSLATABLE ("Le son vient de :"));
    source.addItem (i18n::translate ("l'ordinateur"), 1);
    source.addItem (i18n::translate ("mon piano"), 2);
    source.addItem (i18n::translate ("les deux"), 3);
    source.setTooltip (i18n::translate ("L'ordinateur joue le son lui-même ; « mon piano » envoie les notes "
                                        "au piano par MIDI et c'est lui qui sonne."));
    // The item ids are the sound source values themselves, passed on unchanged by the callback. A
    // stored value out of range is pulled in: 0 selects 1 and 7 selects 3.
    source.setSelectedId (juce::jlimit (1, 3, values.soundSource), juce::dontSendNotification);
    source.onChange = [this]
    {
        // A combo box returns 0 when nothing is selected; that is not a sound source and is not
        // reported.
        if (const int id = source.getSelectedId(); id > 0 && dialog.onSoundSourceChanged)
            dialog.onSoundSourceChanged (id);
    };

    styleHeading (outputHeading, MV_TRANSLATABLE ("Sortie MIDI vers mon piano"));
    output.addItem (i18n::translate ("automatique"), 1);
    int chosenOutput = 1;
    for (const auto& [identifier, name] : values.midiOutputs)
    {
        outputIds.add (identifier);
        // Id 1 is the automatic choice and 0 is reserved by the combo box, so the output at index
        // n gets id n + 2: the first one makes the size 1 and receives id 2.
        const int id = outputIds.size() + 1;
        // An unnamed output shows its identifier, since a combo box item needs a text.
        output.addItem (name.isNotEmpty() ? name : identifier, id);
        // The first match is kept if an identifier occurs twice. A saved output that is not in the
        // list leaves the choice on automatic.
        if (values.midiOutputId.isNotEmpty() && identifier == values.midiOutputId && chosenOutput == 1)
            chosenOutput = id;
    }
    output.setTooltip (i18n::translate ("Sortie MIDI vers le piano (son « mon piano » ou « les deux »)"));
    output.setSelectedId (chosenOutput, juce::dontSendNotification);
    output.onChange = [this]
    {
        const int id = output.getSelectedId();
        if (id < 1 || !dialog.onMidiOutputChanged)
            return;
        // Reverses the numbering above: id 2 gives outputIds[0], while id 1 gives the empty string
        // that stands for automatic.
        dialog.onMidiOutputChanged (id >= 2 && id - 2 < outputIds.size() ? outputIds[id - 2]
                                                                         : juce::String());
    };

    styleNote (midiText,
               i18n::translate ("Pour entendre le son de ton piano, branche-le en MIDI à l'ordinateur, "
                                "puis choisis « mon piano » ou « les deux »."));

    mic.setButtonText (i18n::translate ("Écouter le micro pendant les leçons (piano sans MIDI)"));
    mic.setTooltip (
        i18n::translate ("Les notes de ton piano sont entendues au micro. Calibre d'abord le micro, "
                         "et mets un casque si l'ordinateur joue aussi."));
    mic.setColour (juce::ToggleButton::textColourId, theme::textOnDark);
    mic.setToggleState (values.micListen, juce::dontSendNotification);
    mic.onClick = [this]
    {
        // The button has already flipped when onClick runs, so this is the new state.
        if (dialog.onMicListenChanged)
            dialog.onMicListenChanged (mic.getToggleState());
    };

    calibrate.setButtonText (i18n::translate ("Piano sans MIDI : calibrer le micro…"));
    calibrate.setTooltip (
        i18n::translate ("Silence, touche la plus grave, la plus aiguë, puis un la par octave : "
                         "l'appli apprend ton clavier et son accord."));
    calibrate.onClick = [this]
    {
        // The window may outlive the dialog: a calibration finished after the dialog closed is
        // stored by the window but reported to nobody.
        mic::openCalibrationWindow (getTopLevelComponent(),
                                    [weak = safeDialog]
                                    {
                                        // The callback holds its own copy of the weak pointer
                                        // rather than this, so it touches neither the page nor a
                                        // dialog that has been deleted.
                                        if (auto* d = weak.getComponent(); d != nullptr && d->onMicCalibrated)
                                            d->onMicCalibrated();
                                    });
    };

    styleHeading (keyboardHeading, MV_TRANSLATABLE ("Jouer au clavier de l'ordinateur"));
    // Keys are given by scan code and their letters looked up, so the translated texts contain no
    // fixed key names.
    const pckeys::KeyCaptions captions;
    layout.addItem (i18n::translateWithArgs ("Une rangée : %1",
                                             { captionRun (captions, { 30, 31, 32, 33, 34, 35, 36 }) }),
                    1);
    layout.addItem (
        i18n::translateWithArgs ("Deux rangées : %1 et %2", { captionRun (captions, { 44, 45, 46 }),
                                                              captionRun (captions, { 16, 17, 18 }) }),
        2);
    layout.addItem (i18n::translate ("Non"), 3);
    // A layout value other than twoRows or off selects the first item. The onChange handler
    // applies the reverse mapping; the two must be changed together.
    layout.setSelectedId (pcLayout == pckeys::twoRows ? 2
                          : pcLayout == pckeys::off   ? 3
                                                      : 1,
                          juce::dontSendNotification);
    layout.onChange = [this]
    {
        const int id = layout.getSelectedId();
        // Stored before the callback and before updatePcRows(), which reads the member and not the
        // list.
        pcLayout = id == 2 ? pckeys::twoRows : id == 3 ? pckeys::off : pckeys::oneRow;
        if (dialog.onPcLayoutChanged)
            dialog.onPcLayoutChanged (pcLayout);
        updatePcRows();
    };

    const std::array<int, 2> lowest{ values.pcLowest1, values.pcLowest2 };
    for (size_t k = 0; k < octaves.size(); ++k)
    {
        auto& list = octaves[k];
        // Id n stands for note 12 * n + 12, so the seven items run from 24 to 96 in octaves.
        for (int id = 1; id <= 7; ++id)
            list.addItem (i18n::noteName (12 * id + 12) + " " + juce::String (id), id);
        list.setTooltip (i18n::translate ("Octave du clavier : la note que joue sa touche la plus grave"));
        // Inverse of that formula: 48 gives 48 / 12 - 1 = 3, and 12 * 3 + 12 is 48 again. A note
        // inside an octave is rounded down, so 50 also shows item 3; results outside 1 to 7 are
        // clamped.
        list.setSelectedId (juce::jlimit (1, 7, lowest[k] / 12 - 1), juce::dontSendNotification);
        // k is captured by value because the handler runs long after the loop has ended. The
        // callback receives it counted from 0, while the labels count from 1.
        list.onChange = [this, k]
        {
            const int id = octaves[k].getSelectedId();
            if (id >= 1 && dialog.onPcOctaveChanged)
                dialog.onPcOctaveChanged ((int) k, 12 * id + 12);
        };
        rowLabels[k].setColour (juce::Label::textColourId, theme::textOnDark);
        addAndMakeVisible (rowLabels[k]);
        addAndMakeVisible (list);
    }

    swap.setButtonText (i18n::translate ("Échanger"));
    swap.setTooltip (i18n::translate ("Le clavier 1 devient le 2 et le 2 devient le 1"));
    swap.onClick = [this]
    {
        if (dialog.onSwapPcKeyboards)
            dialog.onSwapPcKeyboards();
    };

    styleNote (hint,
               i18n::translateWithArgs (
                   "Clavier 1 : celui dont tu te sers en premier ; l'appli s'en souvient. Un 2e clavier "
                   "(USB, ou celui du portable) a sa propre octave. En une rangée, %1 et %2 changent "
                   "aussi l'octave en jouant. Les lettres sont écrites sur les touches.",
                   { captions.caption (44), captions.caption (45) }));

    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &sourceHeading, &source, &outputHeading, &output, &midiText,
                                                  &mic, &calibrate, &keyboardHeading, &layout, &swap, &hint })
        addAndMakeVisible (c);

    // Needed once here: the row labels get their text nowhere else, and the rows must start
    // disabled when the layout is off.
    updatePcRows();
}

void SettingsPanel::PianoPage::updatePcRows()
{
    const bool on = pcLayout != pckeys::off;
    // The label reads as an equation with the list beside it, this key = that note. The first key
    // depends on the layout, so the text is rebuilt at each change.
    const auto firstKey = pckeys::keyCaption (pckeys::firstScanCode (pcLayout));
    for (size_t k = 0; k < rowLabels.size(); ++k)
    {
        rowLabels[k].setText (
            i18n::translateWithArgs ("Clavier %1 : %2 =", { juce::String ((int) k + 1), firstKey }),
            juce::dontSendNotification);
        rowLabels[k].setEnabled (on);
        octaves[k].setEnabled (on);
    }
    swap.setEnabled (on);
}

void SettingsPanel::PianoPage::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (marginX, marginY);
    sourceHeading.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (headingGap);
    source.setBounds (area.removeFromTop (listHeight));
    area.removeFromTop (sectionGap);

    outputHeading.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (headingGap);
    output.setBounds (area.removeFromTop (listHeight));
    area.removeFromTop (10);

    midiText.setBounds (area.removeFromTop (noteHeight));
    area.removeFromTop (8);
    mic.setBounds (area.removeFromTop (toggleHeight));
    area.removeFromTop (4);
    // removeFromTop leaves the width of area unchanged, so it does not matter which of the two
    // uses of area is evaluated first. The button is capped at 320 pixels and shrinks on a
    // narrower page.
    calibrate.setBounds (
        area.removeFromTop (listHeight).withWidth (juce::jmin (area.getWidth(), calibrateWidth)));
    area.removeFromTop (sectionGap);

    keyboardHeading.setBounds (area.removeFromTop (headingHeight));
    area.removeFromTop (headingGap);
    layout.setBounds (area.removeFromTop (listHeight));
    area.removeFromTop (rowGap);

    auto row1 = area.removeFromTop (rowHeight);
    // The jmin calls keep a very narrow page from asking for more than is left. With 440 pixels
    // inside the margins, the button and the 8-pixel gap leave 322, so label and list get 161
    // each.
    swap.setBounds (row1.removeFromRight (juce::jmin (row1.getWidth(), swapWidth)));
    row1.removeFromRight (juce::jmin (row1.getWidth(), 8));
    const int labelWidth = row1.getWidth() / 2;
    area.removeFromTop (rowGap);
    // The second row has no button but takes the first row's remaining width, so that labels and
    // lists line up in columns.
    auto row2 = area.removeFromTop (rowHeight).withWidth (row1.getWidth());
    // row is a copy of the rectangle: cutting the label off its left leaves exactly the list's
    // share for the next line.
    for (auto [k, row] : { std::pair<size_t, juce::Rectangle<int>>{ 0, row1 }, { 1, row2 } })
    {
        rowLabels[k].setBounds (row.removeFromLeft (labelWidth));
        octaves[k].setBounds (row);
    }
    area.removeFromTop (rowGap);
    hint.setBounds (area.removeFromTop (noteHeight));
}
} // namespace mv
