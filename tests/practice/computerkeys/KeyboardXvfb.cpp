/*
 * Runs a private Xvfb process and acts as one of its X clients, injecting key events through the
 * XTEST extension. The constructor spawns the server with a pipe, reads back the display number it
 * reports, and opens the connection that key() uses. setLayout() instead runs a separate program
 * against the same display name. If any step of the start fails, the name stays empty and both
 * calls return false.
 */
#include "KeyboardXvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testx
{
namespace
{
// The full path is needed because posix_spawn, unlike posix_spawnp, does not search PATH.
juce::String findProgram (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (
             juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", ""))
    {
        const auto file = juce::File (folder).getChildFile (name);
        if (file.existsAsFile())
            return file.getFullPathName();
    }
    return {};
}

// The server is stopped with SIGTERM so that it removes its lock file and socket.
int spawn (const juce::StringArray& arguments)
{
    std::vector<std::string> words;
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    // Pointers are taken after words has stopped growing, since a reallocation would move the
    // strings.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return failed != 0 ? -1 : pid;
}

void stop (int pid)
{
    // kill() with 0 or a negative pid would signal a whole group of processes.
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    // Waits about 2 s (100 times 20 ms); a nonzero result means reaped, or no such child.
    for (int wait = 0; wait < 100; ++wait)
    {
        if (waitpid (pid, nullptr, WNOHANG) != 0)
            return;
        juce::Thread::sleep (20);
    }
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
}
} // namespace

VirtualDisplay::VirtualDisplay()
{
    const auto xvfb = findProgram ("Xvfb");
    if (xvfb.isEmpty())
        return;

    // The server picks a display nobody holds and writes its number once it accepts clients:
    // a number chosen here could be taken meanwhile by another test process's server, and this
    // one would then connect to that.
    int channel[2] = { -1, -1 };
    if (::pipe (channel) != 0)
        return;
    ::fcntl (channel[0], F_SETFD, FD_CLOEXEC);
    // The server inherits the write end. Closing our copy next lets read() see end of file if the
    // server dies.
    serverPid = spawn ({ xvfb, "-displayfd", juce::String (channel[1]), "-nolisten", "tcp", "-noreset" });
    ::close (channel[1]);
    std::string number;
    pollfd readable{ channel[0], POLLIN, 0 };
    // The 30 s limit applies to each character.
    while (serverPid > 0 && ::poll (&readable, 1, 30000) > 0)
    {
        char c = 0;
        if (::read (channel[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close (channel[0]);
    if (number.empty())
    {
        stop (serverPid);
        // Keeps the destructor from signalling a pid that was already reaped.
        serverPid = -1;
        return;
    }
    const auto name = ":" + juce::String (number);
    if (auto* d = XOpenDisplay (name.toRawUTF8()))
    {
        display = d;
        displayName = name;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
    stop (serverPid);
}

bool VirtualDisplay::key (int scanCode, bool down)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return false;
    // X keycodes are the scan codes plus 8: 30 becomes 38.
    const bool sent =
        XTestFakeKeyEvent (d, static_cast<unsigned> (scanCode + 8), down ? True : False, 0) != 0;
    // Xlib buffers requests, so an unflushed event could stay here.
    XFlush (d);
    return sent;
}

bool VirtualDisplay::setLayout (const juce::String& layout)
{
    const auto program = findProgram ("setxkbmap");
    if (program.isEmpty() || displayName.isEmpty())
        return false;
    juce::ChildProcess run;
    if (!run.start (juce::StringArray{ program, "-display", displayName, layout }, 0))
        return false;
    return run.waitForProcessToFinish (10000) && run.getExitCode() == 0;
}
} // namespace testx
