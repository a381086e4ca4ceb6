/*
 * Launches xdg-open as a child process and keeps its handle in a list that outlives the call. Each
 * request searches PATH afresh and, once an opener is found, drops the handles of finished
 * children before starting another. Only a child that started joins the list.
 */
#include "SystemOpener.h"

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace mv
{
namespace
{
/** Openers still running; finished ones are reaped at the next launch. */
std::vector<std::unique_ptr<juce::ChildProcess>>& launchedOpeners()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> processes;
    return processes;
}
} // namespace

juce::File findXdgOpen()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        // Only absolute entries: an empty or relative one would look in the working folder.
        if (!juce::File::isAbsolutePath (folder))
            continue;
        // The first usable match in PATH order wins: with "bin:/usr/bin", "bin" is skipped and
        // /usr/bin/xdg-open is tried.
        const auto candidate = juce::File (folder).getChildFile ("xdg-open");
        if (candidate.existsAsFile() && candidate.hasReadAccess()
            && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool openWithSystem (const juce::String& target)
{
    const auto opener = findXdgOpen();
    if (!opener.existsAsFile())
        return false;
    auto& processes = launchedOpeners();
    processes.erase (
        std::remove_if (processes.begin(), processes.end(), [] (const auto& p) { return !p->isRunning(); }),
        processes.end());
    auto process = std::make_unique<juce::ChildProcess>();
    // Flags of 0 capture neither output stream, so no pipe needs reading; success means the launch
    // worked, not that the target opened.
    if (!process->start (juce::StringArray{ opener.getFullPathName(), target }, 0))
        return false;
    processes.push_back (std::move (process));
    return true;
}
} // namespace mv
