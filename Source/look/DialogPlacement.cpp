#include "DialogPlacement.h"

namespace mv
{
namespace
{
/** A title bar and its borders, before the window manager has said how tall they are. */
constexpr int frameAllowance = 40;

juce::BorderSize<int> nativeFrame (const juce::Component& window)
{
    if (const auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    return {};
}

/** Watches one window and deletes itself with it. */
class ScreenGuard final : private juce::ComponentListener
{
public:
    explicit ScreenGuard (juce::Component& window)
    {
        window.addComponentListener (this);
        place (window);
    }

private:
    // Only a change of size: a learner who drags the dialog partly off the screen (to see what
    // it covers) may leave it there.
    void componentMovedOrResized (juce::Component& window, bool, bool wasResized) override
    {
        if (wasResized)
            place (window);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        window.removeComponentListener (this);
        delete this;
    }

    static void place (juce::Component& window)
    {
        if (!window.isOnDesktop())
            return;
        const auto* display =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getBounds());
        if (display == nullptr)
            return;
        const auto frame = nativeFrame (window);
        const int top = frame.getTop() > 0 ? frame.getTop() : frameAllowance;
        const auto area = display->userArea;
        // The top edge wins over the bottom one: a window taller than the screen keeps its
        // title bar reachable.
        const int lowest = area.getBottom() - frame.getBottom() - window.getHeight();
        const int y = juce::jmax (area.getY() + top, juce::jmin (window.getY(), lowest));
        if (y != window.getY())
            window.setTopLeftPosition (window.getX(), y);
    }
};
} // namespace

int nativeFrameHeight (const juce::Component& window)
{
    return juce::jmax (nativeFrame (window).getTopAndBottom(), frameAllowance);
}

void keepOnScreen (juce::Component& window) { new ScreenGuard (window); }
} // namespace mv
