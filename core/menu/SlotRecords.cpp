/*
 * Checks a formation number against the encounter table, and turns a finished battle's code and
 * movie byte into the next program code. The Battle program calls the lookup while it is created
 * and the choice once its rules have ended. The choice reads the pending battle set, so a chained
 * set must be stored in the request before the call.
 */
#include "core/menu/SlotRecords.h"

#include "core/kernel/GameProgram.h"

namespace Varnoth
{

namespace
{

// The program codes of the Battle and Movie programs (the kernel names them too, above the menus).
constexpr std::int32_t BattleProgramAfterBattle = 2;
constexpr std::int32_t MovieProgramAfterBattle = 6;

} // namespace

FSlotRecordLookup GetSlotRecord(const FEncounterTable& table, std::int32_t n) noexcept
{
    FSlotRecordLookup lookup;
    // The sign is tested first, since a negative number cast to size_t would become a huge index.
    if (n < 0 || static_cast<std::size_t>(n) >= table.size())
        return lookup;
    lookup.Record = table[static_cast<std::size_t>(n)];
    lookup.Found = true;
    return lookup;
}

void ChooseProgramAfterBattle(FProgramRequest& request, std::span<const std::uint8_t, 2> result,
                              FGameState& state) noexcept
{
    const std::uint8_t code = result[0];
    const bool movie = result[1] != 0;
    if (code == BattleResultWon || code == BattleResultUnrewarded || code == BattleResultEscaped)
    {
        if (movie)
            request.ProgramCode = static_cast<std::uint8_t>(MovieProgramAfterBattle);
        else if (request.PendingBattleSet != 0)
            request.ProgramCode = static_cast<std::uint8_t>(BattleProgramAfterBattle);
        else if ((GetLocationMap(state) & WorldMapLocationBit) != 0)
            request.ProgramCode = static_cast<std::uint8_t>(WorldMapProgramCode);
        else
            request.ProgramCode = static_cast<std::uint8_t>(FieldProgramCode);
    }
    else if (code == BattleResultGameOver)
    {
        request.FirstFieldReturn = 0;
        request.ProgramCode = static_cast<std::uint8_t>(FieldProgramCode);
        SetLocation(state, TitleScreenMap, 0, 0, 0);
    }
    // The Battle program refuses a non-zero scene select, so a chained battle needs the old value
    // kept.
    if (request.PendingBattleSet == 0)
        request.SceneSelect = 1;
}

} // namespace Varnoth
