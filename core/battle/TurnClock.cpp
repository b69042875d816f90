// The turn clock: every present combatant counts down a wait drawn from its speed (and, for a party
// member, from the ability it last used); a combatant whose wait has run out is ready, and the next ready
// one in the drawn circular order acts.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

namespace
{

constexpr std::uint8_t AbsentWait = 255;
constexpr std::uint8_t Out = 255; // a Ready value: the combatant is out of the fight
// A product above 165 becomes 160, not 165. Speed 18 gives 162 and stays, while speed 19 gives 171
// and drops to 160, so the capped wait comes out slightly longer than the one at speed 18.
constexpr std::int32_t WaitCap = 165;
constexpr std::int32_t CappedWait = 160;

constexpr std::uint16_t Down = 0xC000;
constexpr std::uint16_t LostControl = 0x0002;
constexpr std::uint16_t TimedStop = 0x2000;
constexpr std::uint16_t Slowed = 0x1000;
constexpr std::uint16_t Stopped = 0x0080;
constexpr std::uint16_t CannotAct = 0x1000; // in status word B
constexpr std::uint16_t Hasted = 0x8000;

std::uint8_t SpeedOf(const FCombatant& c) noexcept
{
    return c.InGear() ? c.Gear152 : c.Char88[2];
}

} // namespace

// Returns 169 less a random 0-7 and less nine per point of speed, so a fast combatant waits less.
// Enemy speed 10 gives b = 90 and a wait of 72-79. The result stays within 0-169 for speeds from
// zero up and so can't be mistaken for AbsentWait. Each call also runs the party status check
// further down, even when the slot is an enemy's.
std::uint8_t FBattleRulesState::DrawWait(std::uint8_t slot)
{
    StatAttacker = GearAttacker = slot;
    FCombatant& c = SlotCombatant(slot);
    std::int32_t b = 0;
    if (slot >= FirstEnemySlot)
    {
        b = SpeedOf(c) * 9;
        if (b > WaitCap)
            b = CappedWait;
    }
    else
    {
        const std::uint32_t number =
            (c.InGear() ? slot * BattleAbilities::GearStride + BattleAbilities::GearFirst
                        : slot * BattleAbilities::CharacterStride) +
            ActionIndex;
        ActionAbility = static_cast<std::uint16_t>(number);
        std::int32_t d = 0;
        // An invalid number inside the gear range counts as modifier 0 without a fault. Elsewhere
        // it raises BadAbility, yet a wait is still worked out from ability 0.
        if (number >= BattleAbilities::GearFirst && number < BattleAbilities::CommonFirst &&
            !IsValidAbilityIndex(number))
            d = 0;
        else if (!IsValidAbilityIndex(number))
        {
            SetFault(EBattleFault::BadAbility);
            d = Abilities[0].SpeedModifier();
        }
        else
            d = Abilities[number].SpeedModifier();
        const std::int32_t speed = SpeedOf(c);
        if (d < speed)
        {
            b = (speed - d) * 9;
            if (b > WaitCap)
                b = CappedWait;
        }
        else
            b = 9;
    }

    const std::uint32_t r = DrawRandom() & 7;

    // The uncontrolled status cannot hold the last members who could act.
    std::uint32_t down = 0;
    std::uint32_t lost = 0;
    for (std::size_t k = 0; k < PartySlotCount; ++k)
    {
        if ((Combatants[k].Status() & Down) != 0)
            ++down;
        if ((Combatants[k].Status() & LostControl) != 0)
            ++lost;
    }
    // With three party slots, this matches one down and two uncontrolled, or two down and one
    // uncontrolled. The bit and the saved command bits are put back together, so a freed member
    // regains its commands.
    if ((down == 1 && lost == 2) || (down == 2 && lost == 1))
        for (std::size_t k = 0; k < PartySlotCount; ++k)
            if ((Combatants[k].Status() & LostControl) != 0)
            {
                Combatants[k].Status() &= static_cast<std::uint16_t>(~LostControl);
                Combatants[k].CommandBits = SavedCommandBits[k];
            }

    return static_cast<std::uint8_t>(169 - static_cast<std::int32_t>(r) - b);
}

void FBattleRulesState::DrawInitialWaits()
{
    for (std::uint8_t s = 0; s < BattleSlotCount; ++s)
    {
        // An absent slot takes no random draw, so which slots are present affects the numbers
        // later slots get.
        if (SlotPresent[s] == 0)
            Countdown[s] = CountdownStart[s] = AbsentWait;
        else
            Countdown[s] = CountdownStart[s] = DrawWait(s);
        Ready[s] = 0;
        SlowPhase[s] = 0;
    }
}

void FBattleRulesState::TickClocks()
{
    if (ClockRunning == 0)
        return;
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
    {
        // Any nonzero Ready stops the clock, which covers both a slot waiting to act and one that
        // is Out.
        if (SlotPresent[s] == 0 || Ready[s] != 0)
            continue;
        FCombatant& c = Combatants[s];
        std::uint16_t haste = c.Char124[4] | c.Char124[5];
        if (FixSwitches.ReleaseByte() != 0 && c.InGear())
            haste |= c.Gear124[3];
        const std::int32_t step = (haste & Hasted) != 0 ? 2 : 1;

        if ((c.Status() & Slowed) != 0)
        {
            // The phase flips between 0 and 1, and only a tick that finds 1 goes on. A slowed
            // combatant thus counts every second tick, and its timed stop runs at half pace too.
            const std::uint16_t before = SlowPhase[s];
            SlowPhase[s] = before ^ 1;
            if (before != 1)
                continue;
        }
        if ((c.Status() & TimedStop) != 0)
        {
            // The timed stop counts its own turns instead of the wait; a step of 2 from 1 wraps to 255.
            c.Extra20[0] = static_cast<std::uint8_t>(c.Extra20[0] - step);
            if (c.Extra20[0] == 0)
            {
                c.Status() &= static_cast<std::uint16_t>(~TimedStop);
                if (FixSwitches.IsOn(BattleFix::GearStopEnds))
                    c.Gear124[0] &= static_cast<std::uint16_t>(~0x0400);
            }
            continue;
        }
        if ((c.Status() & Stopped) != 0 || (c.StatusB() & CannotAct) != 0)
            continue;
        Countdown[s] = Sub16(Countdown[s], step);
        // A step of 2 can take a countdown of 1 to -1, hence the test for zero or below and the
        // reset to 0.
        if (Countdown[s] <= 0)
        {
            Ready[s] = 1;
            Countdown[s] = 0;
        }
    }
}

void FBattleRulesState::ChooseNextActor()
{
    // ForcedNext holds slot plus one, with 0 for none: 3 makes slot 2 ready and acting. This path
    // leaves TurnOrderPos alone, so the circular order later resumes where it was.
    if (ForcedNext != 0)
    {
        if (ForcedNext > BattleSlotCount)
        {
            SetFault(EBattleFault::BadSlot);
            return;
        }
        ActingSlot = ForcedNext;
        Ready[ForcedNext - 1] = 1;
        Countdown[ForcedNext - 1] = 0;
        ForcedNext = 0;
        return;
    }
    ActingSlot = 0;
    // The position is a byte other rules can write: the search starts within the order.
    const std::size_t start = TurnOrderPos < BattleSlotCount ? TurnOrderPos : 0;
    for (std::size_t i = 0; i < BattleSlotCount; ++i)
    {
        const std::size_t position = (start + i) % BattleSlotCount;
        const std::uint8_t slot = TurnOrder[position];
        // Comparing with exactly 1 keeps Out slots from being picked.
        if (slot < BattleSlotCount && Ready[slot] == 1)
        {
            ActingSlot = static_cast<std::uint8_t>(slot + 1);
            // The next search starts just past the chosen one, so a combatant that is ready again
            // quickly can't starve the others.
            TurnOrderPos = static_cast<std::uint8_t>((position + 1) % BattleSlotCount);
            return;
        }
    }
}

void FBattleRulesState::RearmActorWait()
{
    const std::uint8_t slot = ActingSlot;
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    // An Out combatant stays out, although its wait is redrawn all the same.
    if (Ready[slot] != Out)
        Ready[slot] = 0;
    Countdown[slot] = CountdownStart[slot] = DrawWait(slot);
}

void FBattleRulesState::RestartMarkedClocks()
{
    for (std::size_t k = 0; k < PartySlotCount; ++k)
        if ((RestartClockMask & (1u << k)) != 0)
        {
            Ready[k] = 0;
            // The earlier starting wait is reused instead of drawing a new one, so no random
            // number is consumed.
            Countdown[k] = CountdownStart[k];
            MemberChangedShown[k] = 1;
        }
    RestartClockMask = 0;
}

void FBattleRulesState::AimAtDefaultTarget(std::uint8_t slot)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    const std::uint8_t target = OrderDefaultTargets(slot);
    Target[slot] = target;
    // Without a valid target, 12 stands in for its x, so a combatant at x 200 gets Facing 1.
    const std::uint16_t targetX =
        target < BattleSlotCount ? static_cast<std::uint16_t>(Slots[target].PlaceX) : 12;
    Slots[slot].Facing = targetX < static_cast<std::uint16_t>(Slots[slot].PlaceX) ? 1 : 0;
}

} // namespace Varnoth
