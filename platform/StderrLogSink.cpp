/*
 * Builds the whole line first, then writes it under one mutex shared by all sinks of this type, so
 * their lines do not mix.
 */
#include "platform/StderrLogSink.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Varnoth::Platform
{

void FStderrLogSink::Write(ELogLevel level, std::string_view line)
{
    static std::mutex mutex;
    std::string text = "LogVarnoth: ";
    text += LogLevelName(level);
    text += ": ";
    text += line;
    text += '\n';
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace Varnoth::Platform
