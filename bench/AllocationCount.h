#pragma once

/** Counts the program's allocations through operator new, for benchmarks that report how many
    a step makes. Include it in exactly one file of a benchmark program: it replaces the global
    operator new for that program (each benchmark is a program of its own). The standard
    operator delete frees with std::free, as these allocate with std::malloc. */

// The compiler sees these allocate and the library's deletes free, and cannot tell they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocationcount
{
inline std::atomic<long long> made{ 0 };

/** Allocations made so far. */
inline long long now() { return made.load (std::memory_order_relaxed); }
} // namespace allocationcount

void* operator new (std::size_t size)
{
    allocationcount::made.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    allocationcount::made.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
