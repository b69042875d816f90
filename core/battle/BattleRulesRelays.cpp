// The rules' calls to the show that the input, the ring and the attack input share, the party record's
// command words as those rules read them, and the checked reads of the game state and the growth table
// that the battle end and the experience rules make.

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleShow.h"
#include "core/state/GameStateBytes.h"
#include "core/state/LearningProgress.h"
#include "core/state/StateLayout.h"

namespace Varnoth
{

// With no show linked the command is dropped, not queued, so the rules can call this without
// testing Show themselves.
void FBattleRulesState::SendHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b)
{
    if (Show != nullptr)
        Show->RunHudCommand(command, a, b);
}

void FBattleRulesState::SetTargetMarker(std::uint16_t slots)
{
    if (Show != nullptr)
        Show->MarkTargets(slots);
}

void FBattleRulesState::SetFocusMask(std::uint16_t slots)
{
    // Stored before the null test, so CameraMask holds the latest request even when no show is
    // linked to act on it.
    CameraMask = slots;
    if (Show != nullptr)
        Show->FrameCombatants(slots);
}

void FBattleRulesState::PlaySoundEffect(std::uint16_t effect)
{
    if (Show != nullptr)
        Show->PlayEffect(effect);
}

void FBattleRulesState::PlayInputSound(std::uint16_t effect)
{
    // SoundAllowed gates only this path; a direct call to PlaySoundEffect is heard whatever its
    // value.
    if (SoundAllowed != 0)
        PlaySoundEffect(effect);
}

std::uint16_t FBattleRulesState::ReadPartyCommandWord(std::uint32_t character, std::uint32_t offset)
{
    const std::uint16_t word = ReadGameStateWord(PartyRecordOffset(character, offset));
    // Only the word at offset 0 is filtered; offset 2, for instance, comes back as stored. A read
    // that faulted gives 0, which the mask leaves at 0.
    return offset == 0 ? MaskLearnable(static_cast<std::int32_t>(character), word) : word;
}

std::uint16_t FBattleRulesState::MaskLearnable(std::int32_t member, std::uint16_t mask) const noexcept
{
    // An empty table means no limit here and raises no fault, unlike the ReadGrowth methods. Reset
    // empties GrowthTable, so until it is linked again masks pass through whole.
    if (GrowthTable.empty())
        return mask;
    // A bit survives only if both masks have it: 0x00FF against a learnable mask of 0x0F0F leaves
    // 0x000F.
    return static_cast<std::uint16_t>(mask & GetLearnableMask(member, GrowthTable));
}

// The 0 returned on a fault can also be a genuine stored value, so only HasFault tells them apart.
// A later good read does not clear the fault, so one test after several reads is enough.
std::uint8_t FBattleRulesState::ReadGameStateByte(std::uint64_t offset)
{
    if (!RangeInside(StateLayout::RecordBytes, offset, 1))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return ReadStateByte(GameState, offset);
}

std::uint16_t FBattleRulesState::ReadGameStateWord(std::uint64_t offset)
{
    // Both bytes must fit: in a record of N bytes, offset N - 2 is the last one accepted and N - 1
    // faults.
    if (!RangeInside(StateLayout::RecordBytes, offset, 2))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return ReadStateWord(GameState, offset);
}

std::uint32_t FBattleRulesState::ReadGameStateLong(std::uint64_t offset)
{
    if (!RangeInside(StateLayout::RecordBytes, offset, 4))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return ReadStateQuad(GameState, offset);
}

void FBattleRulesState::WriteGameStateByte(std::uint64_t offset, std::uint8_t value)
{
    // A refused write leaves the record unchanged and reports itself only through the fault code.
    if (!RangeInside(StateLayout::RecordBytes, offset, 1))
        SetFault(EBattleFault::OutsideTable);
    else
        WriteStateByte(GameState, offset, value);
}

void FBattleRulesState::WriteGameStateWord(std::uint64_t offset, std::uint16_t value)
{
    if (!RangeInside(StateLayout::RecordBytes, offset, 2))
        SetFault(EBattleFault::OutsideTable);
    else
        WriteStateWord(GameState, offset, value);
}

void FBattleRulesState::WriteGameStateLong(std::uint64_t offset, std::uint32_t value)
{
    // The whole width is checked before anything is stored, so a value straddling the record's end
    // is refused outright, not written in part.
    if (!RangeInside(StateLayout::RecordBytes, offset, 4))
        SetFault(EBattleFault::OutsideTable);
    else
        WriteStateQuad(GameState, offset, value);
}

std::uint8_t FBattleRulesState::ReadGrowthByte(std::uint64_t offset)
{
    // The reader returns an empty optional outside the table, so with no table linked every offset
    // faults.
    const std::optional<std::uint8_t> value = ReadU8(GrowthTable, offset);
    if (!value)
        SetFault(EBattleFault::OutsideTable);
    return value.value_or(0);
}

std::uint16_t FBattleRulesState::ReadGrowthWord(std::uint64_t offset)
{
    const std::optional<std::uint16_t> value = ReadU16Le(GrowthTable, offset);
    if (!value)
        SetFault(EBattleFault::OutsideTable);
    return value.value_or(0);
}

std::uint32_t FBattleRulesState::ReadGrowthLong(std::uint64_t offset)
{
    const std::optional<std::uint32_t> value = ReadU32Le(GrowthTable, offset);
    if (!value)
        SetFault(EBattleFault::OutsideTable);
    // The fallback 0 keeps the caller's arithmetic defined until it tests the fault.
    return value.value_or(0);
}

} // namespace Varnoth
