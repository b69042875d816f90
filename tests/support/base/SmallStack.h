#pragma once

// Work run on a thread of a small stack, for tests of walks that must not recurse once per level of their
// data: a chain of bones or nodes as long as a file may hold overflows such a stack at once when walked by
// recursion, where the process's main stack might still take it (the engine's threads have far less).

#include <cstddef>
#include <functional>

namespace Varnoth::Test
{

inline constexpr std::size_t SmallStackBytes = 256 * 1024;

// Runs `work` on a new thread of `stackBytes` of stack and waits for it; false when no such thread could
// be made (the work did not run).
[[nodiscard]] bool RunOnSmallStack(const std::function<void()>& work,
                                   std::size_t stackBytes = SmallStackBytes);

} // namespace Varnoth::Test
