// The battle's set-up, one step per opening frame: the party from the game state, the formation's
// placements and the enemies of the scene, the items and the turn order with the party's command masks;
// and the fix-ups at the battle's start.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleScene.h"
#include "core/state/GameStateBytes.h"
#include "core/state/GameRandom.h"
#include "core/state/TextCodeOptions.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t PartyOrderBlockers = 0x30; // formation flags that keep the party in slot order
constexpr std::uint8_t NoGearFlag = 0x40;         // formation flag: command 7 for every member
constexpr std::uint8_t CommandEightFlag = 0x80;   // formation flag: command 8 for every member
constexpr std::uint8_t LastCharacter = 10;
constexpr std::uint8_t LastGear = 18;
constexpr std::uint8_t CompanionGear = 17;
constexpr std::uint8_t LastCell = 7;
constexpr std::uint8_t LastEnemyType = 7;
// Also marks an empty party candidate: 255 fails the test for numbers below 16, so it never
// becomes a member.
constexpr std::uint8_t NoGear = 255;

// The item lists of the battle.
enum EItemList : std::size_t
{
    ItemNumbers = 0,
    ItemCounts = 1,
    ItemNumbersAtStart = 2,
    GearItemNumbers = 3,
    GearItemCounts = 4,
};
constexpr std::size_t StateItemEntries = 150;
constexpr std::size_t StateGearItemEntries = 100;
constexpr std::uint8_t MaxItemCount = 99;

// The ability numbers of a list entry: its own number in the character's numbering when the entry says
// so, else its place in the list.
std::uint8_t ListedAbilityNumber(const FAbilityRecord& record, std::uint8_t n) noexcept
{
    return (record.Flags() & 1) != 0 ? static_cast<std::uint8_t>(record.ShownNumber() & 0xFF) : n;
}

} // namespace

// The steps build on each other and run as 0, 1, 2: the formation step reads the party members and
// the fixed-companions flag of step 0, and the turn order reads the slots and combatants of both.
// Once a fault is set, later steps do nothing, and an unknown kind does nothing either.
void FBattleRulesState::SetUpStep(std::uint8_t kind, const FBattleDataFile& data,
                                  const FBattleSceneFile& scene, const FBattlePartyContext& context)
{
    if (HasFault())
        return;
    if (kind == 0)
        SetUpParty(data, context);
    else if (kind == 1)
        SetUpFormationAndEnemies(scene, context);
    else if (kind == 2)
        SetUpItemsAndTurns();
}

// Chooses the members first, then builds for each one the combatant, the ability lists and the
// ability remap in the slot of the same index. A bad member or gear number sets the fault and
// returns at once, so the common abilities, the items and the weapon table are then not copied.
void FBattleRulesState::SetUpParty(const FBattleDataFile& data, const FBattlePartyContext& context)
{
    const std::uint8_t flags = Formation.Flags();
    std::array<std::uint8_t, 3> candidates{NoGear, NoGear, NoGear};
    if (GameState != nullptr)
        candidates = GetPartySlots(*GameState);
    if (FromHost != 0 && !context.PartyOrder.IsEmpty() && (flags & PartyOrderBlockers) == 0)
        candidates = context.PartyOrder.OrderedSlots(candidates);

    FixedCompanions = (flags & FBattleFormation::FixedCompanionsFlag) != 0 ? 1 : 0;
    // Fixed companions skip the membership test: the first candidate leads, and character 10 takes
    // both other places.
    if (FixedCompanions != 0)
        PartyMembers = {static_cast<std::uint8_t>(candidates[0] & 0x7F), 10, 10};
    else
    {
        const std::uint16_t members =
            GameState != nullptr ? GetMemberMaskA(*GameState) & GetMemberMaskB(*GameState) & 0x7FF : 0;
        // Members are packed to the front. With candidates 3, 255, 5 and mask bits 3 and 5 set,
        // the party becomes 3, 5 and an empty slot. The test for numbers below 16 comes before the
        // shift, and the 0x7FF mask admits only characters 0 to 10.
        PartyMembers = {NoCharacter, NoCharacter, NoCharacter};
        std::size_t taken = 0;
        for (const std::uint8_t candidate : candidates)
            if (candidate < 16 && (members & (1u << candidate)) != 0)
                PartyMembers[taken++] = static_cast<std::uint8_t>(candidate & 0x7F);
    }

    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        const std::uint8_t c = PartyMembers[k];
        if (c == NoCharacter)
            continue;
        if (c > LastCharacter)
        {
            SetFault(EBattleFault::BadPartyMember);
            return;
        }
        // The combatant parser takes one block: the character record with the gear record straight
        // after it. Both halves are filled before the parse.
        std::array<std::uint8_t, FCombatant::SourceBytes> source{};
        for (std::size_t i = 0; i < StateLayout::CharacterRecordBytes; ++i)
            source[i] = ReadStateByte(GameState, CharacterRecordOffset(c) + i);
        std::uint8_t g = source[StateLayout::CharacterGear];
        if (FixedCompanions != 0 && k != 0)
            g = CompanionGear;
        // A member without a gear still gets gear 0's record, so the second half of the block is
        // filled. Only the local number changes; the byte copied from the character record stays
        // 255.
        if (g == NoGear)
            g = 0;
        if (g > LastGear)
        {
            SetFault(EBattleFault::BadPartyMember);
            return;
        }
        for (std::size_t i = 0; i < StateLayout::GearRecordBytes; ++i)
            source[StateLayout::CharacterRecordBytes + i] = ReadStateByte(GameState, GearRecordOffset(g) + i);
        Combatants[k] = ParseCombatantRecord(source);

        const std::size_t footFirst = BattleAbilities::CharacterStride * k;
        std::copy(data.CharacterAbilities[c].begin(), data.CharacterAbilities[c].end(),
                  Abilities.begin() + static_cast<std::ptrdiff_t>(footFirst));

        // A character shown in another's look uses that character's ability numbers in the show.
        const std::uint8_t e = MapTextControlCode(context.CharacterOptions, c);
        AbilityRemaps[k] = {};
        if (e != c)
        {
            FAbilityRemap& remap = AbilityRemaps[k];
            remap.Engaged = 1;
            // Starts as the identity, so a number that the character's list doesn't name maps to
            // itself.
            for (std::size_t n = 0; n < remap.Map.size(); ++n)
                remap.Map[n] = static_cast<std::uint8_t>(n);
            // Runs from the last ability to the first, so when two entries list the same number
            // the earlier entry is written last and wins. If entry 2 of the character shows number
            // 5 and entry 2 of the other look has no number of its own, Map[5] becomes 2.
            for (std::size_t i = CharacterAbilityCount; i-- > 0;)
            {
                const auto n = static_cast<std::uint8_t>(i);
                remap.Map[ListedAbilityNumber(data.CharacterAbilities[c][i], n)] =
                    ListedAbilityNumber(data.CharacterAbilities[e][i], n);
            }
        }

        const std::size_t gearFirst = BattleAbilities::GearFirst + BattleAbilities::GearStride * k;
        std::copy(data.GearAbilities[g].begin(), data.GearAbilities[g].end(),
                  Abilities.begin() + static_cast<std::ptrdiff_t>(gearFirst));
    }

    std::copy(data.CommonAbilities.begin(), data.CommonAbilities.end(),
              Abilities.begin() + static_cast<std::ptrdiff_t>(BattleAbilities::CommonFirst));
    Items = data.Items;
    AmmoElements = data.WeaponTable;
}

// The order matters: the placements need each slot's character and gear flag, the enemies are
// loaded from the types that the placements put into the slots, and the slot flags need the
// combatants in place. Each part that can fail is followed by a fault check, so nothing is built
// on a half-filled formation.
void FBattleRulesState::SetUpFormationAndEnemies(const FBattleSceneFile& scene,
                                                 const FBattlePartyContext& context)
{
    if (GameState != nullptr)
        SetHeaderWord(*GameState, 0);
    for (std::size_t k = 0; k < PartySlotCount; ++k)
        Slots[k].Character = PartyMembers[k];

    // Has to stay the same condition as in SetUpParty. If the two differed, a reordered member
    // would get the boarding flag of another place.
    const bool ordered =
        FromHost != 0 && !context.PartyOrder.IsEmpty() && (Formation.Flags() & PartyOrderBlockers) == 0;
    const std::array<std::uint8_t, 3> stateSlots = GameState != nullptr
                                                       ? GetPartySlots(*GameState)
                                                       : std::array<std::uint8_t, 3>{NoGear, NoGear, NoGear};
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
    {
        FBattleSlot& slot = Slots[s];
        slot.Hidden = 0;
        slot.Flag = 0;
        if (FixedCompanions != 0)
        {
            // This marks the enemy slots too, but SetUpFormation then sets their gear flags from
            // the formation's enemy types.
            slot.GearFlag = 1;
            continue;
        }
        std::size_t p = s;
        if (s < PartySlotCount && ordered)
        {
            // The boarding flags follow the member to its place in the player's order.
            const auto at = std::find(stateSlots.begin(), stateSlots.end(), PartyMembers[s]);
            if (at != stateSlots.end())
                p = static_cast<std::size_t>(at - stateSlots.begin());
        }
        slot.GearFlag = ReadStateByte(GameState, StateLayout::FlagBytes + p);
    }
    EndFlags = 0;
    ForcedNext = 0;

    SetUpFormation();
    if (HasFault())
        return;
    SetUpEnemies(scene);
    if (HasFault())
        return;
    SetUpSlotFlags(context.CharacterOptions);
}

// Works in two passes. The first gives every slot its character, flags and cell; the second turns
// cells into stage coordinates. Cells are shared out in slot order, so a lower slot gets the
// earlier place in a shared cell.
void FBattleRulesState::SetUpFormation()
{
    for (std::size_t k = 0; k < PartySlotCount; ++k)
    {
        FBattleSlot& slot = Slots[k];
        SlotPresent[k] = (slot.Character & 0x7F) != 0x7F ? 1 : 0;
        // A member in a gear stands at the cell of its own slot number; one on foot takes the cell
        // from the formation record.
        slot.Cell = slot.GearFlag != 0 ? static_cast<std::uint8_t>(k) : Formation.PartyEntry(k) & 0x7F;
    }
    for (std::size_t k = 0; k < EnemySlotCount; ++k)
    {
        const std::size_t s = FirstEnemySlot + k;
        FBattleSlot& slot = Slots[s];
        const std::uint8_t t = Formation.EnemyType(k);
        // The low seven bits are the enemy type and the top bit is the gear flag: 0x83 is type 3
        // in a gear, while 0x7F and 0xFF both mean an empty slot.
        if ((t & 0x7F) == 0x7F)
        {
            Combatants[s].Hp = Combatants[s].HpMax = 0;
            slot.Character = NoCharacter;
            slot.Hidden = slot.GearFlag = 0;
            SlotPresent[s] = 0;
        }
        else
        {
            slot.Character = t & 0x7F;
            slot.GearFlag = t & 0x80;
            slot.Hidden = Formation.EnemyFlags(k) & 0x80;
            slot.Flag = Formation.EnemyFlags(k) & 0x01;
            SlotPresent[s] = 1;
            slot.Cell = Formation.EnemyEntry(k) & 0x7F;
        }
        // Written for empty slots as well, where the tag comes out as 0x7F + 1 = 128.
        SlotByteBlock.SlotAiTag[s] = static_cast<std::uint8_t>((t & 0x7F) + 1);
    }

    // Counts and occupancy build up in the pass below, so they have to start from zero.
    PositionCells = {};
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
    {
        FBattleSlot& slot = Slots[s];
        if (slot.Character == NoCharacter)
            continue;
        const std::uint8_t o = slot.Cell;
        // Each group has eight cells, so a larger number would land in the next group's cells.
        if (o > LastCell)
        {
            SetFault(EBattleFault::BadFormationPlace);
            return;
        }
        const bool party = s < PartySlotCount;
        std::optional<FStagePoint> point;
        if (slot.GearFlag != 0)
        {
            slot.CellPlace = 0;
            // The cells lie in four groups of eight: party on foot from 0, enemies on foot from 8,
            // party gears from 16, enemy gears from 24. A gear takes its cell alone, so the count
            // is set to 1 instead of being raised.
            FPositionCell& cell = PositionCells[(party ? 16u : 24u) + o];
            cell.Count = 1;
            cell.Occupied = 1;
            point = party ? Stage.GetPartyPlacement(o) : Stage.GetEnemyPlacement(o);
        }
        else
        {
            FPositionCell& cell = PositionCells[(party ? 0u : 8u) + o];
            // The old count is the newcomer's place in the cell, and it picks the placement
            // variant. The third to enter gets place 2 and sets bit 2, which leaves a count of 3
            // and an occupancy of 7.
            const std::uint8_t v = cell.Count;
            slot.CellPlace = v;
            cell.Count = static_cast<std::uint8_t>(v + 1);
            cell.Occupied = static_cast<std::uint8_t>(cell.Occupied | ((1u << v) & 0xFF));
            point = party ? Stage.GetPartyVariantPlacement(o, v) : Stage.GetEnemyVariantPlacement(o, v);
        }
        // The stage may have no placement for this cell or variant, so the coordinates are read
        // only after this check.
        if (!point)
        {
            SetFault(EBattleFault::BadFormationPlace);
            return;
        }
        slot.PlaceX = point->X;
        slot.PlaceZ = point->Z;
    }
}

// Relies on SetUpFormation having put the enemy types into the slots. Two slots may hold the same
// type: each gets its own copy of the combatant and its own script memory.
void FBattleRulesState::SetUpEnemies(const FBattleSceneFile& scene)
{
    TargetMask = 0;
    for (std::size_t k = 0; k < EnemySlotCount; ++k)
    {
        const std::size_t s = FirstEnemySlot + k;
        const std::uint8_t a = Slots[s].Character;
        AiLeftBattle[k] = 0;
        if (a == NoCharacter)
        {
            // An empty slot gets a blank combatant, so no values of an earlier enemy stay behind.
            Combatants[s] = FCombatant{};
            AiHasReaction[k] = AiHasCounter[k] = 0;
            continue;
        }
        if (a > LastEnemyType)
        {
            SetFault(EBattleFault::BadEnemyType);
            return;
        }
        Combatants[s] = scene.Enemies[a];
        const std::uint32_t o = scene.ScriptOffsets[a];
        // A word the script lacks takes the given default. For the reaction and the counter that
        // is 0xFFFF, which means none; for the first two words it is 0, the start of the type's
        // script.
        const auto word = [&](std::uint32_t w, std::uint16_t missing)
        { return GetEnemyScriptWord(scene, a, w).value_or(missing); };
        FEnemyAiMemory& memory = EnemyScripts[k];
        const std::uint16_t reaction = word(2, 0xFFFF);
        const std::uint16_t counter = word(3, 0xFFFF);
        // Script words count from the start of the type's script: with the script at 0x100 and
        // word 0 holding 0x20, the entry is 0x120.
        memory.ActionEntry = o + word(0, 0);
        memory.SpareEntry = o + word(1, 0);
        if (reaction != 0xFFFF)
            memory.ReactionEntry = o + reaction;
        if (counter != 0xFFFF)
            memory.CounterEntry = o + counter;
        memory.Variables = {};
        AiHasReaction[k] = reaction != 0xFFFF ? 1 : 0;
        AiHasCounter[k] = counter != 0xFFFF ? 1 : 0;
    }
}

void FBattleRulesState::SetUpSlotFlags(const FTextCodeOptions& options)
{
    SetUpPartyValues(options);
    if (FixedCompanions != 0)
        SetPlaceholderMembers();
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
    {
        // The slot's gear flag can be 1, 0x80 or a byte from the state, so it is brought down to 0
        // or 1 here.
        const bool inGear = Slots[s].Character != NoCharacter && Slots[s].GearFlag != 0;
        SlotRecords[s].SlotInGear = inGear ? 1 : 0;
        if (s < PartySlotCount)
        {
            std::uint8_t& state = Combatants[s].GearState();
            // Only the top bit follows the slot; the low seven bits of the state byte are kept.
            state = static_cast<std::uint8_t>(inGear ? state | 0x80 : state & 0x7F);
            SlotRecords[s].MemberBytes = {Combatants[s].Char98[0], Combatants[s].Char98[1]};
        }
    }
}

void FBattleRulesState::SetUpItemsAndTurns()
{
    for (std::array<std::uint8_t, BattleItemCount>& list : ItemLists)
        list.fill(0);

    // The battle's stock: counts held at 99 and empty entries written back to the state as item 0.
    const FMutableByteSpan numbers = GameState != nullptr ? GetStateSpan(*GameState, 0) : FMutableByteSpan{};
    const FMutableByteSpan counts =
        GameState != nullptr ? GetStateSpanAlt(*GameState, 0) : FMutableByteSpan{};
    // Taking the smallest of the three keeps both spans in range. Without a game state both spans
    // are empty, so the lists stay all zero.
    const std::size_t entries = std::min({numbers.size(), counts.size(), StateItemEntries});
    for (std::size_t k = 0; k < entries; ++k)
    {
        counts[k] = std::min(counts[k], MaxItemCount);
        if (counts[k] == 0)
            numbers[k] = 0;
    }
    std::size_t listed = 0;
    // The battle lists are packed: an entry with an empty or too large number is passed over
    // without leaving a gap, so a place in the list need not match the place in the state.
    for (std::size_t k = 0; k < entries && listed < BattleItemCount; ++k)
        if (numbers[k] >= 1 && numbers[k] <= BattleItemCount)
        {
            ItemLists[ItemNumbers][listed] = numbers[k];
            ItemLists[ItemCounts][listed] = counts[k];
            ItemLists[ItemNumbersAtStart][listed] = numbers[k];
            ++listed;
        }

    const FMutableByteSpan gearNumbers =
        GameState != nullptr ? GetStateSpan(*GameState, 1) : FMutableByteSpan{};
    const FMutableByteSpan gearCounts =
        GameState != nullptr ? GetStateSpanAlt(*GameState, 1) : FMutableByteSpan{};
    const std::size_t gearEntries = std::min({gearNumbers.size(), gearCounts.size(), StateGearItemEntries});
    listed = 0;
    // Gear items are the numbers 50 to 72. Unlike the item counts above, these counts are copied
    // as they stand, and the state isn't written.
    for (std::size_t k = 0; k < gearEntries && listed < BattleItemCount; ++k)
        if (gearNumbers[k] >= 50 && gearNumbers[k] <= 72)
        {
            ItemLists[GearItemNumbers][listed] = gearNumbers[k];
            ItemLists[GearItemCounts][listed] = gearCounts[k];
            ++listed;
        }

    SetUpTurnOrder();
    SetUpPartyStatus();
}

void FBattleRulesState::SetUpTurnOrder()
{
    ActionIndex = 0;
    DrawInitialWaits();

    // A random order of the eleven slots: draws until an unused slot number comes up. The generator's
    // bits 16 to 23 run through every byte within its period, so each search ends.
    std::uint32_t unlinked = 0;
    // A reference, so the draws move the game's own generator on. Without one they run on a local
    // seed that starts at 0.
    std::uint32_t& seed = Random != nullptr ? *Random : unlinked;
    std::array<bool, BattleSlotCount> used{};
    for (std::uint8_t& entry : TurnOrder)
    {
        std::uint8_t slot = RandomBetween(seed, 0, 10);
        while (used[slot])
            slot = RandomBetween(seed, 0, 10);
        used[slot] = true;
        entry = slot;
    }
    TurnOrderPos = 0;

    // Done before the search for the smallest counter, so these enemies' 1 counts in it.
    for (std::size_t s = FirstEnemySlot; s < BattleSlotCount; ++s)
        if (SlotPresent[s] != 0 && (Combatants[s].Char52 & 0x200) != 0)
        {
            Countdown[s] = 1;
            SlowPhase[s] = 1;
        }

    // The smallest counter becomes 1; the search starts from slot 0's counter, or 0xFFFF when slot 0 is
    // absent, as the console's did.
    std::int16_t smallest = SlotPresent[0] != 0 ? Countdown[0] : std::int16_t{-1};
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
        if (SlotPresent[s] != 0 && Countdown[s] < smallest)
            smallest = Countdown[s];
    // Moving every present slot by the same amount keeps the gaps between them: counters 5, 9 and
    // 12 shift by -4 to 1, 5 and 8. Absent slots keep their counters.
    const std::int32_t shift = 1 - std::int32_t{smallest};
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
        if (SlotPresent[s] != 0)
            Countdown[s] = Add16(Countdown[s], shift);
}

void FBattleRulesState::SetUpPartyStatus()
{
    const std::uint8_t flags = Formation.Flags();
    HasEventScript = (flags & FBattleFormation::EventScriptFlag) != 0 ? 1 : 0;
    const auto words16 = [&](std::size_t j) -> std::uint16_t
    { return Program != nullptr ? Program->Words16(j) : 0; };
    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        const std::uint8_t c = PartyMembers[k];
        if (c > LastCharacter)
            continue;
        SlotRecords[k].PointsPerTurn = ReadStateByte(GameState, PartyRecordOffset(c) + 23);
        AimAtDefaultTarget(k);
        FCombatant& member = Combatants[k];
        std::array<std::uint16_t, FBattleFlowBlock::CommandCount>& masks = Flow.CommandMasks[k];
        // A command stays open to the member only where the program's word and the member's own
        // bits meet: word 0x0F00 with bits 0x0300 leaves 0x0300.
        for (std::size_t j = 0; j < masks.size(); ++j)
            masks[j] = static_cast<std::uint16_t>(words16(j) & member.CommandBits);
        // Comes after the loop, which would otherwise cut the mask back to the bits the member
        // already has. The bits also go into the member's own command bits, so the two agree on
        // command 7.
        if (member.Char160 == NoGear || (flags & NoGearFlag) != 0)
        {
            masks[7] = words16(7);
            member.CommandBits |= words16(7);
        }
        if ((flags & CommandEightFlag) != 0)
        {
            masks[8] = words16(8);
            member.CommandBits |= words16(8);
        }
    }
    for (std::uint8_t s = FirstEnemySlot; s < BattleSlotCount; ++s)
        AimAtDefaultTarget(s);
}

void FBattleRulesState::BeginBattleFixups()
{
    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        if (PartyMembers[k] == NoCharacter)
            continue;
        StatAttacker = GearAttacker = k;
        FCombatant& member = Combatants[k];
        // Takes the bits as they are at this call, so the ones SetUpPartyStatus adds are included
        // only when it has run before.
        SavedCommandBits[k] = member.CommandBits;
        // The stage's adjustments of the gear's speed, each replaced by the gear's own, in 8-bit steps.
        std::uint8_t v = member.Gear152;
        for (std::size_t j = 0; j < FBattleStageLayout::AdjustmentCount; ++j)
        {
            const std::uint8_t a = Stage.AdjustmentByte(j);
            if (a != 0)
                v = static_cast<std::uint8_t>(v - a + member.Gear76[4 + j]);
        }
        // The cap comes after all adjustments, so a value may pass 16 on the way and come back
        // down. A speed of 8 with an adjustment of 3 and a gear value of 5 gives 8 - 3 + 5 = 10.
        member.Gear152 = std::min<std::uint8_t>(v, 16);
    }

    WriteStateByte(GameState, 2027, 7);
    if ((ReadStateByte(GameState, 6112) & 0x20) != 0)
        WriteStateByte(GameState, 6088, static_cast<std::uint8_t>(ReadStateByte(GameState, 6088) | 8));

    if (GameState != nullptr && GetStateWord(*GameState, 0) < 187)
    {
        // The two tables are read in step, one value for each gear. The release byte matters only
        // for gears 0 and 1: gear 0 gets 21 with it and 10 without, while gear 11 gets 9 either
        // way.
        constexpr std::array<std::uint8_t, 7> gears{0, 1, 11, 12, 13, 14, 15};
        constexpr std::array<std::uint8_t, 7> values{10, 10, 9, 9, 8, 12, 12};
        for (std::size_t i = 0; i < gears.size(); ++i)
        {
            const bool release = FixSwitches.ReleaseByte() != 0 && gears[i] <= 1;
            WriteStateByte(GameState, GearRecordOffset(gears[i]) + 116, release ? 21 : values[i]);
        }
        WriteStateByte(GameState, 4563, 88);
        WriteStateByte(GameState, 3580, 0);
        WriteStateByte(GameState, 4897, 40);
    }
}

} // namespace Varnoth
