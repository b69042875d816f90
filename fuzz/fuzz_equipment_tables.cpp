// Feeds arbitrary bytes to the equipment tables as the menu data brings them: the bytes are read as the
// sectioned file, and also split into a weapon table, an accessory table and a state block (each length
// in a leading byte pair). Both equipment operations then run for every character number: a record that
// would pass the state's end changes nothing and has values of zero, and no call changes a byte outside
// the character's own record.

#include "core/state/EquipmentTables.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

FByteSpan Take(FByteSpan& bytes)
{
    if (bytes.size() < 2)
        return {};
    const std::size_t length = std::min<std::size_t>(LoadU16Le(bytes.data()), bytes.size() - 2);
    const FByteSpan part = bytes.subspan(2, length);
    bytes = bytes.subspan(2 + length);
    return part;
}

void Exercise(const FEquipmentTables& tables, const FGameState& start)
{
    for (std::int32_t k = -2; k <= 53; ++k)
    {
        FGameState state = start;
        ApplyEquipment(state, k, tables);
        const std::int64_t first = 625 + 164 * std::int64_t{k};
        const bool inside = k >= 0 && first + 164 <= std::int64_t{StateLayout::RecordBytes};
        if (!inside)
            Check(state == start);
        else
        {
            const auto begin = static_cast<std::size_t>(first);
            const FByteSpan after = state.Record(), before = start.Record();
            Check(std::equal(after.begin(), after.begin() + begin, before.begin()) &&
                  std::equal(after.begin() + begin + 164, after.end(), before.begin() + begin + 164));
        }
        for (const bool a : {false, true})
            for (const bool b : {false, true})
            {
                const FCharacterStats stats = ComputeCharacterStats(state, k, a, b);
                if (!inside)
                    Check(stats == FCharacterStats{});
                Check(stats[0] <= 250 && stats[1] <= 99 && stats[2] <= 250 && stats[3] <= 99 &&
                      stats[4] <= 250 && stats[5] <= 250 && stats[6] <= 20);
            }
    }
    for (const std::int32_t k :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
    {
        FGameState state = start;
        ApplyEquipment(state, k, tables);
        Check(state == start);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan input(data, size);
    FByteSpan rest = input;
    const FByteSpan weapons = Take(rest);
    const FByteSpan accessories = Take(rest);
    FGameState state;
    std::copy_n(rest.begin(), std::min(rest.size(), state.Record().size()), state.Record().begin());

    const TResult<FEquipmentTables> read = ReadEquipmentTables(input);
    if (read)
        Exercise(*read, state);
    else
        Check(read.ErrorText().starts_with("the weapons cannot be read: ") ||
              read.ErrorText().starts_with("the accessories cannot be read: "));

    const FEquipmentTables made = MakeEquipmentTables(FBytes(weapons.begin(), weapons.end()),
                                                      FBytes(accessories.begin(), accessories.end()));
    for (int n = 0; n < 256; ++n)
    {
        const FByteSpan weapon = made.GetWeapon(static_cast<std::uint8_t>(n));
        Check(weapon.empty() || weapon.size() == EquipmentRecordBytes);
        Check(made.GetAccessory(static_cast<std::uint8_t>(n)).size() % EquipmentRecordBytes == 0);
    }
    Exercise(made, state);
    return 0;
}
