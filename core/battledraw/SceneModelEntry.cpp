#include "core/battledraw/SceneModelEntry.h"

#include "core/battle/BattleSlots.h"
#include "core/battledraw/BattleObjects.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{
namespace
{

constexpr std::size_t LastEnemySlot = FirstEnemySlot + EnemySlotCount - 1;
// Only entries 0-7 have model objects made for them.
constexpr std::int32_t ModelEntryLimit = 8;
// Scene models take the palette rows from 448 on, as the party gears' do.
constexpr std::int32_t SceneModelClutRow = 448;
constexpr std::int16_t SceneModelImageY = 256;

// The make modes of one entry's models: the only one, the first of several (its model is kept), a middle
// one (shares the kept model and keeps it) and the last (shares it, reuses the cached motion, lets go).
constexpr std::uint32_t OnlyModel = 0;
constexpr std::uint32_t FirstOfSeveral = MakeFlag::KeepModel;
constexpr std::uint32_t MiddleModel = MakeFlag::ShareModel | MakeFlag::KeepModel | MakeFlag::ReuseMotion;
constexpr std::uint32_t LastOfSeveral = MakeFlag::ShareModel | MakeFlag::ReuseMotion;

std::uint32_t ModelMode(std::int32_t made, std::int32_t users) noexcept
{
    if (made == 0)
        return users < 2 ? OnlyModel : FirstOfSeveral;
    return users == made + 1 ? LastOfSeveral : MiddleModel;
}

// The entry's own motion pack (data offset to the kept-data end) and model pack (image set offset to the
// file's end) lie inside the file: both offsets name something and the kept data ends inside the file.
bool HasOwnPacks(const FBattleSceneGraphics& graphics, const FBattleSceneGraphicsEntry& entry) noexcept
{
    const std::uint32_t data = entry.DataOffset();
    const std::uint32_t images = entry.ImageSetOffset();
    return data > FBattleSceneGraphicsEntry::NoOffset && images > FBattleSceneGraphicsEntry::NoOffset &&
           data < graphics.KeptDataEnd && graphics.KeptDataEnd <= graphics.Bytes.size() &&
           images < graphics.Bytes.size();
}

} // namespace

FSceneModelResult LoadSceneModelEntry(FBattleObjects& objects, const FBattleSceneGraphics& graphics,
                                      std::int32_t entry, std::int16_t column,
                                      std::array<std::uint8_t, 11>& slotBytes)
{
    FSceneModelResult result;

    std::int32_t users = 0;
    for (std::size_t k = FirstEnemySlot; k <= LastEnemySlot; ++k)
        if (slotBytes[k] == entry)
            ++users;

    // Later model entries that share this entry's model: their slots become this entry's.
    const std::int64_t entryCount = static_cast<std::int64_t>(graphics.Entries.size());
    for (std::int64_t j = std::max<std::int64_t>(std::int64_t{entry} + 1, 0); j < entryCount; ++j)
    {
        const FBattleSceneGraphicsEntry& later = graphics.Entries[static_cast<std::size_t>(j)];
        if (later.ModelFlag() == 0 || later.ImageSetOffset() != static_cast<std::int64_t>(entry))
            continue;
        for (std::size_t k = FirstEnemySlot; k <= LastEnemySlot; ++k)
            if (slotBytes[k] == j)
            {
                slotBytes[k] = static_cast<std::uint8_t>(entry);
                ++users;
            }
    }

    if (entry < 0 || entry >= ModelEntryLimit)
        return result;
    for (std::size_t k = FirstEnemySlot; k <= LastEnemySlot; ++k)
    {
        if (slotBytes[k] != entry)
            continue;
        // An entry the file lacks, or one without packs of its own inside the file, makes nothing.
        if (entry >= entryCount || !HasOwnPacks(graphics, graphics.Entries[static_cast<std::size_t>(entry)]))
        {
            result.Error = 1;
            break;
        }
        const FBattleSceneGraphicsEntry& record = graphics.Entries[static_cast<std::size_t>(entry)];
        const FByteSpan bytes = graphics.Bytes;
        const FByteSpan motion =
            bytes.subspan(record.DataOffset(), graphics.KeptDataEnd - record.DataOffset());
        const FByteSpan model = bytes.subspan(record.ImageSetOffset());
        const std::int32_t made = result.Count;
        const std::uint32_t mode = ModelMode(made, users);
        const auto slot = static_cast<std::int32_t>(k);
        objects.ReadGearModelSlot(slot, mode | MakeFlag::NotOwner, motion, model, column, SceneModelImageY,
                                  static_cast<std::int16_t>(SceneModelClutRow + slot - made));
        result.Slots[static_cast<std::size_t>(made)] = static_cast<std::uint8_t>(slot);
        ++result.Count;
    }
    return result;
}

} // namespace Varnoth
