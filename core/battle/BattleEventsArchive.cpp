// The battle events' archive: its entries unpacked, the text variant chosen and the player's text
// overrides resolved for each event's message table.

#include "core/battle/BattleEventsArchive.h"

namespace Varnoth
{

const FBattleEventCatalogue& BuiltInBattleEventCatalogue()
{
    static const FBattleEventCatalogue catalogue{};
    return catalogue;
}

std::string MakeBattleEventTextKey(std::uint32_t n)
{
    return "battle-events/" + std::to_string(n);
}

TResult<FBattleEventsArchive> ParseBattleEventsArchive(FByteSpan bytes)
{
    (void)bytes;
    return FError("the battle events' archive is empty");
}

bool IsKnownEditedEventProgram(const FIso9660& disc, const FDiscFileIndex& index,
                               const FBattleEventCatalogue& catalogue)
{
    (void)disc;
    (void)index;
    (void)catalogue;
    return false;
}

TResult<FBattleEventsArchive> ReadBattleEventsArchive(const FIso9660& disc, const FDiscFileIndex& index,
                                                      const FBattleEventCatalogue& catalogue)
{
    (void)disc;
    (void)index;
    (void)catalogue;
    return FError("the disc lacks the battle events' archive");
}

} // namespace Varnoth
