#pragma once

// A log sink that keeps the lines it is given, for tests of what the system logs. Lines may arrive from
// any thread.

#include "core/base/Log.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

using FLoggedLine = std::pair<ELogLevel, std::string>;

class FLogCapture final : public ILogSink
{
  public:
    void Write(ELogLevel level, std::string_view line) override;

    // The lines written since the last take, in order; the capture is empty afterwards.
    std::vector<FLoggedLine> Take();
    // The same, each as its level's name, ": " and its text ("Warning: careful").
    std::vector<std::string> TakeText();
    // The same, the texts alone.
    std::vector<std::string> TakeLines();
    // How many lines wait to be taken.
    std::size_t Count() const;

  private:
    mutable std::mutex Mutex;
    std::vector<FLoggedLine> Lines;
};

// Makes a capture the process's log sink while it lives and puts the previous sink back afterwards.
class FScopedLogCapture
{
  public:
    FScopedLogCapture();
    ~FScopedLogCapture();
    FScopedLogCapture(const FScopedLogCapture&) = delete;
    FScopedLogCapture& operator=(const FScopedLogCapture&) = delete;

    std::vector<FLoggedLine> Take() { return Sink->Take(); }
    std::vector<std::string> TakeText() { return Sink->TakeText(); }
    std::vector<std::string> TakeLines() { return Sink->TakeLines(); }

  private:
    std::shared_ptr<ILogSink> Previous;
    std::shared_ptr<FLogCapture> Sink;
};

} // namespace Varnoth::Test
