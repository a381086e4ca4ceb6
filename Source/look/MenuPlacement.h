#pragma once

/** Where pop-up menus, combo-box lists and submenus open.

    The framework opens a menu below its title starting at the title's left edge, a submenu to
    the right of its item and a context menu to the right of the pointer, whatever the reading
    direction, and keeps them only on the screen: in a right-to-left language a menu of the
    mirrored menu bar hangs off the right edge of the window. Here a menu opens toward the
    reading direction (in Arabic leftward from the right edge of its title, a submenu to the
    left of its item), inside its window where it fits there, and always on the screen.

    `placeMenuHorizontally` is the rule, a pure function. `MenuPlacer` applies it: the look and
    feel hands it each menu's target as the framework reports it while building the menu
    window (`noteTarget`), then the finished window (`place`). Only the left edge is moved: the
    framework lays a menu's items out from its own idea of the window's top, so the vertical
    place stays the framework's (below the title, or above it when the screen lacks room).

    Message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace mv::look
{
/** How a menu hangs on what opened it. */
enum class MenuAnchor
{
    below,  ///< under (or over) a title or a box: a menu bar's menu, a combo box's list
    beside, ///< next to an item of another menu: a submenu
    point   ///< at a point: a context menu at the pointer
};

/** The left edge of a menu `width` wide, opened on `target` (screen coordinates; a point is an
    empty rectangle) inside `screen`, and inside `window` when it fits there (an empty window
    is none). Below a title the menu is aligned with the title's start edge, its left edge in a
    left-to-right language, its right edge in a right-to-left one; beside an item or at a point
    it opens toward the reading direction, or the other way when only that way fits. */
int placeMenuHorizontally (MenuAnchor anchor, juce::Rectangle<int> target, int width, bool rightToLeft,
                           juce::Rectangle<int> screen, juce::Rectangle<int> window);

/** Moves each menu window to its place, and keeps it there when the framework sets its bounds
    again (a scroll of a long list does). */
class MenuPlacer
{
public:
    /** What the framework says about the menu window it is building. */
    void noteTarget (const juce::PopupMenu::Options& options);

    /** The finished menu window: moved to its place for the target noted last. */
    void place (juce::Component& menuWindow);

private:
    struct Target
    {
        MenuAnchor anchor = MenuAnchor::point;
        juce::Rectangle<int> area;   ///< screen coordinates
        juce::Rectangle<int> window; ///< the window it belongs to, screen coordinates; may be empty
    };
    std::optional<Target> pending;
};
} // namespace mv::look
