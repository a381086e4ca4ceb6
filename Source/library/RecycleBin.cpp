/*
 * Moves a file into a trash folder on its own file system by renaming it, so its contents are
 * never copied. The file's device decides between the home trash and one at the top of its mount
 * point. For either, an info file recording the original path and the deletion date is written
 * first, and its name reserves the name of the trashed file. When a step fails the function
 * returns false and the file stays where it was.
 */
#include "RecycleBin.h"

#include "platform/ProgramFolders.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mv
{
namespace
{
// With followLink false a symbolic link is judged by the file system it sits on, which is what
// counts when the link itself is renamed.
bool deviceOf (const std::string& path, dev_t& device, bool followLink)
{
    struct stat info
    {
    };
    if ((followLink ? ::stat (path.c_str(), &info) : ::lstat (path.c_str(), &info)) != 0)
        return false;
    device = info.st_dev;
    return true;
}

/** A folder as a trash holds it: a real directory (not a link), created with mode 0700. */
bool ensureFolder (const std::string& path)
{
    if (::mkdir (path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // mkdir reports EEXIST for a plain file or a link as well, so the type still has to be
    // checked, without following a link.
    struct stat info
    {
    };
    return ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool ensureFolderTree (const juce::File& folder)
{
    const auto parent = folder.getParentDirectory();
    // The recursion ends at an existing parent or at the root, which is its own parent.
    if (parent != folder && !parent.isDirectory() && !ensureFolderTree (parent))
        return false;
    return ensureFolder (folder.getFullPathName().toStdString());
}

/** The mount point holding path: its highest ancestor on the same device. */
std::string mountPointOf (const std::string& path, dev_t device)
{
    auto current = juce::File (juce::String::fromUTF8 (path.c_str())).getParentDirectory();
    // For "/media/usb/music/a.mid" the climb starts at "music" and stops at "/media/usb" when
    // "/media" is on another device.
    for (;;)
    {
        const auto parent = current.getParentDirectory();
        dev_t parentDevice{};
        if (parent == current || !deviceOf (parent.getFullPathName().toStdString(), parentDevice, true)
            || parentDevice != device)
            return current.getFullPathName().toStdString();
        current = parent;
    }
}

juce::String deletionDate()
{
    const auto now = std::time (nullptr);
    std::tm local{};
    ::localtime_r (&now, &local);
    char text[32] = {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeAll (int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        const auto n = ::write (fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, otherwise a write that makes no progress would loop forever.
        if (n <= 0)
            return false;
        // A write may take part of the text; the next round continues after it.
        written += (size_t) n;
    }
    return true;
}

/** "Menuet.mid", then "Menuet.2.mid", "Menuet.3.mid"... */
juce::String candidateName (const juce::String& name, int attempt)
{
    if (attempt == 1)
        return name;
    const auto dot = name.lastIndexOfChar ('.');
    // A leading dot is not an extension: ".notes" becomes ".notes.2", while "a.tar.gz" becomes
    // "a.tar.2.gz".
    if (dot <= 0)
        return name + "." + juce::String (attempt);
    return name.substring (0, dot) + "." + juce::String (attempt) + name.substring (dot);
}

/** Moves file into trash ("files" and "info" below it), writing infoPath as its Path=. */
bool moveInto (const std::string& trash, const std::string& file, const juce::String& infoPath)
{
    const auto filesFolder = trash + "/files";
    const auto infoFolder = trash + "/info";
    if (!ensureFolder (trash) || !ensureFolder (filesFolder) || !ensureFolder (infoFolder))
        return false;

    const auto name = juce::File (juce::String::fromUTF8 (file.c_str())).getFileName();
    const auto info = "[Trash Info]\nPath=" + trashInfoPath (infoPath).toStdString()
                      + "\nDeletionDate=" + deletionDate().toStdString() + "\n";

    for (int attempt = 1; attempt <= 10000; ++attempt)
    {
        const auto candidate = candidateName (name, attempt).toStdString();
        const auto infoFile = infoFolder + "/" + candidate + ".trashinfo";
        const auto target = filesFolder + "/" + candidate;

        // The info file is created exclusively: it reserves the name against other programs.
        const int fd = ::open (infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            // A taken name leads to the next candidate; other errors, such as a folder without
            // write permission, would recur with each name.
            if (errno == EEXIST)
                continue;
            return false;
        }

        struct stat existing
        {
        };
        // rename replaces an existing file silently, so the target must be looked for first.
        if (::lstat (target.c_str(), &existing) == 0)
        {
            // A file without its info: the name is taken all the same.
            ::close (fd);
            ::unlink (infoFile.c_str());
            continue;
        }

        const bool written = writeAll (fd, info);
        const bool closed = ::close (fd) == 0;
        // The file moves once its info is completely written and closed, since close can still
        // report a write error. If the rename fails, the info file is removed so that it does not
        // describe a missing file.
        if (written && closed && ::rename (file.c_str(), target.c_str()) == 0)
            return true;

        ::unlink (infoFile.c_str());
        return false;
    }
    return false;
}
} // namespace

juce::File homeTrashFolder() { return folders::dataHome().getChildFile ("Trash"); }

juce::String trashInfoPath (const juce::String& path)
{
    static const char* hex = "0123456789ABCDEF";
    juce::String escaped;
    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        // Unsigned, so that the shift gives an index from 0 to 15: "é" is the bytes C3 A9 and
        // becomes "%C3%A9".
        const auto byte = (unsigned char) *p;
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~')
            escaped << (char) byte;
        else
            escaped << '%' << hex[byte >> 4] << hex[byte & 15];
    }
    return escaped;
}

bool moveToRecycleBin (const juce::File& file)
{
    if (file == juce::File())
        return false;

    const auto path = file.getFullPathName().toStdString();
    dev_t fileDevice{};
    // Also ends the call for a file that does not exist.
    if (!deviceOf (path, fileDevice, false))
        return false;

    const auto homeTrash = homeTrashFolder();
    // The folder must exist before its device can be read and compared.
    if (!ensureFolderTree (homeTrash))
        return false;

    dev_t trashDevice{};
    if (deviceOf (homeTrash.getFullPathName().toStdString(), trashDevice, true) && trashDevice == fileDevice)
        return moveInto (homeTrash.getFullPathName().toStdString(), path, file.getFullPathName());

    // Another file system: its own top-level trash, with the path relative to its mount point.
    const auto top = mountPointOf (path, fileDevice);
    // For user id 1000 on "/media/usb" this is "/media/usb/.Trash-1000".
    const auto topTrash = top + "/.Trash-" + std::to_string (::getuid());
    const auto topFolder = juce::File (juce::String::fromUTF8 (top.c_str()));
    return moveInto (topTrash, path, file.getRelativePathFrom (topFolder));
}
} // namespace mv
