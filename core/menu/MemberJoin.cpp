/*
 * Adds a member to both masks once the story check passes; repeated calls leave the masks
 * unchanged but set the gear byte to 10 again each time.
 */
#include "core/menu/MemberJoin.h"

#include "core/state/GameState.h"

namespace Varnoth
{

bool IsExtendedStateAfterPoint(const FGameRecord& record) noexcept
{
    // The comparison is strict: 297 fails, 298 passes.
    return record.ExtensionKind == ExtensionNewGamePlusCategoryChosen && GetStateWord(record.State, 0) > 297;
}

void JoinMemberAfterPoint(FGameRecord& record) noexcept
{
    if (!IsExtendedStateAfterPoint(record) || (GetMemberMaskA(record.State) & 0x0001) == 0)
        return;
    SetMemberMaskA(record.State, static_cast<std::uint16_t>(GetMemberMaskA(record.State) | 0x0002));
    SetMemberMaskB(record.State, static_cast<std::uint16_t>(GetMemberMaskB(record.State) | 0x0002));
    SetCharacterByte(record.State, 1, 10);
}

} // namespace Varnoth
