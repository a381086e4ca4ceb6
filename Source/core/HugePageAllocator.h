#pragma once

/** An allocator for the large scratch lists a reader fills at once and drops when it is done
    (a hundred thousand notes and their order).

    The usual allocator places such a block wherever its heap has room once a large block has
    been freed before, on no huge-page boundary: most of its pages are then small, and on a
    virtual machine each small page costs several microseconds at its first write, populated
    or not. Here a block of 512 KiB or more is mapped from the system on its own, aligned on
    2 MiB and asked to be made of huge pages before any byte of it is written; prefaulting it
    (Prefault.h) then costs one fault per 2 MiB. Smaller blocks come from the usual allocator.
    Any thread. */

#include <cstddef>
#include <new>

namespace mv
{
/** A block of at least `bytes`, aligned for any type; throws std::bad_alloc. */
void* allocateLargeBlock (size_t bytes);

/** Frees a block from allocateLargeBlock, given the same size. */
void freeLargeBlock (void* block, size_t bytes) noexcept;

template <typename T>
struct HugePageAllocator
{
    using value_type = T;

    HugePageAllocator() = default;

    template <typename U>
    HugePageAllocator (const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate (size_t count)
    {
        static_assert (alignof (T) <= alignof (std::max_align_t));
        if (count > size_t (-1) / sizeof (T))
            throw std::bad_array_new_length();
        return static_cast<T*> (allocateLargeBlock (count * sizeof (T)));
    }

    void deallocate (T* items, size_t count) noexcept { freeLargeBlock (items, count * sizeof (T)); }

    template <typename U>
    bool operator== (const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};
} // namespace mv
