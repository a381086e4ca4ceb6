#include "MenuPlacement.h"

#include "MirroredLayout.h"

namespace mv::look
{
namespace
{
// The framework names every menu window so; a menu window's window area is kept on it, for
// its submenus.
const juce::String menuWindowName ("menu");
const juce::Identifier windowAreaProperty ("qpMenuWindowArea");

/** Keeps one menu window's left edge where it was placed, and deletes itself with the window. */
class LeftEdgeKeeper final : private juce::ComponentListener
{
public:
    LeftEdgeKeeper (juce::Component& menuWindow, int wantedX)
        : x (wantedX)
    {
        menuWindow.addComponentListener (this);
    }

private:
    void componentMovedOrResized (juce::Component& menuWindow, bool, bool) override
    {
        if (menuWindow.getX() != x)
            menuWindow.setTopLeftPosition (x, menuWindow.getY());
    }

    void componentBeingDeleted (juce::Component& menuWindow) override
    {
        menuWindow.removeComponentListener (this);
        delete this;
    }

    const int x;
};

/** The menu window showing on the desktop that holds the point, if any. */
juce::Component* menuWindowAt (juce::Point<int> point)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i);
            c->getName() == menuWindowName && c->isShowing() && c->getScreenBounds().contains (point))
            return c;
    return nullptr;
}

juce::Rectangle<int> windowAreaOf (const juce::Component* c)
{
    if (c == nullptr)
        return {};
    if (auto* top = c->getTopLevelComponent(); top != nullptr && top->isOnDesktop())
        return top->getScreenBounds();
    return {};
}

bool fits (int x, int width, juce::Rectangle<int> area)
{
    return x >= area.getX() && x + width <= area.getRight();
}
} // namespace

int placeMenuHorizontally (MenuAnchor anchor, juce::Rectangle<int> target, int width, bool rightToLeft,
                           juce::Rectangle<int> screen, juce::Rectangle<int> window)
{
    // The area it must stay in: its window where the menu is narrow enough, else the screen.
    const auto windowOnScreen = window.getIntersection (screen);
    const auto area =
        !windowOnScreen.isEmpty() && width <= windowOnScreen.getWidth() ? windowOnScreen : screen;

    int x = 0;
    if (anchor == MenuAnchor::below)
    {
        x = rightToLeft ? target.getRight() - width : target.getX();
    }
    else
    {
        // Beside an item: past its far edge; at a point: from the point.
        const int forward = rightToLeft ? target.getX() - width : target.getRight();
        const int backward = rightToLeft ? target.getRight() : target.getX() - width;
        x = !fits (forward, width, area) && fits (backward, width, area) ? backward : forward;
    }

    // Slid back inside; a menu wider than the screen keeps its start edge on it.
    const int lowest = area.getX();
    const int highest = juce::jmax (lowest, area.getRight() - width);
    x = juce::jlimit (lowest, highest, x);
    if (width > area.getWidth() && rightToLeft)
        x = area.getRight() - width;
    return x;
}

void MenuPlacer::noteTarget (const juce::PopupMenu::Options& options)
{
    Target target;
    target.area = options.getTargetScreenArea();
    // A submenu is opened on an item of a menu window already showing, with no target component.
    auto* parentMenu =
        options.getTargetComponent() == nullptr ? menuWindowAt (target.area.getCentre()) : nullptr;
    if (parentMenu != nullptr && !target.area.isEmpty())
    {
        target.anchor = MenuAnchor::beside;
        target.window =
            juce::Rectangle<int>::fromString (parentMenu->getProperties()[windowAreaProperty].toString());
    }
    else
    {
        target.anchor = target.area.isEmpty() ? MenuAnchor::point : MenuAnchor::below;
        auto* owner = options.getTargetComponent();
        if (owner == nullptr)
            owner = juce::Desktop::getInstance().findComponentAt (target.area.getPosition());
        target.window = windowAreaOf (owner);
    }
    pending = target;
}

void MenuPlacer::place (juce::Component& menuWindow)
{
    if (!pending)
        return;
    const auto target = *pending;
    pending.reset();

    // A menu shown inside a component (not on the desktop) is placed by the framework in it.
    if (!menuWindow.isOnDesktop())
        return;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target.area);
    if (display == nullptr)
        return;

    menuWindow.getProperties().set (windowAreaProperty, target.window.toString());
    const int x = placeMenuHorizontally (target.anchor, target.area, menuWindow.getWidth(),
                                         layout::mirrored(), display->userArea, target.window);
    if (x != menuWindow.getX())
        menuWindow.setTopLeftPosition (x, menuWindow.getY());
    new LeftEdgeKeeper (menuWindow, x);
}
} // namespace mv::look
