/*
 * Exercises the editor for the learner's own colours: its three modes, the list that copies a
 * ready-made palette, the reset button, the cell layout and the colour picker. The tests share a
 * fixture that opens the editor inside a settings panel and records the panel's callbacks. A
 * change is followed from the control to the reported colours, the program-wide custom colours,
 * the cells and, in one test, the strip on the display page. The custom colours are global, so
 * each fixture holds a guard object for them. The tests that need the picker assert a screen
 * first, because it opens in its own window.
 */
#include "SettingsTestSupport.h"

#include "look/Theme.h"
#include "settings/ColourPicker.h"
#include "settings/DisplayPage.h"
#include "views/KeyColours.h"

#include <numeric>

using namespace settingstest;
using Mode = mv::keycolours::CustomColours::Mode;

namespace
{
// Position of a palette in the table, or -1 when the id is not there. Menu item ids are this
// position plus one. Callers that index the table with the result must pass an id that exists.
int indexOf (const char* id)
{
    const auto& table = mv::keycolours::palettes();
    for (size_t i = 0; i < table.size(); ++i)
        if (juce::String (table[i].id) == id)
            return (int) i;
    return -1;
}

// Counts the visible cells as { notes, fingers, hands }, so each mode has one signature: { 12, 0,
// 0 }, { 0, 6, 0 } or { 0, 0, 3 }. It reads each cell's own visibility flag, which needs no window
// on screen.
std::vector<int> visibleCells (mv::CustomPaletteEditor& editor)
{
    std::vector<int> counts (3, 0);
    for (int i = 0; i < 12; ++i)
        counts[0] += editor.noteCell (i).isVisible() ? 1 : 0;
    for (int j = 0; j < 6; ++j)
        counts[1] += editor.fingerCell (j).isVisible() ? 1 : 0;
    for (int k = 0; k < 3; ++k)
        counts[2] += editor.handCell (k).isVisible() ? 1 : 0;
    return counts;
}

/** A panel on the custom palette with the colour editor open. */
struct OpenEditor
{
    // Declared first, so it exists before the panel is built and is destroyed after the panel.
    FreshCustomColours fresh;
    std::unique_ptr<mv::SettingsPanel> panel;
    Reports reports;

    OpenEditor()
    {
        mv::SettingsPanel::Values values;
        values.paletteId = "custom";
        panel = std::make_unique<mv::SettingsPanel> (values);
        // Installed before the editor opens, so a report caused by the opening itself would be
        // counted too.
        reports.install (*panel);
        panel->showCustomEditor (true, {});
    }

    mv::CustomPaletteEditor& editor() { return panel->customEditor(); }
};
} // namespace

TEST (CustomPaletteEditor, ByHandThenBackReportsOnceAndTheDisplayStripFollows)
{
    OpenEditor open;
    auto& editor = open.editor();
    EXPECT_EQ (visibleCells (editor), (std::vector<int>{ 12, 0, 0 }));

    // The mode button alone makes the one report. Going back adds none, which the total of 1 below
    // confirms.
    click (editor.modeButton (Mode::hand));
    EXPECT_EQ (visibleCells (editor), (std::vector<int>{ 0, 0, 3 }));
    EXPECT_TRUE (editor.handHintLabel().isVisible());
    EXPECT_FALSE (editor.fingerHintLabel().isVisible());
    click (editor.backButton());

    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (open.reports.total(), 1) << open.reports.summary();
    EXPECT_EQ (open.reports.count ("onCustomColoursChanged"), 1);
    EXPECT_EQ (open.reports.colours.mode, Mode::hand);
    EXPECT_EQ (mv::keycolours::currentCustomColours().mode, Mode::hand);

    // The Display page's strip now shows right hand, left hand and pedal.
    auto& strip = open.panel->displayPage()->strip();
    const auto image = snapshot (strip);
    const mv::keycolours::CustomColours defaults;
    const juce::Colour expected[] = { defaults.rightHand, defaults.leftHand, defaults.pedal };
    for (int i = 0; i < 3; ++i)
    {
        // The strip is drawn for three hand entries, so the geometry is asked for with the same
        // count and the hands flag. Row 8 lies above the label, where the swatch is plain colour.
        const auto swatch = mv::PaletteStrip::swatchGeometry (strip.getLocalBounds().toFloat(), i, 3, true);
        EXPECT_EQ (image.getPixelAt ((int) swatch.area.getCentreX(), 8), expected[i]) << i;
    }
}

TEST (CustomPaletteEditor, StartFromAFingersPaletteSwitchesToFingersAndClearsTheList)
{
    OpenEditor open;
    auto& editor = open.editor();
    const auto& fingers = mv::keycolours::palettes()[(size_t) indexOf ("fingers")];
    const auto notesBefore = editor.getColours().notes;

    // The same palette is picked twice. A ComboBox ignores a pick of the item it already shows, so
    // the second report arrives only because the list went back to no selection after the first.
    for (int round = 1; round <= 2; ++round)
    {
        choose (editor.startFromList(), indexOf ("fingers") + 1);
        EXPECT_EQ (open.reports.count ("onCustomColoursChanged"), round);
        EXPECT_EQ (open.reports.colours.mode, Mode::finger);
        // The palette supplies five finger colours to compare. The sixth cell, captioned "?", is
        // checked by its caption only.
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ (open.reports.colours.fingers[(size_t) j], fingers.fingers[(size_t) j]) << j;
        // Taking finger colours leaves the note colours as they were, so a return to the note mode
        // loses nothing.
        EXPECT_EQ (open.reports.colours.notes, notesBefore);
        EXPECT_EQ (editor.startFromList().getSelectedId(), 0);
        EXPECT_EQ (editor.startFromList().getTextWhenNothingSelected(),
                   juce::String::fromUTF8 ("Partir de…"));
        EXPECT_TRUE (editor.modeButton (Mode::finger).getToggleState());
        EXPECT_EQ (visibleCells (editor), (std::vector<int>{ 0, 6, 0 }));
        EXPECT_TRUE (editor.fingerHintLabel().isVisible());
        EXPECT_EQ (editor.fingerCell (0).getColour(), fingers.fingers[0]);
        EXPECT_EQ (editor.fingerCell (5).getCaption(), "?");
    }
    EXPECT_EQ (open.reports.total(), 2) << open.reports.summary();

    // A note palette gives back the per-note mode with the palette's twelve colours.
    choose (editor.startFromList(), indexOf ("wheel") + 1);
    EXPECT_EQ (open.reports.colours.mode, Mode::note);
    const auto& wheel = mv::keycolours::palettes()[(size_t) indexOf ("wheel")];
    // Note 63 is 5 * 12 + 3, so it has the pitch class of index 3, D sharp.
    EXPECT_EQ (open.reports.colours.notes[3], mv::keycolours::colourForNote (wheel, 63, 0));
    EXPECT_EQ (editor.noteCell (3).getColour(), open.reports.colours.notes[3]);
}

TEST (CustomPaletteEditor, StartFromListsEveryPaletteButTheCustomOne)
{
    OpenEditor open;
    auto& list = open.editor().startFromList();
    juce::StringArray headings;
    std::vector<int> ids;
    // The iterator stays on the top level of the menu and yields section headings as well as
    // items, so the two are separated here.
    for (juce::PopupMenu::MenuItemIterator it (*list.getRootMenu()); it.next();)
    {
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);
        else
            ids.push_back (it.getItem().itemID);
    }
    EXPECT_EQ (headings.size(), 4);
    EXPECT_FALSE (headings.contains (juce::String::fromUTF8 ("Personnalisée")));
    // The display page offers 21 palettes under five headings. Without the custom one and its
    // heading, 20 and four remain.
    EXPECT_EQ (ids.size(), 20u);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), indexOf ("custom") + 1), 0);
    EXPECT_EQ (ids.front(), indexOf ("hands") + 1);
}

TEST (CustomPaletteEditor, ResetReportsTheDefaults)
{
    OpenEditor open;
    auto changed = mv::keycolours::currentCustomColours();
    changed.notes[4] = juce::Colour (0xff010203);
    changed.pedal = juce::Colour (0xff040506);
    changed.mode = Mode::hand;
    // The stored colours change behind the editor's back, so it has to be shown again to load
    // them. The three hand cells prove that it did.
    mv::keycolours::setCustomColours (changed);
    open.panel->showCustomEditor (true, {});
    EXPECT_EQ (visibleCells (open.editor()), (std::vector<int>{ 0, 0, 3 }));

    click (open.editor().resetButton());
    EXPECT_EQ (open.reports.count ("onCustomColoursChanged"), 1);
    // Reset covers the mode as well as the colours, which is why the twelve note cells come back.
    EXPECT_TRUE (open.reports.colours == mv::keycolours::CustomColours());
    EXPECT_TRUE (mv::keycolours::currentCustomColours() == mv::keycolours::CustomColours());
    EXPECT_EQ (visibleCells (open.editor()), (std::vector<int>{ 12, 0, 0 }));
    EXPECT_TRUE (open.editor().modeButton (Mode::note).getToggleState());
}

TEST (CustomPaletteEditor, CellsLieAsAPianoOctaveAndCarryTheirCaptions)
{
    OpenEditor open;
    auto& editor = open.editor();
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 460, 670));

    // Cell area: x 20, y 122, 420 x 200; a = 60.
    const int whites[] = { 0, 2, 4, 5, 7, 9, 11 };
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (editor.noteCell (whites[k]).getBounds(), juce::Rectangle<int> (20 + 60 * k, 122, 60, 200))
            << k;
    // Each pair is a pitch class and the index of the white key on its left. The black key is 36
    // wide and centred on the edge between two whites: C sharp has left 0, so its centre is 20 +
    // 60 = 80 and its x is 80 - 18 = 62.
    const std::pair<int, int> blacks[] = { { 1, 0 }, { 3, 1 }, { 6, 3 }, { 8, 4 }, { 10, 5 } };
    for (const auto& [pitchClass, left] : blacks)
    {
        EXPECT_EQ (editor.noteCell (pitchClass).getBounds(),
                   juce::Rectangle<int> (20 + 60 * (left + 1) - 18, 122, 36, 120))
            << pitchClass;
        // In front of both white neighbours.
        EXPECT_GT (editor.getIndexOfChildComponent (&editor.noteCell (pitchClass)),
                   editor.getIndexOfChildComponent (&editor.noteCell (pitchClass + 1)));
    }
    EXPECT_EQ (editor.noteCell (0).getCaption(), "Do");
    EXPECT_EQ (editor.noteCell (1).getCaption(), "Do#");
    EXPECT_EQ (editor.noteCell (11).getCaption(), "Si");
    // Six cells with five gaps of 8 share 420: (420 - 40) / 6 gives 63 after rounding down, and
    // the step is 63 + 8 = 71.
    EXPECT_EQ (editor.fingerCell (0).getBounds(), juce::Rectangle<int> (20, 122, 63, 110));
    EXPECT_EQ (editor.fingerCell (5).getBounds(), juce::Rectangle<int> (20 + 5 * 71, 122, 63, 110));
    // Three cells with two gaps of 12 are (420 - 24) / 3 = 132 wide, with a step of 144. The mode
    // buttons use gaps of 6, giving 136 and 142.
    EXPECT_EQ (editor.handCell (2).getBounds(), juce::Rectangle<int> (20 + 2 * 144, 122, 132, 110));
    EXPECT_EQ (editor.handCell (1).getCaption(), "Main gauche");
    EXPECT_EQ (editor.modeButton (2).getBounds(), juce::Rectangle<int> (20 + 2 * 142, 76, 136, 32));
    EXPECT_EQ (editor.resetButton().getBounds(), juce::Rectangle<int> (290, 362, 150, 32));
    EXPECT_EQ (editor.startFromList().getBounds(), juce::Rectangle<int> (20, 362, 260, 32));
    EXPECT_EQ (editor.previewStrip().getBounds(), juce::Rectangle<int> (20, 408, 420, 52));
    EXPECT_EQ (editor.backButton().getBounds(), juce::Rectangle<int> (330, 622, 110, 34));

    // Flat colours: the background and the swatches, white and black keys alike.
    const auto image = snapshot (editor);
    EXPECT_EQ (image.getPixelAt (5, 5), mv::theme::darkBackground);
    const auto& colours = editor.getColours();
    // The black key above C starts at x 62, so x 50 is still on the white one.
    EXPECT_EQ (image.getPixelAt (50, 140), colours.notes[0]);  // C, above its caption
    EXPECT_EQ (image.getPixelAt (80, 140), colours.notes[1]);  // C sharp over C and D
    EXPECT_EQ (image.getPixelAt (110, 280), colours.notes[2]); // D below the black keys
    // x is 410 here, in the middle of B and to the right of A sharp, which ends at 398.
    EXPECT_EQ (image.getPixelAt (20 + 6 * 60 + 30, 200), colours.notes[11]);
}

TEST (ColourCell, ClickCallsPressedAndADragDoesNot)
{
    mv::ColourCell cell;
    cell.setBounds (0, 0, 60, 100);
    // Switched off so that the clicks test the callback alone and no picker is asked for.
    cell.pickOnClick = false;
    int pressed = 0;
    cell.onPressed = [&] { ++pressed; };
    clickAt (cell, { 30.0f, 50.0f });
    EXPECT_EQ (pressed, 1);
    // Neither of these counts: the first is made as a drag, and the second is at x 70, outside the
    // 60 pixel width.
    clickAt (cell, { 30.0f, 50.0f }, true);
    clickAt (cell, { 70.0f, 50.0f });
    EXPECT_EQ (pressed, 1);

    // Without a screen a click opens nothing and does not fail.
    cell.pickOnClick = true;
    cell.onPressed = nullptr;
    // With a display present the click would open a real picker window, so this part runs only
    // where there is none.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        clickAt (cell, { 30.0f, 50.0f });
}

TEST (ColourCell, PaintsItsColourOutlineAndReadableCaption)
{
    mv::ColourCell cell;
    cell.setBounds (0, 0, 60, 110);
    EXPECT_EQ (cell.getColour(), juce::Colour::fromRGB (128, 128, 128));
    // One dark and one light colour, so the outline and the caption are checked against both kinds
    // of background.
    for (const auto colour : { juce::Colour (0xff101820), juce::Colour (0xfff0e68c) })
    {
        cell.setColour (colour);
        cell.setCaption ("Main droite");
        const auto image = snapshot (cell);
        EXPECT_EQ (image.getPixelAt (30, 20), colour);
        EXPECT_EQ (image.getPixelAt (30, 2), mv::keycolours::edgeColour (colour));
        // Some caption pixel near the bottom takes the text colour.
        bool found = false;
        // The exact position of the glyphs depends on the font, so any pixel of the exact text
        // colour in this band is enough.
        for (int y = 70; y < 104 && !found; ++y)
            for (int x = 4; x < 56 && !found; ++x)
                found = image.getPixelAt (x, y) == mv::keycolours::textColourOn (colour);
        EXPECT_TRUE (found);
    }
}

// The colour picker opens in a call-out box, a window of its own: these run on a private X
// server.
TEST (CustomPaletteEditor, OnScreenNoteCellsSoundBeforeThePickerOpensOthersStaySilent)
{
    ASSERT_TRUE (haveScreen());
    OpenEditor open;
    auto& editor = open.editor();
    std::vector<int> sounded;
    open.panel->onPreviewNote = [&] (int note)
    {
        // Checked inside the callback, because only at that moment can the order of sound and
        // picker be seen.
        EXPECT_TRUE (openCallOuts().empty()) << "the picker opened before the note sounded";
        sounded.push_back (note);
    };

    for (int i = 0; i < 12; ++i)
    {
        clickAt (editor.noteCell (i), { 10.0f, 10.0f });
        EXPECT_EQ (openCallOuts().size(), 1u) << i;
        // Closed after each cell, so the next count of 1 stands for one new box.
        closeCallOuts();
    }
    std::vector<int> expected (12);
    // Cell i sounds note 60 + i, so the twelve cells give 60 to 71 in order.
    std::iota (expected.begin(), expected.end(), 60);
    EXPECT_EQ (sounded, expected);

    click (editor.modeButton (Mode::finger));
    clickAt (editor.fingerCell (2), { 10.0f, 10.0f });
    EXPECT_EQ (openCallOuts().size(), 1u);
    closeCallOuts();
    click (editor.modeButton (Mode::hand));
    clickAt (editor.handCell (1), { 10.0f, 10.0f });
    EXPECT_EQ (openCallOuts().size(), 1u);
    closeCallOuts();
    // Still the twelve from the note cells, so the finger and hand cells were silent.
    EXPECT_EQ (sounded.size(), 12u);
}

TEST (CustomPaletteEditor, OnScreenAPickedColourIsStoredOpaque)
{
    ASSERT_TRUE (haveScreen());
    OpenEditor open;
    auto& editor = open.editor();
    editor.noteCell (4).pick();
    const auto boxes = openCallOuts();
    ASSERT_EQ (boxes.size(), 1u);
    auto* picker = dynamic_cast<mv::ColourPicker*> (boxes[0]->getChildComponent (0));
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getWidth(), 260);
    EXPECT_EQ (picker->getHeight(), 300);
    EXPECT_EQ (picker->getCurrentColour(), editor.getColours().notes[4]);
    EXPECT_EQ (open.reports.total(), 0) << "opening the picker reports nothing";

    // As the learner moving a slider: the change arrives as a posted message.
    picker->setCurrentColour (juce::Colour (0x80336699), juce::sendNotification);
    pump();
    EXPECT_EQ (open.reports.count ("onCustomColoursChanged"), 1);
    EXPECT_EQ (open.reports.colours.notes[4], juce::Colour (0xff336699));
    EXPECT_EQ (mv::keycolours::currentCustomColours().notes[4], juce::Colour (0xff336699));
    EXPECT_EQ (editor.noteCell (4).getColour(), juce::Colour (0xff336699));
    // The custom palette follows at once.
    EXPECT_EQ (mv::keycolours::findPalette ("custom")->notes[4], juce::Colour (0xff336699));

    // A finger cell's picker writes its finger colour.
    click (editor.modeButton (Mode::finger));
    closeCallOuts();
    editor.fingerCell (5).pick();
    // at() throws when no box opened, where plain indexing would be undefined.
    auto* fingerPicker = dynamic_cast<mv::ColourPicker*> (openCallOuts().at (0)->getChildComponent (0));
    ASSERT_NE (fingerPicker, nullptr);
    fingerPicker->setCurrentColour (juce::Colour (0xff0a0b0c), juce::sendNotification);
    pump();
    EXPECT_EQ (open.reports.colours.fingers[5], juce::Colour (0xff0a0b0c));
    EXPECT_EQ (open.reports.colours.mode, Mode::finger);
    closeCallOuts();
}

TEST (CustomPaletteEditor, OnScreenAPickerWhoseCellHasGoneReportsNowhere)
{
    ASSERT_TRUE (haveScreen());
    auto open = std::make_unique<OpenEditor>();
    open->editor().noteCell (0).pick();
    auto boxes = openCallOuts();
    ASSERT_EQ (boxes.size(), 1u);
    // A SafePointer turns null if the picker is deleted, so it never points at a dead component.
    juce::Component::SafePointer<mv::ColourPicker> picker (
        dynamic_cast<mv::ColourPicker*> (boxes[0]->getChildComponent (0)));
    ASSERT_NE (picker, nullptr);

    // The reports belong to the fixture and not to the panel, so they can still be read after the
    // panel is deleted.
    auto& reports = open->reports;
    const int before = reports.total();
    // The fixture's panel pointer is null from here on, so editor() must not be called again in
    // this test.
    auto* panel = open->panel.release();
    delete panel; // the dialog closed while the box was open
    picker->setCurrentColour (juce::Colour (0xff123456), juce::sendNotification);
    // Delivers the posted change message. If the picker's handler still reached for the deleted
    // editor, it would do so here.
    pump();
    EXPECT_EQ (reports.total(), before);
    EXPECT_NE (mv::keycolours::currentCustomColours().notes[0], juce::Colour (0xff123456));
    closeCallOuts();
}
