#pragma once

// The system's log. Core code never prints: it hands lines to the sink that the program sets (the
// launcher writes them to standard error; tests may capture them). Without a sink, lines are dropped.

#include <memory>
#include <string>
#include <string_view>

namespace Varnoth
{

enum class ELogLevel
{
    Verbose,
    Info,
    Warning,
    Error,
};

class ILogSink
{
  public:
    virtual ~ILogSink() = default;
    virtual void Write(ELogLevel level, std::string_view line) = 0;
};

// Replaces the process's sink; an empty pointer drops every line. Safe from any thread.
void SetLogSink(std::shared_ptr<ILogSink> sink);
std::shared_ptr<ILogSink> GetLogSink();

void Log(ELogLevel level, std::string_view line);
inline void LogInfo(std::string_view line)
{
    Log(ELogLevel::Info, line);
}
inline void LogWarning(std::string_view line)
{
    Log(ELogLevel::Warning, line);
}
inline void LogError(std::string_view line)
{
    Log(ELogLevel::Error, line);
}

std::string_view LogLevelName(ELogLevel level) noexcept;

} // namespace Varnoth
