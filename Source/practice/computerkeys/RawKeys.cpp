/*
 * Reads physical key events through XInput2 and key captions through XKB, each over its own
 * connection to the display. The reader's constructor selects raw events and registers its socket;
 * the event loop then calls readEvents, which empties the queue into the handler. The caption
 * class notes the active layout group once, when it is built, and uses it for every key. If the
 * display cannot be opened, the connection pointer stays null: the reader then delivers nothing
 * and captions fall back to the US table.
 */
#include "RawKeys.h"

#include "KeyLayout.h"
#include "i18n/Utf8.h"

#include <juce_events/juce_events.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xkbcommon/xkbcommon.h>

namespace mv::pckeys
{
namespace
{
Display* openDisplay (const juce::String& displayName)
{
    // A null name makes Xlib use the DISPLAY environment variable.
    return XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
}

// Dead keys type nothing by themselves; show the accent they stand for.
juce::juce_wchar deadKeyCharacter (KeySym keysym)
{
    // The result 0 means that the keysym is not one of these dead keys.
    switch (keysym)
    {
        case XKB_KEY_dead_grave:
            return 0x60;
        case XKB_KEY_dead_acute:
            return 0xb4;
        case XKB_KEY_dead_circumflex:
            return 0x5e;
        case XKB_KEY_dead_tilde:
            return 0x7e;
        case XKB_KEY_dead_macron:
            return 0xaf;
        case XKB_KEY_dead_breve:
            return 0x2d8;
        case XKB_KEY_dead_abovedot:
            return 0x2d9;
        case XKB_KEY_dead_diaeresis:
            return 0xa8;
        case XKB_KEY_dead_abovering:
            return 0x2da;
        case XKB_KEY_dead_doubleacute:
            return 0x2dd;
        case XKB_KEY_dead_caron:
            return 0x2c7;
        case XKB_KEY_dead_cedilla:
            return 0xb8;
        case XKB_KEY_dead_ogonek:
            return 0x2db;
        default:
            return 0;
    }
}
} // namespace

//==================================================================================================
struct RawKeyReader::Connection
{
    Display* display = nullptr;
    int xinputOpcode = 0;
    int fd = -1;
};

RawKeyReader::RawKeyReader (KeyHandler keyHandler, const juce::String& displayName)
    : handler (std::move (keyHandler))
{
    auto* display = openDisplay (displayName);
    if (display == nullptr)
    {
        failureText = mv::utf8 ("Clavier de l'ordinateur : fenêtre Raw Input non créée");
        juce::Logger::writeToLog (failureText);
        return;
    }

    int opcode = 0, firstEvent = 0, firstError = 0;
    // Passed in as the XInput2 version this client speaks; the call overwrites them with the
    // server's answer.
    int major = 2, minor = 2;
    int status = 0;
    // A missing extension is given an error status too, so both failures share the branch below.
    if (!XQueryExtension (display, "XInputExtension", &opcode, &firstEvent, &firstError))
        status = BadRequest;
    else
        status = XIQueryVersion (display, &major, &minor);

    if (status == Success)
    {
        unsigned char bits[XIMaskLen (XI_LASTEVENT)] = {};
        XISetMask (bits, XI_RawKeyPress);
        XISetMask (bits, XI_RawKeyRelease);
        // Master devices pass on the events of the physical keyboards attached to them, and each
        // event still names its source. The mask only points to bits, which must live until the
        // selection call returns.
        XIEventMask mask{ XIAllMasterDevices, static_cast<int> (sizeof (bits)), bits };
        status = XISelectEvents (display, DefaultRootWindow (display), &mask, 1);
        // The selection may still wait in Xlib's output buffer; unsent, it would bring no event to
        // wake the callback.
        XFlush (display);
    }

    if (status != Success)
    {
        failureText = mv::utf8 ("Clavier de l'ordinateur : Raw Input refusé (") + juce::String (status) + ")";
        juce::Logger::writeToLog (failureText);
        // The connection member is still null here, so the destructor will not close this display.
        XCloseDisplay (display);
        return;
    }

    connection = std::make_unique<Connection>();
    connection->display = display;
    connection->xinputOpcode = opcode;
    connection->fd = ConnectionNumber (display);
    // The callback holds this, so the destructor has to unregister it.
    juce::LinuxEventLoop::registerFdCallback (connection->fd, [this] (int) { readEvents(); });
}

RawKeyReader::~RawKeyReader()
{
    if (connection == nullptr)
        return;
    // Must come before the close, or the event loop would keep watching a closed descriptor.
    juce::LinuxEventLoop::unregisterFdCallback (connection->fd);
    XCloseDisplay (connection->display);
}

bool RawKeyReader::isListening() const noexcept { return connection != nullptr; }

void RawKeyReader::readEvents()
{
    if (connection == nullptr)
        return;

    auto* display = connection->display;
    // Replies to our own requests can leave events in the client's buffer: empty it entirely.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
        auto& cookie = event.xcookie;
        // The extension is checked first, so event data is fetched only for XInput2 events. Each
        // successful fetch needs one XFreeEventData, which both paths below provide.
        if (cookie.type != GenericEvent || cookie.extension != connection->xinputOpcode
            || !XGetEventData (display, &cookie))
            continue;

        if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease)
        {
            const auto* raw = static_cast<const XIRawEvent*> (cookie.data);
            const auto device = static_cast<std::uint64_t> (raw->sourceid);
            // X keycodes lie 8 above the scan codes: keycode 38 becomes 30, the A position.
            const int scanCode = raw->detail - 8;
            const bool down = cookie.evtype == XI_RawKeyPress;
            // The needed values are copied out by now, as raw points into this data. Freeing
            // before the handler runs matters because the handler may use the same connection, for
            // instance to read a device name.
            XFreeEventData (display, &cookie);
            if (handler)
                handler (device, scanCode, down);
            continue;
        }
        XFreeEventData (display, &cookie);
    }
}

juce::String RawKeyReader::deviceName (std::uint64_t device) const
{
    // XInput2 ids have 16 bits, and 0 stands for all devices, so it names no single keyboard.
    if (connection == nullptr || device == 0 || device > 0xffff)
        return {};

    int count = 0;
    auto* info = XIQueryDevice (connection->display, static_cast<int> (device), &count);
    juce::String name;
    if (info != nullptr && count > 0 && info[0].name != nullptr)
        name = juce::String::fromUTF8 (info[0].name);
    if (info != nullptr)
        XIFreeDeviceInfo (info);
    return name;
}

//==================================================================================================
struct KeyCaptions::Connection
{
    Display* display = nullptr;
    unsigned int group = 0;
};

KeyCaptions::KeyCaptions (const juce::String& displayName)
{
    auto* display = openDisplay (displayName);
    if (display == nullptr)
        return;

    connection = std::make_unique<Connection>();
    connection->display = display;
    XkbStateRec state{};
    // If the state cannot be read, group 0, the first layout, stays in use.
    if (XkbGetState (display, XkbUseCoreKbd, &state) == Success)
        connection->group = state.group;
}

KeyCaptions::~KeyCaptions()
{
    if (connection != nullptr)
        XCloseDisplay (connection->display);
}

juce::String KeyCaptions::caption (int scanCode) const
{
    // An X keycode fits one byte: 247 + 8 = 255 is the last that does.
    if (connection != nullptr && scanCode > 0 && scanCode < 248)
    {
        const auto keycode = static_cast<KeyCode> (scanCode + 8);
        KeySym keysym =
            XkbKeycodeToKeysym (connection->display, keycode, static_cast<int> (connection->group), 0);
        // The active layout may leave a key undefined; the first group is tried before the US
        // caption.
        if (keysym == NoSymbol && connection->group != 0)
            keysym = XkbKeycodeToKeysym (connection->display, keycode, 0, 0);

        juce::juce_wchar character = deadKeyCharacter (keysym);
        if (character == 0 && keysym != NoSymbol)
            character =
                static_cast<juce::juce_wchar> (xkb_keysym_to_utf32 (static_cast<xkb_keysym_t> (keysym)));

        // Control characters such as Return or Tab have no visible caption and go on to the US
        // table, which gives an empty text for them.
        if (character >= 0x20 && character != 0x7f)
            return juce::String::charToString (character).toUpperCase();
    }
    return scanCodeName (scanCode);
}

juce::String keyCaption (int scanCode, const juce::String& displayName)
{
    // Opens and closes a connection for this one key; for many keys a KeyCaptions object does it
    // once.
    return KeyCaptions (displayName).caption (scanCode);
}
} // namespace mv::pckeys
