/*
 * Picks a per-user base, makes the work folder in it, and returns that folder only after checking
 * what is really there.
 */
#include "PrivateWorkFolder.h"

#include "ProgramFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace mv
{
juce::File privateWorkBase()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return juce::File (juce::String::fromUTF8 (runtime));
    return folders::programDataFolder();
}

juce::File privateWorkFolder (const juce::String& suffix)
{
    const auto base = privateWorkBase();
    if (!base.isDirectory() && !base.createDirectory())
        return {};

    // Trimming keeps a base of "/" from giving a doubled slash.
    const auto folder =
        juce::File (base.getFullPathName().trimCharactersAtEnd ("/") + "/Quenbrel Piano" + suffix);
    const auto path = folder.getFullPathName().toStdString();
    // A folder left by an earlier call is normal; the checks below decide whether it may be used.
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};

    // Checked without following a link: the folder itself must be ours and private.
    struct stat info
    {
    };
    if (::lstat (path.c_str(), &info) != 0 || !S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return {};
    // Mode 0755, for instance, leaves 0055 under the mask and is tightened to 0700.
    if ((info.st_mode & 0077) != 0 && ::chmod (path.c_str(), 0700) != 0)
        return {};
    return folder;
}
} // namespace mv
