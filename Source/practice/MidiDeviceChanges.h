#pragma once

/** Tells as it happens that the system's MIDI devices may have changed, so that nobody has to
    look every second.

    Two sources, both watched by the message thread's event loop: the ALSA sequencer's own
    announcements of ports starting, ending or changing (a keyboard plugged in, a program
    opening a virtual port), and the sound devices' folder ("snd" in the devices folder) for the
    sequencer itself appearing or going (a driver loaded or unloaded). The framework's looks at
    the device lists open and close a sequencer client of their own: those announcements are
    of clients, not ports, and are not passed on.

    onChange runs on the message thread, once for any number of events read together.
    isWatching() is false where neither source can be watched (no inotify, no event loop): the
    owner must then look from time to time itself. Message thread only. */

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace mv
{
class MidiDeviceChanges
{
public:
    /** devices: the folder holding "snd"; sequencer: whether to hear the ALSA sequencer's
        announcements (tests watch a folder of their own without it). */
    explicit MidiDeviceChanges (std::function<void()> onChange,
                                const juce::File& devices = juce::File ("/dev"), bool sequencer = true);
    ~MidiDeviceChanges();

    bool isWatching() const noexcept;

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (MidiDeviceChanges)
};
} // namespace mv
