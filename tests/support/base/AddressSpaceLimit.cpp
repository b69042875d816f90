#include "tests/support/base/AddressSpaceLimit.h"

#include <cstdlib>
#include <fstream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Varnoth::Test
{

namespace
{

// The bytes of address space the process maps now (the first figure of /proc/self/statm, in pages), or 0
// when it cannot be read.
std::uint64_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages))
        return 0;
    const long pageBytes = sysconf(_SC_PAGESIZE);
    return pageBytes > 0 ? pages * static_cast<std::uint64_t>(pageBytes) : 0;
}

[[noreturn]] void ExitWith(EAddressSpaceExit code)
{
    std::_Exit(static_cast<int>(code));
}

} // namespace

void ExitUnderAddressSpaceLimit(const std::function<bool()>& work, std::uint64_t headroom)
{
    const std::uint64_t mapped = MappedBytes();
    if (mapped == 0)
        ExitWith(EAddressSpaceExit::NoLimit);
    const rlimit limit{static_cast<rlim_t>(mapped + headroom), static_cast<rlim_t>(mapped + headroom)};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        ExitWith(EAddressSpaceExit::NoLimit);

    // Reserved without access, so that a limit that does not bite costs nothing but the test's failure.
    void* probe = mmap(nullptr, static_cast<std::size_t>(2 * headroom), PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe != MAP_FAILED)
        ExitWith(EAddressSpaceExit::LimitNotInForce);

    ExitWith(work() ? EAddressSpaceExit::WorkHeld : EAddressSpaceExit::WorkFailed);
}

} // namespace Varnoth::Test
