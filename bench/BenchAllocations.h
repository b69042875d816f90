#pragma once

// The allocation counter of a benchmark program: the global operator new and its two deletes replaced, so
// that every allocation of the program adds one to Bench::Allocations. A replaced operator cannot be
// inline: include this header from exactly one source file of a benchmark program (no other part of the
// program may replace them).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace Varnoth::Bench
{

inline std::atomic<std::uint64_t> Allocations{0};

// The allocations counted so far.
inline std::uint64_t AllocationCount() noexcept
{
    return Allocations.load(std::memory_order_relaxed);
}

} // namespace Varnoth::Bench

// g++ takes the free of these for a mismatch once it inlines them; they are a matched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    Varnoth::Bench::Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
