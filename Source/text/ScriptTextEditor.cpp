#include "ScriptTextEditor.h"

#include "i18n/Translation.h"
#include "text/ScriptText.h"
#include "text/TextBlockLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mv::text
{
/** The field's text shaped as one line, with where the caret stands before each character. */
struct ScriptTextEditor::Line
{
    juce::String text;
    float height = 0.0f;
    bool bold = false;
    juce::String language;

    TextBlock block;
    juce::GlyphArrangement glyphs; // the line's left edge at x = 0, its top at y = 0
    std::vector<float> caretX;     // one per caret position, 0 to the text's length
    struct Cluster
    {
        int start = 0, end = 0; // characters
        float left = 0.0f, right = 0.0f;
    };
    std::vector<Cluster> clusters; // in logical order
    bool rightToLeft = false;
    float width = 0.0f;
};

namespace
{
constexpr int blinkMilliseconds = 380; // as JUCE's caret

bool isWordCharacter (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c > 128; }
} // namespace

ScriptTextEditor::ScriptTextEditor()
{
    // A click places the caret where the learner sees it; the text is selected whole only
    // when the focus arrives (see focusGained).
    setSelectAllWhenFocused (false);
    // JUCE draws its text, selection and caret inside its viewport: hidden, it draws none of
    // them, and the field repaints itself whenever they change (see the overrides below).
    if (auto* viewport = getChildComponent (0))
        viewport->setVisible (false);
    // Nor is JUCE's caret made: hidden with the viewport, its timer would still wake the
    // program beside this field's own blink.
    setCaretVisible (false);
}

void ScriptTextEditor::insertTextAtCaret (const juce::String& text)
{
    TextEditor::insertTextAtCaret (text);
    repaint();
}

void ScriptTextEditor::setHighlightedRegion (const juce::Range<int>& region)
{
    TextEditor::setHighlightedRegion (region);
    repaint();
}

void ScriptTextEditor::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* mouseClickEvent)
{
    // The framework decides which items there are and which are enabled; only their texts
    // are its own English.
    static const std::pair<int, const char*> texts[] = {
        { juce::StandardApplicationCommandIDs::cut, MV_TRANSLATABLE ("Couper") },
        { juce::StandardApplicationCommandIDs::copy, MV_TRANSLATABLE ("Copier") },
        { juce::StandardApplicationCommandIDs::paste, MV_TRANSLATABLE ("Coller") },
        { juce::StandardApplicationCommandIDs::del, MV_TRANSLATABLE ("Supprimer") },
        { juce::StandardApplicationCommandIDs::selectAll, MV_TRANSLATABLE ("Tout sélectionner") },
        { juce::StandardApplicationCommandIDs::undo, MV_TRANSLATABLE ("Annuler la dernière action") },
        { juce::StandardApplicationCommandIDs::redo, MV_TRANSLATABLE ("Rétablir") },
    };
    juce::PopupMenu framework;
    TextEditor::addPopupMenuItems (framework, mouseClickEvent);
    for (juce::PopupMenu::MenuItemIterator it (framework); it.next();)
    {
        auto item = it.getItem();
        for (const auto& [id, text] : texts)
            if (!item.isSeparator && item.itemID == id)
                item.text = i18n::translate (text);
        menu.addItem (std::move (item));
    }
}

void ScriptTextEditor::performPopupMenuAction (int menuItemId)
{
    TextEditor::performPopupMenuAction (menuItemId);
    repaint();
}

ScriptTextEditor::~ScriptTextEditor() { stopTimer(); }

void ScriptTextEditor::setHint (const juce::String& text, juce::Colour colour)
{
    hintColour = colour;
    setTextToShowWhenEmpty (text, colour);
}

std::shared_ptr<const ScriptTextEditor::Line> ScriptTextEditor::line() const
{
    const auto text = getText();
    const auto font = getFont();
    const auto state = i18n::currentState();
    if (cached != nullptr && cached->text == text && cached->height == font.getHeight()
        && cached->bold == font.isBold() && cached->language == state->language->code)
        return cached;

    auto made = std::make_shared<Line>();
    made->text = text;
    made->height = font.getHeight();
    made->bold = font.isBold();
    made->language = state->language->code;

    TextStyle style;
    style.height = made->height;
    style.bold = made->bold;
    style.language = made->language;
    style.rightToLeft = state->language->rightToLeft;
    style.directionFromText = true;

    std::u32string chars;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        chars.push_back ((char32_t) p.getAndAdvance());
    const int n = (int) chars.size();

    auto& block = made->block;
    block.style = style;
    block.faces = uiFaces (style.language, style.bold);
    block.styles = { { style, block.faces } };
    block.lineHeight = style.height;
    block.ascent = block.faces->faces.empty()
                       ? style.height * 0.8f
                       : block.faces->faces.front()->getAscent() * block.faces->heightOf (0, style.height);

    // Shaped whole, trailing spaces included: they take room the caret walks over.
    const ShapedParagraph paragraph (std::move (chars), style, block.faces);
    block.lines.push_back (paragraph.shape (0, n));
    made->rightToLeft = paragraph.readsRightToLeft();
    made->width = block.lines.front().width;
    made->glyphs = toGlyphs (block, made->width, juce::Justification::left);

    // Clusters in logical order, each with its extent on the line.
    std::vector<int> startOf ((size_t) n + 1, -1);
    for (const auto& g : block.lines.front().glyphs)
    {
        if (g.cluster < 0 || g.cluster >= n)
            continue;
        auto& index = startOf[(size_t) g.cluster];
        if (index < 0)
        {
            index = (int) made->clusters.size();
            made->clusters.push_back ({ g.cluster, g.cluster, g.x, g.x + g.advance });
        }
        auto& c = made->clusters[(size_t) index];
        c.left = std::min (c.left, g.x);
        c.right = std::max (c.right, g.x + g.advance);
    }
    std::sort (made->clusters.begin(), made->clusters.end(),
               [] (const Line::Cluster& a, const Line::Cluster& b) { return a.start < b.start; });
    for (size_t i = 0; i < made->clusters.size(); ++i)
        made->clusters[i].end = i + 1 < made->clusters.size() ? made->clusters[i + 1].start : n;

    // A caret before a character stands at the edge its cluster is read from; after the last
    // one, at the edge the last cluster ends on.
    const auto runsRightToLeft = [&block] (int cluster)
    {
        for (const auto& g : block.lines.front().glyphs)
            if (g.cluster == cluster)
                return g.rightToLeft;
        return false;
    };
    made->caretX.assign ((size_t) n + 1, made->rightToLeft ? made->width : 0.0f);
    size_t k = 0;
    for (int i = 0; i <= n; ++i)
    {
        while (k + 1 < made->clusters.size() && made->clusters[k + 1].start <= i)
            ++k;
        if (made->clusters.empty())
            break;
        const auto& c = made->clusters[k];
        if (i < n)
            made->caretX[(size_t) i] = runsRightToLeft (c.start) ? c.right : c.left;
        else
            made->caretX[(size_t) i] = runsRightToLeft (c.start) ? c.left : c.right;
    }
    cached = std::move (made);
    return cached;
}

juce::Rectangle<float> ScriptTextEditor::textArea() const
{
    // Where JUCE puts its text: inside the border, after the indents. The left indent is kept
    // on the right too, as JUCE does when it wraps, so that a right-aligned text (an Arabic
    // field) stands as far from the right edge as a left-aligned one from the left.
    const auto inner = getBorder().subtractedFrom (getLocalBounds());
    return inner.withTrimmedLeft (getLeftIndent())
        .withTrimmedRight (getLeftIndent())
        .withTrimmedTop (getTopIndent())
        .toFloat();
}

float ScriptTextEditor::lineLeft (const Line& l) const
{
    const auto area = textArea();
    if (l.width <= area.getWidth())
    {
        scroll = 0.0f;
        const auto justification = getJustificationType();
        if (justification.testFlags (juce::Justification::right))
            return area.getRight() - l.width;
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            return area.getX() + (area.getWidth() - l.width) * 0.5f;
        return area.getX();
    }
    // Wider than the field: scrolled as little as keeps the caret in view.
    const float caret = l.caretX[(size_t) juce::jlimit (0, (int) l.caretX.size() - 1, getCaretPosition())];
    const float room = std::max (area.getWidth() - 2.0f, 1.0f);
    if (caret - scroll > room)
        scroll = caret - room;
    if (caret - scroll < 0.0f)
        scroll = caret;
    scroll = juce::jlimit (0.0f, l.width - area.getWidth(), scroll);
    return area.getX() - scroll;
}

float ScriptTextEditor::caretXForIndex (int index) const
{
    const auto l = line();
    return lineLeft (*l) + l->caretX[(size_t) juce::jlimit (0, (int) l->caretX.size() - 1, index)];
}

int ScriptTextEditor::indexAtPoint (juce::Point<float> point) const
{
    const auto l = line();
    const float x = point.x - lineLeft (*l);
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < l->caretX.size(); ++i)
    {
        // Caret positions inside a cluster (a letter and its marks) are not offered.
        const bool startsCluster =
            i + 1 == l->caretX.size()
            || std::any_of (l->clusters.begin(), l->clusters.end(),
                            [i] (const Line::Cluster& c) { return c.start == (int) i; })
            || l->clusters.empty();
        if (!startsCluster)
            continue;
        const float distance = std::abs (l->caretX[i] - x);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = (int) i;
        }
    }
    return best;
}

bool ScriptTextEditor::readsRightToLeft() const { return line()->rightToLeft; }

void ScriptTextEditor::paintOverChildren (juce::Graphics& g)
{
    const auto area = textArea();
    const auto l = line();
    g.saveState();
    g.reduceClipRegion (area.getSmallestIntegerContainer().withTrimmedRight (-2));

    const float left = lineLeft (*l);
    float top = area.getY();
    if (getJustificationType().testFlags (juce::Justification::verticallyCentred))
        top += (area.getHeight() - l->block.lineHeight) * 0.5f;
    else if (getJustificationType().testFlags (juce::Justification::bottom))
        top = area.getBottom() - l->block.lineHeight;

    if (getTotalNumChars() == 0)
    {
        const auto hint = getTextToShowWhenEmpty();
        if (hint.isNotEmpty() && !hasKeyboardFocus (false))
        {
            g.setColour (hintColour.value_or (findColour (textColourId).withMultipliedAlpha (0.5f)));
            g.setFont (juce::Font (getFont().getHeight()));
            drawText (g, hint, area.withY (top).withHeight (l->block.lineHeight), getJustificationType(),
                      true);
        }
    }

    const auto selected = getHighlightedRegion();
    if (!selected.isEmpty())
    {
        g.setColour (
            findColour (highlightColourId).withMultipliedAlpha (hasKeyboardFocus (true) ? 1.0f : 0.5f));
        for (const auto& c : l->clusters)
            if (selected.intersects ({ c.start, c.end }))
                g.fillRect (
                    juce::Rectangle<float> (left + c.left, top, c.right - c.left, l->block.lineHeight));
    }

    g.setColour (findColour (textColourId));
    l->glyphs.draw (g, juce::AffineTransform::translation (left, top));

    if (hasKeyboardFocus (false) && caretOn && !isReadOnly())
    {
        g.setColour (findColour (juce::CaretComponent::caretColourId, true));
        g.fillRect (juce::Rectangle<float> (std::round (caretXForIndex (getCaretPosition())) - 1.0f, top,
                                            2.0f, l->block.lineHeight));
    }
    g.restoreState();

    getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
}

void ScriptTextEditor::selectBetween (int anchor, int index)
{
    // JUCE keeps the caret at the end a selection grew from: collapse at the anchor first.
    setCaretPosition (anchor);
    if (index != anchor)
        setHighlightedRegion (juce::Range<int>::between (anchor, index));
    repaint();
}

void ScriptTextEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupMenuEnabled() && e.mods.isPopupMenu())
    {
        TextEditor::mouseDown (e);
        return;
    }
    beginDragAutoRepeat (100);
    newTransaction();
    if (std::exchange (clickKeepsSelection, false))
    {
        dragAnchor = getHighlightedRegion().getStart();
        return;
    }
    const int index = indexAtPoint (e.position);
    if (e.mods.isShiftDown())
    {
        const auto selected = getHighlightedRegion();
        dragAnchor = selected.isEmpty() || getCaretPosition() != selected.getStart() ? selected.getStart()
                                                                                     : selected.getEnd();
        selectBetween (dragAnchor, index);
    }
    else
    {
        dragAnchor = index;
        selectBetween (index, index);
    }
}

void ScriptTextEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (!(isPopupMenuEnabled() && e.mods.isPopupMenu()))
        selectBetween (dragAnchor, indexAtPoint (e.position));
}

void ScriptTextEditor::mouseUp (const juce::MouseEvent& e)
{
    if (isPopupMenuEnabled() && e.mods.isPopupMenu())
    {
        TextEditor::mouseUp (e);
        return;
    }
    newTransaction();
}

void ScriptTextEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto text = getText();
    const int n = getTotalNumChars();
    int start = 0, end = n;
    if (e.getNumberOfClicks() <= 3)
    {
        start = end = indexAtPoint (e.position);
        while (end < n && isWordCharacter (text[end]))
            ++end;
        while (start > 0 && isWordCharacter (text[start - 1]))
            --start;
    }
    selectBetween (start, end);
}

bool ScriptTextEditor::keyPressed (const juce::KeyPress& key)
{
    // Left and right follow the line as seen: in a right-to-left line, left moves forward.
    if (readsRightToLeft()
        && (key.getKeyCode() == juce::KeyPress::leftKey || key.getKeyCode() == juce::KeyPress::rightKey))
    {
        const auto swapped =
            key.getKeyCode() == juce::KeyPress::leftKey ? juce::KeyPress::rightKey : juce::KeyPress::leftKey;
        const bool used = TextEditor::keyPressed (juce::KeyPress (swapped, key.getModifiers(), 0));
        caretOn = true;
        repaint();
        return used;
    }
    const bool used = TextEditor::keyPressed (key);
    caretOn = true;
    repaint();
    return used;
}

void ScriptTextEditor::focusGained (FocusChangeType cause)
{
    TextEditor::focusGained (cause);
    // As JUCE's fields do: the whole text is selected when the focus arrives, and the click
    // that brought it does not undo that.
    if (getTotalNumChars() > 0)
        selectBetween (0, getTotalNumChars());
    clickKeepsSelection = cause == focusChangedByMouseClick && getTotalNumChars() > 0;
    caretOn = true;
    startTimer (blinkMilliseconds);
    repaint();
}

void ScriptTextEditor::focusLost (FocusChangeType cause)
{
    TextEditor::focusLost (cause);
    clickKeepsSelection = false;
    stopTimer();
    repaint();
}

void ScriptTextEditor::timerCallback()
{
    caretOn = !caretOn;
    repaint();
}
} // namespace mv::text
