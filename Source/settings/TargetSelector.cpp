/*
 * Finds components in a live tree from a text selector and computes the rectangle they cover in an
 * overlay's coordinates. In a selector " + " joins independent chains, " > " goes from a match to
 * its descendants, and each segment is a kind with an optional value after a colon. targetBounds
 * resolves the selector through resolveTargets, may ask the caller to reveal hidden targets, then
 * unites the visible parts. The lists hold plain pointers, usable only while those components
 * exist.
 */
#include "TargetSelector.h"

#include "i18n/Translation.h"

namespace mv::tutorial
{
namespace
{
using List = std::vector<juce::Component*>;

// Both searches skip such a component with its whole subtree, so a selector cannot match the
// overlay's own controls.
bool isOverlay (const juce::Component& c) { return c.getComponentID() == overlayComponentId; }

juce::String translated (const juce::String& french) { return i18n::translate (french.toRawUTF8()); }

// Tests one component against one segment. Button, combo, label and tooltip texts are translated
// before comparing, so a selector keeps its French wording in every interface language; an id is
// compared as it stands.
bool matchesPart (juce::Component& c, const juce::String& kind, const juce::String& value)
{
    if (kind == "id")
        return c.getComponentID() == value;

    if (kind == "button")
    {
        auto* button = dynamic_cast<juce::Button*> (&c);
        // ToggleButton derives from Button, so it is excluded here and left to the "toggle" kind.
        if (button == nullptr || dynamic_cast<juce::ToggleButton*> (&c) != nullptr)
            return false;
        // Any one alternative is enough: "button:A|B" matches a button showing the translation of
        // A or of B.
        for (const auto& alternative : juce::StringArray::fromTokens (value, "|", {}))
            if (button->getButtonText() == translated (alternative))
                return true;
        return false;
    }

    if (kind == "combo")
    {
        auto* combo = dynamic_cast<juce::ComboBox*> (&c);
        if (combo == nullptr)
            return false;
        const auto wanted = translated (value);
        // Looks through all the items, so the match does not depend on which one is selected.
        for (int i = 0; i < combo->getNumItems(); ++i)
            if (combo->getItemText (i) == wanted)
                return true;
        return false;
    }

    if (kind == "label")
    {
        auto* label = dynamic_cast<juce::Label*> (&c);
        return label != nullptr && label->getText() == translated (value);
    }

    if (kind == "tooltip")
    {
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c);
        return client != nullptr && client->getTooltip() == translated (value);
    }

    if (kind == "editor")
        return dynamic_cast<juce::TextEditor*> (&c) != nullptr;

    if (kind == "toggle")
        return dynamic_cast<juce::ToggleButton*> (&c) != nullptr;

    // An unknown kind matches nothing, which makes its whole chain come back empty.
    return false;
}

// Depth-first search in child order, below parent but not parent itself. Hidden components are
// collected too, since targetBounds needs them to decide whether to reveal.
void collectMatches (juce::Component& parent, const juce::String& kind, const juce::String& value, bool all,
                     List& result)
{
    for (auto* child : parent.getChildren())
    {
        // Ends the loop here as well when the single match was found deeper, inside the previous
        // child.
        if (!all && !result.empty())
            return;
        if (isOverlay (*child))
            continue;
        if (matchesPart (*child, kind, value))
        {
            result.push_back (child);
            if (!all)
                return;
            // The inside of a match is not searched, so results from one parent never contain each
            // other.
            continue;
        }
        collectMatches (*child, kind, value, all, result);
    }
}

/** True once the first viewport is reached; the search then stops everywhere. */
bool findFirstRow (juce::Component& parent, List& result)
{
    for (auto* child : parent.getChildren())
    {
        // Text editors and list boxes scroll through viewports of their own, which would otherwise
        // be taken for the list of rows.
        if (isOverlay (*child) || dynamic_cast<juce::TextEditor*> (child) != nullptr
            || dynamic_cast<juce::ListBox*> (child) != nullptr)
            continue;
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
        {
            // Only the first viewport counts: an empty one shows no rows, and rows further on
            // belong to some other list.
            auto* viewed = viewport->getViewedComponent();
            if (viewed != nullptr && viewed->getNumChildComponents() > 0)
                result.push_back (viewed->getChildComponent (0));
            return true;
        }
        if (findFirstRow (*child, result))
            return true;
    }
    return false;
}

List resolvePart (juce::Component& parent, const juce::String& segment)
{
    // Only the first colon separates: "label:A: B" has the kind "label" and the value "A: B".
    const int colon = segment.indexOfChar (':');
    const auto kind = (colon < 0 ? segment : segment.substring (0, colon)).trim();
    const auto value = colon < 0 ? juce::String() : segment.substring (colon + 1).trim();

    List result;
    if (kind == "rows")
        findFirstRow (parent, result);
    else
        collectMatches (parent, kind, value, kind == "tooltip", result);
    return result;
}

List resolveChain (juce::Component& root, const juce::String& alternative)
{
    List current{ &root };
    // The spaces are part of the separator, so a ">" without them stays in the segment's text.
    for (const auto& segment : juce::StringArray::fromLines (alternative.replace (" > ", "\n")))
    {
        List next;
        for (auto* c : current)
        {
            auto found = resolvePart (*c, segment);
            next.insert (next.end(), found.begin(), found.end());
        }
        // A step fails only when no current component has a match; those without one simply drop
        // out.
        if (next.empty())
            return {};
        current = std::move (next);
    }
    return current;
}

/** The first component of the chain from c up to root (root excluded) that is hidden. */
bool isHiddenBelow (juce::Component& root, juce::Component* c)
{
    // isVisible tells only a component's own flag, so a control on a hidden page is found by
    // walking up its parents.
    for (; c != nullptr && c != &root; c = c->getParentComponent())
        if (!c->isVisible())
            return true;
    return false;
}

juce::Rectangle<int> visibleArea (juce::Component& target, juce::Component& overlay)
{
    auto area = overlay.getLocalArea (&target, target.getLocalBounds());
    // Each ancestor clips the area, so a 400 high target in a viewport 200 high counts for 200 at
    // most, and one scrolled out of view gives an empty rectangle.
    for (auto* ancestor = target.getParentComponent(); ancestor != nullptr && ancestor != &overlay;
         ancestor = ancestor->getParentComponent())
        area = area.getIntersection (overlay.getLocalArea (ancestor, ancestor->getLocalBounds()));
    return area;
}
} // namespace

std::vector<juce::Component*> resolveTargets (juce::Component& root, const juce::String& selector)
{
    List result;
    for (const auto& piece : juce::StringArray::fromLines (selector.replace (" + ", "\n")))
        for (auto* c : resolveChain (root, piece.trim()))
            if (c != &root)
                result.push_back (c);
    return result;
}

juce::Rectangle<int> targetBounds (juce::Component& root, juce::Component& overlay,
                                   const juce::String& selector, const std::function<void()>& reveal)
{
    auto list = resolveTargets (root, selector);
    for (auto* c : list)
    {
        if (isHiddenBelow (root, c))
        {
            if (reveal)
            {
                // One hidden target is enough to call this, and it happens at most once. Revealing
                // may rebuild parts of the tree, so the old pointers are dropped and the selector
                // is resolved again.
                reveal();
                list = resolveTargets (root, selector);
            }
            // The loop must end here: list may have been replaced, which invalidates the iterators
            // it runs on.
            break;
        }
    }

    juce::Rectangle<int> area;
    for (auto* c : list)
    {
        // Targets still hidden after the reveal add nothing; if none is visible the result is an
        // empty rectangle.
        if (isHiddenBelow (root, c))
            continue;
        const auto part = visibleArea (*c, overlay);
        if (part.getWidth() < 1 || part.getHeight() < 1)
            continue;
        // Parts (10, 10, 50, 20) and (100, 10, 40, 20) give (10, 10, 130, 20), including the gap
        // between them.
        area = area.isEmpty() ? part : area.getUnion (part);
    }
    return area;
}
} // namespace mv::tutorial
