/*
 * Paints the program's widgets in its own dark palette and sends the texts that JUCE would not
 * draw right through the text layer. Most of the text overrides first ask text::drawnByFramework:
 * on yes they hand over to LookAndFeel_V4, on no they draw the same widget here. Layouts are
 * worked out left to right, and within() then moves each part to its mirrored place in a
 * right-to-left language. textPlaceOf gives the text rectangle that labels, buttons and toggles
 * draw into. For pop-up menus, the target noted in getParentComponentForMenuOptions has to come
 * before the window is placed in preparePopupMenuWindow.
 */
#include "StudioLookAndFeel.h"

#include "i18n/Translation.h"
#include "look/OpeningPressGuard.h"
#include "look/RestingCaret.h"
#include "text/ScriptText.h"
#include "text/ScriptTextEditor.h"

#include <cmath>

namespace mv
{
namespace
{
// Shared by text buttons and combo boxes, so that both read at the same size whatever the height
// of the widget.
juce::Font plainFont() { return juce::Font (14.0f, juce::Font::plain); }

// JUCE rectangles take negative sizes as they come, so a widget of 0 or 1 pixel clamps here.
juce::Rectangle<float> insetBox (float width, float height)
{
    // The half-pixel inset puts a one-pixel outline on whole pixels: a widget 100 wide gives a box
    // from 0.5 to 99.5, whose stroke covers 0 to 1 and 99 to 100 and stays sharp.
    return { 0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f) };
}

// Asked anew at each drawing or placing rather than kept, so that a change of language needs no
// update here.
bool rightToLeft() { return i18n::isRightToLeft(); }

/** A label whose editor, while a value is typed in it, is a field of the text layer. */
class ShapedEditingLabel : public juce::Label
{
public:
    // A combo box passes true, so that the wheel turned over its text reaches the box; a slider
    // passes false.
    explicit ShapedEditingLabel (bool wheelMovesOwner)
        : passWheelOn (wheelMovesOwner)
    {
    }

    // Makes JUCE's editor only to read its settings, then lets it go at the end of the call. The
    // qualified call to the base is what keeps this override from calling itself. The label owns
    // the field returned.
    juce::TextEditor* createEditorComponent() override
    {
        // JUCE's own editor, configured as the label configures it, lends its font and colours.
        const std::unique_ptr<juce::TextEditor> plain (juce::Label::createEditorComponent());
        auto* field = new text::ScriptTextEditor();
        field->setName (getName());
        field->setFont (plain->getFont());
        // Only colours set explicitly are copied, so the others still come from the field's own
        // look and feel. The casts bring ids from two different enums to the one type the list
        // needs.
        for (const int id :
             { (int) juce::TextEditor::backgroundColourId, (int) juce::TextEditor::textColourId,
               (int) juce::TextEditor::highlightColourId, (int) juce::TextEditor::highlightedTextColourId,
               (int) juce::TextEditor::outlineColourId, (int) juce::TextEditor::focusedOutlineColourId,
               (int) juce::TextEditor::shadowColourId, (int) juce::CaretComponent::caretColourId })
            if (plain->isColourSpecified (id))
                field->setColour (id, plain->findColour (id));
        return field;
    }

    // A slider's box leaves the wheel to nobody, as JUCE's does.
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        // The base version hands the event on to the parent component; returning without calling
        // it ends the event at this label.
        if (passWheelOn)
            juce::Label::mouseWheelMove (e, wheel);
    }

private:
    bool passWheelOn;
};

/** A part of a widget's area moved to its mirrored place within it in a right-to-left
    language. */
template <typename Value>
juce::Rectangle<Value> within (juce::Rectangle<Value> area, juce::Rectangle<Value> part)
{
    // The gap on one side becomes the same gap on the other, also in an area that does not start
    // at 0. In an area from 50 to 250, a part from 60 to 90 moves to x = 50 + 250 - 90 = 210 and
    // ends at 240, still 10 pixels from its edge. Height, width and y stay, and a second call
    // would undo the first, so each part must pass here once.
    return rightToLeft() ? part.withX (area.getX() + area.getRight() - part.getRight()) : part;
}
} // namespace

StudioLookAndFeel::StudioLookAndFeel()
{
    // These are defaults: a colour set on a widget itself still wins when that widget looks it up.
    // The first two hexadecimal digits are the alpha, ff being opaque.
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff253244));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffedf2f8));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff38485d));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff29384b));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffedf2f8));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1c293a));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffedf2f8));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff356ddd));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff80b7ff));
    setColour (juce::Slider::trackColourId, juce::Colour (0xff548ded));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
    // Fully transparent, so the value box of a slider shows no outline.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
}

void StudioLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto r = insetBox ((float) button.getWidth(), (float) button.getHeight());

    // The changes add up: a button pressed under the pointer is first brightened, then darkened,
    // and a disabled one fades whatever colour resulted. The fade multiplies the alpha, so a
    // background that is already translucent stays so in proportion.
    auto face = backgroundColour;
    if (shouldDrawButtonAsHighlighted)
        face = face.brighter (0.12f);
    if (shouldDrawButtonAsDown)
        face = face.darker (0.15f);
    face = face.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.45f);

    g.setColour (face);
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawRoundedRectangle (r, 9.0f, 1.0f);

    // The argument true also counts the focus of a child component, not just that of the button.
    if (button.hasKeyboardFocus (true))
    {
        // The ring runs 2 pixels inside the outline, and its radius of 7 is the outline's 9 less
        // those 2, which keeps the corners parallel. On a button 4 pixels wide the box is 3 wide
        // and the ring would be -1, hence the clamp to 0.
        const juce::Rectangle<float> ring (r.getX() + 2.0f, r.getY() + 2.0f,
                                           juce::jmax (0.0f, r.getWidth() - 4.0f),
                                           juce::jmax (0.0f, r.getHeight() - 4.0f));
        g.setColour (juce::Colour (focusRingArgb));
        g.drawRoundedRectangle (ring, 7.0f, 2.0f);
    }
}

juce::Font StudioLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return plainFont(); }

void StudioLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    // Drawn from the size alone: the pressed state and the arrow area that JUCE passes are left
    // unnamed and unused.
    const auto r = insetBox ((float) width, (float) height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 8.0f);
    // Focus shows as a change of outline colour at the same thickness, so nothing in the box moves
    // when it gains or loses the focus.
    g.setColour (box.hasKeyboardFocus (true) ? juce::Colour (focusRingArgb)
                                             : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 8.0f, 1.0f);

    // The chevron keeps its place from the right edge (the left one in a right-to-left
    // language) whatever arrow area the box offers.
    const auto w = (float) width;
    const auto h = (float) height;
    // The chevron reaches 5 pixels to each side of this centre: in a box 200 wide it spans 177 to
    // 187, or 13 to 23 in a right-to-left language. positionComboBoxText keeps the label clear of
    // that span, so the two must change together.
    const float centre = rightToLeft() ? 18.0f : w - 18.0f;
    juce::Path chevron;
    chevron.startNewSubPath (centre - 5.0f, 0.45f * h);
    chevron.lineTo (centre, 0.58f * h);
    chevron.lineTo (centre + 5.0f, 0.45f * h);
    g.setColour (box.findColour (juce::ComboBox::textColourId).withAlpha (0.65f));
    g.strokePath (chevron,
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font StudioLookAndFeel::getComboBoxFont (juce::ComboBox&) { return plainFont(); }

void StudioLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const juce::Rectangle<int> whole (box.getWidth(), box.getHeight());
    // In a box 200 wide the label runs from 1 to 171 and stops 6 pixels short of the chevron,
    // which begins at 177. Mirrored, it runs from 29 to 199 and the chevron ends at 23.
    label.setBounds (within (whole, juce::Rectangle<int> (1, 1, box.getWidth() - 30, box.getHeight() - 2)));
    label.setFont (getComboBoxFont (box));
}

void StudioLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                             juce::Label& label)
{
    g.setColour (findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.5f));
    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);
    // The graphics context here is the box's, so the label's bounds within the box are needed, not
    // its local bounds, which start at 0.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getBounds());
    juce::ignoreUnused (box);
    text::drawFittedText (g, box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
}

// Each override below leaves a text JUCE draws right to JUCE's own code, and otherwise draws
// the same box with the same colours, the text going through the shaping layer.

std::optional<StudioLookAndFeel::TextPlace> StudioLookAndFeel::textPlaceOf (juce::Component& widget)
{
    // Gives the text, font and rectangle the drawing methods use, so that a caller can know where
    // a text falls without painting it. A change to one of these places therefore changes the
    // drawing too.
    if (auto* label = dynamic_cast<juce::Label*> (&widget))
    {
        const auto font = getLabelFont (*label);
        const auto area = getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
        // As many whole lines as fit, and at least one: an area 45 high with a 14-pixel font gives
        // 3 lines, one only 10 high gives 0, raised to 1.
        return TextPlace{ label->getText(), font, area,
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label->getMinimumHorizontalScale() };
    }
    if (auto* button = dynamic_cast<juce::TextButton*> (&widget))
    {
        // The same insets as JUCE's buttons, so that a label fits the same whatever the script.
        const auto font = getTextButtonFont (*button, button->getHeight());
        // A button 30 high is indented by 4 pixels above and below, one 10 high by 3, so that low
        // buttons keep room for their text.
        const int yIndent = juce::jmin (4, button->proportionOfHeight (0.3f));
        const int cornerSize = juce::jmin (button->getHeight(), button->getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        // Take a button of 100 by 30 with the 14-pixel font: cornerSize is 15 and fontHeight 8, so
        // a free side is indented by min (8, 2 + 7) = 8. A side joined to another button gets min
        // (8, 2 + 3) = 5, as it has no rounded corner to avoid.
        const int leftIndent =
            juce::jmin (fontHeight, 2 + cornerSize / (button->isConnectedOnLeft() ? 4 : 2));
        const int rightIndent =
            juce::jmin (fontHeight, 2 + cornerSize / (button->isConnectedOnRight() ? 4 : 2));
        // Goes below zero on a very narrow button: 4 pixels wide and 30 high gives 4 - 3 - 3 = -2.
        // The clamp in the result makes that 0, which drawButtonText takes as nothing to draw.
        const int textWidth = button->getWidth() - leftIndent - rightIndent;
        return TextPlace{ button->getButtonText(),
                          font,
                          { leftIndent, yIndent, juce::jmax (0, textWidth),
                            button->getHeight() - yIndent * 2 },
                          2,
                          0.0f };
    }
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&widget))
    {
        // The font and tick sizes repeat the formulas of drawToggleButton and must stay equal to
        // them, or the text would no longer clear the box. A toggle 16 high gives a font of 12 and
        // a tick of 13.2: the box ends at 17.2, and the text starts at 13 + 10 = 23.
        const auto fontSize = juce::jmin (15.0f, (float) toggle->getHeight() * 0.75f);
        const auto tickWidth = fontSize * 1.1f;
        const auto area =
            toggle->getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2);
        // Already mirrored here, so a caller must not mirror this area again; the label and button
        // places above are returned unmirrored.
        return TextPlace{ toggle->getButtonText(), juce::Font (fontSize),
                          within (toggle->getLocalBounds(), area), 10, 0.0f };
    }
    // Empty for other kinds of widget; the callers in this class pass a kind handled above and use
    // the result without testing it.
    return std::nullopt;
}

void StudioLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto font = getLabelFont (label);
    // While the editor is open it shows the text itself, and JUCE's version draws none beneath it.
    // The font tested is the one textPlaceOf uses, so the answer holds for what is drawn below.
    if (label.isBeingEdited() || text::drawnByFramework (font, label.getText()))
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    const auto place = *textPlaceOf (label);
    g.setFont (place.font);
    text::drawFittedText (g, place.text, place.area, label.getJustificationType(), place.maxLines,
                          place.minimumHorizontalScale);
    // The outline goes on after the text, so that a text reaching the edge does not cover it.
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

void StudioLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                        bool down)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    if (text::drawnByFramework (font, button.getButtonText()))
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }
    g.setFont (font);
    // An opaque colour keeps full strength only on an enabled button; a disabled one shows its
    // text at half alpha, in its on or off colour alike.
    g.setColour (button
                     .findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    const auto place = *textPlaceOf (button);
    // No width is left once the indents of a very narrow button are taken off, and the text is
    // then skipped.
    if (place.area.getWidth() > 0)
        text::drawFittedText (g, place.text, place.area, juce::Justification::centred, place.maxLines);
}

int StudioLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    const auto font = getTextButtonFont (button, buttonHeight);
    // The height serves as padding, half of it on each side: a text 61.2 wide in a button 30 high
    // asks for 62 + 30 = 92. Rounding up keeps the last fraction of a pixel from squeezing the
    // text.
    return (int) std::ceil (text::lineWidth (font, button.getButtonText())) + buttonHeight;
}

void StudioLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                          bool down)
{
    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const bool rtl = rightToLeft();
    // In a right-to-left language even a text that JUCE could draw takes the path below, because
    // the tick box has to change sides as well.
    if (!rtl && text::drawnByFramework (juce::Font (fontSize), button.getButtonText()))
    {
        LookAndFeel_V4::drawToggleButton (g, button, highlighted, down);
        return;
    }
    // The tick box at the start of the line: the left, or the right in a right-to-left language.
    const auto tickWidth = fontSize * 1.1f;
    // Mirroring keeps the 4-pixel margin: a toggle 200 wide and 20 high has a tick of 16.5, at x =
    // 4 or, mirrored, at 200 - 20.5 = 179.5.
    const auto whole = button.getLocalBounds().toFloat();
    const auto box =
        within (whole, juce::Rectangle<float> (4.0f, ((float) button.getHeight() - tickWidth) * 0.5f,
                                               tickWidth, tickWidth));
    drawTickBox (g, button, box.getX(), box.getY(), tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), highlighted, down);
    // Set after the tick box, whose drawing leaves its own colour in the context. The dimming has
    // to follow in turn, since setting a colour would replace the opacity.
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);
    if (!button.isEnabled())
        g.setOpacity (0.5f);
    // The place comes back already mirrored; the justification below then pulls the text towards
    // the tick box on either side.
    const auto place = *textPlaceOf (button);
    text::drawFittedText (g, place.text, place.area,
                          rtl ? juce::Justification::centredRight : juce::Justification::centredLeft,
                          place.maxLines);
}

void StudioLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                       bool isMouseDown)
{
    const auto label = button.getButtonText().trim();
    const auto area = button.getTextArea();
    // The font that decides who draws is also the one drawn with below, so the decision fits the
    // text shown.
    const juce::Font font ((float) area.getHeight() * 0.5f);
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    // Tabs of a vertical bar go to JUCE whatever their text, as the drawing below does not turn
    // the text along the bar.
    if (button.getTabbedButtonBar().isVertical() || text::drawnByFramework (font, label))
    {
        LookAndFeel_V4::drawTabButton (button, g, isMouseOver, isMouseDown);
        return;
    }

    // The version-3 tab JUCE draws for horizontal bars: a flat front tab, a shaded one behind,
    // one-pixel outline on the three free sides.
    const auto active = button.getActiveArea();
    const auto background = button.getTabBackgroundColour();
    if (button.getToggleState())
        g.setColour (background);
    else
    {
        // The shading of a back tab is lighter at the outer edge and darker towards the page: from
        // top to bottom on a bar at the top, the other way round on one at the bottom.
        const bool atTop = orientation == juce::TabbedButtonBar::TabsAtTop;
        g.setGradientFill (juce::ColourGradient (
            background.brighter (0.2f), (atTop ? active.getTopLeft() : active.getBottomLeft()).toFloat(),
            background.darker (0.1f), (atTop ? active.getBottomLeft() : active.getTopLeft()).toFloat(),
            false));
    }
    g.fillRect (active);
    g.setColour (button.findColour (juce::TabbedButtonBar::tabOutlineColourId));
    // Each strip is cut from what remains, so no corner is painted twice, which a translucent
    // outline colour would show. The side facing the page gets no line: a bar at the top skips the
    // bottom strip, a bar at the bottom skips the top one.
    auto edges = active;
    if (orientation != juce::TabbedButtonBar::TabsAtBottom)
        g.fillRect (edges.removeFromTop (1));
    if (orientation != juce::TabbedButtonBar::TabsAtTop)
        g.fillRect (edges.removeFromBottom (1));
    g.fillRect (edges.removeFromLeft (1));
    g.fillRect (edges.removeFromRight (1));

    // Full strength under the pointer or pressed, 0.8 at rest, 0.3 when disabled. This applies
    // only to the contrasting colour used when no text colour is specified.
    const auto alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    auto colour = background.contrasting().withMultipliedAlpha (alpha);
    // A colour set on the bar comes first, then one set on this look and feel, then the contrast
    // with the tab's background. The front tab and the others have separate ids.
    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
    {
        const auto id = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                            : juce::TabbedButtonBar::tabTextColourId;
        if (bar->isColourSpecified (id))
            colour = bar->findColour (id);
        else if (isColourSpecified (id))
            colour = findColour (id);
    }
    g.setColour (colour);
    g.setFont (font);
    text::drawFittedText (g, label, area, juce::Justification::centred, 1);
}

int StudioLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    const juce::Font font ((float) tabDepth * 0.6f);
    const auto label = button.getButtonText().trim();
    if (text::drawnByFramework (font, label))
        return LookAndFeel_V4::getTabButtonBestWidth (button, tabDepth);
    int width = (int) std::ceil (text::lineWidth (font, label)) + getTabButtonOverlap (tabDepth) * 2;
    // An extra component takes its place along the bar, so its height counts on a vertical bar and
    // its width on a horizontal one.
    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();
    // However short or long the text, a tab on a bar 30 deep stays between 60 and 240 pixels.
    return juce::jlimit (tabDepth * 2, tabDepth * 8, width);
}

void StudioLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& itemText,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                           const juce::Colour* textColour)
{
    auto font = getPopupMenuFont();
    const bool rtl = rightToLeft();
    // One call to JUCE draws the name and the shortcut together, so both must be texts it draws
    // right. A separator carries no text and goes to JUCE in any language.
    if (isSeparator
        || (!rtl && text::drawnByFramework (font, itemText)
            && text::drawnByFramework (font, shortcutKeyText)))
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                           hasSubMenu, itemText, shortcutKeyText, icon, textColour);
        return;
    }

    // JUCE's item, its parts placed left to right as JUCE places them, then each moved to its
    // mirrored place in a right-to-left language.
    auto r = area.reduced (1);
    // An inactive item under the pointer gets no highlight. Whichever branch runs leaves in the
    // context the colour that the tick, the arrow and the texts below are drawn with, so nothing
    // in between may set another.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour ((textColour == nullptr ? findColour (juce::PopupMenu::textColourId) : *textColour)
                         .withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }
    // The side margin shrinks with narrow menus: 5 pixels at a width of 200, 3 at 60.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    // A row 24 high leaves 22 after the one-pixel border, so the font may be at most 22 / 1.3,
    // about 16.9. A smaller font keeps its height. getIdealPopupMenuItemSize uses the same factor
    // of 1.3.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // From here r is consumed from its left and right in left-to-right terms, and each piece is
    // mirrored against the whole area, never against what remains of r. The column is taken even
    // without icon or tick, so that ticked and plain items start their texts at the same place: 17
    // pixels in, for the row of 22.
    const auto iconArea = within (area, r.removeFromLeft (juce::roundToInt (maxFontHeight))).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        // An icon also gets a gap of half a column, so its text starts further in, at 17 + 8 = 25
        // pixels for the same row.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick,
                    tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }
    if (hasSubMenu)
    {
        // The arrow points the way the submenu opens: to the right, or to the left.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Taken off before the text area is formed, so the name and the shortcut stop short of the
        // arrow. Its size comes from the menu's unreduced font, not from the one shrunk to the
        // row.
        const auto zone = within (area, r.removeFromRight ((int) arrowH)).toFloat();
        const float halfH = (float) r.getCentreY();
        // The flat side lies on the zone's edge nearest the text and the tip lies 0.6 of the
        // arrow's height further out, so the shape turns round with the language.
        const float tip = rtl ? zone.getRight() - arrowH * 0.6f : zone.getX() + arrowH * 0.6f;
        const float base = rtl ? zone.getRight() : zone.getX();
        juce::Path arrow;
        arrow.startNewSubPath (base, halfH - arrowH * 0.5f);
        arrow.lineTo (tip, halfH);
        arrow.lineTo (base, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }
    r.removeFromRight (3);
    // The name and the shortcut share this area and are drawn from its opposite ends, which change
    // places in a right-to-left language.
    const auto textArea = within (area, r);
    g.setFont (font);
    text::drawFittedText (g, itemText, textArea,
                          rtl ? juce::Justification::centredRight : juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, so the name's font keeps its size; the shortcut is set at three quarters of the
        // height and slightly narrowed.
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        text::drawText (g, shortcutKeyText, textArea,
                        rtl ? juce::Justification::centredLeft : juce::Justification::centredRight, true);
    }
}

void StudioLookAndFeel::getIdealPopupMenuItemSize (const juce::String& itemText, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth,
                                                   int& idealHeight)
{
    // Called first for any item, as it sets the ideal height that the width below is built on;
    // only the width is replaced for a text JUCE does not draw.
    LookAndFeel_V4::getIdealPopupMenuItemSize (itemText, isSeparator, standardMenuItemHeight, idealWidth,
                                               idealHeight);
    auto font = getPopupMenuFont();
    if (isSeparator || text::drawnByFramework (font, itemText))
        return;
    // Shrinks the font to the row as drawPopupMenuItem does, so that the width is measured at
    // about the size drawn. A standard height of 0 sets no limit, and the font stays as it is.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);
    // Two row heights are added for the columns beside the text: a text 80.3 wide in a row 24 high
    // asks for 81 + 48 = 129.
    idealWidth = (int) std::ceil (text::lineWidth (font, itemText)) + idealHeight * 2;
}

juce::Component* StudioLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The options pass through here, while preparePopupMenuWindow receives only the window, so the
    // target has to be noted now for the placing later. The parent returned is still JUCE's
    // choice.
    menuPlacer.noteTarget (options);
    return LookAndFeel_V4::getParentComponentForMenuOptions (options);
}

void StudioLookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    // Relies on the target noted for this menu in getParentComponentForMenuOptions. The guard
    // after it does nothing unless the button is still held where it was pressed.
    menuPlacer.place (menuWindow);
    guardOpeningPress (menuWindow);
}

void StudioLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    // Tested in the bold face that the header is drawn in, not in the menu's plain font.
    const auto font = getPopupMenuFont().boldened();
    if (!rightToLeft() && text::drawnByFramework (font, sectionName))
    {
        LookAndFeel_V4::drawPopupMenuSectionHeader (g, area, sectionName);
        return;
    }
    g.setFont (font);
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text runs from 12 pixels in to 4 before the far edge: 12 to 196 in a menu 200 wide, 4 to
    // 188 mirrored. It sits at the bottom of the upper 80 % of the row, which leaves a gap above
    // the first item.
    const juce::Rectangle<int> textArea (area.getX() + 12, area.getY(), area.getWidth() - 16,
                                         (int) ((float) area.getHeight() * 0.8f));
    text::drawFittedText (g, sectionName, within (area, textArea),
                          rightToLeft() ? juce::Justification::bottomRight : juce::Justification::bottomLeft,
                          1);
}

juce::Label* StudioLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // JUCE's box, its colours copied onto a label of the same kind that edits through the
    // text layer.
    const std::unique_ptr<juce::Label> plain (LookAndFeel_V4::createSliderTextBox (slider));
    // The false keeps a wheel turned over the value box from reaching the slider.
    auto* box = new ShapedEditingLabel (false);
    box->setJustificationType (plain->getJustificationType());
    // Asks touch devices for a keyboard of digits, since only a value is typed here.
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    for (const int id : { (int) juce::Label::textColourId, (int) juce::Label::backgroundColourId,
                          (int) juce::Label::outlineColourId, (int) juce::TextEditor::textColourId,
                          (int) juce::TextEditor::backgroundColourId, (int) juce::TextEditor::outlineColourId,
                          (int) juce::TextEditor::highlightColourId })
        if (plain->isColourSpecified (id))
            box->setColour (id, plain->findColour (id));
    // The slider takes ownership of this label; JUCE's own is deleted when the method returns.
    return box;
}

juce::Label* StudioLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // True lets the wheel over the text reach the combo box. The label's font and bounds are set
    // later, in positionComboBoxText.
    return new ShapedEditingLabel (true);
}

int StudioLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex,
                                            const juce::String& itemText)
{
    const auto font = getMenuBarFont (menuBar, itemIndex, itemText);
    if (text::drawnByFramework (font, itemText))
        return LookAndFeel_V4::getMenuBarItemWidth (menuBar, itemIndex, itemText);
    // The bar's height is the padding, half on each side: a text 41.3 wide in a bar 24 high gives
    // 42 + 24 = 66.
    return (int) std::ceil (text::lineWidth (font, itemText)) + menuBar.getHeight();
}

void StudioLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                         const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                         bool isMouseOverBar, juce::MenuBarComponent& menuBar)
{
    const auto font = getMenuBarFont (menuBar, itemIndex, itemText);
    if (text::drawnByFramework (font, itemText))
    {
        LookAndFeel_V4::drawMenuBarItem (g, width, height, itemIndex, itemText, isMouseOverItem, isMenuOpen,
                                         isMouseOverBar, menuBar);
        return;
    }
    // The background and colours of JUCE's item, the text through the shaping layer.
    LookAndFeel_V4::drawMenuBarItem (g, width, height, itemIndex, {}, isMouseOverItem, isMenuOpen,
                                     isMouseOverBar, menuBar);
    // The disabled state is tested first, so it prevails over an open menu or the pointer. The
    // colour is set after the call above, which may leave another in the context.
    if (!menuBar.isEnabled())
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
    else if (isMenuOpen || isMouseOverItem)
        g.setColour (menuBar.findColour (juce::TextButton::textColourOnId));
    else
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId));
    g.setFont (font);
    text::drawFittedText (g, itemText, { 0, 0, width, height }, juce::Justification::centred, 1);
}

void StudioLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    const juce::Font font ((float) height * 0.6f);
    // A bar as wide as it is high is JUCE's round spinner, which is left to JUCE whatever its
    // text.
    if (width == height || text::drawnByFramework (font, textToShow))
    {
        LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, textToShow);
        return;
    }
    LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, {});
    // The text lies across both the filled and the empty part, so its colour has to stand out from
    // the two at once.
    g.setColour (juce::Colour::contrasting (bar.findColour (juce::ProgressBar::backgroundColourId),
                                            bar.findColour (juce::ProgressBar::foregroundColourId)));
    g.setFont (font);
    text::drawText (g, textToShow, juce::Rectangle<int> (width, height), juce::Justification::centred, false);
}

namespace
{
// Tooltips: one bold 13-pixel text, at most 400 pixels wide, centred.
const juce::Font tooltipFont() { return juce::Font (13.0f, juce::Font::bold); }
// Widest text before a tip wraps; the window itself is 14 pixels wider, as getTooltipBounds adds
// its margins.
constexpr int tooltipMaxWidth = 400;

juce::Point<int> tooltipTextSize (const juce::String& tip)
{
    const auto natural = text::lineWidth (tooltipFont(), tip);
    // The line count is the width of the text on one line divided by the widest line: 900 pixels
    // give 2.25, so 3 lines, and a text box of 400 by 39. A text 150.5 wide keeps one line, 151 by
    // 13, and an empty one still counts as one line.
    const int lines = juce::jmax (1, (int) std::ceil (natural / (float) tooltipMaxWidth));
    return { (int) std::ceil (juce::jmin (natural, (float) tooltipMaxWidth)),
             (int) std::ceil (13.0f * (float) lines) };
}
} // namespace

juce::Rectangle<int> StudioLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                          juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    if (text::drawnByFramework (tooltipFont(), tipText))
        return LookAndFeel_V4::getTooltipBounds (tipText, screenPos, parentArea);
    const auto size = tooltipTextSize (tipText);
    // Leaves 7 pixels at each side of the text and 3 above and below it.
    const int w = size.x + 14, h = size.y + 6;
    // The tip opens towards the middle of the area. With w = 114 in an area from 0 to 1000, a
    // pointer at 900 puts it from 774 to 888, and one at 100 puts it at 124. The last step pushes
    // it back inside where it would stick out.
    return juce::Rectangle<int> (
               screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
               screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void StudioLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& tip, int width, int height)
{
    if (text::drawnByFramework (tooltipFont(), tip))
    {
        LookAndFeel_V4::drawTooltip (g, tip, width, height);
        return;
    }
    // JUCE paints the background and frame around an empty text, and the tip is then drawn over
    // them.
    LookAndFeel_V4::drawTooltip (g, {}, width, height);
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (tooltipFont());
    // The 20 is only a ceiling on lines; the height given by getTooltipBounds is what the text has
    // to fit.
    text::drawFittedText (g, tip, { 0, 0, width, height }, juce::Justification::centred, 20);
}

void StudioLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    // The window keeps its message to itself, but describes itself as "title. message".
    const auto title = alert.getName();
    // With the title "Save" and the description "Save. Disk full", the cut is at 4 + 2 = 6 and
    // leaves "Disk full". A description that does not begin with the title and ". " gives an empty
    // message, and then only the title is drawn.
    const auto message = alert.getDescription().startsWith (title + ". ")
                             ? alert.getDescription().substring (title.length() + 2)
                             : juce::String();
    // JUCE's layout holds title and message together, so both have to be texts it draws right;
    // otherwise both are drawn here.
    if (text::drawnByFramework (getAlertWindowMessageFont(), message)
        && text::drawnByFramework (getAlertWindowTitleFont(), title))
    {
        LookAndFeel_V4::drawAlertBox (g, alert, textArea, layout);
        return;
    }
    // Frame and icon from JUCE, with nothing in its text layout; title and message drawn here
    // where JUCE would put them, a blank line apart.
    juce::TextLayout none;
    LookAndFeel_V4::drawAlertBox (g, alert, textArea, none);
    const bool withIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    // With an icon the text starts at the top of its column, on the side where the language
    // begins; without one it is centred.
    const auto justification =
        withIcon ? (rightToLeft() ? juce::Justification::topRight : juce::Justification::topLeft)
                 : juce::Justification::centredTop;
    // The 80 pixels for the icon stay on the left in every language, because JUCE draws it there.
    // The layout passed in is not drawn on this path; only its size counts, where it exceeds the
    // text area's.
    auto area = juce::Rectangle<int> (alert.getLocalBounds().reduced (1).getX() + (withIcon ? 80 : 0), 30,
                                      juce::jmax (textArea.getWidth(), (int) layout.getWidth()),
                                      juce::jmax (textArea.getHeight(), (int) layout.getHeight()));
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const auto titleFont = getAlertWindowTitleFont();
    const auto messageFont = getAlertWindowMessageFont();
    g.setFont (titleFont);
    // Each removeFromTop moves the area down: one line for the title, then one empty line of the
    // message's height, and the message gets what remains.
    text::drawFittedText (g, title, area.removeFromTop ((int) std::ceil (titleFont.getHeight())),
                          justification, 1);
    area.removeFromTop ((int) std::ceil (messageFont.getHeight()));
    g.setFont (messageFont);
    text::drawFittedText (g, message, area, justification,
                          juce::jmax (1, (int) ((float) area.getHeight() / messageFont.getHeight())));
}
void StudioLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                            const juce::String& filename, juce::Image* icon,
                                            const juce::String& fileSizeDescription,
                                            const juce::String& fileTimeDescription, bool isDirectory,
                                            bool isItemSelected, int itemIndex,
                                            juce::DirectoryContentsDisplayComponent& list)
{
    // The framework draws the highlight and the icon; the texts go where it puts them (the name
    // after a 32-pixel icon, size and date in the last 30 % of a wide row), through the text
    // layer. The framework's file browser is not mirrored, so neither are its rows.
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, {}, icon, {}, {}, isDirectory, isItemSelected,
                                        itemIndex, list);
    // The list interface is not itself a component, so its colours can be asked for only if the
    // cast succeeds; otherwise this look and feel's own are used.
    const auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const int textColour = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                          : juce::DirectoryContentsDisplayComponent::textColourId;
    g.setColour (listComponent != nullptr ? listComponent->findColour (textColour) : findColour (textColour));
    g.setFont ((float) height * 0.7f);
    const int x = 32;
    // Folders and rows of 450 pixels or less show the name alone, over the whole width after the
    // icon.
    const bool details = width > 450 && !isDirectory;
    // In a row 600 wide the name runs from 32 to 420, the size from 420 to 472 and the date from
    // 480 to 592, which leaves 8 pixels free after each of the last two.
    const int sizeX = juce::roundToInt ((float) width * 0.7f);
    const int dateX = juce::roundToInt ((float) width * 0.8f);
    text::drawFittedText (g, filename, { x, 0, (details ? sizeX : width) - x, height },
                          juce::Justification::centredLeft, 1);
    if (!details)
        return;
    // Size and date are set smaller than the name, at half the row's height instead of 0.7.
    g.setFont ((float) height * 0.5f);
    g.setColour (juce::Colours::darkgrey);
    text::drawFittedText (g, fileSizeDescription, { sizeX, 0, dateX - sizeX - 8, height },
                          juce::Justification::centredRight, 1);
    text::drawFittedText (g, fileTimeDescription, { dateX, 0, width - 8 - dateX, height },
                          juce::Justification::centredRight, 1);
}

juce::CaretComponent* StudioLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The text field that asks for the caret takes ownership of it and passes itself as the owner
    // whose focus decides whether it blinks.
    return new RestingCaret (keyFocusOwner);
}

} // namespace mv
