/*
 * Routes file operations through a replaceable table of calls. One process-wide atomic pointer
 * names the table in use; it starts at the system table, and CurrentFileCalls reads it.
 * FScopedFileCalls installs its own table and puts the earlier pointer back when destroyed, so
 * nested scopes must end in reverse order of creation.
 */
#include "core/base/FileCalls.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace Varnoth
{

namespace
{

FFileCalls MakeSystemFileCalls()
{
    FFileCalls calls;
    calls.Open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.Read = [](int descriptor, void* buffer, std::size_t length)
    { return ::read(descriptor, buffer, length); };
    calls.Write = [](int descriptor, const void* buffer, std::size_t length)
    { return ::write(descriptor, buffer, length); };
    calls.Sync = [](int descriptor) { return ::fsync(descriptor); };
    calls.Close = [](int descriptor) { return ::close(descriptor); };
    calls.Rename = [](const char* from, const char* to) { return std::rename(from, to); };
    // With this flag the kernel fails the rename when the target exists instead of replacing it.
    calls.RenameNoReplace = [](const char* from, const char* to)
    { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); };
    calls.Link = [](const char* from, const char* to) { return ::link(from, to); };
    calls.Unlink = [](const char* path) { return ::unlink(path); };
    return calls;
}

std::atomic<const FFileCalls*>& InstalledCalls()
{
    static std::atomic<const FFileCalls*> installed{&SystemFileCalls()};
    return installed;
}

template <typename TCall> void FillFromSystem(TCall& call, const TCall& system)
{
    if (!call)
        call = system;
}

} // namespace

const FFileCalls& SystemFileCalls()
{
    static const FFileCalls calls = MakeSystemFileCalls();
    return calls;
}

const FFileCalls& CurrentFileCalls()
{
    // The acquire pairs with the release in FScopedFileCalls, so a reader sees a fully filled
    // table. The reference must not outlive the scope that owns it.
    return *InstalledCalls().load(std::memory_order_acquire);
}

FScopedFileCalls::FScopedFileCalls(FFileCalls calls) : Calls(std::move(calls))
{
    const FFileCalls& system = SystemFileCalls();
    FillFromSystem(Calls.Open, system.Open);
    FillFromSystem(Calls.Read, system.Read);
    FillFromSystem(Calls.Write, system.Write);
    FillFromSystem(Calls.Sync, system.Sync);
    FillFromSystem(Calls.Close, system.Close);
    FillFromSystem(Calls.Rename, system.Rename);
    FillFromSystem(Calls.RenameNoReplace, system.RenameNoReplace);
    FillFromSystem(Calls.Link, system.Link);
    FillFromSystem(Calls.Unlink, system.Unlink);
    // Installing comes last, since other threads may use the table from this moment and must not
    // meet an empty entry.
    Previous = InstalledCalls().exchange(&Calls, std::memory_order_acq_rel);
}

FScopedFileCalls::~FScopedFileCalls()
{
    InstalledCalls().store(Previous, std::memory_order_release);
}

} // namespace Varnoth
