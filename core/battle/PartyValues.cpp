// The party members' battle values at set-up: equipment bonuses on the stats, the maxima, the values the
// result screen compares against, the experience-split weights, gear costs under the member's statuses,
// and the rules of a few characters and gears.

#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/BalanceScales.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// ApplyEquipment holds a member's values to these caps. HP and points are cut in 32 bits before
// they are stored in 16.
constexpr std::uint32_t MaxHp = 999;
constexpr std::uint32_t MaxPoints = 99;
constexpr std::uint8_t MaxSpeed = 16;
// SetUpMemberValues faults on a higher number before using it to find a party record.
constexpr std::uint32_t LastCharacter = 50;

// Party-record words and bytes by their offset in the 32-byte record.
constexpr std::uint64_t PartyRankWord = 4;
constexpr std::uint64_t PartyLookByte = 27;
// Character 3's party-record flags word (state offset 5951).
constexpr std::uint64_t CharacterThreeFlags = 5951;

// Keeps the low eight bits, so a sum wraps instead of stopping at 255: 250 + 10 gives 4.
std::uint8_t Add8(std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::uint8_t>(a + b);
}

// The quarter is rounded down: 50 becomes 62, and values below 4 stay as they are. From 205 up the
// result wraps.
std::uint8_t GrowByAQuarter(std::uint8_t x) noexcept
{
    return static_cast<std::uint8_t>(x + x / 4);
}

} // namespace

// Empty slots may lie between filled ones, so the loop passes over them and PartyCount is the
// number of filled slots, not the last one's position.
void FBattleRulesState::SetUpPartyValues(const FTextCodeOptions& options)
{
    std::uint8_t empty = 0;
    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        if (PartyMembers[k] == NoCharacter)
        {
            ++empty;
            continue;
        }
        SetUpMemberValues(k, options);
    }
    PartyCount = static_cast<std::uint8_t>(PartySlotCount - empty);
}

// The bonuses are written into the combatant itself, so each further call would add them again.
// SetUpMemberValues copies the display values before calling this.
void FBattleRulesState::ApplyEquipment(FCombatant& m, std::uint8_t withBonuses)
{
    // Stays all zero when withBonuses is 0; the Char40, Char41 and Char42 parts are added either
    // way.
    std::array<std::uint8_t, 5> b{};
    if (withBonuses != 0)
        b = m.Char32;
    std::array<std::uint8_t, 10>& stat = m.Char88;
    stat[0] = Add8(stat[0], b[0] + m.Char40);
    stat[1] = Add8(stat[1], b[1] + m.Char41);
    // The bonus order differs from the stat order here: b[4] goes to stat[2], while b[2] and b[3]
    // go to stat[3] and stat[4].
    stat[2] = Add8(stat[2], b[4] + m.Char42[0]);
    stat[2] = std::min(stat[2], MaxSpeed);
    stat[3] = Add8(stat[3], b[2] + m.Char42[1]);
    stat[4] = Add8(stat[4], b[3] + m.Char42[2]);
    stat[6] = Add8(stat[6], m.Char42[4]);
    stat[7] = Add8(stat[7], m.Char42[5]);
    // Comes after the additions so that the equipment's share grows too: 40 with a bonus of 8
    // becomes 60, not 58.
    if ((m.Char50 & 0x0100) != 0)
    {
        stat[6] = GrowByAQuarter(stat[6]);
        stat[7] = GrowByAQuarter(stat[7]);
    }
    m.Char52 = 0;

    // The bonus counts in twentieths of the maximum and must be taken before HpMax changes. With 3
    // twentieths of 250 it is 37, so HP of 200 out of 250 becomes 237 out of 287.
    const std::uint32_t hpBonus = std::uint32_t{m.Char42[6]} * m.HpMax / 20;
    m.Hp = static_cast<std::uint16_t>(std::min(m.Hp + hpBonus, MaxHp));
    m.HpMax = static_cast<std::uint16_t>(std::min(m.HpMax + hpBonus, MaxHp));
    const std::uint32_t pointBonus = std::uint32_t{m.Char42[7]} * m.Char82 / 20;
    m.Char80 = static_cast<std::uint16_t>(std::min(m.Char80 + pointBonus, MaxPoints));
    m.Char82 = static_cast<std::uint16_t>(std::min(m.Char82 + pointBonus, MaxPoints));
}

// The order matters: display values first, then equipment, gear sums and ability costs, and last
// the special cases that overwrite some of these results.
void FBattleRulesState::SetUpMemberValues(std::uint8_t s, const FTextCodeOptions& options)
{
    StatAttacker = GearAttacker = s;
    FCombatant& m = SlotCombatant(s);
    if (HasFault())
        return;
    std::uint8_t c = PartyMembers[s];
    // Characters 9 and 10 take their number from the party list and have it written to their
    // record and combatant. For the others the combatant's own Kind decides.
    if (c == 9 || c == 10)
    {
        WriteStateByte(GameState, CharacterRecordOffset(c) + 86, c);
        m.Kind = c;
    }
    else
        c = m.Kind;
    if (c > LastCharacter)
    {
        SetFault(EBattleFault::OutsideTable);
        return;
    }

    // Copied before ApplyEquipment, so these values lack the bonuses it adds.
    FMemberDisplayBlock& shown = DisplayBlocks[s];
    shown.Experience = m.Char60;
    shown.SecondExperience = m.Char64;
    shown.HpMax = m.HpMax;
    shown.PointsMax = m.Char82;
    shown.Stats = {Add8(c == 4 ? m.Char28 : m.Char88[0], m.Char4),
                   m.Char88[6],
                   Add8(m.Char88[1], m.Char42[3]),
                   m.Char88[7],
                   m.Char88[3],
                   m.Char88[4],
                   m.Char88[2]};

    ApplyEquipment(m, FixSwitches.ReleaseByte());

    m.Gear110[1] = static_cast<std::uint16_t>(m.Gear110[1] + m.Gear64[0]);
    m.Gear110[2] = static_cast<std::uint16_t>(m.Gear110[2] + m.Gear64[1]);
    m.Gear104 = static_cast<std::uint16_t>(m.Gear104 + m.Gear64[2] + m.Gear64[3]);
    m.Gear152 = static_cast<std::uint8_t>(m.Gear152 + m.Gear76[2] - m.Gear74);
    m.Gear156[0] = Add8(m.Gear156[0], m.Gear76[0]);
    m.Gear156[3] = Add8(m.Gear156[3], m.Gear76[1]);
    m.Gear156[2] = Add8(m.Gear156[2], m.Gear76[8]);

    m.Extra16[0] = 5;
    m.Extra16[1] = 5;
    m.Extra0 = 0;

    const std::size_t gearFirst = BattleAbilities::GearFirst + BattleAbilities::GearStride * s;
    const std::uint32_t percentage = m.Gear76[3];
    if (percentage != 0 && m.Char160 != 18)
    {
        // The first gear special costs a share of the gear's maximum HP, in whole tens.
        const std::uint32_t q = (2 * percentage * (m.GearHpMax / 10)) / 9; // 32-bit, wraps as the console's
        // With a percentage of 10 and a maximum of 5000, q is 10000 / 9 = 1111 and the cost 1110.
        // The cost is cut to 16 bits before it is rounded down to tens.
        Abilities[gearFirst + 37].SpecialFuelCost() = static_cast<std::uint16_t>((q & 0xFFFF) / 10 * 10);
    }

    const std::uint64_t party = PartyRecordOffset(c);
    const std::uint16_t rankWord = ReadStateWord(GameState, party + PartyRankWord);
    // The groups are tested from the highest result down, so a word with bits from several takes
    // the best: 0x0480 gives 2, not 1.
    m.Extra1 = (rankWord & 0x70) != 0 ? 3 : (rankWord & 0x0380) != 0 ? 2 : (rankWord & 0x1C00) != 0 ? 1 : 0;

    m.Gear60[2] = m.Gear60[3] = Add8(m.Gear116, m.Gear86);

    const std::size_t footFirst = BattleAbilities::CharacterStride * s;
    // The adjusted cost replaces the old one, so repeating this loop would start from costs
    // already adjusted.
    for (std::size_t i = 0; i < CharacterAbilityCount; ++i)
        Abilities[footFirst + i].EtherCost() =
            ApplyStatusToStat(Abilities[footFirst + i].EtherCost(), m.Char124[7], m.Char50);
    for (std::size_t i = 0; i < BattleAbilities::GearStride; ++i)
        Abilities[gearFirst + i].EtherCost() =
            ApplyStatusToStat(Abilities[gearFirst + i].EtherCost(), m.Char124[7], m.Char50);

    // Bit 3 lies outside the three groups read for Extra1, and the other bits of the word are
    // kept.
    if (m.Char98[0] > 49)
        WriteStateWord(GameState, party + PartyRankWord,
                       static_cast<std::uint16_t>(ReadStateWord(GameState, party + PartyRankWord) | 0x0008));

    // Stands after ApplyEquipment so that the raised stats count, and after the gear sums because
    // it replaces Gear110[1], Gear110[2] and Gear152. HP of 120 gives gear HP of 6000.
    if (c == 7)
    {
        // Character 7 fights as its own gear: the gear values come from its stats.
        m.GearHp = std::uint32_t{m.Hp} * 50;
        m.GearHpMax = std::uint32_t{m.HpMax} * 50;
        m.Gear60[0] = m.Char88[0];
        m.Gear110[1] = static_cast<std::uint16_t>(m.Char88[1] * 12);
        m.Gear152 = m.Char88[2];
        m.Gear110[2] = static_cast<std::uint16_t>(m.Char88[4] * 6);
        m.Gear124[1] |= (m.Char124[3] & 0x2000) != 0 ? 0x13C4 : 0x03C4;
    }
    if (m.Char160 == 15)
    {
        // Clears bits 4 to 6 and leaves the rest of the byte alone.
        WriteStateByte(GameState, party + PartyLookByte,
                       static_cast<std::uint8_t>(ReadStateByte(GameState, party + PartyLookByte) & 0x8F));
        if (IsAltLookSlot(*this, options, s, 1))
            Abilities[gearFirst + 38].SpecialFuelCost() = 0;
    }
    // Fixed values replace the fuel and the Extra1 worked out above. The flags word is overwritten
    // whole, not combined with its old bits.
    if (m.Char160 == 18)
    {
        m.CommandBits = 0x0238;
        m.Gear56 = m.Gear58 = 9900;
        m.Extra1 = 0;
        WriteStateWord(GameState, CharacterThreeFlags, 0x8000);
    }

    // Once per game, a story point brings two bytes of the state up to date.
    constexpr std::uint64_t catchUpFlag = 9050;
    // The null test must come first, since GetStateWord is given the dereferenced state. Bit 7 of
    // the flag byte keeps later set-ups from writing the two bytes again.
    if (GameState != nullptr && GetStateWord(*GameState, 0) >= 231 &&
        (ReadStateByte(GameState, catchUpFlag) & 0x80) == 0)
    {
        WriteStateByte(GameState, 2207, 39);
        WriteStateByte(GameState, 2105, 30);
        WriteStateByte(GameState, catchUpFlag,
                       static_cast<std::uint8_t>(ReadStateByte(GameState, catchUpFlag) | 0x80));
    }
}

// Starts at slot 1, so the first member keeps its own values.
void FBattleRulesState::SetPlaceholderMembers()
{
    for (std::size_t k = 1; k < PartySlotCount; ++k)
    {
        FCombatant& c = Combatants[k];
        c.Hp = c.HpMax = 100;
        c.Char88[6] = 20;
        c.Char88[7] = 15;
        c.CommandBits = 0x1FBF;
        c.Extra1 = 0;
    }
}

} // namespace Varnoth
