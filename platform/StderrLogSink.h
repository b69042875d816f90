#pragma once

#include "core/base/Log.h"

namespace Varnoth::Platform
{

// Writes log lines to standard error as "LogVarnoth: <level>: <line>".
class FStderrLogSink final : public ILogSink
{
  public:
    void Write(ELogLevel level, std::string_view line) override;
};

} // namespace Varnoth::Platform
