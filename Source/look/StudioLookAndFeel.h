#pragma once

/** The dark blue look of the framework's standard widgets: text buttons, combo boxes, popup
    menus and sliders.

    The constructor sets the widget colours; buttons get a rounded face that lightens under the
    mouse, darkens when pressed and fades to 45 % when disabled; combo boxes a rounded box with
    an open chevron a fixed distance from the right edge. A button or combo box that holds the
    keyboard focus, itself or through a child, shows a light blue ring. Everything else is
    JUCE's version-4 look.

    Texts of labels (and so of combo boxes and slider boxes), text and toggle buttons, tabs,
    pop-up menus with their section headings and menu bars, combo-box placeholders, progress
    bars, tooltips, alert messages and the rows of the file browser go through the shaping text layer (text/ScriptText.h), so that Arabic joins and
    reads right to left, Thai marks sit in place and ideographs come from a face that has them.
    A text JUCE already draws right (plain Latin, Greek or Cyrillic in a language drawn with
    DejaVu Sans) keeps JUCE's own drawing. The fields in which a slider's or a combo box's value
    is typed are the text layer's own (text/ScriptTextEditor.h).

    In a right-to-left language the widgets are drawn as their mirror image: the tick box of a
    toggle stands at the right of its text, a combo box's chevron at its left, a menu item's
    tick at its right and its submenu arrow at its left, pointing left. Pop-up menus, combo
    lists and submenus open toward the reading direction, inside their window where they fit
    (look/MenuPlacement.h).

    The main screen owns one instance and installs it on itself; it must outlive every
    component using it. Message thread.
*/

#include "MenuPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace mv
{
class StudioLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The colour of the keyboard focus ring of buttons and combo boxes. */
    static constexpr juce::uint32 focusRingArgb = 0xff9ac6ff;

    StudioLookAndFeel();

    /** Where a widget's own text is drawn: the text, its font, its area in the widget, how
        many lines it may take and how far it may be squeezed (text::drawFittedText). */
    struct TextPlace
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> area;
        int maxLines = 1;
        float minimumHorizontalScale = 0.0f;
    };
    /** The place of the text of a label, a text button or a toggle button (a combo box's text
        is its label's); none for another widget. The drawing methods below draw there. */
    std::optional<TextPlace> textPlaceOf (juce::Component& widget);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Texts through the shaping layer.
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    /** A caret that blinks only while its field has the focus (RestingCaret). */
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    // Where each menu window opens: the framework asks the first while it builds the window
    // and calls the second once the window has its size. The second also lets a list opened by
    // a press still held see that press end without choosing (look/OpeningPressGuard.h).
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component& menuWindow) override;
    // The text boxes of sliders and combo boxes type in a field of the text layer.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    // The rows of the framework's own file browser (the file chooser when the desktop offers
    // none): file names are the learner's and may be in any script.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

private:
    look::MenuPlacer menuPlacer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioLookAndFeel)
};
} // namespace mv
