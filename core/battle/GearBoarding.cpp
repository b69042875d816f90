// A party member on foot boards its gear: its gear place, the values it takes into the gear, and the
// BoardGear flow task.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"

#include <optional>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;

// The party's eight gear places are PositionCells 16 to 23; a slot's Cell names place 0-7.
constexpr std::size_t FirstGearPlaceCell = 16;
constexpr std::uint8_t GearPlaceCount = 8;

constexpr std::uint8_t InGearBit = 0x80;
constexpr std::uint8_t SlotBoarding = 2;
constexpr std::uint8_t HudMemberBoarded = 38;

// Character 7's HP in its gear: 50 times its HP, 99,999 at most once its maximum passes 1,999.
constexpr std::uint8_t WideHpCharacter = 7;
constexpr std::int32_t WideHpFactor = 50;
constexpr std::uint16_t WideHpLimit = 1999;
constexpr std::uint32_t WideHpMax = 99999;

// Character 3's boarding lifts this bit of every enemy's status B.
constexpr std::uint8_t LiftingCharacter = 3;
constexpr std::uint16_t LiftedEnemyBit = 0x0020;
constexpr std::uint16_t KeptStatusB = 0x2000;

std::uint32_t TimesFifty(std::uint16_t value) noexcept
{
    return static_cast<std::uint32_t>(Mul32(value, WideHpFactor));
}

bool IsPlaceFree(const FBattleRulesState& state, std::uint32_t place) noexcept
{
    return place < GearPlaceCount && state.PositionCells[FirstGearPlaceCell + place].Count == 0;
}

} // namespace

void FBattleRulesState::AllocGearPlace(std::uint8_t slot)
{
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    FBattleSlot& s = Slots[slot];
    // A Cell past the eight places names none: it is taken like a place in use.
    std::optional<std::uint8_t> place;
    if (IsPlaceFree(*this, s.Cell))
        place = s.Cell;
    for (std::uint8_t p = 0; !place && p < GearPlaceCount; ++p)
        if (IsPlaceFree(*this, p))
            place = p;
    if (!place)
    {
        SetFault(EBattleFault::NoGearPlace);
        return;
    }
    const std::optional<FStagePoint> point = Stage.GetPartyPlacement(*place);
    if (!point)
    {
        SetFault(EBattleFault::BadFormationPlace);
        return;
    }
    BoardingFootCell = s.Cell;
    BoardingFootPlace = s.CellPlace;
    s.Cell = *place;
    s.CellPlace = 0;
    FPositionCell& cell = PositionCells[FirstGearPlaceCell + *place];
    cell.Count = 1;
    cell.Occupied = 1;
    s.PlaceX = point->X;
    s.PlaceZ = point->Z;
}

void FBattleRulesState::PrepareBoarding(std::uint8_t slot)
{
    AllocGearPlace(slot);
    if (HasFault())
        return;
    ActionIndex = 0;
    FCombatant& c = Combatants[slot];
    c.Status() = 0;
    c.Char124[4] = 0;
    c.Char124[6] = 0;
    c.Char124[8] = 0;
    c.StatusB() = static_cast<std::uint16_t>(c.StatusB() & KeptStatusB);
    if (c.Kind == WideHpCharacter)
    {
        if (c.HpMax > WideHpLimit)
        {
            c.GearHpMax = WideHpMax;
            c.GearHp = c.Hp > WideHpLimit ? WideHpMax : TimesFifty(c.Hp);
        }
        else
        {
            c.GearHp = TimesFifty(c.Hp);
            c.GearHpMax = TimesFifty(c.HpMax);
        }
    }
    if (c.Kind == LiftingCharacter)
        for (std::size_t e = FirstEnemySlot; e < BattleSlotCount; ++e)
            Combatants[e].StatusB() = static_cast<std::uint16_t>(Combatants[e].StatusB() & ~LiftedEnemyBit);
    if (Show != nullptr)
        Show->CallMemberGear(slot);
}

void FBattleRulesState::FinishBoarding(std::uint8_t slot)
{
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    FCombatant& c = Combatants[slot];
    c.GearState() = static_cast<std::uint8_t>(c.GearState() | InGearBit);

    // The member leaves the foot position it stood at before its gear place took over Cell and CellPlace.
    FBattleSlot& s = Slots[slot];
    const std::uint8_t gearCell = s.Cell;
    const std::uint8_t gearPlace = s.CellPlace;
    s.Cell = BoardingFootCell;
    s.CellPlace = BoardingFootPlace;
    LeavePosition(slot);
    s.Cell = gearCell;
    s.CellPlace = gearPlace;

    SlotRecords[slot].SlotInGear = SlotBoarding;
    s.GearFlag = 1;
    MemberChanged[slot] = 1;
    SendHudCommand(HudMemberBoarded, slot);
    if (OpeningByte == 0 && GameState != nullptr)
    {
        // Flag bytes 0-2 of the game state answer the game state's party slots 0-2.
        const std::array<std::uint8_t, 3> party = GetPartySlots(*GameState);
        for (std::size_t i = 0; i < party.size(); ++i)
            if (party[i] == PartyMembers[slot])
                SetStateFlagByte(*GameState, static_cast<std::int32_t>(i), 1);
    }
}

std::uint8_t BoardGearTask(FBattleRulesState& state, FBattleFlowTask& task)
{
    const std::uint8_t m = state.Flow.FlowActor;
    if (m >= PartySlotCount)
    {
        state.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    if (task.State == 0)
    {
        state.PrepareBoarding(m);
        task.State = 1;
    }
    if (state.HasFault() || (state.Show != nullptr && state.Show->IsPerforming()))
        return Yield;
    state.FinishBoarding(m);
    state.CommandDone = 1;
    return Done;
}

} // namespace Varnoth
