#include "FocusOnActivation.h"

namespace mv
{
namespace
{
/** Gives the component the focus and makes its window remember it as the one to give the focus
    back to when the window is next activated. The framework keeps that memory in the window's
    peer and fills it only when the window loses the focus: a window the window manager
    activates late (after the focus was given) would otherwise hand its first key to the
    window itself. Telling the peer of a loss and a gain at once fills the memory and leaves
    the focus where it is. */
void grabAndRemember (juce::Component& component)
{
    component.grabKeyboardFocus();
    if (!component.hasKeyboardFocus (true))
        return;
    if (auto* peer = component.getPeer())
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}

/** The one wish, listening to the program's focus changes while it lasts. */
class PendingFocus final : private juce::FocusChangeListener, public juce::DeletedAtShutdown
{
public:
    ~PendingFocus() override
    {
        forget();
        clearSingletonInstance();
    }

    void wish (juce::Component& component)
    {
        target = &component;
        hadFocus = component.hasKeyboardFocus (true);
        if (!listening)
            juce::Desktop::getInstance().addFocusChangeListener (this);
        listening = true;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PendingFocus)

private:
    PendingFocus() = default;

    void globalFocusChanged (juce::Component* focused) override
    {
        auto* wanted = target.get();
        if (wanted == nullptr || !wanted->isShowing())
        {
            forget();
            return;
        }
        // Focus in another window (or none) leaves the wish waiting for this one.
        auto* window = wanted->getTopLevelComponent();
        if (focused == nullptr || focused->getTopLevelComponent() != window)
            return;
        if (focused == wanted || wanted->isParentOf (focused))
        {
            hadFocus = true;
            return;
        }
        // The window itself: what the framework falls back to when its window becomes active and
        // it remembers nothing in it (it may be late, after the wanted component already had the
        // focus). Anything else before the wanted component had the focus: what the window held
        // before (a button, a search field). Anything else after it: the learner's own choice.
        if (focused == window || !hadFocus)
            grabAndRemember (*wanted);
        else
            forget();
    }

    void forget()
    {
        target = nullptr;
        if (listening)
            juce::Desktop::getInstance().removeFocusChangeListener (this);
        listening = false;
    }

    juce::WeakReference<juce::Component> target;
    bool hadFocus = false;
    bool listening = false;
};

JUCE_IMPLEMENT_SINGLETON (PendingFocus)
} // namespace

void takeFocusOnActivation (juce::Component& component)
{
    if (!component.isShowing())
        return;
    grabAndRemember (component);
    PendingFocus::getInstance()->wish (component);
}
} // namespace mv
