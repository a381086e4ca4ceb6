// The framework's X11 declarations (its display and lock) come with the X headers, whose macros
// (None, Bool, Status …) would break other code: this file alone asks for them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ConfigureEchoFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
// The hook that turns events from the wire into the library's events is declared with the
// library's internals, for extensions; last, as it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max
#endif

namespace mv
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);

/** The library's own conversion of ConfigureNotify, which the filter calls first. */
WireToEvent libraryConversion = nullptr;

/** Whether a synthetic ConfigureNotify gives a window of the program the place and size the
    framework already has for it. */
bool repeatsKnownPlace (const XConfigureEvent& event)
{
    if (!event.send_event || event.event != event.window)
        return false;
    // The library may read events in any thread that talks to the server on this connection;
    // the framework's windows may be looked at only on the message thread.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return false;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        if ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle() != event.window)
            continue;
        // In the server's pixels, as the framework asked for the place.
        const auto known = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
        return known == juce::Rectangle<int> (event.x, event.y, event.width, event.height);
    }
    return false;
}

/** Called by the library, with the connection locked, for each ConfigureNotify it reads; an
    event it is told to drop never reaches the queue. */
Bool convertConfigureNotify (Display* display, XEvent* event, xEvent* wire)
{
    if (libraryConversion == nullptr || !libraryConversion (display, event, wire))
        return False;
    return repeatsKnownPlace (event->xconfigure) ? False : True;
}

class ConfigureEchoes final : public juce::DeletedAtShutdown
{
public:
    ~ConfigureEchoes() override
    {
        // Before the framework closes its connection (its window system goes after us, as it
        // was made before us): the library's own conversion again.
        if (installedOn != nullptr)
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XESetWireToEvent (installedOn, ConfigureNotify, libraryConversion);
        }
        clearSingletonInstance();
    }

    void start()
    {
        if (installedOn != nullptr)
            return;
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = system != nullptr ? system->getDisplay() : nullptr;
        if (display == nullptr)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        libraryConversion = XESetWireToEvent (display, ConfigureNotify, convertConfigureNotify);
        installedOn = display;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ConfigureEchoes)

private:
    ConfigureEchoes() = default;

    ::Display* installedOn = nullptr;
};

JUCE_IMPLEMENT_SINGLETON (ConfigureEchoes)
} // namespace

void startConfigureEchoFilter() { ConfigureEchoes::getInstance()->start(); }
#else
void startConfigureEchoFilter() {}
#endif
} // namespace mv
