// Battle-object sequences: starting (directly, as the show's perform requests, as reactions, as the party's
// idle), holding starts while an object is busy, and running an object's byte-code until it waits.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void FBattleObjects::StartSequence(std::int32_t, std::int32_t, std::int32_t) {}

void FBattleObjects::PerformSequence(std::int32_t, std::uint16_t, std::int32_t) {}

void FBattleObjects::PerformSignalledSequence(std::int32_t, std::uint16_t, std::int32_t) {}

void FBattleObjects::StartReaction(std::int32_t, std::uint16_t, std::int32_t) {}

void FBattleObjects::StartReactionFor(std::int32_t, std::int32_t, std::uint16_t, std::int32_t) {}

void FBattleObjects::StartPartyIdle(std::int32_t) {}

void FBattleObjects::ReleaseHeldSequenceStarts(FSequenceStep&, FBattleObject&, std::uint8_t) {}

void FBattleObjects::RunSequence(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

void FBattleObjects::SwapPlaces(std::int32_t, std::int32_t) {}

FBattleObject* FBattleObjects::GetSlot(std::int32_t)
{
    return nullptr;
}

std::int32_t FBattleObjects::SlotOfRecord(const FBattleObject& record) const noexcept
{
    return record.Sequence.OwnNumber;
}

void FBattleObjects::SetObjectByte(std::int32_t, std::uint8_t) noexcept {}

std::uint16_t ReadSequenceOperand(FNamedModule&, const FSequenceStep&, std::uint32_t)
{
    return 0;
}

FSequenceReader ReadSequenceTarget(FNamedModule&, const FSequenceStep& step, std::uint32_t)
{
    return step.Instruction;
}

} // namespace Varnoth
