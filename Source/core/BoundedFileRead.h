#pragma once

/** Reading a small file that comes from the learner or from outside, within a cap.

    A path named in a setting, a folder or a file chooser may be anything the file system
    holds: a FIFO blocks a plain open until a writer comes, and a character device such as
    /dev/zero reports a size of 0 and never ends. Such a file would stall the thread that
    reads it (at start, the whole program) or fill the memory. Every reader of such a file
    goes through here: the file is opened without blocking, must then be a regular file (a
    link to one counts, a link to a device does not) of at most maxBytes, and at most
    maxBytes + 1 bytes are ever read from it, whatever its size said.

    No state: any thread. */

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace mv
{
struct BoundedFileRead
{
    enum class Fault
    {
        none,
        missing,    // no file at that path (nothing to report: a default serves)
        notRegular, // a folder, FIFO, socket or device
        tooBig,     // more than the cap
        unreadable  // refused by the system (permissions, input/output error)
    };

    std::string bytes; // the whole file when fault is none, else empty
    Fault fault = Fault::none;
    juce::String problem; // why it was refused, in French for the log; empty when read

    bool ok() const { return fault == Fault::none; }
};

/** Reads the whole regular file at that path when it holds at most maxBytes (see above). */
BoundedFileRead readBoundedFile (const juce::File& file, size_t maxBytes);

/** True when the path opens, without blocking, as a regular file (a link to one counts): for a
    reader that streams a file too large to hold whole, such as a downloaded package. */
bool opensAsRegularFile (const juce::File& file);

/** The same, and one line on standard error naming the file and the reason when it exists
    but is refused; a missing file is not reported. */
BoundedFileRead readBoundedFileOrWarn (const juce::File& file, size_t maxBytes);
} // namespace mv
