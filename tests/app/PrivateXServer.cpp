#include "PrivateXServer.h"

// Before the X headers, whose macros (None, Bool …) would break it.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace apptest
{
juce::String findProgram (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (
             juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", ""))
        if (juce::File (folder).getChildFile (name).existsAsFile())
            return juce::File (folder).getChildFile (name).getFullPathName();
    return {};
}

namespace
{

// JUCE looks these up only if they exist and then sets window properties with them
// regardless; with no window manager to create them the server answers BadAtom and Xlib
// ends the process. -noreset keeps them after this connection closes.
bool internWindowManagerAtoms (const juce::String& name)
{
    Display* display = XOpenDisplay (name.toRawUTF8());
    if (display == nullptr)
        return false;
    for (const char* atom :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
           "_MOTIF_WM_HINTS" })
        XInternAtom (display, atom, False);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

juce::String start (juce::String& error)
{
    const auto xvfb = findProgram ("Xvfb");
    if (xvfb.isEmpty())
    {
        error = "Xvfb is not installed (scripts/setup.sh installs it)";
        return {};
    }

    int channel[2];
    if (::pipe (channel) != 0)
    {
        error = "no pipe";
        return {};
    }

    // Xvfb picks a free display itself and writes its number to the pipe once it accepts
    // connections, so parallel test processes never race for a number.
    std::vector<std::string> words{ xvfb.toStdString(), "-displayfd", std::to_string (channel[1]),
                                    "-nolisten",        "tcp",        "-noreset",
                                    "-screen",          "0",          "1024x768x24" };
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (1);
        ::close (channel[0]);
        const int null = ::open ("/dev/null", O_WRONLY);
        ::dup2 (null, 1);
        ::dup2 (null, 2);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    ::close (channel[1]);
    if (child < 0)
    {
        ::close (channel[0]);
        error = "fork failed";
        return {};
    }

    std::string number;
    char c = 0;
    while (::read (channel[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close (channel[0]);
    if (number.empty())
    {
        ::waitpid (child, nullptr, WNOHANG);
        error = "Xvfb did not start";
        return {};
    }

    const auto name = ":" + juce::String (number);
    if (!internWindowManagerAtoms (name))
    {
        error = "cannot connect to Xvfb at " + name;
        return {};
    }
    ::setenv ("DISPLAY", name.toRawUTF8(), 1);
    // The framework installs a forgiving X error handler only in a program of its own, not in
    // a test process; Xlib's default one ends the process on any error. Errors here are races
    // the framework expects to lose now and then (asking about a window the window manager has
    // just destroyed, as the window that had the focus goes), so they are ignored, as the
    // program itself ignores them.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    return name;
}
} // namespace

juce::String privateDisplay (juce::String& error)
{
    static juce::String failure;
    static const juce::String name = start (failure);
    error = failure;
    return name;
}

bool startDisplayBeforeTests (const char* prefix)
{
    struct DisplayBeforeTests : ::testing::Environment
    {
        explicit DisplayBeforeTests (const char* p)
            : prefix (p)
        {
        }

        void SetUp() override
        {
            const auto* unit = ::testing::UnitTest::GetInstance();
            for (int i = 0; i < unit->total_test_suite_count(); ++i)
                for (int j = 0; j < unit->GetTestSuite (i)->total_test_count(); ++j)
                    if (const auto* test = unit->GetTestSuite (i)->GetTestInfo (j);
                        test->should_run() && juce::String (test->name()).startsWith (prefix))
                    {
                        juce::String error;
                        privateDisplay (error);
                        return;
                    }
        }

        const char* prefix;
    };
    ::testing::AddGlobalTestEnvironment (new DisplayBeforeTests (prefix));
    return true;
}

::testing::AssertionResult haveScreen()
{
    juce::String error;
    const auto display = privateDisplay (error);
    if (display.isEmpty())
        return ::testing::AssertionFailure() << error;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return ::testing::AssertionFailure() << "no screen on " << display;
    return ::testing::AssertionSuccess();
}
} // namespace apptest
