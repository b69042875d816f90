// Status effects: inflicting a group's bits with a chance, their turn counters, the count-down at a
// combatant's turn, the battle message of a status, and the abilities that the seal bit locks.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameRandom.h"

#include <array>

namespace Varnoth
{

namespace
{

// The status words by their word-property numbers ([2] to [11]): Char124 words 0 to 9.
enum EStatusWord : std::size_t
{
    Word2 = 0,  // group 0 (Status)
    Word3 = 1,  // group-0 resistances
    Word4 = 2,  // group 2 (StatusB)
    Word5 = 3,  // group-2 resistances
    Word6 = 4,  // group 5
    Word7 = 5,  // group-5 bits that do not count down
    Word8 = 6,  // group 7; bit 10 the seal on foot
    Word9 = 7,  // group-7 bits that do not count down; bit 13 doubles the turns the combatant gives
    Word10 = 8, // group 9: element nibbles
    Word11 = 9, // group-9 nibbles that last and block a new one
};

// The seal sits in a different word on foot and in gear; HasSeal chooses between them.
constexpr std::uint16_t SealOnFoot = 0x0400;  // word [8]
constexpr std::uint16_t SealInGear = 0x2000;  // Gear124 word 2
constexpr std::uint16_t LostControl = 0x0002; // group 0: the uncontrolled status
// The bits 0x8000, 0x4000 and 0x0002 together; a member with any of them counts as unable to act.
constexpr std::uint16_t DownOrLost = 0xC002;  // group 0: down, or uncontrolled
// Every command bit except 0x0010. InflictStatus assigns it, so it replaces the command bits the
// combatant had.
constexpr std::uint16_t LostControlCommands = 0xFFEF;

struct FStatusMessage
{
    std::uint8_t Group;
    std::uint16_t Bits;
    std::uint8_t Message;
};

// A row matches only when the whole bit value is equal. That is why 0x1800, two bits set at once,
// has a row of its own.
constexpr std::array<FStatusMessage, 33> StatusMessages{{
    {0, 0x2000, 1},  {0, 0x1000, 2},  {0, 0x0800, 3},  {0, 0x0400, 4},  {0, 0x0200, 5},  {0, 0x0001, 8},
    {2, 0x0020, 7},  {2, 0x2000, 9},  {2, 0x1000, 10}, {2, 0x0800, 11}, {2, 0x0400, 12}, {2, 0x0001, 13},
    {5, 0x8000, 14}, {5, 0x4000, 15}, {5, 0x2000, 16}, {5, 0x1000, 17}, {5, 0x0800, 18}, {5, 0x1800, 19},
    {7, 0x8000, 21}, {7, 0x4000, 22}, {7, 0x1000, 24}, {7, 0x0008, 25}, {7, 0x0002, 25}, {7, 0x0004, 26},
    {7, 0x0001, 26}, {9, 0x8000, 27}, {9, 0x4000, 28}, {9, 0x2000, 29}, {9, 0x1000, 30}, {9, 0x0400, 31},
    {9, 0x0800, 32}, {9, 0x0100, 33}, {9, 0x0200, 34},
}};

// The ended flag of counter j.
constexpr std::uint16_t EndedFlag(std::size_t counter) noexcept
{
    // Counter 0 gives 0x8000, counter 13 gives 0x0004.
    return static_cast<std::uint16_t>(0x8000u >> counter);
}

// Counts counter j down; true when the condition ends (the counter went from 1 to 0). A counter of 0
// wraps to 255 and the condition goes on.
bool CountTurn(FCombatant& c, std::size_t counter) noexcept
{
    const std::uint8_t before = c.Extra20[counter];
    c.Extra20[counter] = static_cast<std::uint8_t>(before - 1);
    return before == 1;
}

// The seal lists as offsets from the member's first ability of the list.
constexpr std::array<std::uint8_t, 10> SealListOnFoot{22, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// LockAbilities adds these to the slot's first gear ability, which has its own start and stride.
constexpr std::array<std::uint8_t, 7> SealListInGear{21, 23, 24, 25, 26, 27, 28};

bool HasSeal(const FCombatant& c) noexcept
{
    return c.InGear() ? (c.Gear124[2] & SealInGear) != 0 : (c.Char124[Word8] & SealOnFoot) != 0;
}

} // namespace

// Compares whole values, so two bits at once find no counter. SetStatusCounters and
// CountDownStatus have to agree on these numbers, as one fills the counters that the other counts
// down.
std::uint8_t StatusCounterIndex(std::uint8_t group, std::uint16_t bits) noexcept
{
    switch (group)
    {
    case 0:
        return bits == 0x1000 ? 1 : bits == 0x2000 ? 0 : NoStatusCounter;
    case 2:
        return bits == 0x0800 ? 3 : bits == 0x1000 ? 2 : NoStatusCounter;
    case 5:
        return bits == 0x4000 ? 5 : bits == 0x8000 ? 4 : NoStatusCounter;
    case 7:
        return bits == 0x4000 ? 10 : bits == 0x1000 ? 11 : bits == 0x8000 ? 9 : NoStatusCounter;
    case 9:
        // The four bits of a nibble share one counter, since InflictStatus clears the nibble
        // before it sets a new element.
        if (bits == 0x0100 || bits == 0x0200 || bits == 0x0400 || bits == 0x0800)
            return 13;
        if (bits == 0x1000 || bits == 0x2000 || bits == 0x4000 || bits == 0x8000)
            return 12;
        return NoStatusCounter;
    default:
        return NoStatusCounter;
    }
}

FCombatant& FBattleRulesState::SlotCombatant(std::uint32_t slot) noexcept
{
    // A bad slot records the fault and yields slot 0, so callers get a valid reference and carry
    // on with that combatant.
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadStatSlot);
        return Combatants[0];
    }
    return Combatants[slot];
}

std::uint32_t FBattleRulesState::DrawRandom() noexcept
{
    // Without a linked generator each call starts again from seed 0, so every draw gives the same
    // number.
    std::uint32_t unlinked = 0;
    std::uint32_t& seed = Random != nullptr ? *Random : unlinked;
    return (AdvanceRandomSeed(seed) >> 16) & 0x7FFF;
}

// The tests in the first switch may refuse the status or drop its opposite, and the second switch
// sets the bits. True does not prove the bits are set: it also comes back when an opposite was
// cancelled or when the uncontrolled status did not take.
bool FBattleRulesState::InflictStatus(std::uint8_t chance, std::uint8_t group, std::uint16_t bits)
{
    // Leaves before the draw, so a defender in gear does not advance the generator.
    if (SlotCombatant(Defender).InGear())
        return false;
    const std::uint32_t r = DrawRandom();
    // The remainder runs from 0 to 99 and may equal the chance: chance 30 lets 0 to 30 through,
    // and 99 or more always succeeds.
    if (r % 100 > chance)
        return false;

    FCombatant& t = SlotCombatant(GearDefender);
    std::array<std::uint16_t, 13>& w = t.Char124;
    bool elementRule = false;
    switch (group)
    {
    case 0:
        // The mask leaves out 0x0002, so the group-0 resistances do not stop the uncontrolled
        // status; the party count further down decides it.
        if ((bits & w[Word3] & 0xFFFD) != 0)
            return false;
        // Group 0's 0x1000 and group 5's 0x8000 exclude each other: setting one drops the other,
        // here and in case 5.
        if ((bits & 0x1000) != 0)
            w[Word6] &= 0x7FFF;
        break;
    case 2:
        if ((bits & w[Word5]) != 0)
            return false;
        break;
    case 5:
        // Bit 0 in either the status or the resistance word of group 0 blocks all of group 5. Bit
        // 0 of the group-2 words does the same to group 7.
        if ((w[Word2] & 1) != 0 || (w[Word3] & 1) != 0)
            return false;
        if ((bits & 0x8000) != 0)
            w[Word2] &= static_cast<std::uint16_t>(~0x1000);
        break;
    case 7:
        if ((w[Word5] & 1) != 0 || (w[Word4] & 1) != 0)
            return false;
        // An opposite buff or debuff cancels the one held instead of taking its place.
        if ((bits & 0x000A) != 0)
        {
            // Bits 0x000A and 0x0005 are opposites. Meeting the other pair only clears it: the new
            // bits are not set and no message is chosen.
            if ((w[Word8] & 0x0005) != 0)
            {
                w[Word8] &= static_cast<std::uint16_t>(~0x0005);
                return true;
            }
        }
        else if ((bits & 0x0005) != 0 && (w[Word8] & 0x000A) != 0)
        {
            w[Word8] &= static_cast<std::uint16_t>(~0x000A);
            return true;
        }
        // Outside the low nibble, group 7 goes through the element rule below unless the switch is
        // on.
        if ((bits & 0x000F) == 0)
            elementRule = !FixSwitches.IsOn(BattleFix::EtherBuffsSetDirectly);
        break;
    case 9:
        elementRule = true;
        break;
    default:
        break;
    }

    if (elementRule)
    {
        // The high and the low element nibble are handled apart. If Word11 holds anything in the
        // nibble the new element is refused with message 57, otherwise the old element makes room
        // for the new one.
        if ((bits & 0xF000) != 0)
        {
            if ((w[Word11] & 0xF000) != 0)
            {
                PendingMessage = 57;
                return false;
            }
            w[Word10] &= 0x0FFF;
        }
        if ((bits & 0x0F00) != 0)
        {
            if ((w[Word11] & 0x0F00) != 0)
            {
                PendingMessage = 57;
                return false;
            }
            w[Word10] &= 0xF0FF;
        }
    }

    switch (group)
    {
    case 0:
        // Sets the other bits but clears 0x0002, even if it was held, so the target's own earlier
        // loss of control does not count below.
        t.Status() = static_cast<std::uint16_t>((t.Status() | bits) & 0xFFFD);
        if ((bits & LostControl) != 0)
        {
            // The uncontrolled status takes only while it leaves the party a member that can act.
            std::uint32_t n = 0;
            for (std::size_t k = 0; k < PartySlotCount; ++k)
                if ((Combatants[k].Status() & DownOrLost) != 0)
                    ++n;
            // With two members nobody may be down or uncontrolled; with three, the count must not
            // be 2. A party of any other size never takes the status.
            if ((PartyCount == 2 && n == 0) || (PartyCount == 3 && n != 2))
            {
                t.Status() |= bits;
                // The message table has no row for group 0 with 0x0002, so 49 or 50 survives the
                // SetStatusMessage call at the end.
                PendingMessage = 49;
                t.CommandBits = LostControlCommands;
            }
            else
                PendingMessage = 50;
        }
        break;
    case 2:
        t.StatusB() |= bits;
        // This command bit goes with the status; CountDownStatus takes it back when counter 3
        // ends.
        if ((bits & 0x0800) != 0)
            t.CommandBits |= 0x0020;
        break;
    case 5:
        w[Word6] |= bits;
        break;
    case 7:
        w[Word8] |= bits;
        break;
    case 9:
        w[Word10] |= bits;
        break;
    default:
        break;
    }
    SetStatusMessage(group, bits);
    return true;
}

// The special cases come first because they replace or add to the table. A pair found nowhere
// leaves PendingMessage as it was.
void FBattleRulesState::SetStatusMessage(std::uint8_t group, std::uint16_t bits)
{
    if (FixSwitches.ReleaseByte() != 0 && group == 0 && bits == 0x0040)
    {
        PendingMessage = 40;
        return;
    }
    // Goes before the table, which would give message 11 for the same bits.
    if (FixSwitches.ReleaseByte() != 0 && group == 2 && bits == 0x0800)
    {
        PendingMessage = 13;
        return;
    }
    if (FixSwitches.IsOn(BattleFix::DefDownOnFoot) && group == 0 && bits == 0x0100)
    {
        PendingMessage = 6;
        return;
    }
    for (const FStatusMessage& row : StatusMessages)
        if (row.Group == group && row.Bits == bits)
        {
            PendingMessage = row.Message;
            return;
        }
}

void FBattleRulesState::SetStatusCounters(const FCombatant& actor, const FCombatant* target,
                                          std::uint8_t slot, std::uint8_t group, std::uint16_t bits,
                                          std::uint8_t turns)
{
    std::uint8_t index = StatusCounterIndex(group, bits);
    // A set release byte changes three groups. Groups 2 and 5 keep one counter each, and group 9
    // accepts several bits at once: 0x0300 takes counter 13, where StatusCounterIndex finds none.
    if (FixSwitches.ReleaseByte() != 0)
    {
        if (group == 2)
            index = bits == 0x1000 ? 2 : NoStatusCounter;
        else if (group == 5)
            index = bits == 0x8000 ? 4 : NoStatusCounter;
        else if (group == 9)
            index = (bits & 0x0F00) != 0 ? 13 : bits >= 0x1000 ? 12 : NoStatusCounter;
    }
    // A mask instead of one index, because group 5 may start several counters in one call.
    std::uint32_t mask = index == NoStatusCounter ? 0 : 1u << index;
    // Counters 6, 7 and 8 continue the order in which CountDownStatus walks the group-5 bits.
    if (group == 5 && FixSwitches.IsOn(BattleFix::EveryBuffExpires))
    {
        if ((bits & 0x2000) != 0)
            mask |= 1u << 6;
        if ((bits & 0x1000) != 0)
            mask |= 1u << 7;
        if ((bits & 0x0800) != 0)
            mask |= 1u << 8;
    }
    if (mask == 0)
        return;

    // Turns are a byte: every doubling keeps the low 8 bits (200 doubled gives 144).
    std::uint32_t n = turns;
    if ((actor.Char124[Word9] & 0x2000) != 0)
        n = (n * 2) & 0xFF;
    if (group == 5 || group == 7 || group == 9)
    {
        // Without a target, the current GearDefender supplies the bits that lengthen or shorten
        // the turns.
        const FCombatant& t = target != nullptr ? *target : SlotCombatant(GearDefender);
        // Held and lasting bits count alike. 0x05 doubles the turns and 0x0A halves them, rounding
        // down, so 5 becomes 2; with both, 3 turns go to 6 and back to 3.
        const std::uint32_t f = (t.Char124[Word9] | t.Char124[Word8]) & 0xFF;
        if ((f & 0x05) != 0)
            n = (n * 2) & 0xFF;
        if ((f & 0x0A) != 0)
            n >>= 1;
        // Looks at the combatant that gets the counters. With the actor's doubling, a halving and
        // this one, 3 turns go 6, 3, 6.
        if ((SlotCombatant(slot).Char50 & 0x40) != 0)
            n = (n * 2) & 0xFF;
    }
    FCombatant& s = SlotCombatant(slot);
    // Every counter in the mask gets the same number of turns, replacing what was left of an
    // earlier one.
    for (std::size_t j = 0; j < s.Extra20.size(); ++j)
        if ((mask & (1u << j)) != 0)
            s.Extra20[j] = static_cast<std::uint8_t>(n);
}

void FBattleRulesState::SetAttackerStatusCounters(std::uint8_t slot, std::uint8_t group, std::uint16_t bits,
                                                  std::uint8_t turns)
{
    const FCombatant actor = SlotCombatant(Attacker);
    // The null target makes SetStatusCounters read GearDefender.
    SetStatusCounters(actor, nullptr, slot, group, bits, turns);
}

// Counts one turn of every running condition, clears those that end and returns their flags. If
// counters 1 and 12 end together the result is 0x4000 | 0x0008 = 0x4008.
std::uint16_t FBattleRulesState::CountDownStatus(std::uint8_t slot)
{
    FCombatant& c = SlotCombatant(slot);
    // In gear the counters serve other conditions, so the on-foot ones stand still, and the result
    // is 0 even when a gear condition ends.
    if (c.InGear())
    {
        CountDownGearStatus(c, FixSwitches.IsOn(BattleFix::GearElementsExpire));
        return 0;
    }
    std::array<std::uint16_t, 13>& w = c.Char124;
    std::uint16_t ended = 0;
    const auto count = [&](std::size_t counter, std::uint16_t& word, std::uint16_t clear)
    {
        // Each call uses up a turn, so the callers test first that the condition is held; an idle
        // counter would otherwise wrap.
        if (!CountTurn(c, counter))
            return false;
        word &= static_cast<std::uint16_t>(~clear);
        ended |= EndedFlag(counter);
        return true;
    };

    if ((w[Word2] & 0x1000) != 0)
        count(1, w[Word2], 0x1000);
    if ((w[Word4] & 0x1000) != 0)
        count(2, w[Word4], 0x1000);
    // The command bit goes only when this very call ends the condition.
    if ((w[Word4] & 0x0800) != 0 && count(3, w[Word4], 0x0800))
        c.CommandBits &= static_cast<std::uint16_t>(~0x0020);
    // The order of the bits sets their counters: 0x8000 is counter 4, 0x0800 counter 8.
    constexpr std::array<std::uint16_t, 5> group5{0x8000, 0x4000, 0x2000, 0x1000, 0x0800};
    // A bit that Word7 also holds is skipped altogether, so its counter does not change and the
    // condition lasts.
    for (std::size_t i = 0; i < group5.size(); ++i)
        if ((w[Word6] & group5[i]) != 0 && (w[Word7] & group5[i]) == 0)
            count(4 + i, w[Word6], group5[i]);
    // Counters 9, 10 and 11, matching group 7 in StatusCounterIndex.
    constexpr std::array<std::uint16_t, 3> group7{0x8000, 0x4000, 0x1000};
    for (std::size_t i = 0; i < group7.size(); ++i)
        if ((w[Word8] & group7[i]) != 0 && (w[Word9] & group7[i]) == 0)
            count(9 + i, w[Word8], group7[i]);
    // Any lasting bit in the nibble stops the count for the whole nibble, and when the counter
    // ends the whole nibble is cleared.
    if ((w[Word10] & 0xF000) != 0 && (w[Word11] & 0xF000) == 0)
        count(12, w[Word10], 0xF000);
    if ((w[Word10] & 0x0F00) != 0 && (w[Word11] & 0x0F00) == 0)
        count(13, w[Word10], 0x0F00);
    return ended;
}

// Uses the same Extra20 counters as on foot but with other meanings: 1 to 5 for word 0, 7 and 8
// for the elements, 10 to 12 for word 2. No ended flags are reported.
void FBattleRulesState::CountDownGearStatus(FCombatant& c, bool elementWordFour)
{
    const auto count = [&](std::size_t counter, std::uint16_t& word, std::uint16_t clear)
    {
        if (!CountTurn(c, counter))
            return false;
        word &= static_cast<std::uint16_t>(~clear);
        return true;
    };
    std::uint16_t& gear0 = c.Gear124[0];
    constexpr std::array<std::uint16_t, 5> gearBits{0x0200, 0x0100, 0x0080, 0x0020, 0x0010};
    // The fourth bit, 0x0020 with counter 4, has a partner on the combatant: when it ends, 0x1000
    // of the group-0 status goes too.
    for (std::size_t i = 0; i < gearBits.size(); ++i)
        if ((gear0 & gearBits[i]) != 0 && count(1 + i, gear0, gearBits[i]) && i == 3)
            c.Status() &= static_cast<std::uint16_t>(~0x1000);
    // The switch only moves the element nibbles from word 0 to word 4; their counters stay the
    // same.
    std::uint16_t& element = elementWordFour ? c.Gear124[4] : c.Gear124[0];
    if ((element & 0xF000) != 0)
        count(7, element, 0xF000);
    if ((element & 0x0F00) != 0)
        count(8, element, 0x0F00);
    std::uint16_t& gear2 = c.Gear124[2];
    constexpr std::array<std::uint16_t, 3> gear2Bits{0x1000, 0x0040, 0x0020};
    for (std::size_t i = 0; i < gear2Bits.size(); ++i)
        if ((gear2 & gear2Bits[i]) != 0)
            count(10 + i, gear2, gear2Bits[i]);
}

// Writes the value into the lock word of each ability on the slot's list. The callers pass 1 while
// the seal is held and 0x2000 when it is lifted.
void FBattleRulesState::LockAbilities(std::uint8_t slot, bool inGear, std::uint16_t value)
{
    const std::size_t first = inGear ? BattleAbilities::GearFirst + BattleAbilities::GearStride * slot
                                     : BattleAbilities::CharacterStride * slot;
    const auto lock = [&](const auto& list)
    {
        for (const std::uint8_t offset : list)
        {
            const std::size_t index = first + offset;
            // A bad index records the fault and ends the walk; entries written before it keep the
            // new value.
            if (!IsAbilityIndexInList(static_cast<std::uint32_t>(index)))
            {
                SetFault(EBattleFault::BadAbility);
                return;
            }
            Abilities[index].LockWord() = value;
        }
    };
    if (inGear)
        lock(SealListInGear);
    else
        lock(SealListOnFoot);
}

void FBattleRulesState::LockAbilitiesForRelease(std::uint8_t slot, std::uint16_t value)
{
    // Only kind 3 has a list of its own here; the others use the on-foot list.
    if (SlotCombatant(slot).Kind != 3)
    {
        LockAbilities(slot, false, value);
        return;
    }
    const std::size_t first = BattleAbilities::CharacterStride * slot;
    const auto set = [&](std::size_t offset, std::uint16_t v)
    {
        if (!IsAbilityIndexInList(static_cast<std::uint32_t>(first + offset)))
        {
            SetFault(EBattleFault::BadAbility);
            return false;
        }
        Abilities[first + offset].LockWord() = v;
        return true;
    };
    for (std::size_t offset = 28; offset <= 31; ++offset)
        if (!set(offset, value))
            return;
    // Abilities 25 and 26 are lifted with 0x4000 where 28 to 31 get the caller's value; a value of
    // 1 is the same for all six.
    const std::uint16_t pair = value == 1 ? 1 : 0x4000;
    // The second of the pair is written only if the first had a valid index.
    if (set(25, pair))
        set(26, pair);
}

void FBattleRulesState::ReleaseSealedAbilities(std::uint8_t slot)
{
    const FCombatant& c = SlotCombatant(slot);
    // Does nothing without the seal. With it the lock words become 1 and the seal bit itself stays
    // set.
    if (!HasSeal(c))
        return;
    if (FixSwitches.ReleaseByte() != 0)
        LockAbilitiesForRelease(slot, 1);
    else
        LockAbilities(slot, c.InGear(), 1);
}

void FBattleRulesState::ClearSealStatus(std::uint8_t slot, bool check)
{
    // With the check, the seal is lifted only if the current action's ability carries flag 0x0100;
    // without it, the seal is lifted in any case.
    if (check)
    {
        std::size_t ability = ActionAbility;
        if (!IsAbilityIndexInList(ActionAbility))
        {
            // A bad action ability is recorded and ability 0 is tested in its place, so the read
            // stays inside the list.
            SetFault(EBattleFault::BadAbility);
            ability = 0;
        }
        if ((Abilities[ability].Flags() & 0x0100) == 0)
            return;
    }
    FCombatant& c = SlotCombatant(slot);
    // Tested before anything is written, so lock words are left alone when no seal is held.
    if (!HasSeal(c))
        return;
    if (FixSwitches.ReleaseByte() != 0)
    {
        LockAbilitiesForRelease(slot, 0x2000);
        c.Char124[Word8] &= static_cast<std::uint16_t>(~SealOnFoot);
        return;
    }
    LockAbilities(slot, c.InGear(), 0x2000);
    // Clears the same bit that HasSeal tested, in the gear word or the on-foot word.
    if (c.InGear())
        c.Gear124[2] &= static_cast<std::uint16_t>(~SealInGear);
    else
        c.Char124[Word8] &= static_cast<std::uint16_t>(~SealOnFoot);
}

// Applies the same count and limits as the uncontrolled status in InflictStatus, but changes
// nothing.
bool FBattleRulesState::PartyStandingTest() const noexcept
{
    std::uint32_t down = 0;
    // Goes through every party slot, whatever PartyCount says, so bits left in an unused slot
    // would count too.
    for (std::size_t k = 0; k < PartySlotCount; ++k)
        if ((Combatants[k].Status() & DownOrLost) != 0)
            ++down;
    if (PartyCount == 2)
        return down == 0;
    // One member down out of three still passes; two do not.
    if (PartyCount == 3)
        return down != 2;
    return false;
}

} // namespace Varnoth
