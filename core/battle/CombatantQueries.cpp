// Combatant queries: the guard stance, the escape roll and the party's write-back, the automatic action's
// choice, the able check and whether the party is down, and the battle's result record.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/StateLayout.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint16_t PartyBits = 0x0007;
constexpr std::uint16_t EnemyBits = 0x07F8;
constexpr std::uint16_t DownBits = 0xC000;   // status bits 14 and 15
constexpr std::uint16_t DeadBit = 0x8000;    // status bit 15
// As an unsigned comparison this holds exactly when bit 14 or 15 is set, so it agrees with a test
// against DownBits.
constexpr std::uint16_t DownStatus = 0x4000; // a status word at or above it counts as down
constexpr std::uint16_t HeldBit = 0x1000;    // StatusB bit 12: the combatant is held
constexpr std::uint8_t NotReady = 255;
constexpr std::uint8_t LastCharacter = 10;     // the state holds character records 0-10
constexpr std::uint8_t LastWrittenGear = 16;   // gears below 17 are written back
constexpr std::uint8_t GearPilotCharacter = 7; // written back from its gear's HP while in it
constexpr std::uint8_t UnwrittenGear = 7;      // a gear the write-back leaves alone
constexpr std::uint8_t GuardLevel = 4;
constexpr std::uint8_t GuardLevelMessage = 61;

// Character record fields the write-back writes.
constexpr std::uint64_t RecordHp = 76;
constexpr std::uint64_t RecordHpMax = 78;
constexpr std::uint64_t RecordEp = 80;
constexpr std::uint64_t RecordEpMax = 82;
constexpr std::uint64_t RecordFelled = 58;
constexpr std::uint64_t RecordCounters = StateLayout::CharacterCounters;
// The party record's word of learned ethers.
constexpr std::uint64_t PartyEtherWord = 2;

std::uint16_t SlotBitOf(std::size_t slot) noexcept
{
    return static_cast<std::uint16_t>(1u << slot);
}

// The ethers a character may choose on its own, and how many of the top bits the draw picks from.
struct FAutoEthers
{
    // Bit 15 stands for draw 0, bit 14 for draw 1 and so on. A draw below Count whose bit is clear
    // in Mask chooses no ether.
    std::uint16_t Mask;
    std::uint8_t Count;
};

FAutoEthers AutoEthersOf(std::uint8_t character) noexcept
{
    switch (character)
    {
    case 0:
    case 8:
        return {0xC000, 2};
    case 2:
    case 9:
        // Eleven draws cover bits 15 to 5, and the mask leaves out bit 14, so draw 1 fails.
        return {0xBFE0, 11};
    case 3:
        return {0xC3C0, 10};
    case 4:
        return {0xDF80, 10};
    case 5:
        // Only draw 3 (0x8000 >> 3 = 0x1000) can succeed; draws 0-2 fall through to the other
        // actions.
        return {0x1000, 4};
    case 7:
        return {0xE000, 3};
    default:
        return {0xF000, 4};
    }
}

} // namespace

// Raises bit 0 of the gear state, which EndGuard clears again. The bit is set on foot as well as
// in a gear.
void FBattleRulesState::BeginGuard(std::uint8_t slot)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    ActionIndex = 0;
    FCombatant& c = Combatants[slot];
    c.GearState() = static_cast<std::uint8_t>(c.GearState() | 0x01);
    std::uint16_t* const word15 = CombatantWordProperty(c, 15);
    const std::uint16_t word18 = CombatantWordValue(c, 18);
    // Only a combatant in its gear with bit 4 of word 18 set gets the clearing. The mask 0xFE4F
    // drops bits 4, 5, 7 and 8 of word 15 and keeps the rest.
    if (c.InGear() && (word18 & 0x0010) != 0 && word15 != nullptr)
    {
        *word15 = static_cast<std::uint16_t>(*word15 & 0xFE4F);
        c.Status() = static_cast<std::uint16_t>(c.Status() & ~HeldBit);
    }
    if (SavedGearLevel == GuardLevel)
        PendingMessage = GuardLevelMessage;
}

void FBattleRulesState::EndGuard(std::uint8_t slot)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    FCombatant& c = Combatants[slot];
    // Only bit 0 goes; bit 7, which InGear reads, must survive.
    c.GearState() = static_cast<std::uint8_t>(c.GearState() & ~0x01);
}

bool FBattleRulesState::TryEscape()
{
    ActionIndex = 0;
    // Remainders 0-49 escape. Success writes the party back at once, but setting the end flags is
    // left to the caller.
    if (DrawRandom() % 100 >= 50)
        return false;
    WriteBackParty();
    return true;
}

void FBattleRulesState::WriteBackParty()
{
    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        // The rewards mark empty slots 255 before the write-back; the escape sees them as 127.
        if (PartyMembers[k] == NoCharacter || PartyMembers[k] == 0xFF)
            continue;
        FCombatant& member = Combatants[k];
        // The record is picked by the combatant's Kind; PartyMembers only tells whether the slot
        // is filled.
        const std::uint8_t c = member.Kind;
        // Only characters 0-10 have a record: a larger number would land in the gear records, the party
        // records or the item lists.
        if (c > LastCharacter)
        {
            // Returning here leaves the members before this one written and the later ones
            // untouched.
            SetFault(EBattleFault::OutsideTable);
            return;
        }
        if (c == GearPilotCharacter && member.InGear())
        {
            // GearHp 4999 gives 5000 / 50 = 100, and GearHp 10 gives 0, raised to 1. The 64-bit
            // sum keeps the + 1 from wrapping at the largest GearHp.
            const std::uint64_t fromGear =
                std::max<std::uint64_t>(1, (std::uint64_t{member.GearHp} + 1) / 50);
            member.Hp = static_cast<std::uint16_t>(std::min<std::uint64_t>(fromGear, 0xFFFF));
        }
        const auto field = [c](std::uint64_t at) { return CharacterRecordOffset(c, at); };
        // The limit is the maximum in the game state's record, not the combatant's own HpMax.
        WriteStateWord(GameState, field(RecordHp),
                       std::min(member.Hp, ReadStateWord(GameState, field(RecordHpMax))));
        WriteStateWord(GameState, field(RecordEp),
                       std::min(member.Ep(), ReadStateWord(GameState, field(RecordEpMax))));
        // The loop bound keeps UsageCounter from returning null, so its result can be dereferenced
        // directly.
        for (std::uint32_t i = 0; i < FCombatant::UsageCounterCount; ++i)
            WriteStateWord(GameState, field(RecordCounters + 2u * i), *member.UsageCounter(i));
        WriteStateWord(GameState, field(RecordFelled), member.FelledCount());
        // This has to follow the HP write above, which it replaces: a member who ends the battle
        // down is stored with 1 HP.
        if (member.Status() >= DownStatus)
            WriteStateWord(GameState, field(RecordHp), 1);

        const std::uint8_t g = member.GearNumber();
        // Skips only the gear half; the character's fields are already written by now.
        if (g > LastWrittenGear || g == UnwrittenGear)
            continue;
        const std::uint32_t hpMax = ReadStateQuad(GameState, GearRecordOffset(g, StateLayout::GearMaximum32));
        // With bit 15 of word 15 set, the gear is stored at a tenth of its maximum, for example
        // 450 of 4500, whatever GearHp holds.
        const std::uint32_t hp =
            (CombatantWordValue(member, 15) & 0x8000) != 0 ? hpMax / 10 : std::min(member.GearHp, hpMax);
        WriteStateQuad(GameState, GearRecordOffset(g, StateLayout::GearCurrent32), hp);
        const std::uint16_t fuelMax =
            ReadStateWord(GameState, GearRecordOffset(g, StateLayout::GearMaximum16));
        WriteStateWord(GameState, GearRecordOffset(g, StateLayout::GearCurrent16),
                       std::min(member.GearFuel(), fuelMax));
    }
}

void FBattleRulesState::ChooseAutoAction(std::uint8_t slot)
{
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    const FCombatant& member = Combatants[slot];
    if (!member.InGear())
    {
        // The draw comes first in the condition, so a random number is used even when the command
        // is blocked. Remainders 0-9 pass.
        if (DrawRandom() % 100 <= 9 && (member.CommandBits & 0x0100) == 0 && CommandBlocked[slot][5] == 0)
        {
            AutoActionKind = 4;
            return;
        }
        const std::uint8_t c = member.Kind;
        if (c > LastCharacter)
        {
            SetFault(EBattleFault::StackOrRange);
            return;
        }
        const FAutoEthers ethers = AutoEthersOf(c);
        if (DrawRandom() % 100 < 25 && (member.CommandBits & 0x0020) == 0)
        {
            // The kind is set before the ether is checked. If the check fails, the code below
            // overwrites it with 0 or 1, so a 2 never remains without an ether.
            AutoActionKind = 2;
            const std::uint32_t s = DrawRandom() % ethers.Count;
            const auto b = static_cast<std::uint16_t>(0x8000u >> s);
            const std::uint16_t learned = ReadStateWord(GameState, PartyRecordOffset(c, PartyEtherWord));
            if ((b & ethers.Mask) != 0 && (b & learned) != 0)
            {
                AutoActionIndex = static_cast<std::uint8_t>(s);
                return;
            }
        }
        // On foot, character 8 stops here and never reaches the kind 1 choice below.
        if (c == 8)
        {
            AutoActionKind = 0;
            AutoActionIndex = 0;
            return;
        }
    }
    AutoActionKind = 1;
    // With evenly spread remainders, index 2 comes up 20 times in 100, index 1 32 times (80 x 40%)
    // and index 0 48 times. The second draw happens only when the first is 79 or less.
    if (DrawRandom() % 100 > 79)
        AutoActionIndex = 2;
    else
        AutoActionIndex = DrawRandom() % 100 > 59 ? 1 : 0;
}

// Rebuilds AbleMask from nothing, marks down combatants not ready, sets the end flags when a side
// has nobody able, and finally makes sure that not everyone able is held.
void FBattleRulesState::PrepareOpening()
{
    AbleMask = 0;
    for (std::size_t s = 0; s < PartySlotCount; ++s)
    {
        if (SlotPresent[s] == 0)
            continue;
        FCombatant& c = Combatants[s];
        if ((c.Status() & DownBits) != 0)
        {
            // Bit 14 alone keeps the member's HP; only bit 15 zeroes it. Both make the slot not
            // ready.
            if ((c.Status() & DeadBit) != 0)
                c.Hp = 0;
            Ready[s] = NotReady;
        }
        else if (Slots[s].Hidden == 0)
            AbleMask = static_cast<std::uint16_t>(AbleMask | SlotBitOf(s));
    }
    for (std::size_t s = FirstEnemySlot; s < BattleSlotCount; ++s)
    {
        if (SlotPresent[s] == 0)
            continue;
        FCombatant& c = Combatants[s];
        const bool inGear = Slots[s].GearFlag != 0;
        // An enemy in a gear is judged by Gear124[0] instead of its own status word. Party slots
        // above always use Status.
        const std::uint16_t status = inGear ? CombatantWordValue(c, 15) : c.Status();
        const std::uint16_t bit = SlotBitOf(s);
        if ((status & DownBits) == 0)
        {
            if (Slots[s].Hidden == 0 && AiLeftBattle[s - FirstEnemySlot] == 0)
                AbleMask = static_cast<std::uint16_t>(AbleMask | bit);
        }
        else if ((KeepAbleMask & bit) != 0)
            AbleMask = static_cast<std::uint16_t>(AbleMask | bit);
        else
        {
            // Reached only by a down enemy outside KeepAbleMask. Unlike a party member, it loses
            // its HP on bit 14 alone, and the HP lost is the gear's when it is in one.
            if (inGear)
                c.GearHp = 0;
            else
                c.Hp = 0;
            Ready[s] = NotReady;
        }
    }
    // The party test comes second and overwrites the 1, so a battle with nobody able on either
    // side ends with 129.
    if ((AbleMask & EnemyBits) == 0)
        EndFlags = 1;
    if ((AbleMask & PartyBits) == 0)
    {
        EndFlags = 129;
        return;
    }
    if (EndFlags != 0)
        return;
    // Everyone able is held: the lowest is released, so that one combatant can always act.
    std::size_t lowest = BattleSlotCount;
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
    {
        if ((AbleMask & SlotBitOf(s)) == 0)
            continue;
        // One able combatant that is not held is enough to leave every hold in place.
        if ((Combatants[s].StatusB() & HeldBit) == 0)
            return;
        lowest = std::min(lowest, s);
    }
    if (lowest < BattleSlotCount)
        Combatants[lowest].StatusB() = static_cast<std::uint16_t>(Combatants[lowest].StatusB() & ~HeldBit);
}

// Hidden and absent members are passed over. If that leaves nobody, seen stays false and the party
// does not count as down.
bool FBattleRulesState::IsPartyDown() const noexcept
{
    bool seen = false;
    for (std::size_t s = 0; s < PartySlotCount; ++s)
    {
        if (SlotPresent[s] == 0 || Slots[s].Hidden != 0)
            continue;
        if (Combatants[s].Status() < DownStatus)
            return false;
        seen = true;
    }
    return seen;
}

std::array<std::uint8_t, 16> FBattleRulesState::MakeBattleResult() const noexcept
{
    std::array<std::uint8_t, 16> result{};
    result[0] = EndFlags;
    result[1] = Events.ChainedBattle[0];
    result[2] = Events.ChainedBattle[1];
    result[3] = Events.ChainedBattleSet;
    std::copy(Events.ExitRequestBytes.begin(), Events.ExitRequestBytes.end(), result.begin() + 4);
    // The word goes low byte first: 0x1234 puts 0x34 in byte 8 and 0x12 in byte 9. Bytes that no
    // line fills stay 0.
    result[8] = static_cast<std::uint8_t>(Events.ExitRequestWord);
    result[9] = static_cast<std::uint8_t>(Events.ExitRequestWord >> 8);
    result[10] = Events.ExitRequestSet;
    result[12] = Events.GameStateWordsSet;
    result[13] = Events.AfterBattleValue;
    result[14] = Events.AfterBattleValueSet;
    return result;
}

} // namespace Varnoth
