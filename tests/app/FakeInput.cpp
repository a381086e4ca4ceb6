#include "FakeInput.h"

#include "PrivateXServer.h"

// Before the X headers, whose macros (None, Bool …) would break them.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace apptest
{
namespace
{
/** Whether the program has read a key as held (written before the X headers, which name one of
    their events KeyPress). */
bool keyReadAsDown (int frameworkKeyCode) { return juce::KeyPress::isKeyCurrentlyDown (frameworkKeyCode); }
} // namespace
} // namespace apptest

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest
{
namespace
{
/** Whether a window manager announces itself on the screen (its check window on the root). */
bool managed (Display* display)
{
    const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False,
                                           XA_WINDOW, &type, &format, &count, &after, &data)
                           == Success
                       && count == 1;
    if (data != nullptr)
        XFree (data);
    return found;
}

/** The running manager's process; 0 when none runs. */
pid_t managerProcess = 0;

juce::String startManager()
{
    juce::String error;
    const auto name = privateDisplay (error);
    if (name.isEmpty())
        return error;
    const auto program = findProgram ("openbox");
    if (program.isEmpty())
        return "openbox is not installed (scripts/setup.sh installs it)";

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
    {
        // The manager goes with the test process, like the server.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (1);
        const int null = ::open ("/dev/null", O_WRONLY);
        ::dup2 (null, 1);
        ::dup2 (null, 2);
        ::setenv ("DISPLAY", name.toRawUTF8(), 1);
        const std::string path = program.toStdString();
        ::execl (path.c_str(), path.c_str(), "--sm-disable", (char*) nullptr);
        ::_exit (127);
    }
    if (child < 0)
        return "fork failed";
    managerProcess = child;

    Display* display = XOpenDisplay (name.toRawUTF8());
    if (display == nullptr)
        return "cannot connect to " + name;
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i)
    {
        up = managed (display);
        if (!up)
            juce::Thread::sleep (25);
    }
    XCloseDisplay (display);
    return up ? juce::String() : "openbox did not take the screen";
}

/** How long a step of a hand waits for the program to have read what the server sent it: far
    longer than any program takes on a busy machine; past it the step goes on, as it did. */
constexpr int readMs = 5000;

/** Whether the program has read the pointer's arrival at a point of the screen: the component it
    has under the pointer is its component there. Where none of its windows is, it has nothing to
    read. Events are read in the order they were sent, so this also holds every earlier one. */
bool pointerReadAt (juce::Point<int> screenPoint)
{
    auto& desktop = juce::Desktop::getInstance();
    auto* there = desktop.findComponentAt (screenPoint);
    return there == nullptr || desktop.getMainMouseSource().getComponentUnderMouse() == there;
}

/** Moves the pointer and waits until the program has read it there. */
void moveAndRead (Display* d, juce::Point<int> screenPoint)
{
    XTestFakeMotionEvent (d, -1, screenPoint.x, screenPoint.y, 0);
    XSync (d, False);
    waitFor ([screenPoint] { return pointerReadAt (screenPoint); }, readMs);
}

/** Whether the program has read a press made after it counted `pressesBefore` presses, and the
    release after it. */
bool clickRead (int pressesBefore)
{
    auto& desktop = juce::Desktop::getInstance();
    return desktop.getMouseButtonClickCounter() != pressesBefore
           && !desktop.getMainMouseSource().isDragging();
}

/** The framework's key code for an X key symbol, as it reads its key states (the X11 layer
    marks keys of the 0xff00 page, except four, with its extended flag 0x10000000). */
int frameworkKeyCode (KeySym symbol)
{
    if (symbol == XK_Tab || symbol == XK_Return || symbol == XK_Escape || symbol == XK_BackSpace)
        return (int) (symbol & 0xff);
    if ((symbol & 0xff00) == 0xff00)
        return (int) (symbol & 0xff) | 0x10000000;
    return (int) symbol;
}
} // namespace

::testing::AssertionResult haveWindowManager()
{
    const auto failure = managerProcess != 0 ? juce::String() : startManager();
    if (failure.isNotEmpty())
        return ::testing::AssertionFailure() << failure;
    return ::testing::AssertionSuccess();
}

void stopWindowManager()
{
    if (managerProcess == 0)
        return;
    ::kill (managerProcess, SIGTERM);
    ::waitpid (managerProcess, nullptr, 0);
    managerProcess = 0;
}

FakeInput::FakeInput()
{
    juce::String error;
    const auto name = privateDisplay (error);
    if (name.isEmpty())
        return;
    auto* d = XOpenDisplay (name.toRawUTF8());
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (d != nullptr && !XTestQueryExtension (d, &event, &errorBase, &major, &minor))
    {
        XCloseDisplay (d);
        d = nullptr;
    }
    display = d;
}

FakeInput::~FakeInput()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

::testing::AssertionResult FakeInput::ready() const
{
    if (display == nullptr)
        return ::testing::AssertionFailure() << "no XTest on the private server";
    return ::testing::AssertionSuccess();
}

void FakeInput::click (juce::Point<int> screenPoint, int hoverMs)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    // Two moves, as a hand arrives: some widgets follow the pointer only once it moves within them.
    moveAndRead (d, screenPoint - juce::Point<int> (3, 2));
    moveAndRead (d, screenPoint);
    if (hoverMs > 0)
        waitFor ([] { return false; }, hoverMs); // the hand's own rest, by the clock
    const int presses = juce::Desktop::getInstance().getMouseButtonClickCounter();
    pressAndRelease (60);
    waitFor ([presses] { return clickRead (presses); }, readMs);
}

void FakeInput::pressAndRelease (int heldMs)
{
    auto* d = static_cast<Display*> (display);
    XTestFakeButtonEvent (d, 1, True, 0);
    if (heldMs <= 0)
    {
        XTestFakeButtonEvent (d, 1, False, 0);
        XSync (d, False);
        return;
    }
    XSync (d, False);
    // The button comes up later by the clock, as a hand's does, however long the program takes
    // meanwhile: waiting on the program's own loop would hold it down for as long as the
    // program is busy, and a list that opened under the pointer takes a release that late as the
    // choice of the item under it. Nothing else uses this connection until the release is sent.
    std::atomic<bool> released{ false };
    std::thread hand (
        [d, heldMs, &released]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (heldMs));
            XTestFakeButtonEvent (d, 1, False, 0);
            XSync (d, False);
            released = true;
        });
    waitFor ([&released] { return released.load(); }, 5000 + heldMs);
    hand.join();
}

namespace
{
/** A point of a component on the screen, by where the server has its window. */
juce::Point<int> onScreen (const juce::Component& component, juce::Point<int> local)
{
    auto* window = component.getTopLevelComponent();
    // A window just shown may not be mapped and placed by the window manager yet: a click then
    // would land on what lies behind it.
    waitFor ([window] { return realGeometry (*window) == window->getScreenBounds(); }, 2000);
    const auto real = realGeometry (*window);
    const auto inWindow = window->getLocalPoint (&component, local);
    return real.isEmpty() ? component.localPointToGlobal (local) : real.getPosition() + inWindow;
}
} // namespace

void FakeInput::click (const juce::Component& component, int hoverMs)
{
    click (onScreen (component, component.getLocalBounds().getCentre()), hoverMs);
}

void FakeInput::clickAt (const juce::Component& component, juce::Point<int> local)
{
    click (onScreen (component, local));
}

void FakeInput::clickAtOnce (const juce::Component& component)
{
    if (moveOnto (component))
        pressAndRelease (0);
}

void FakeInput::clickHeld (const juce::Component& component, int heldMs)
{
    // The program sees the pointer arrive before the press, as it would under a hand.
    if (!moveOnto (component))
        return;
    const int presses = juce::Desktop::getInstance().getMouseButtonClickCounter();
    pressAndRelease (heldMs);
    waitFor ([presses] { return clickRead (presses); }, readMs);
}

void FakeInput::pressOn (const juce::Component& component)
{
    if (moveOnto (component))
    {
        XTestFakeButtonEvent (static_cast<Display*> (display), 1, True, 0);
        XSync (static_cast<Display*> (display), False);
    }
}

void FakeInput::glideTo (juce::Point<int> screenPoint)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    const auto from = juce::Desktop::getMousePosition();
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step)
    {
        const auto at = from + (screenPoint - from) * step / steps;
        XTestFakeMotionEvent (d, -1, at.x, at.y, 0);
        XSync (d, False);
        waitFor ([] { return false; }, 20);
    }
}

void FakeInput::release()
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    XTestFakeButtonEvent (d, 1, False, 0);
    XSync (d, False);
}

bool FakeInput::moveOnto (const juce::Component& component)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return false;
    moveAndRead (d, onScreen (component, component.getLocalBounds().getCentre()));
    return true;
}

bool FakeInput::catchUp()
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return false;
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);
    XTestFakeKeyEvent (d, shift, True, 0);
    XSync (d, False);
    const bool pressed = waitFor ([] { return juce::ModifierKeys::currentModifiers.isShiftDown(); });
    XTestFakeKeyEvent (d, shift, False, 0);
    XSync (d, False);
    return waitFor ([] { return !juce::ModifierKeys::currentModifiers.isShiftDown(); }) && pressed;
}

void FakeInput::moveTo (juce::Point<int> screenPoint)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    XTestFakeMotionEvent (d, -1, screenPoint.x, screenPoint.y, 0);
    XSync (d, False);
}

void FakeInput::coverAndUncover (juce::Rectangle<int> screenArea)
{
    auto* d = static_cast<Display*> (display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True; // no window manager: no frame, no focus
    attributes.background_pixel = BlackPixel (d, DefaultScreen (d));
    const auto cover = XCreateWindow (d, DefaultRootWindow (d), screenArea.getX(), screenArea.getY(),
                                      (unsigned int) screenArea.getWidth(),
                                      (unsigned int) screenArea.getHeight(), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised (d, cover);
    XSync (d, False);
    juce::Thread::sleep (50);
    XDestroyWindow (d, cover);
    XSync (d, False);
}

void FakeInput::key (const char* name, bool control, bool shift)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    const auto symbol = XStringToKeysym (name);
    const auto code = XKeysymToKeycode (d, symbol);
    const auto controlCode = XKeysymToKeycode (d, XK_Control_L);
    const auto shiftCode = XKeysymToKeycode (d, XK_Shift_L);
    if (control)
        XTestFakeKeyEvent (d, controlCode, True, 0);
    if (shift)
        XTestFakeKeyEvent (d, shiftCode, True, 0);
    // Held until the program has read the press, however long a busy program takes: the key
    // repeats meanwhile no more than a hand's quick press would.
    XKeyboardControl noRepeat{};
    noRepeat.key = code;
    noRepeat.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl (d, KBKey | KBAutoRepeatMode, &noRepeat);
    XTestFakeKeyEvent (d, code, True, 0);
    XSync (d, False);
    const auto keyCode = frameworkKeyCode (symbol);
    const bool pressRead = waitFor ([keyCode] { return keyReadAsDown (keyCode); }, readMs);
    XTestFakeKeyEvent (d, code, False, 0);
    if (shift)
        XTestFakeKeyEvent (d, shiftCode, False, 0);
    if (control)
        XTestFakeKeyEvent (d, controlCode, False, 0);
    noRepeat.auto_repeat_mode = AutoRepeatModeDefault;
    XChangeKeyboardControl (d, KBKey | KBAutoRepeatMode, &noRepeat);
    XSync (d, False);
    if (pressRead)
        waitFor ([keyCode] { return !keyReadAsDown (keyCode); }, readMs);
}

juce::Rectangle<int> realGeometry (const juce::Component& window)
{
    juce::String error;
    auto* d = XOpenDisplay (privateDisplay (error).toRawUTF8());
    if (d == nullptr || window.getPeer() == nullptr)
        return {};
    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // A window gone meanwhile is an error the default handler would end the process on.
    const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    const bool known = XGetGeometry (d, handle, &root, &x, &y, &width, &height, &border, &depth) != 0
                       && XTranslateCoordinates (d, handle, root, 0, 0, &x, &y, &child) != 0;
    XSync (d, False);
    XSetErrorHandler (previous);
    XCloseDisplay (d);
    return known ? juce::Rectangle<int> (x, y, (int) width, (int) height) : juce::Rectangle<int>();
}

bool repeatPlace (const juce::Component& window, int ms)
{
    juce::String error;
    auto* d = XOpenDisplay (privateDisplay (error).toRawUTF8());
    if (d == nullptr || window.getPeer() == nullptr)
        return false;
    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    // The window manager's answer is sent to every client that listens to the window's changes.
    XSelectInput (d, handle, StructureNotifyMask);
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    bool answered = XGetGeometry (d, handle, &root, &x, &y, &width, &height, &border, &depth) != 0
                    && XTranslateCoordinates (d, handle, root, 0, 0, &x, &y, &child) != 0;
    if (answered)
    {
        // The place is asked for as the framework asks for it: the frame's corner, the frame's
        // edges being what the window manager says they are.
        long left = 0, top = 0;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom extents = XInternAtom (d, "_NET_FRAME_EXTENTS", True);
        if (extents != 0
            && XGetWindowProperty (d, handle, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                   &after, &data)
                   == Success
            && count == 4)
        {
            const auto* edges = reinterpret_cast<const long*> (data);
            left = edges[0];
            top = edges[2];
        }
        if (data != nullptr)
            XFree (data);
        XMoveResizeWindow (d, handle, x - (int) left, y - (int) top, width, height);
        XFlush (d);

        answered = false;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (!answered && juce::Time::getMillisecondCounter() < end)
        {
            if (XPending (d) == 0)
            {
                juce::Thread::sleep (2);
                continue;
            }
            XEvent event;
            XNextEvent (d, &event);
            const auto& configure = event.xconfigure;
            answered = event.type == ConfigureNotify && configure.send_event && configure.window == handle
                       && configure.x == x && configure.y == y && configure.width == (int) width
                       && configure.height == (int) height;
        }
    }
    XSync (d, False);
    XSetErrorHandler (previous);
    XCloseDisplay (d);
    return answered;
}

bool waitFor (const std::function<bool()>& done, int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace apptest
