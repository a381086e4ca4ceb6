#pragma once

/** Hands fresh memory over before it is first written, in one call to the system instead of
    one fault per page.

    A large list a reader is about to fill (a hundred thousand notes) lies on pages the system
    gives only when each is first touched: a fault per 4 KiB, which on a virtual machine costs
    several microseconds each, as much as the reading itself. Prefaulting the reserved room
    (MADV_POPULATE_WRITE) does the same work without the faults. Where the system cannot (an
    older kernel), nothing happens and the pages come one by one as before. Any thread. */

#include <cstddef>
#include <vector>

namespace mv
{
/** Prefaults the whole pages of [data, data + bytes). */
void prefaultForWriting (void* data, size_t bytes) noexcept;

/** Reserves room for `count` items and prefaults it. */
template <typename T>
void reservePrefaulted (std::vector<T>& list, size_t count)
{
    list.reserve (count);
    prefaultForWriting (list.data() + list.size(), (list.capacity() - list.size()) * sizeof (T));
}
} // namespace mv
