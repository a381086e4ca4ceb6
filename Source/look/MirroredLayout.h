#pragma once

/** Layouts for right-to-left languages: every screen and dialog computes its layout left to
    right, as written, and these calls turn it into its mirror image when the UI language is
    written right to left (Arabic). Positions are flipped, never the drawing of a text or an
    icon: a label moves to the right of its field, the first tab to the right end, a list's
    scroll bar to the left, and texts that were aligned to the left are aligned to the right.

    A component finishes its `resized` with `mirrorChildren (*this)`, or opens it with a
    `MirrorWhenDone` that does so on the way out. Widgets that lay out
    children of their own after that (a tab bar changing tab, a menu bar) use the two small
    classes below, which mirror themselves whenever the framework lays them out again.

    In a left-to-right language every call leaves everything as it is. Message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv::layout
{
/** True while the UI language is written right to left. */
bool mirrored();

/** The rectangle as it lies in a parent of that width once mirrored (x becomes
    width − x − w), or the rectangle itself in a left-to-right language. */
juce::Rectangle<int> mirror (juce::Rectangle<int> area, int parentWidth);
juce::Rectangle<float> mirror (juce::Rectangle<float> area, float parentWidth);

/** Left and right exchanged in a right-to-left language (centred stays centred). */
juce::Justification mirror (juce::Justification);

/** After a left-to-right layout of the parent's children: in a right-to-left language, moves
    each child to its mirrored place and mirrors the alignment of labels, combo boxes and text
    fields, the text box of sliders, and puts scroll bars of viewports and lists on the left.
    A child already mirrored, and not laid out again since, is left alone, so calling it twice
    changes nothing. */
void mirrorChildren (juce::Component& parent);

/** Marks a child that keeps its place in every language: a piano key, whose order is the
    instrument's, not the text's. */
void keepUnmirrored (juce::Component& child);

/** Mirrors the parent's children when it goes out of scope: the first line of a `resized`,
    so that every way out of the layout (early returns included) ends mirrored. */
class MirrorWhenDone
{
public:
    explicit MirrorWhenDone (juce::Component& c) noexcept
        : parent (c)
    {
    }
    ~MirrorWhenDone() { mirrorChildren (parent); }

private:
    juce::Component& parent;
    JUCE_DECLARE_NON_COPYABLE (MirrorWhenDone)
};

/** A tabbed component whose tabs run from the right in a right-to-left language. */
class MirroredTabs : public juce::TabbedComponent
{
public:
    using juce::TabbedComponent::TabbedComponent;

    void resized() override;
    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    void lookAndFeelChanged() override;

private:
    void mirrorTabs();
};

/** A menu bar whose menus run from the right in a right-to-left language. */
class MirroredMenuBar : public juce::MenuBarComponent
{
public:
    using juce::MenuBarComponent::MenuBarComponent;

    void resized() override;
};
} // namespace mv::layout
