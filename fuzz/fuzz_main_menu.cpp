// Runs the main Menu in mode 0 over a game state the input brings, as a save or a save state would: the
// input's first bytes are laid over the whole record (header and block), the next one chooses ArgumentA,
// and each further pair of bytes is one frame's pad buttons (the game pad word), for at most 400 frames.
// The menu runs on the bench's services and the fixture's menu data (the screens behind the commands are
// not there: choosing one stops the menu with its text). Every step returns; a step that fails gives a
// text; nothing is read outside the record, the menu data's tables or the menu's own records (ASan and the
// library's assertions stop the run otherwise); the run ends when the menu finishes or stops.

#include "core/menu/MainMenu.h"
#include "core/state/StateLayout.h"
#include "fuzz/MenuFuzzing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace Varnoth;

namespace
{

constexpr std::size_t MostFrames = 400;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Test::FMenuHarness harness;
    if (!Test::FMenuHarness::SharedMenuData())
        return 0;
    const std::size_t recordBytes = std::min<std::size_t>(size, StateLayout::RecordBytes);
    FMutableByteSpan record = harness.Record.State.Record();
    std::memcpy(record.data(), data, recordBytes);
    std::size_t at = recordBytes;
    FMenuRequest request;
    if (at < size)
        request.ArgumentA = data[at++] & 1;
    for (std::size_t frame = 0; at + 1 < size && frame < MostFrames; ++frame, at += 2)
        harness.Pad.Hold(static_cast<std::uint32_t>(frame), 1,
                         static_cast<std::uint16_t>(data[at] | data[at + 1] << 8));

    harness.Open(request);
    RunFuzzMenuFrames(harness, MostFrames);
    return 0;
}
