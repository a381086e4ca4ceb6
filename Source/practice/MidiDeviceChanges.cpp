/*
 * Turns kernel folder events and ALSA port announcements into calls of onChange, through
 * descriptors registered with JUCE's Linux event loop. The folder watch is the base: without it
 * the constructor gives up and the sequencer is not opened either. Each relevant folder event
 * renews the watch on "snd" and opens or closes the sequencer client to match the "seq" node,
 * before onChange runs. Callbacks capture the Watch, so they are unregistered before their
 * descriptors close and before the object goes.
 */
#include "MidiDeviceChanges.h"

#include <juce_events/juce_events.h>

#include <alsa/asoundlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <poll.h>

#include <cstring>

#include <vector>

namespace mv
{
struct MidiDeviceChanges::Watch
{
    Watch (std::function<void()> changed, const juce::File& devices, bool useSequencer)
        : onChange (std::move (changed))
        , devFolder (devices)
        , sound (devices.getChildFile ("snd"))
        , sequencerWanted (useSequencer)
    {
        // Non-blocking, because readFolderEvents() reads until nothing is left and would otherwise
        // stall the message thread.
        inotifyFd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        if (inotifyFd < 0)
            return;
        devWatch = inotify_add_watch (inotifyFd, devFolder.getFullPathName().toRawUTF8(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR);
        if (devWatch < 0)
        {
            // The descriptor is set back to -1 because isWatching() and the destructor judge by it
            // alone.
            close (inotifyFd);
            inotifyFd = -1;
            return;
        }
        watchSoundFolder();
        openSequencer();
        juce::LinuxEventLoop::registerFdCallback (inotifyFd, [this] (int) { readFolderEvents(); });
    }

    ~Watch()
    {
        closeSequencer();
        if (inotifyFd >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (inotifyFd);
            close (inotifyFd);
        }
    }

    // May be called at any time: it does nothing while a watch exists or the folder is missing,
    // and a failed attempt leaves soundWatch negative, so the next relevant folder event tries
    // again.
    void watchSoundFolder()
    {
        if (soundWatch >= 0 || !sound.isDirectory())
            return;
        // Attributes too: the device manager gives the learner access to a new node just after
        // the node appears.
        soundWatch = inotify_add_watch (inotifyFd, sound.getFullPathName().toRawUTF8(),
                                        IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM
                                            | IN_DELETE_SELF | IN_ONLYDIR);
    }

    void readFolderEvents()
    {
        alignas (inotify_event) char buffer[4096];
        bool changed = false;
        for (;;)
        {
            const auto length = read (inotifyFd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                // Events vary in length: a header, then len bytes of name. The position moves on
                // before the event is examined, so each branch leads to the next one.
                at += (ssize_t) (sizeof (inotify_event) + event->len);
                if (event->wd == soundWatch)
                {
                    changed = true;
                    // The kernel has dropped this watch with the folder. Forgetting it lets
                    // watchSoundFolder() add a new one if the folder comes back.
                    if ((event->mask & (IN_DELETE_SELF | IN_IGNORED)) != 0)
                        soundWatch = -1;
                }
                else if (event->wd == devWatch && event->len > 0 && std::strcmp (event->name, "snd") == 0)
                {
                    changed = true;
                }
            }
        }
        if (!changed)
            return;

        // The watch comes before the look at "seq": a node created earlier is found by exists(),
        // one created later raises an event.
        watchSoundFolder();
        if (!sound.getChildFile ("seq").exists())
            closeSequencer();
        else if (sequencer == nullptr)
            openSequencer();
        if (onChange)
            onChange();
    }

    // Each failure leaves sequencer null, so a later folder event, such as a change of the node's
    // permissions, can try again.
    void openSequencer()
    {
        if (!sequencerWanted || sequencer != nullptr || !sound.getChildFile ("seq").exists())
            return;
        if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        {
            sequencer = nullptr;
            return;
        }
        snd_seq_set_client_name (sequencer, "Quenbrel Piano (devices)");
        // A port that only receives, and that nobody may connect to: device lists leave it out.
        const int port = snd_seq_create_simple_port (sequencer, "announcements",
                                                     SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                     SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0
            || snd_seq_connect_from (sequencer, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE)
                   < 0)
        {
            closeSequencer();
            return;
        }
        // ALSA may use several descriptors for one client; each gets the same callback, which
        // drains the whole input.
        const int count = snd_seq_poll_descriptors_count (sequencer, POLLIN);
        std::vector<pollfd> descriptors ((size_t) std::max (0, count));
        snd_seq_poll_descriptors (sequencer, descriptors.data(), (unsigned int) descriptors.size(), POLLIN);
        for (const auto& descriptor : descriptors)
        {
            sequencerFds.push_back (descriptor.fd);
            juce::LinuxEventLoop::registerFdCallback (descriptor.fd, [this] (int) { readAnnouncements(); });
        }
    }

    void closeSequencer()
    {
        // Unregistered first, since snd_seq_close() closes these descriptors and the loop must not
        // poll them afterwards. The function also works when nothing is open or no callback was
        // registered yet.
        for (const auto fd : sequencerFds)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
        sequencerFds.clear();
        if (sequencer != nullptr)
            snd_seq_close (sequencer);
        sequencer = nullptr;
    }

    void readAnnouncements()
    {
        if (sequencer == nullptr)
            return;
        bool changed = false;
        for (;;)
        {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input (sequencer, &event);
            if (result == -ENOSPC) // announcements were lost: anything may have changed
            {
                changed = true;
                continue;
            }
            // In non-blocking mode an empty input gives a negative result, which is the normal way
            // out of the loop.
            if (result < 0 || event == nullptr)
                break;
            changed = changed || event->type == SND_SEQ_EVENT_PORT_START
                      || event->type == SND_SEQ_EVENT_PORT_EXIT || event->type == SND_SEQ_EVENT_PORT_CHANGE;
        }
        if (changed && onChange)
            onChange();
    }

    std::function<void()> onChange;
    const juce::File devFolder, sound;
    const bool sequencerWanted;
    int inotifyFd = -1, devWatch = -1, soundWatch = -1;
    snd_seq_t* sequencer = nullptr;
    std::vector<int> sequencerFds;
};

MidiDeviceChanges::MidiDeviceChanges (std::function<void()> onChange, const juce::File& devices,
                                      bool sequencer)
    : watch (std::make_unique<Watch> (std::move (onChange), devices, sequencer))
{
}

MidiDeviceChanges::~MidiDeviceChanges() = default;

bool MidiDeviceChanges::isWatching() const noexcept
{
    // Only the folder watch counts here; a sequencer that could not be opened does not make this
    // false.
    return watch->inotifyFd >= 0 && juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}
} // namespace mv
