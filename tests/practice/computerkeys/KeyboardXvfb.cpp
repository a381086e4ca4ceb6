#include "KeyboardXvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace testx
{
namespace
{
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

bool isRunning (int pid) { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }

void stop (int pid)
{
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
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

    for (int number = 140 + juce::Random::getSystemRandom().nextInt (300), tries = 0; tries < 10;
         ++number, ++tries)
    {
        if (juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists()
            || juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists())
            continue;

        const auto name = ":" + juce::String (number);
        serverPid = spawn ({ xvfb, name, "-nolisten", "tcp", "-noreset" });
        if (serverPid < 0)
            return;

        for (int wait = 0; wait < 100 && isRunning (serverPid); ++wait)
        {
            if (auto* d = XOpenDisplay (name.toRawUTF8()))
            {
                display = d;
                displayName = name;
                return;
            }
            juce::Thread::sleep (50);
        }
        stop (serverPid);
        serverPid = -1;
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
    const bool sent =
        XTestFakeKeyEvent (d, static_cast<unsigned> (scanCode + 8), down ? True : False, 0) != 0;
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
