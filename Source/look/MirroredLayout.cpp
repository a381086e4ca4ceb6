/*
 * Turns a left-to-right layout around for right-to-left languages after the fact: children are
 * placed as usual, then mirrorChildren flips their bounds, text alignment, slider text boxes and
 * scroll bar sides. The flipped bounds, alignment and text box side are remembered in each child's
 * properties, so a repeated pass does not flip back what no layout has touched. In a left-to-right
 * language a pass changes nothing. The tab and menu bar classes run it again once the framework
 * has placed their buttons.
 */
#include "MirroredLayout.h"

#include "i18n/Translation.h"

namespace mv::layout
{
namespace
{
// What each child was last given by mirrorChildren, kept on the child: the same value found
// again means the layout has not touched it since, and it is not flipped back.
const juce::Identifier mirroredBounds ("qpMirroredBounds");
const juce::Identifier mirroredAlignment ("qpMirroredAlignment");
const juce::Identifier mirroredTextBox ("qpMirroredTextBox");
const juce::Identifier unmirrored ("qpUnmirrored");

juce::String textOf (juce::Rectangle<int> r) { return r.toString(); }

/** Runs flip unless the child still carries the value it was left with last time. */
template <typename Value, typename Flip>
void once (juce::Component& child, const juce::Identifier& key, Value current, Flip flip)
{
    // What is stored is the value after the flip. In a parent 200 wide, a child at x 10, 50 wide,
    // goes to 140; a second pass finds 140 and leaves it, while a layout that puts it back at 10
    // gets it flipped again.
    auto& properties = child.getProperties();
    if (properties.contains (key) && properties[key] == juce::var (current))
        return;
    properties.set (key, juce::var (flip()));
}

void mirrorAlignment (juce::Component& child)
{
    // Label, combo box and text editor share no interface for alignment, so each branch passes its
    // own setter as apply.
    const auto flip = [&child] (juce::Justification current, auto apply)
    {
        once (child, mirroredAlignment, current.getFlags(),
              [&]
              {
                  const auto flipped = mirror (current);
                  apply (flipped);
                  return flipped.getFlags();
              });
    };
    if (auto* label = dynamic_cast<juce::Label*> (&child))
        flip (label->getJustificationType(),
              [label] (juce::Justification j) { label->setJustificationType (j); });
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&child))
        flip (box->getJustificationType(), [box] (juce::Justification j) { box->setJustificationType (j); });
    else if (auto* field = dynamic_cast<juce::TextEditor*> (&child))
        flip (field->getJustificationType(),
              [field] (juce::Justification j) { field->setJustification (j); });
}

void mirrorSliderTextBox (juce::Slider& slider)
{
    // A text box above, below or absent has no side to swap.
    const auto position = slider.getTextBoxPosition();
    if (position != juce::Slider::TextBoxLeft && position != juce::Slider::TextBoxRight)
        return;
    once (slider, mirroredTextBox, (int) position,
          [&slider, position]
          {
              const auto flipped = position == juce::Slider::TextBoxLeft ? juce::Slider::TextBoxRight
                                                                         : juce::Slider::TextBoxLeft;
              // The second argument means read-only, hence the negation; editability and size are
              // handed back unchanged.
              slider.setTextBoxStyle (flipped, !slider.isTextBoxEditable(), slider.getTextBoxWidth(),
                                      slider.getTextBoxHeight());
              return (int) flipped;
          });
}
} // namespace

bool mirrored() { return i18n::isRightToLeft(); }

// Only the presence of the mark counts. Set it before the first pass: a child already flipped is
// not put back.
void keepUnmirrored (juce::Component& child) { child.getProperties().set (unmirrored, true); }

juce::Rectangle<int> mirror (juce::Rectangle<int> area, int parentWidth)
{
    return mirrored() ? area.withX (parentWidth - area.getRight()) : area;
}

juce::Rectangle<float> mirror (juce::Rectangle<float> area, float parentWidth)
{
    return mirrored() ? area.withX (parentWidth - area.getRight()) : area;
}

juce::Justification mirror (juce::Justification justification)
{
    if (!mirrored())
        return justification;
    auto flags = justification.getFlags();
    // Both sides are read before either is cleared, so a swapped flag is not swapped again.
    // Vertical and centring flags pass through: centredLeft becomes centredRight.
    const bool left = (flags & juce::Justification::left) != 0;
    const bool right = (flags & juce::Justification::right) != 0;
    flags &= ~(juce::Justification::left | juce::Justification::right);
    if (left)
        flags |= juce::Justification::right;
    if (right)
        flags |= juce::Justification::left;
    return juce::Justification (flags);
}

// Call it after the children have their places and the parent its final width. It reaches direct
// children only.
void mirrorChildren (juce::Component& parent)
{
    if (!mirrored())
        return;
    const int width = parent.getWidth();
    for (auto* child : parent.getChildren())
    {
        if (child->getProperties().contains (unmirrored))
            continue;
        once (*child, mirroredBounds, textOf (child->getBounds()),
              [child, width]
              {
                  const auto flipped = mirror (child->getBounds(), width);
                  child->setBounds (flipped);
                  return textOf (flipped);
              });
        mirrorAlignment (*child);
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            mirrorSliderTextBox (*slider);
        // Vertical bar on the left, horizontal one at the bottom. This sets a fixed side rather
        // than swapping, so repeating it is harmless.
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            viewport->setScrollBarPosition (false, true);
        // A list's viewport is the list's own child, not the parent's, so it is reached through
        // the list.
        if (auto* list = dynamic_cast<juce::ListBox*> (child))
            if (auto* viewport = list->getViewport())
                viewport->setScrollBarPosition (false, true);
    }
}

//==============================================================================
void MirroredTabs::resized()
{
    juce::TabbedComponent::resized();
    mirrorTabs();
}

// Choosing a tab makes the bar lay its buttons out afresh from the left.
void MirroredTabs::currentTabChanged (int, const juce::String&) { mirrorTabs(); }

void MirroredTabs::lookAndFeelChanged()
{
    juce::TabbedComponent::lookAndFeelChanged();
    mirrorTabs();
}

// Works on the button bar alone; the pages' contents are not moved.
void MirroredTabs::mirrorTabs() { mirrorChildren (getTabbedButtonBar()); }

void MirroredMenuBar::resized()
{
    juce::MenuBarComponent::resized();
    mirrorChildren (*this);
}
} // namespace mv::layout
