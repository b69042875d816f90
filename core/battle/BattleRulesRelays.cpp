// The rules' calls to the show that the input, the ring and the attack input share, the party record's
// command words as those rules read them, and the checked reads of the game state and the growth table
// that the battle end and the experience rules make.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/LearningProgress.h"
#include "core/state/StateLayout.h"

namespace Varnoth
{

void FBattleRulesState::SendHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b)
{
    if (Show != nullptr)
        Show->SendHudCommand(command, a, b);
}

void FBattleRulesState::SetTargetMarker(std::uint16_t slots)
{
    if (Show != nullptr)
        Show->SetTargetMarker(slots);
}

void FBattleRulesState::SetFocusMask(std::uint16_t slots)
{
    if (Show != nullptr)
        Show->SetFocusMask(slots);
}

void FBattleRulesState::PlaySoundEffect(std::uint16_t effect)
{
    if (Show != nullptr)
        Show->PlaySoundEffect(effect);
}

void FBattleRulesState::PlayInputSound(std::uint16_t effect)
{
    if (SoundAllowed != 0)
        PlaySoundEffect(effect);
}

std::uint16_t FBattleRulesState::ReadPartyCommandWord(std::uint32_t character, std::uint32_t offset)
{
    const std::uint64_t at = PartyRecordOffset(character, offset);
    if (at + 2 > StateLayout::RecordBytes)
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    const std::uint16_t word = ReadStateWord(GameState, at);
    return offset == 0 ? MaskLearnable(static_cast<std::int32_t>(character), word) : word;
}

std::uint16_t FBattleRulesState::MaskLearnable(std::int32_t member, std::uint16_t mask) const noexcept
{
    if (GrowthTable.empty())
        return mask;
    return static_cast<std::uint16_t>(mask & GetLearnableMask(member, GrowthTable));
}

namespace
{

// Whether `bytes` bytes at `offset` lie inside a block of `size` bytes (64-bit, so nothing wraps).
bool Inside(std::uint64_t size, std::uint64_t offset, std::uint64_t bytes) noexcept
{
    return offset <= size && bytes <= size - offset;
}

} // namespace

std::uint8_t FBattleRulesState::ReadGameStateByte(std::uint64_t offset)
{
    if (!Inside(StateLayout::RecordBytes, offset, 1))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return ReadStateByte(GameState, offset);
}

std::uint16_t FBattleRulesState::ReadGameStateWord(std::uint64_t offset)
{
    if (!Inside(StateLayout::RecordBytes, offset, 2))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return ReadStateWord(GameState, offset);
}

std::uint32_t FBattleRulesState::ReadGameStateLong(std::uint64_t offset)
{
    if (!Inside(StateLayout::RecordBytes, offset, 4))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return ReadStateQuad(GameState, offset);
}

void FBattleRulesState::WriteGameStateByte(std::uint64_t offset, std::uint8_t value)
{
    if (!Inside(StateLayout::RecordBytes, offset, 1))
        SetFault(EBattleFault::OutsideTable);
    else
        WriteStateByte(GameState, offset, value);
}

void FBattleRulesState::WriteGameStateWord(std::uint64_t offset, std::uint16_t value)
{
    if (!Inside(StateLayout::RecordBytes, offset, 2))
        SetFault(EBattleFault::OutsideTable);
    else
        WriteStateWord(GameState, offset, value);
}

void FBattleRulesState::WriteGameStateLong(std::uint64_t offset, std::uint32_t value)
{
    if (!Inside(StateLayout::RecordBytes, offset, 4))
        SetFault(EBattleFault::OutsideTable);
    else
        WriteStateQuad(GameState, offset, value);
}

std::uint8_t FBattleRulesState::ReadGrowthByte(std::uint64_t offset)
{
    if (!Inside(GrowthTable.size(), offset, 1))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return GrowthTable[offset];
}

std::uint16_t FBattleRulesState::ReadGrowthWord(std::uint64_t offset)
{
    if (!Inside(GrowthTable.size(), offset, 2))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return LoadU16Le(GrowthTable.data() + offset);
}

std::uint32_t FBattleRulesState::ReadGrowthLong(std::uint64_t offset)
{
    if (!Inside(GrowthTable.size(), offset, 4))
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return LoadU32Le(GrowthTable.data() + offset);
}

} // namespace Varnoth
