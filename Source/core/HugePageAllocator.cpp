#include "HugePageAllocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace mv
{
namespace
{
constexpr size_t hugePage = size_t{ 2 } << 20;

// Below this the usual allocator does well: the block would take a whole huge page for little.
constexpr size_t smallestMappedBlock = hugePage / 4;

size_t mappedLength (size_t bytes) { return (bytes + hugePage - 1) / hugePage * hugePage; }
} // namespace

void* allocateLargeBlock (size_t bytes)
{
    if (bytes < smallestMappedBlock)
        return ::operator new (bytes);

    // Mapped one huge page longer than needed, then trimmed to a 2 MiB boundary at both ends:
    // the system aligns only some mappings by itself.
    const auto length = mappedLength (bytes);
    if (length < bytes || length + hugePage < length)
        throw std::bad_alloc();
    auto* const mapped = static_cast<char*> (
        mmap (nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();

    auto* const start = reinterpret_cast<char*> ((reinterpret_cast<uintptr_t> (mapped) + hugePage - 1)
                                                 & ~uintptr_t (hugePage - 1));
    if (start > mapped)
        munmap (mapped, (size_t) (start - mapped));
    if (const auto after = (size_t) (mapped + length + hugePage - (start + length)); after > 0)
        munmap (start + length, after);

#ifdef MADV_HUGEPAGE
    madvise (start, length, MADV_HUGEPAGE);
#endif
    return start;
}

void freeLargeBlock (void* block, size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes < smallestMappedBlock)
        ::operator delete (block);
    else
        munmap (block, mappedLength (bytes));
}
} // namespace mv
