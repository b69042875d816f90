#pragma once

// Everything the battle's rules know during one battle, in one record owned by the rules host: links to
// the game state and the other modules, the formation and the stage, the eleven combatants and their
// slots, the abilities and items of the battle, the enemy AI's memory and the battle-event machine, the
// flow of the acting combatant, the performance records handed to the show, and the rules' fault code.
//
// The members follow the console game's battle variables in order and width. The rules keep them as
// plain integers; the battle's byte-code, which addresses some of them by console offsets, reads them
// through readers that serve each byte from these fields. Bytes whose use no rule gives are kept as
// reserved space (the arrays named ...Reserved), at their console sizes, so the record keeps its shape.
//
// The rules never stop on their own: a rule that meets bad data writes a small number into FaultCode
// (a later fault overwrites an earlier one) and returns; every loop stops once it is set, and the battle
// program turns the code into its stop text. The codes are EBattleFault.

#include "core/base/Bytes.h"
#include "core/battle/BattleDataFile.h"
#include "core/battle/BattleEventMachine.h"
#include "core/battle/BattleFormation.h"
#include "core/battle/BattleSetup.h"
#include "core/battle/BattleSlots.h"
#include "core/battle/BattleStage.h"
#include "core/battle/Combatant.h"
#include "core/battle/PerformanceRecord.h"
#include "core/graphics/FixedAngle.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FGameState;
class FBattleProgram;
class IBattleRulesListener;
// The console context's block that the battle host hands the HUD and the rules (its notice list).
class FConsoleHostBlock;

// The rules' fault codes.
enum class EBattleFault : std::uint8_t
{
    None = 0,
    AttackFormulaMask = 1,      // an attack formula that contradicts its stat mask
    UnknownFormula = 2,         // an unknown formula number
    UnknownChanceSource = 3,    // an unknown chance source
    BadAbility = 4,             // an invalid or rejected ability or item number (an ability index past 439)
    BadActionKind = 5,          // an action kind above 7, or a gear effect above 10
    BadItemCounter = 6,         // an item's counter index above 5
    BadStatSlot = 7,            // a stat or gear slot above 10
    BadFormationPlace = 8,      // a formation cell, position or entry above its table
    BadEnemyType = 9,           // an enemy type above 7
    BadPartyMember = 10,        // a party member above 10 or its gear above 18
    BadSlot = 11,               // a combatant slot above 10 (a forced next actor above 11)
    OutsideTable = 12,          // a read or write past the game state, the growth table or a small table
    BadAiVariable = 13,         // an AI variable outside the AI memory
    AiScriptEnd = 14,           // an AI script read past its end
    AiCommandList = 15,         // an AI command list position past 255, or no empty entry
    PerformanceOverflow = 16,   // a 33rd performance record; a second slot of 11 or more in event 69
    StackOrRange = 17,          // a stack overflow, or a number outside its range
    EventVariableNoScript = 18, // an event variable written while no event script is loaded
    NoGearPlace = 19,           // no free gear place
    NoAutomaticTarget = 20,     // an automatic action with no valid target but the actor
    EventScriptEnd = 21,        // a battle-event script read past its end or its header tables
    EventVariableNumber = 22,   // an event variable number of 512 or more
    EventActorNumber = 23,      // an event actor number of 16 or more, or an actor count above 16
    EventOpcode = 24,           // an event opcode above 75
    EventMessageMissing = 25,   // a missing event message while no notice list takes the notice
    EventActorSlot = 26,        // an event actor with no slot to run, and the like
    AiRequestSet = 27,          // the turn loop found the AI's request set
    ShowStopped = 28,           // the show or the HUD stopped
};

inline constexpr std::uint8_t NoCharacter = 127;
inline constexpr std::size_t BattleAbilityCount = 440;
inline constexpr std::size_t PerformanceRecordCount = 32;

// Where the abilities of a battle lie in the state's list.
namespace BattleAbilities
{
inline constexpr std::size_t CharacterStride = 38; // member k's character abilities from 38k
inline constexpr std::size_t GearFirst = 114;      // member k's gear abilities from 114 + 42k
inline constexpr std::size_t GearStride = 42;
inline constexpr std::size_t CommonFirst = 240; // the 98 common abilities, 240 to 337
} // namespace BattleAbilities

struct FBattleSlot
{
    std::uint8_t Cell = 0;
    std::uint8_t CellPlace = 0;
    std::uint8_t Character = NoCharacter; // the character (party) or enemy type; 127 absent
    std::uint8_t Hidden = 0;
    std::uint8_t GearFlag = 0;
    std::uint8_t Flag = 0;
    std::uint8_t Facing = 0; // the byte after the flag byte
    std::uint8_t Byte7 = 0;
    std::int16_t PlaceX = 0;
    std::int16_t PlaceZ = 0;

    friend bool operator==(const FBattleSlot&, const FBattleSlot&) = default;
};

// A slot's five bytes of the slot block.
struct FBattleSlotRecord
{
    std::uint8_t StoredPoints = 0;             // the member's stored action-point pool
    std::uint8_t SlotInGear = 0;               // 0 on foot, 1 in its gear, 2 boarding
    std::uint8_t PointsPerTurn = 0;            // byte 23 of the member's party record
    std::array<std::uint8_t, 2> MemberBytes{}; // the first two bytes of the member's Char98

    friend bool operator==(const FBattleSlotRecord&, const FBattleSlotRecord&) = default;
};

struct FPositionCell
{
    std::uint8_t Count = 0;
    std::uint8_t Occupied = 0;

    friend bool operator==(const FPositionCell&, const FPositionCell&) = default;
};

struct FEnemyAiMemory
{
    std::uint32_t ActionEntry = 0;
    std::uint32_t SpareEntry = 0;
    std::uint32_t ReactionEntry = 0;
    std::uint32_t CounterEntry = 0;
    std::array<std::uint8_t, 48> Variables{};

    friend bool operator==(const FEnemyAiMemory&, const FEnemyAiMemory&) = default;
};

struct FSlotByteBlock
{
    std::array<std::uint8_t, 2> Head{};
    std::array<std::uint8_t, BattleSlotCount> SlotAiTag{}; // an enemy's is its type + 1
    std::array<std::uint8_t, 3> Tail{};

    friend bool operator==(const FSlotByteBlock&, const FSlotByteBlock&) = default;
};

// A waypoint of a moving combatant's route; unused while its first 32-bit word (X and Z) is -1.
struct FRouteWaypoint
{
    std::int16_t X = -1;
    std::int16_t Z = -1;
    std::uint8_t Flag = 0;
    std::uint8_t Spare = 0;

    bool IsUnused() const noexcept { return X == -1 && Z == -1; }

    friend bool operator==(const FRouteWaypoint&, const FRouteWaypoint&) = default;
};

// The copies of the set-up record's bytes 35-60 (26 bytes): two battle-event switches, sixteen battle
// switches, two more switches, the release byte, four balance bytes and the auto-advance byte. Made with
// its first five 32-bit words 0x01010101, overwritten from the set-up record at once.
class FBattleFixSwitches
{
  public:
    static constexpr std::size_t Bytes = FBattleSetup::SwitchBytes;

    FBattleFixSwitches() noexcept;
    explicit FBattleFixSwitches(const FBattleSetup& setup) noexcept;

    FByteSpan Record() const noexcept { return Data; }

    // Switch i of its group; 0 past the group.
    std::uint8_t EventSwitch(std::size_t i) const noexcept { return Get(0, 2, i); }
    std::uint8_t BattleSwitch(std::size_t i) const noexcept { return Get(2, 16, i); }
    std::uint8_t EtherSwitch(std::size_t i) const noexcept { return Get(18, 2, i); }
    std::uint8_t ReleaseByte() const noexcept { return Data[20]; }
    std::uint8_t Balance(std::size_t i) const noexcept { return Get(21, 4, i); }
    std::uint8_t AutoAdvance() const noexcept { return Data[25]; }

    friend bool operator==(const FBattleFixSwitches&, const FBattleFixSwitches&) = default;

  private:
    std::uint8_t Get(std::size_t at, std::size_t count, std::size_t i) const noexcept
    {
        return i < count ? Data[at + i] : std::uint8_t{0};
    }

    std::array<std::uint8_t, Bytes> Data{};
};

struct FBattleFlowTask
{
    std::uint8_t Kind = 0;
    std::uint8_t State = 0;
    std::uint8_t Arg = 0;

    friend bool operator==(const FBattleFlowTask&, const FBattleFlowTask&) = default;
};

// The flow block (220 bytes). It starts with a 16-bit word 0xFF00: a byte 0, then FlowChoice at 255 (no
// choice possible). The block's further bytes, which the input, combo and target rules name, start with
// the console's values kept in order below: a 64-bit 8, a 32-bit 0xFF000008, a byte 255, a 32-bit 512
// and a 16-bit 0xFE00.
struct FBattleFlowBlock
{
    static constexpr std::size_t TaskCount = 4;
    static constexpr std::size_t CommandCount = 16;

    std::uint8_t Head = 0;
    std::uint8_t FlowChoice = 255;
    std::uint8_t InputMode = 0;
    std::uint8_t HudCommandPending = 0;
    std::array<std::array<std::uint16_t, CommandCount>, PartySlotCount> CommandMasks{};
    std::array<FBattleFlowTask, TaskCount> FlowTasks{};
    std::uint8_t FlowDepth = 0;
    std::uint8_t FlowResult = 0;
    std::uint8_t FlowActor = 0;
    std::uint64_t StartValue64 = 8;
    std::uint32_t StartValue32 = 0xFF000008;
    std::uint8_t StartValue8 = 255;
    std::uint32_t StartValue32b = 512;
    std::uint16_t StartValue16 = 0xFE00;
    std::array<std::uint8_t, 86> Reserved{};

    friend bool operator==(const FBattleFlowBlock&, const FBattleFlowBlock&) = default;
};

struct FBattleFlowTail
{
    std::uint8_t First = 255;
    std::array<std::uint8_t, 15> Bytes{};
    std::uint16_t Word = 0;
    std::array<std::uint8_t, 14> Reserved{};

    friend bool operator==(const FBattleFlowTail&, const FBattleFlowTail&) = default;
};

// A party member's optional map of ability numbers to another character's; engaged when Engaged is 1.
struct FAbilityRemap
{
    std::array<std::uint8_t, 256> Map{};
    std::uint8_t Engaged = 0;

    friend bool operator==(const FAbilityRemap&, const FAbilityRemap&) = default;
};

class FBattleRulesState
{
  public:
    // The record with its defaults (everything else 0).
    FBattleRulesState() = default;

    // Rebuilds the record for a battle: the links, the opening and host bytes and the fix switches stay;
    // everything else takes its defaults (the growth table's link is empty until the rules host sets it
    // again); then the formation and the scene's bytes are taken, and each slot's Character, each
    // performance record's Kind, each route waypoint's first 32-bit word, FlowChoice and FlowTail's first
    // byte become 0.
    void Reset(const FBattleFormation& formation, FByteSpan sceneBytes);

    // True for an ability index the state's list holds (below 440).
    static constexpr bool IsValidAbilityIndex(std::uint32_t index) noexcept
    {
        return index < BattleAbilityCount;
    }

    void SetFault(EBattleFault fault) noexcept { FaultCode = static_cast<std::uint8_t>(fault); }
    bool HasFault() const noexcept { return FaultCode != 0; }

    // 1-7: links.
    FGameState* GameState = nullptr;
    std::uint32_t* Random = nullptr;
    FConsoleHostBlock* HostBlock = nullptr;
    IBattleRulesListener* Show = nullptr;
    const FBattleProgram* Program = nullptr;
    FByteSpan GrowthTable;
    const FArctangentTable* ArctangentTable = nullptr;

    // 8-15: the battle.
    FBattleFormation Formation;
    FBattleStageLayout Stage;
    std::uint8_t FixedCompanions = 0;
    std::uint8_t HasEventScript = 0;
    std::uint8_t OpeningByte = 0;
    std::uint8_t FromHost = 0;
    std::array<std::uint8_t, PartySlotCount> PartyMembers{NoCharacter, NoCharacter, NoCharacter};
    std::uint8_t PartyCount = 0;

    // 16-18: the combatants, their slots and the slot block.
    std::array<FCombatant, BattleSlotCount> Combatants{};
    std::array<FBattleSlot, BattleSlotCount> Slots{};
    std::array<std::uint8_t, BattleSlotCount> SlotPresent{};
    std::array<FBattleSlotRecord, BattleSlotCount> SlotRecords{};
    std::array<FPositionCell, 32> PositionCells{};
    std::array<std::uint8_t, 2> SlotBlockReserved2{};
    std::array<std::uint8_t, 60> SlotBlockReserved60{};
    std::array<std::uint16_t, PartySlotCount> SavedCommandBits{};
    std::array<std::uint8_t, EnemySlotCount> AiHasReaction{};
    std::array<std::uint8_t, EnemySlotCount> AiHasCounter{};
    std::array<std::uint8_t, EnemySlotCount> AiLeftBattle{};
    std::array<std::uint8_t, 8> SlotBlockReserved8{};

    // 19-24: the scene and the enemy AI.
    FByteSpan SceneBytes;
    std::array<FEnemyAiMemory, EnemySlotCount> EnemyScripts{};
    std::array<std::uint8_t, 256> EnemyScriptExtra{}; // the AI command list
    FSlotByteBlock SlotByteBlock;
    std::array<FRouteWaypoint, 9> MarkerSlots{};
    std::uint8_t RouteByte = 0;

    // 25-27: the battle event and the switches.
    std::array<std::uint16_t, 512> EventVariables{};
    FBattleEventMachine Events;
    FBattleFixSwitches FixSwitches;

    // 28-31: the turn and action state, the flow.
    std::array<std::uint8_t, 174> TurnStateReserved{};
    FBattleFlowBlock Flow;
    FBattleFlowTail FlowTail;
    // The first two 16-bit words of each party member's party record.
    std::array<std::array<std::uint16_t, 2>, PartySlotCount> PartyPositions{};

    // 32-36: abilities and items.
    std::array<FAbilityRecord, BattleAbilityCount> Abilities{};
    std::array<FAbilityRemap, PartySlotCount> AbilityRemaps{};
    FBattleItems Items{};
    std::array<std::uint8_t, WeaponTableBytes> AmmoElements{};
    std::array<std::array<std::uint8_t, BattleItemCount>, 5> ItemLists{};

    // 37: the turn clock and the action.
    std::array<std::int16_t, BattleSlotCount> Countdown{};
    std::array<std::int16_t, BattleSlotCount> CountdownStart{};
    std::array<std::uint8_t, BattleSlotCount> Ready{};
    std::array<std::uint16_t, BattleSlotCount> SlowPhase{};
    std::array<std::uint8_t, BattleSlotCount> TurnOrder{};
    std::uint8_t TurnOrderPos = 0;
    std::uint8_t ForcedNext = 0;
    std::uint8_t ClockRunning = 0;
    std::uint8_t ActingSlot = 0;
    std::uint16_t TargetMask = 0;
    std::uint16_t RestartClockMask = 0;
    std::array<std::uint8_t, 73> TurnClockReserved{};
    std::uint8_t ActionActor = 0;
    std::uint8_t ActionIndex = 0;

    // 38: the pending message and the action's slots.
    std::uint8_t PendingMessage = 0;
    std::uint8_t Attacker = 0;
    std::uint8_t Defender = 0;
    std::uint8_t StatAttacker = 255;
    std::uint8_t GearAttacker = 255;
    std::uint8_t StatDefender = 255;
    std::uint8_t GearDefender = 255;
    std::uint8_t DefenderCopy = 255;
    std::uint8_t ActionSlotSpare = 255;
    std::uint16_t ActionAbility = 0xFFFF;
    std::uint8_t SpecialResult = 0;
    std::uint8_t NoAmmunition = 0;
    std::uint16_t MessageBlockMask = 0;
    std::array<std::uint8_t, 4> ActionReserved{};

    // 39-42: the performances, the end block, the battle end and the fault.
    std::array<FPerformanceRecord, PerformanceRecordCount> Performances{};
    std::uint8_t PerformanceCount = 0;
    std::array<std::uint8_t, 151> EndBlockReserved{};
    std::uint8_t EndFlags = 0;
    std::uint8_t FaultCode = 0;
};

} // namespace Varnoth
