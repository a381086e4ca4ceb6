#include "SafeFileMoves.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mv::safefiles
{
namespace
{
std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

// A copy keeps the modes of the original, so a folder of ours may be unreadable: it is opened
// up before its entries are removed. Links are removed as links (lstat, unlink).
void removeTree (const std::string& path)
{
    struct stat info;
    if (::lstat (path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR (info.st_mode))
    {
        ::unlink (path.c_str());
        return;
    }
    ::chmod (path.c_str(), (info.st_mode & 07777) | S_IRWXU);
    if (DIR* folder = ::opendir (path.c_str()))
    {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir (folder))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);
        ::closedir (folder);
        for (const auto& name : names)
            removeTree (path + "/" + name);
    }
    ::rmdir (path.c_str());
}
} // namespace

bool entryExists (const juce::File& item)
{
    struct stat info;
    return ::lstat (item.getFullPathName().toRawUTF8(), &info) == 0;
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName();
    const auto target = to.getFullPathName();
    if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // No RENAME_NOREPLACE on this file system: a check, then the plain rename.
    if (entryExists (to))
        return false;
    return ::rename (source.toRawUTF8(), target.toRawUTF8()) == 0;
}

bool copyKeepingLinks (const juce::File& from, const juce::File& to)
{
    if (entryExists (to))
        return false;
    std::error_code error;
    std::filesystem::copy (
        pathOf (from), pathOf (to),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    return !error;
}

bool deleteWithoutFollowingLinks (const juce::File& item)
{
    removeTree (item.getFullPathName().toStdString());
    return !entryExists (item);
}
} // namespace mv::safefiles
