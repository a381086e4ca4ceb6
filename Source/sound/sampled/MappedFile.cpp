/*
 * Opens a regular file, maps all of it and keeps the view, its size and the descriptor together
 * until release gives them back.
 */
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv
{
MappedFile::~MappedFile() { release(); }

void MappedFile::release() noexcept
{
    if (data != nullptr)
        ::munmap (const_cast<uint8_t*> (data), (size_t) size);
    if (fileHandle >= 0)
        ::close (fileHandle);
    data = nullptr;
    size = 0;
    fileHandle = -1;
}

bool mapFile (MappedFile& file, const std::filesystem::path& path)
{
    // Drops any earlier mapping first, so one object can be reused for another file.
    file.release();
    file.fileHandle = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fileHandle < 0)
        return false;

    struct stat info
    {
    };
    // From here on a failure leaves the descriptor in the object, where release or the destructor
    // closes it.
    if (::fstat (file.fileHandle, &info) != 0 || !S_ISREG (info.st_mode) || info.st_size <= 0)
        return false;

    void* view = ::mmap (nullptr, (size_t) info.st_size, PROT_READ, MAP_PRIVATE, file.fileHandle, 0);
    if (view == MAP_FAILED)
        return false;
    ::madvise (view, (size_t) info.st_size, MADV_RANDOM);
    file.data = static_cast<const uint8_t*> (view);
    file.size = (int64_t) info.st_size;
    return true;
}
} // namespace mv
