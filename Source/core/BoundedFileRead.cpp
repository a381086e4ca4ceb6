/*
 * Reads a file through POSIX calls without waiting on a FIFO or taking in more than the cap
 * allows. readBoundedFile() opens the path, checks type and size on the open descriptor, then
 * reads, and hands back either the bytes or a fault. Refusals come from refused(), which starts
 * from a fresh result, so bytes already read are dropped. readBoundedFileOrWarn() adds a line of
 * log, and opensAsRegularFile() makes the open and the type check alone.
 */
#include "BoundedFileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv
{
namespace
{
juce::String systemError (int error) { return juce::String::fromUTF8 (std::strerror (error)); }

BoundedFileRead refused (BoundedFileRead::Fault fault, const juce::String& why)
{
    BoundedFileRead result;
    result.fault = fault;
    result.problem = why;
    return result;
}

// Rounds up: 1024 bytes give 1 Kio, 1025 give 2.
juce::String kiB (size_t bytes) { return juce::String ((juce::int64) ((bytes + 1023) / 1024)) + " Kio"; }
} // namespace

BoundedFileRead readBoundedFile (const juce::File& file, size_t maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return refused (BoundedFileRead::Fault::missing, {});

    // Without O_NONBLOCK, opening a FIFO for reading waits for a writer; with it the open
    // returns at once and fstat below refuses the FIFO. A socket cannot be opened at all.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        // Copied at once, since later library calls may change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return refused (BoundedFileRead::Fault::missing, {});
        // Linux answers ENXIO when the path is a socket.
        if (error == ENXIO)
            return refused (BoundedFileRead::Fault::notRegular,
                            juce::String::fromUTF8 ("pas un fichier ordinaire"));
        return refused (BoundedFileRead::Fault::unreadable, systemError (error));
    }

    BoundedFileRead result;
    struct stat info;
    // Asking the descriptor rather than the path ties the answer to the very file that read() will
    // use, even if the path is replaced meanwhile.
    if (::fstat (fd, &info) != 0)
        result = refused (BoundedFileRead::Fault::unreadable, systemError (errno));
    else if (!S_ISREG (info.st_mode))
        result =
            refused (BoundedFileRead::Fault::notRegular, juce::String::fromUTF8 ("pas un fichier ordinaire"));
    else if (info.st_size < 0 || (unsigned long long) info.st_size > (unsigned long long) maxBytes)
        result =
            refused (BoundedFileRead::Fault::tooBig, juce::String::fromUTF8 ("plus de ") + kiB (maxBytes));
    else
    {
        // The size may change under us: never read more than one byte past the cap.
        result.bytes.reserve ((size_t) info.st_size);
        char buffer[16384];
        // With a cap of 10 the loop takes at most 11 bytes in all: the eleventh proves that the
        // file has outgrown the cap, and ends the loop. Inside the loop wanted is thus at least 1,
        // so a read of 0 bytes can only mean the end of the file.
        while (result.bytes.size() <= maxBytes)
        {
            const auto wanted = std::min (sizeof (buffer), maxBytes + 1 - result.bytes.size());
            const auto got = ::read (fd, buffer, wanted);
            // A signal cut in before any byte came; ask again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                result = refused (BoundedFileRead::Fault::unreadable, systemError (errno));
                break;
            }
            if (got == 0)
                break;
            result.bytes.append (buffer, (size_t) got);
        }
        // Exactly maxBytes passes; one more is refused even though fstat reported a size that
        // fits.
        if (result.ok() && result.bytes.size() > maxBytes)
            result = refused (BoundedFileRead::Fault::tooBig,
                              juce::String::fromUTF8 ("plus de ") + kiB (maxBytes));
    }
    ::close (fd);
    return result;
}

bool opensAsRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    const bool regular = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    ::close (fd);
    return regular;
}

BoundedFileRead readBoundedFileOrWarn (const juce::File& file, size_t maxBytes)
{
    auto result = readBoundedFile (file, maxBytes);
    if (!result.ok() && result.fault != BoundedFileRead::Fault::missing)
        std::fprintf (stderr, "%s : %s\n", file.getFullPathName().toRawUTF8(),
                      (juce::String::fromUTF8 ("fichier ignoré, ") + result.problem).toRawUTF8());
    return result;
}
} // namespace mv
