#include "OpeningPressGuard.h"

namespace mv
{
namespace
{
/** Keeps a list from taking the pointer for its own until the press that opened it ends; goes
    by itself then, or with the list, or when the program ends. */
class OpeningPress final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    explicit OpeningPress (juce::Component& l)
        : list (&l)
    {
        // The framework's list finds the pointer over it by hit-testing itself: one that takes
        // no clicks, itself or through its items, never has the pointer over it.
        l.getInterceptsMouseClicks (clicksOnList, clicksOnItems);
        l.setInterceptsMouseClicks (false, false);
        startTimer (10);
    }

private:
    void timerCallback() override
    {
        const auto press = juce::Desktop::getInstance().getMainMouseSource();
        if (list != nullptr && press.isDragging() && !press.hasMovedSignificantlySincePressed())
            return;
        if (list != nullptr)
            list->setInterceptsMouseClicks (clicksOnList, clicksOnItems);
        delete this;
    }

    juce::Component::SafePointer<juce::Component> list;
    bool clicksOnList = true, clicksOnItems = true;
};
} // namespace

void guardOpeningPress (juce::Component& list)
{
    const auto press = juce::Desktop::getInstance().getMainMouseSource();
    if (press.isDragging() && !press.hasMovedSignificantlySincePressed())
        new OpeningPress (list);
}
} // namespace mv
