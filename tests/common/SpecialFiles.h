#pragma once

// Special files put where a reader expects a small regular file: what a learner's folder, a
// copied settings folder or a hostile download can hold. Each one stalls or floods a reader
// that opens and reads a path trustingly: a FIFO blocks the open until a writer comes, a link
// to /dev/zero never ends, a socket cannot be opened, a folder is no file, and a sparse file
// claims a gigabyte it never wrote.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace testfiles
{
struct SpecialFile
{
    const char* what;
    bool (*make) (const juce::File& at);
};

inline bool makeFifo (const juce::File& at) { return ::mkfifo (at.getFullPathName().toRawUTF8(), 0600) == 0; }

inline bool makeZeroLink (const juce::File& at)
{
    return ::symlink ("/dev/zero", at.getFullPathName().toRawUTF8()) == 0;
}

inline bool makeFolder (const juce::File& at) { return at.createDirectory().wasOk(); }

/** A listening Unix socket bound at the path; the descriptor stays open for the process. */
inline bool makeSocket (const juce::File& at)
{
    const auto path = at.getFullPathName().toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::copy (path.begin(), path.end(), address.sun_path);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd >= 0 && ::bind (fd, (const sockaddr*) &address, sizeof (address)) == 0 && ::listen (fd, 1) == 0;
}

/** A file of 1 GiB holding no data: it takes no room on the disk. */
inline bool makeSparseGiB (const juce::File& at)
{
    const auto path = at.getFullPathName().toStdString();
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool made = fd >= 0 && ::ftruncate (fd, off_t{ 1 } << 30) == 0;
    if (fd >= 0)
        ::close (fd);
    return made;
}

inline const std::vector<SpecialFile>& specialFiles()
{
    static const std::vector<SpecialFile> all{
        { "FIFO", makeFifo },     { "link to /dev/zero", makeZeroLink },  { "folder", makeFolder },
        { "socket", makeSocket }, { "sparse 1 GiB file", makeSparseGiB },
    };
    return all;
}

/** A socket's path must fit in 108 bytes: a short scratch folder under /tmp, made in one step
    so that test processes running side by side never share one. */
inline juce::File shortScratchFolder()
{
    char name[] = "/tmp/qpsfXXXXXX";
    return ::mkdtemp (name) != nullptr ? juce::File (name) : juce::File();
}

/** Removes a scratch folder with whatever special files it holds (a socket is left behind by a
    plain recursive delete). */
inline void removeScratchFolder (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}
} // namespace testfiles
