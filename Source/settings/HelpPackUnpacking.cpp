#include "HelpPackUnpacking.h"

#include "core/CheckedUtf8.h"
#include "platform/SafeFileMoves.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace mv::tutorial
{
namespace
{
constexpr int copyChunkBytes = 16384;

bool isSafeEntryName (juce::String name)
{
    name = name.replaceCharacter ('\\', '/');
    // "~" at the start is the home folder to juce::File::getChildFile.
    return !name.startsWithChar ('/') && !name.startsWithChar ('~') && !name.containsChar (':')
           && name != ".." && !name.startsWith ("../") && !name.contains ("/../") && !name.endsWith ("/..");
}

/** The declared sizes against the limits, before anything is written. */
bool fitsTheLimits (juce::ZipFile& archive, juce::int64 packBytes)
{
    if (archive.getNumEntries() > maxHelpEntries)
        return false;
    juce::int64 total = 0;
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto declared = archive.getEntry (i)->uncompressedSize;
        if (declared < 0 || declared > maxHelpEntryBytes)
            return false;
        total += declared;
    }
    return total <= maxHelpTotalBytes
           && total <= maxHelpCompressionRatio * std::max<juce::int64> (packBytes, 1);
}

/** One unpacked file, written with plain writes: the framework's output stream forces every
    file to the disk when it is flushed and again when it closes, which made a package of
    10,000 entries take a minute and a half. The package is synced once, whole, at the end. */
class EntryFile
{
public:
    explicit EntryFile (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644))
    {
    }
    ~EntryFile()
    {
        if (fd >= 0)
            ::close (fd);
    }
    EntryFile (const EntryFile&) = delete;
    EntryFile& operator= (const EntryFile&) = delete;

    bool openedOk() const { return fd >= 0; }

    bool write (const char* bytes, size_t count)
    {
        while (count > 0)
        {
            const auto done = ::write (fd, bytes, count);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            bytes += done;
            count -= (size_t) done;
        }
        return true;
    }

    /** Closes the file; false when the system reports a late write error. */
    bool close()
    {
        const int result = ::close (fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd = -1;
};

/** Forces every file written below the folder to the disk in one call, before the package is
    moved into place: after a power cut the help is then either whole or absent. */
bool syncPackage (const juce::File& target)
{
    const int fd = ::open (target.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs (fd) == 0;
    ::close (fd);
    return synced;
}

/** Writes one entry, stopping as soon as it gives more than it declared. */
HelpUnpacking writeEntry (juce::ZipFile& archive, int index, const juce::File& target, juce::int64& written)
{
    const auto& entry = *archive.getEntry (index);
    const auto name = entry.filename.replaceCharacter ('\\', '/');
    const auto file = target.getChildFile (name);
    if (name.endsWithChar ('/'))
        return file.createDirectory() ? HelpUnpacking::unpacked : HelpUnpacking::damaged;

    const std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));
    if (in == nullptr || !file.getParentDirectory().createDirectory())
        return HelpUnpacking::damaged;
    EntryFile out (file);
    if (!out.openedOk())
        return HelpUnpacking::damaged;

    juce::HeapBlock<char> buffer (copyChunkBytes);
    juce::int64 given = 0;
    for (;;)
    {
        const int got = in->read (buffer, copyChunkBytes);
        if (got <= 0)
            break;
        given += got;
        written += got;
        if (given > entry.uncompressedSize)
            return HelpUnpacking::damaged;
        if (written > maxHelpTotalBytes)
            return HelpUnpacking::tooLarge;
        if (!out.write (buffer, (size_t) got))
            return HelpUnpacking::damaged;
    }
    return out.close() ? HelpUnpacking::unpacked : HelpUnpacking::damaged;
}
} // namespace

bool isSafeHelpArchive (juce::ZipFile& archive)
{
    if (archive.getNumEntries() <= 0)
        return false;
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        // The framework would make a real link to any target, and the checks after
        // unpacking would follow it.
        if (entry == nullptr || entry->isSymbolicLink)
            return false;
        // The framework keeps a name's bytes as they come; ill-formed UTF-8 makes its path
        // operations misread where the slashes are (its own containment check never ends).
        const auto* raw = entry->filename.toRawUTF8();
        if (!isValidUtf8 (std::string_view (raw, std::strlen (raw))) || !isSafeEntryName (entry->filename))
            return false;
    }
    return true;
}

HelpUnpacking unpackHelpPack (const juce::File& zipFile, const juce::File& target)
{
    auto outcome = HelpUnpacking::damaged;
    {
        juce::ZipFile archive (zipFile);
        if (!isSafeHelpArchive (archive))
            outcome = HelpUnpacking::damaged;
        else if (!fitsTheLimits (archive, zipFile.getSize()))
            outcome = HelpUnpacking::tooLarge;
        else if (target.createDirectory())
        {
            outcome = HelpUnpacking::unpacked;
            juce::int64 written = 0;
            for (int i = 0; i < archive.getNumEntries() && outcome == HelpUnpacking::unpacked; ++i)
                outcome = writeEntry (archive, i, target, written);
            const auto index = target.getChildFile ("index.html");
            if (outcome == HelpUnpacking::unpacked && (!index.existsAsFile() || index.isSymbolicLink()))
                outcome = HelpUnpacking::damaged;
            if (outcome == HelpUnpacking::unpacked && !syncPackage (target))
                outcome = HelpUnpacking::damaged;
        }
    }
    if (outcome != HelpUnpacking::unpacked)
        safefiles::deleteWithoutFollowingLinks (target);
    return outcome;
}
} // namespace mv::tutorial
