// A scene's model entries made into the battle objects from the input: scene graphics from the input,
// then every entry (and the numbers just past either end) made for enemy slot bytes of the input, each
// call seeing the slot bytes the calls before it renumbered. After each call the result names only enemy
// slots whose byte is the entry, in order, and every slot it names holds an object unless the objects
// faulted; an error flag stops the entry before any slot of it is made.
//
// Input: 11 slot bytes, a 16-bit column, then the scene graphics file (0 past the end).

#include "FuzzReader.h"
#include "GearFuzzing.h"

#include "core/battle/BattleSceneGraphics.h"
#include "core/battle/BattleSlots.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/SceneModelEntry.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"

#include <array>
#include <cstdint>
#include <memory>

using namespace Varnoth;

namespace
{

constexpr std::size_t SlotBytes = BattleSlotCount;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    std::array<std::uint8_t, SlotBytes> slots{};
    for (std::uint8_t& byte : slots)
        byte = static_cast<std::uint8_t>(in.Byte());
    const auto column = static_cast<std::int16_t>(in.Word());
    const std::size_t at = in.At < size ? in.At : size;
    const TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(FBytes(data + at, data + size));
    if (!graphics)
        return 0;

    auto fixture = std::make_unique<Test::FBattleObjectsFixture>();
    FBattleObjects& objects = fixture->Objects;
    const auto count = static_cast<std::int32_t>(graphics->Entries.size());
    for (std::int32_t entry = -1; entry <= count; ++entry)
    {
        const FSceneModelResult result = LoadSceneModelEntry(objects, *graphics, entry, column, slots);
        FuzzCheck(result.Count >= 0 && result.Count <= 8 && result.Error <= 1);
        FuzzCheck(result.Count == 0 || (entry >= 0 && entry < 8 && result.Error == 0));
        std::size_t previous = 0;
        for (std::int32_t m = 0; m < result.Count; ++m)
        {
            const std::size_t slot = result.Slots[static_cast<std::size_t>(m)];
            FuzzCheck(slot >= FirstEnemySlot && slot < SlotBytes && slot > previous);
            FuzzCheck(slots[slot] == entry);
            FuzzCheck(objects.HasFault() || objects.Slots[slot].IsInUse());
            previous = slot;
        }
    }
    return 0;
}
