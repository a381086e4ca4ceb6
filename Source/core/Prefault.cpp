#include "Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace mv
{
void prefaultForWriting (void* data, size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    // Below a few pages the faults cost less than the call.
    static const auto pageSize = (uintptr_t) sysconf (_SC_PAGESIZE);
    if (data == nullptr || bytes < 16 * pageSize)
        return;
    const auto start = ((uintptr_t) data + pageSize - 1) & ~(pageSize - 1);
    const auto end = ((uintptr_t) data + bytes) & ~(pageSize - 1);
    if (end > start)
        madvise ((void*) start, end - start, MADV_POPULATE_WRITE);
#else
    (void) data;
    (void) bytes;
#endif
}
} // namespace mv
