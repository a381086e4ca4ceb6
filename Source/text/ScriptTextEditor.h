#pragma once

/** A one-line text field whose text is drawn through the text layer: joined, ordered and read
    in the direction of what is typed (a Latin title stays left to right in an Arabic
    interface, an Arabic one right to left), in faces that hold every script.

    JUCE 7.0.5's `TextEditor` keeps doing the editing (typing, deleting, undo, clipboard, input
    restrictions, callbacks) but draws its text character by character from one typeface:
    Japanese and Thai turn into empty boxes, Arabic into unjoined letters left to right. This
    field hides JUCE's drawing of the text (the viewport that holds it), paints its own text,
    selection, caret and empty-field hint, and maps mouse positions and the arrow keys through
    its own shaped line: a click lands between the clusters the learner sees, and in a
    right-to-left line the left arrow moves forward.

    Single-line fields without a password character only.

    Message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace mv::text
{
class ScriptTextEditor : public juce::TextEditor, private juce::Timer
{
public:
    ScriptTextEditor();
    ~ScriptTextEditor() override;

    /** The hint shown while the field is empty and has no keyboard focus, in this colour (also
        what `getTextToShowWhenEmpty` returns). */
    void setHint (const juce::String& text, juce::Colour colour);

    /** Where the caret stands before the character at index (after the last one for the
        text's length), in the field's coordinates. */
    float caretXForIndex (int index) const;

    /** The caret position (0 to the text's length) nearest a point of the field. */
    int indexAtPoint (juce::Point<float> point) const;

    /** True when the text's line reads right to left: in the UI language's direction, unless it
        holds no letter written that way. */
    bool readsRightToLeft() const;

    void insertTextAtCaret (const juce::String& text) override;
    void setHighlightedRegion (const juce::Range<int>& region) override;
    /** The framework's context menu (cut, copy, paste, delete, select all, undo, redo) with its
        texts in the UI language. */
    void addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* mouseClickEvent) override;
    void performPopupMenuAction (int menuItemId) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    struct Line;

    std::shared_ptr<const Line> line() const;
    juce::Rectangle<float> textArea() const;
    float lineLeft (const Line&) const; // x of the line's left edge, scrolled
    void selectBetween (int anchor, int index);
    void timerCallback() override;

    mutable std::shared_ptr<const Line> cached;
    mutable float scroll = 0.0f; // how far a line wider than the field is moved to keep the caret seen
    std::optional<juce::Colour> hintColour; // else the text colour, half transparent
    int dragAnchor = 0;
    bool clickKeepsSelection = false; // the click that gave the focus leaves the text selected
    bool caretOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScriptTextEditor)
};
} // namespace mv::text
