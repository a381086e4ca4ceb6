#pragma once

/** Hands fresh memory over before it is first written, in one call to the system instead of
    one fault per page.

    A large list a reader is about to fill (a hundred thousand notes) lies on pages the system
    gives only when each is first touched: a fault per 4 KiB, which on a virtual machine costs
    several microseconds each, as much as the reading itself. Prefaulting the reserved room
    (MADV_POPULATE_WRITE) does the same work without the faults. Where the system cannot (an
    older kernel), nothing happens and the pages come one by one as before. Any thread. */

#include <algorithm>
#include <cstddef>
#include <vector>

namespace mv
{
/** Prefaults the whole pages of [data, data + bytes). */
void prefaultForWriting (void* data, size_t bytes) noexcept;

/** The bytes to allocate for at least `bytes`: a large block is rounded up so that the
    allocator maps it as a whole number of huge pages (2 MiB), which the system then places on
    huge-page boundaries; the block's pages can then all be huge. Small blocks are unchanged. */
size_t roomForHugePages (size_t bytes) noexcept;

/** Reserves room for `count` items (more for a large list: see roomForHugePages) and
    prefaults it. */
template <typename T, typename Allocator>
void reservePrefaulted (std::vector<T, Allocator>& list, size_t count)
{
    if (count > list.capacity())
        list.reserve (std::max (count, roomForHugePages (count * sizeof (T)) / sizeof (T)));
    prefaultForWriting (list.data() + list.size(), (list.capacity() - list.size()) * sizeof (T));
}
} // namespace mv
