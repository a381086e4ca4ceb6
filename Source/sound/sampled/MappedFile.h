#pragma once

/** A whole file mapped read-only into memory (the samples of a bank).

    The mapping asks the kernel for random access, since voices jump around the file; the bank's
    prefetch thread brings the pages ahead of the playing voices in instead. The mapping is
    released when the object dies. Build and map on one thread; reading the bytes is safe from
    any thread while the object lives.
*/

#include <cstdint>
#include <filesystem>

namespace mv
{
struct MappedFile
{
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int fileHandle = -1;

    MappedFile() = default;
    ~MappedFile();
    MappedFile (const MappedFile&) = delete;
    MappedFile& operator= (const MappedFile&) = delete;

    /** Unmaps and closes whatever is held. */
    void release() noexcept;
};

/** Maps the whole file read-only; false when it cannot be opened, is empty or cannot be mapped. */
bool mapFile (MappedFile& file, const std::filesystem::path& path);
} // namespace mv
