#pragma once

// Work run in a process whose address space is limited, as a player's `ulimit -v` limits the game's: for
// death tests (GoogleTest's EXPECT_EXIT runs the statement in a child process) of readers that must weigh
// a size an image claims before they allocate for it. The limit is what the process maps when the work
// starts plus a headroom, so that it holds the same under AddressSanitizer, which maps terabytes of
// shadow memory at start-up, as without it.

#include <cstdint>
#include <functional>

namespace Varnoth::Test
{

inline constexpr std::uint64_t AddressSpaceHeadroomBytes = std::uint64_t{256} << 20;

// The exit codes of ExitUnderAddressSpaceLimit.
enum class EAddressSpaceExit : int
{
    WorkHeld = 0,       // the work returned true
    WorkFailed = 1,     // the work returned false
    NoLimit = 2,        // the process's mapped size could not be read, or the limit not set
    LimitNotInForce = 3 // a mapping past the headroom still succeeded: the limit does not bite
};

// Limits this process's address space to what it maps now plus `headroom`, checks that a mapping of
// twice the headroom is then refused, runs the work and ends the process at once (no exit handlers, which
// may allocate under the limit) with one of the codes above. A work that allocates more than the headroom
// never gets there: std::bad_alloc escapes it, or AddressSanitizer reports the memory it cannot get and
// aborts.
[[noreturn]] void ExitUnderAddressSpaceLimit(const std::function<bool()>& work,
                                             std::uint64_t headroom = AddressSpaceHeadroomBytes);

} // namespace Varnoth::Test
