#pragma once

// A sound host that records the length of every render it is asked for before rendering, for tests of
// what drives the host (the output pump, the engine's sound wave).

#include "core/sound/SoundDriverHost.h"

#include <cstddef>
#include <vector>

namespace Varnoth::Test
{

class FRecordingSoundHost : public FSoundDriverHost
{
  public:
    FRecordingSoundHost(const FSoundDriverTables& tables, FSoundFixSwitches switches = {1, 1})
        : FSoundDriverHost(tables, switches)
    {
    }

    void Render(std::span<std::int16_t> samples) override
    {
        RenderedSamples.push_back(samples.size());
        FSoundDriverHost::Render(samples);
    }

    std::vector<std::size_t> RenderedSamples; // by call
};

} // namespace Varnoth::Test
