#pragma once

// What the HUD's menus, event window and result screen read of the rules' state, in one place: each
// input by the name the HUD gives it, read from the field where the rules keep it. The rules name their
// fields for their own work (the lists' cursor ListPos, the technique chain's Chain...); these reads say
// which of them each HUD input is. Slot arguments are party slots 0 to 2 and are checked by the callers.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"

#include <array>
#include <cstdint>

namespace Varnoth::HudInputs
{

// --- Party slots ------------------------------------------------------------------------------------------

inline std::uint8_t SlotCharacter(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.PartyMembers[slot];
}
// The slot-present test: a character byte that names someone.
inline bool IsSlotPresent(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return !IsEmptyPartySlot(rules.PartyMembers[slot]);
}
inline bool IsSlotInGear(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.SlotRecords[slot].SlotInGear != 0;
}
// The ether names and help of a member on foot are its character's; in a gear, its gear's.
inline std::uint8_t AbilitySet(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.PartyMembers[slot];
}
inline std::uint8_t GearAbilitySet(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].GearNumber();
}
// The ether list's footer: the member's ether points and their maximum.
inline std::array<std::uint16_t, 2> FooterWords(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    const FCombatant& c = rules.Combatants[slot];
    return {c.Ep(), c.EpMax()};
}
// What character 1's ethers add to their record's chance byte: the member's byte property 9, which the
// rules add to the same byte when the ether is used.
inline std::uint8_t CostBonus(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return CombatantByteValue(rules.Combatants[slot], 9);
}
// Ability record `index` of the rules' 440 (none past them).
inline const FAbilityRecord* AbilityRecord(const FBattleRulesState& rules, std::uint32_t index) noexcept
{
    return index < rules.Abilities.size() ? &rules.Abilities[index] : nullptr;
}
// The ability record's fields the lists show: its flags (bytes 0-1), its cost (byte 15), character 1's
// chance base (byte 16) and a gear special's number (bytes 32-33).
inline std::uint16_t RecordFlags(const FAbilityRecord& record) noexcept
{
    return record.TargetingFlags();
}
inline std::uint8_t RecordCost(const FAbilityRecord& record) noexcept
{
    return record.EtherCost();
}
inline std::uint8_t RecordCostBase(const FAbilityRecord& record) noexcept
{
    return record.SpecialChance();
}
inline std::uint16_t RecordNumber(const FAbilityRecord& record) noexcept
{
    return record.SpecialFuelCost();
}
// Whether the block byte of program word `word` meets the slot's block mask (the member's command bits).
inline bool IsRowBlocked(const FBattleRulesState& rules, std::uint8_t slot, std::size_t word) noexcept
{
    const std::uint16_t block = rules.Program != nullptr ? rules.Program->Words16(word) : 0;
    return (block & rules.Combatants[slot].CommandBits) != 0;
}
inline bool IsAltLook(const FBattleRulesState& rules, std::uint8_t slot, std::uint8_t kind) noexcept
{
    return IsAltLookSlot(rules, rules.GetCharacterOptions(), slot, kind);
}

// --- The lists ------------------------------------------------------------------------------------------

// The menu the HUD draws (DrawMenuPanel): 0 none, 1 the ability (ether) list, 2 the entry (item) list,
// 3 the eight-row list (the technique chain), 4 the four-row list (the gear's specials), 5 a two-row
// window.
inline std::uint8_t MenuKind(const FBattleRulesState& rules) noexcept
{
    return rules.Flow.HudPanel;
}
inline std::uint8_t CursorIndex(const FBattleRulesState& rules) noexcept
{
    return rules.ListPos;
}
inline std::uint8_t TopRow(const FBattleRulesState& rules) noexcept
{
    return rules.ListRow;
}
// The scroll in lines, a signed word as the rules' scroll animation takes it.
inline std::int32_t ScrollValue(const FBattleRulesState& rules) noexcept
{
    return static_cast<std::int16_t>(rules.ListScroll);
}
// The entry list's 48 entries: name k (the item number, 0 empty), its count, and the flag word of the
// record of a name.
inline std::uint8_t EntryName(const FBattleRulesState& rules, std::size_t k) noexcept
{
    return rules.ItemLists[0][k];
}
inline std::uint8_t EntryCount(const FBattleRulesState& rules, std::size_t k) noexcept
{
    return rules.ItemLists[1][k];
}
inline std::uint16_t EntryFlags(const FBattleRulesState& rules, std::size_t name) noexcept
{
    return rules.Items[name].Word4;
}
// The eight-row list: the technique chain's candidates (255 empty) with their prices, its cursor (7 the
// done row), the points left (the detail value), the chosen count (the detail selector: the detail is
// drawn again when it changes) and the chosen techniques (the icons) with their rows (255 ends the list).
inline std::uint8_t EightRowName(const FBattleRulesState& rules, std::size_t i) noexcept
{
    return rules.ChainCandidates[i];
}
inline std::uint8_t EightRowNumber(const FBattleRulesState& rules, std::size_t i) noexcept
{
    return rules.ChainCosts[i];
}
inline std::uint8_t EightRowCursor(const FBattleRulesState& rules) noexcept
{
    return rules.ChainCursor;
}
inline std::uint8_t DetailValue(const FBattleRulesState& rules) noexcept
{
    return rules.ChainPoints;
}
inline std::uint8_t DetailSelector(const FBattleRulesState& rules) noexcept
{
    return rules.ChainCount;
}
inline std::uint8_t DetailPresence(const FBattleRulesState& rules, std::size_t i) noexcept
{
    return rules.ChainRows[i];
}
inline std::uint8_t DetailIcon(const FBattleRulesState& rules, std::size_t i) noexcept
{
    return rules.Chain[i];
}

// --- The event window -----------------------------------------------------------------------------------

// The event message window (none before the first event message).
inline FMessageWindow* EventWindow(FBattleRulesState& rules) noexcept
{
    return rules.Events.Window ? &*rules.Events.Window : nullptr;
}
// Command 39's test: the event's text is set up once its window exists.
inline bool IsEventTextActive(const FBattleRulesState& rules) noexcept
{
    return rules.Events.Window.has_value();
}
// Whether the event has queued its text (the window is started and not yet closed).
inline bool IsEventTextStarted(const FBattleRulesState& rules) noexcept
{
    return rules.Events.TextQueued != 0;
}
inline bool IsEventPortraitShown(const FBattleRulesState& rules) noexcept
{
    return rules.Events.PortraitShown != 0;
}
inline std::int32_t EventTextX(const FBattleRulesState& rules) noexcept
{
    return rules.Events.TextX;
}
inline std::int32_t EventTextY(const FBattleRulesState& rules) noexcept
{
    return rules.Events.TextY;
}
// The page cursor: its frame (0 to 4, frames 224-228), place and style (the text variant; 2 turns it).
inline std::int32_t EventCursorFrame(const FBattleRulesState& rules) noexcept
{
    return rules.Events.CursorBlink;
}
inline std::int16_t EventCursorX(const FBattleRulesState& rules) noexcept
{
    return rules.Events.CursorX;
}
inline std::int16_t EventCursorY(const FBattleRulesState& rules) noexcept
{
    return rules.Events.CursorY;
}
inline std::uint8_t EventCursorStyle(const FBattleRulesState& rules) noexcept
{
    return rules.Events.TextVariant;
}

// --- The result screen ----------------------------------------------------------------------------------

// The four pages: the party rows, the growth page, the name line, the summary.
inline std::array<std::uint8_t, 4> ResultPages(const FBattleRulesState& rules) noexcept
{
    return {rules.ResultHeaderShown, rules.LevelUpShown, rules.LearnedShown, rules.DropsShown};
}
// The second lines of the party rows (the second experience counters).
inline bool HasSecondLines(const FBattleRulesState& rules) noexcept
{
    return rules.ShowSecondCounters != 0;
}
// The combatant stats record's words 0 (current hit points) and 2 (ether points).
inline std::uint16_t StatsWord0(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].Hp;
}
inline std::uint16_t StatsWord2(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].Ep();
}
// The old-values record: the two maxima as the battle began, then the seven stats.
inline std::uint16_t OldWord(const FBattleRulesState& rules, std::uint8_t slot, std::size_t k) noexcept
{
    const FMemberDisplayBlock& block = rules.DisplayBlocks[slot];
    return k == 0 ? block.HpMax : block.PointsMax;
}
inline std::uint8_t OldStat(const FBattleRulesState& rules, std::uint8_t slot, std::size_t i) noexcept
{
    return rules.DisplayBlocks[slot].Stats[i];
}
// The seven stats after the battle's growth (bytes; the rules keep them in words).
inline std::uint8_t NewStat(const FBattleRulesState& rules, std::uint8_t slot, std::size_t i) noexcept
{
    return static_cast<std::uint8_t>(rules.ResultValues[slot][i]);
}
// The slot's two stored level bytes (the fourth and fifth bytes of its gear record).
inline std::array<std::uint8_t, 2> StoredBytes(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.SlotRecords[slot].MemberBytes;
}
// Gain values 1 to 4: the experience shown and the second experience shown, then each still to count.
inline std::uint32_t GainValue(const FBattleRulesState& rules, std::uint8_t slot, std::size_t k) noexcept
{
    switch (k)
    {
    case 1:
        return rules.DisplayBlocks[slot].Experience;
    case 2:
        return rules.DisplayBlocks[slot].SecondExperience;
    case 3:
        return rules.GainedExperience[slot];
    default:
        return rules.GainedSecondExperience[slot];
    }
}
// The summary's gained amount (the money the battle paid) and its eight reward records.
inline std::uint32_t GainedAmount(const FBattleRulesState& rules) noexcept
{
    return rules.MoneyGained;
}
struct FHudReward
{
    std::uint8_t Kind = 0;
    std::uint8_t Entry = 0;
    std::uint8_t Count = 0;
};
inline constexpr std::size_t RewardCount = 8;
inline FHudReward Reward(const FBattleRulesState& rules, std::size_t i) noexcept
{
    const FBattleRulesState::FDropEntry& drop = rules.DropSummary[i];
    return {drop.Kind, drop.Item, drop.Count};
}

// --- Party panels and the gauge flight ---------------------------------------------------------------------

// The step gauge: the points the turn began with (the count) and the points left (the value), 0 to 7.
inline std::uint8_t StepCount(const FBattleRulesState& rules) noexcept
{
    return rules.ActionPointsAtStart;
}
inline std::uint8_t StepValue(const FBattleRulesState& rules) noexcept
{
    return rules.ActionPoints;
}
// The slot's gauge kind: 0 the icon at its panel, 3 the flight asked for (the rules), 2 flying and 1
// arrived (both the HUD's, which the rules wait for).
inline std::uint8_t& GaugeKind(FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Flow.RingState[slot];
}
inline std::uint8_t GaugeKind(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Flow.RingState[slot];
}
// The panel refresh byte: the rules set it when the member changed, the HUD clears it once redrawn.
inline std::uint8_t& PanelRefresh(FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.MemberChangedShown[slot];
}
// The slot's wait value and its maximum (the turn clock's countdown and where it started).
inline std::int32_t WaitValue(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Countdown[slot];
}
inline std::int32_t WaitMax(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.CountdownStart[slot];
}
// The slot's stored points (its gear record's first byte, 0 to 28): the on-foot panel's number and bar.
inline std::uint8_t StoredPoints(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.SlotRecords[slot].StoredPoints;
}
// Hit points on foot, and the gear's.
inline std::uint16_t Hp(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].Hp;
}
inline std::uint16_t HpMax(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].HpMax;
}
inline std::uint32_t GearHp(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].GearHp;
}
inline std::uint32_t GearHpMax(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].GearHpMax;
}
// The gear's gauge (its fuel) and maximum: the in-gear panel's bar and its small number.
inline std::uint16_t GaugeValue(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].GearFuel();
}
inline std::uint16_t GaugeMax(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].GearFuelMax();
}
// The status words whose bits colour the wait bar: the turn clock's two speed words, and a gear's third
// when the battle's release switch is set and the member sits in its gear (the clock's own rule).
inline std::uint16_t SpeedStatus(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    const FCombatant& c = rules.Combatants[slot];
    std::uint16_t status = static_cast<std::uint16_t>(c.Char124[4] | c.Char124[5]);
    if (rules.FixSwitches.ReleaseByte() != 0 && c.InGear())
        status = static_cast<std::uint16_t>(status | c.Gear124[3]);
    return status;
}
// A member who pilots a gear and is not the gear pilot character: its panel shows the gear's gauge.
inline bool IsGearPanelSlot(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return IsSlotInGear(rules, slot) && SlotCharacter(rules, slot) != 7;
}

// --- Combinations, layouts and the gear's command lists ----------------------------------------------------

// The button layout the ring shows (0 to 25), whether it is built (the vertical gauge shows with it) and
// whether a press was seen while it showed (each layout command then dims it once more).
inline std::uint8_t LayoutNumber(const FBattleRulesState& rules) noexcept
{
    return rules.RingShown;
}
inline bool IsLayoutShown(const FBattleRulesState& rules) noexcept
{
    return rules.RingOpening != 0;
}
inline bool IsLayoutDimmed(const FBattleRulesState& rules) noexcept
{
    return rules.RingInputSeen != 0;
}
// The buttons pressed so far (0 to 7 of them; 0, 2 and 3 the three buttons, 255 empty) and whether the
// newest press is still pending (it may yet finish a learned combination).
inline std::uint8_t InputCount(const FBattleRulesState& rules) noexcept
{
    return rules.ComboLength;
}
inline std::uint8_t InputByte(const FBattleRulesState& rules, std::size_t i) noexcept
{
    return rules.ComboInput[i];
}
inline bool IsInputPending(const FBattleRulesState& rules) noexcept
{
    return rules.ComboArmed != 0;
}
// Block word k (0 to 15) of the slot: not 0 blocks what it names.
inline std::uint16_t BlockWord(const FBattleRulesState& rules, std::uint8_t slot, std::size_t k) noexcept
{
    return rules.CommandBlocked[slot][k];
}
// The combination table and the gear's command block: the Battle program's record (empty without one).
inline FByteSpan ProgramRecord(const FBattleRulesState& rules) noexcept
{
    return rules.Program != nullptr ? rules.Program->Record() : FByteSpan{};
}
// The gear's command lists: the count of command k (0 to 14) as the gear's turn computed it, the ring's
// entries (0 to 7, kinds 0 to 2 or 255), its list mode (a combination is being continued) and its base
// (the first entry), and the slot's disabled flags of levels 0 to 2.
inline std::uint16_t CommandCount(const FBattleRulesState& rules, std::size_t k) noexcept
{
    return rules.GearTurnValues.FuelCost[k];
}
inline std::uint8_t RingEntryCount(const FBattleRulesState& rules) noexcept
{
    return rules.ComboLength;
}
inline std::uint8_t RingEntryKind(const FBattleRulesState& rules, std::size_t i) noexcept
{
    return rules.ComboInput[i];
}
inline bool IsListMode(const FBattleRulesState& rules) noexcept
{
    return rules.ComboArmed != 0;
}
inline std::uint8_t RingBase(const FBattleRulesState& rules) noexcept
{
    return rules.ComboInput[0];
}
inline bool IsCommandDisabled(const FBattleRulesState& rules, std::uint8_t slot, std::size_t level) noexcept
{
    return rules.CommandBlocked[slot][level] != 0;
}
// The gear's level byte: 4 the raised level (commands 12 to 14 and the info panel's frame 162).
inline std::uint8_t GearLevel(const FBattleRulesState& rules) noexcept
{
    return rules.SavedGearLevel;
}
// The slot's gear: its text code (its name table) and the two numbers of command 33 (fuel and maximum).
inline std::uint8_t GearTextCode(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    return rules.Combatants[slot].GearNumber();
}
inline std::array<std::uint16_t, 2> SlotNumbers(const FBattleRulesState& rules, std::uint8_t slot) noexcept
{
    const FCombatant& c = rules.Combatants[slot];
    return {c.GearFuel(), c.GearFuelMax()};
}

// --- The gear's info panel ---------------------------------------------------------------------------------

inline std::uint16_t InfoAttack(const FBattleRulesState& rules) noexcept
{
    return rules.GearTurnValues.AttackValue;
}
inline std::uint8_t InfoSpeed(const FBattleRulesState& rules) noexcept
{
    return rules.GearTurnValues.GearByte19;
}
inline std::uint8_t InfoDefenceLoss(const FBattleRulesState& rules) noexcept
{
    return rules.GearTurnValues.DefenceLoss;
}
inline std::uint8_t InfoChance(const FBattleRulesState& rules) noexcept
{
    return rules.GearTurnValues.LevelFourChance;
}
// Bits 15 to 11: the warning labels (frames 196 to 200).
inline std::uint16_t InfoLabels(const FBattleRulesState& rules) noexcept
{
    return rules.GearTurnValues.WarningBits;
}
inline std::uint8_t InfoFlag(const FBattleRulesState& rules) noexcept
{
    return rules.GearTurnValues.Word17High;
}
// The console's random generator state the panel's drift draws from (none: the HUD's fault 3).
inline std::uint32_t* RandomSource(const FBattleRulesState& rules) noexcept
{
    return rules.Random;
}

} // namespace Varnoth::HudInputs
