#include "core/base/Log.h"

#include <atomic>
#include <mutex>

namespace Varnoth
{
namespace
{
std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<ILogSink>& SinkSlot()
{
    static std::shared_ptr<ILogSink> sink;
    return sink;
}
} // namespace

void SetLogSink(std::shared_ptr<ILogSink> sink)
{
    std::lock_guard lock(SinkMutex());
    SinkSlot() = std::move(sink);
}

std::shared_ptr<ILogSink> GetLogSink()
{
    std::lock_guard lock(SinkMutex());
    return SinkSlot();
}

void Log(ELogLevel level, std::string_view line)
{
    // The sink is taken under the lock and called outside it, so a sink may log or swap itself.
    if (auto sink = GetLogSink())
        sink->Write(level, line);
}

std::string_view LogLevelName(ELogLevel level) noexcept
{
    switch (level)
    {
    case ELogLevel::Verbose:
        return "Verbose";
    case ELogLevel::Info:
        return "Display";
    case ELogLevel::Warning:
        return "Warning";
    case ELogLevel::Error:
        return "Error";
    }
    return "Display";
}

} // namespace Varnoth
