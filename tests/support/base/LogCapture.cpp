/*
 * Collects log lines under a mutex; the text forms go through Take, so each of them empties the
 * capture too. The scoped capture swaps the process's sink, so nested ones must end in reverse
 * order.
 */
#include "tests/support/base/LogCapture.h"

namespace Varnoth::Test
{

void FLogCapture::Write(ELogLevel level, std::string_view line)
{
    const std::lock_guard lock(Mutex);
    Lines.emplace_back(level, std::string(line));
}

std::vector<FLoggedLine> FLogCapture::Take()
{
    const std::lock_guard lock(Mutex);
    return std::exchange(Lines, {});
}

std::vector<std::string> FLogCapture::TakeText()
{
    std::vector<std::string> text;
    // Take holds the lock only for the swap, so writers are not kept waiting while the text is
    // built.
    for (const auto& [level, line] : Take())
        text.push_back(std::string(LogLevelName(level)) + ": " + line);
    return text;
}

std::vector<std::string> FLogCapture::TakeLines()
{
    std::vector<std::string> lines;
    for (auto& [level, line] : Take())
        lines.push_back(std::move(line));
    return lines;
}

std::size_t FLogCapture::Count() const
{
    const std::lock_guard lock(Mutex);
    return Lines.size();
}

FScopedLogCapture::FScopedLogCapture() : Previous(GetLogSink()), Sink(std::make_shared<FLogCapture>())
{
    SetLogSink(Sink);
}

FScopedLogCapture::~FScopedLogCapture()
{
    SetLogSink(Previous);
}

} // namespace Varnoth::Test
