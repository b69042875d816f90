#pragma once

// What the menu fuzz targets share: an editable copy of the fixture's menu data that a target changes
// before each run, a table read from the input as a 16-bit length and its bytes, and the run of a menu
// through its frames until it ends, stops with an error (which must give a text) or reaches the cap.

#include "core/menu/MenuData.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Varnoth
{

inline void CheckFuzzRun(bool condition)
{
    if (!condition)
        std::abort();
}

// None when the fixture does not load.
inline FMenuData* EditableFuzzMenuData()
{
    static std::unique_ptr<FMenuData> data = []
    {
        TResult<FMenuData> loaded = Test::FMenuDataFixture().Load();
        return loaded.HasValue() ? std::make_unique<FMenuData>(std::move(*loaded)) : nullptr;
    }();
    return data.get();
}

// At most `longest` bytes; fewer when the input ends first.
inline FBytes ReadFuzzTable(FFuzzReader& reader, std::uint32_t longest)
{
    const std::uint32_t length = std::min(reader.Word(), longest);
    FBytes table;
    table.reserve(length);
    for (std::uint32_t k = 0; k < length && !reader.Empty(); ++k)
        table.push_back(static_cast<std::uint8_t>(reader.Byte()));
    return table;
}

inline void RunFuzzMenuFrames(Test::FMenuHarness& harness, std::size_t mostFrames)
{
    for (std::size_t frame = 0; frame < mostFrames; ++frame)
    {
        const Test::FMenuFrameRecord step = harness.StepFrame();
        if (step.Error)
        {
            CheckFuzzRun(!step.Error->empty());
            break;
        }
        if (!step.Running)
            break;
    }
}

} // namespace Varnoth
