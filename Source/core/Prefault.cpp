#include "Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace mv
{
namespace
{
// The system's number for a synchronous collapse into huge pages (Linux 6.1); older C
// libraries do not name it, and older systems refuse it.
#ifdef MADV_COLLAPSE
constexpr int madviseCollapse = MADV_COLLAPSE;
#else
constexpr int madviseCollapse = 25;
#endif
} // namespace

size_t roomForHugePages (size_t bytes) noexcept
{
    // The allocator maps a block of n bytes with a header of 16 bytes at most, rounded up to
    // whole pages; the system aligns an anonymous mapping whose length is a multiple of 2 MiB
    // on a 2 MiB boundary. Below 512 KiB the rounding would waste more than it spares.
    constexpr size_t huge = size_t{ 2 } << 20, header = 32;
    if (bytes < huge / 4)
        return bytes;
    return (bytes + header + huge - 1) / huge * huge - header;
}

void prefaultForWriting (void* data, size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    // Below a few pages the faults cost less than the call.
    static const auto pageSize = (uintptr_t) sysconf (_SC_PAGESIZE);
    if (data == nullptr || bytes < 16 * pageSize)
        return;
    // Every page the range touches, the partly used ones at its ends too: each is mapped (it
    // holds part of the range), and populating a page changes none of its bytes. A block the
    // allocator mapped on its own thus starts with a whole huge page.
    const auto start = (uintptr_t) data & ~(pageSize - 1);
    const auto end = ((uintptr_t) data + bytes + pageSize - 1) & ~(pageSize - 1);
#ifdef MADV_HUGEPAGE
    // Where the range holds whole huge pages (2 MiB), they are asked for: one fault and one
    // mapping for 512 small pages, which a virtual machine otherwise maps one by one at their
    // first write even once they are populated.
    if (end - start >= (uintptr_t{ 2 } << 20))
    {
        madvise ((void*) start, end - start, MADV_HUGEPAGE);
        // A fresh block's first huge page already holds a small page: the allocator wrote its
        // header there before the block was handed over, so populating would fill the rest
        // of that huge page with small pages too. Collapsing it first makes it one huge page
        // (the bytes already written are copied over); the system collapses only the huge
        // pages wholly inside the range, and refuses, harmlessly, where it cannot.
        madvise ((void*) start, end - start, madviseCollapse);
    }
#endif
    madvise ((void*) start, end - start, MADV_POPULATE_WRITE);
#else
    (void) data;
    (void) bytes;
#endif
}
} // namespace mv
