// The rules' calls to the show that the input, the ring and the attack input share, and the party
// record's command words as those rules read them.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/LearningProgress.h"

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

void FBattleRulesState::StepEventTimers() {}

bool FBattleRulesState::AdvanceResultTallies()
{
    return false;
}

} // namespace Varnoth
