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
#include "core/state/GameRecord.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

class FGameState;
class FBattleProgram;
struct FBattleSceneFile;
class IBattleShow;
class FConsoleContext;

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

// What the result screen shows of a party member as it was before the battle's equipment: read by the
// HUD, updated by the battle-end tallies (20 bytes).
struct FMemberDisplayBlock
{
    std::uint32_t Experience = 0;
    std::uint32_t SecondExperience = 0;
    std::uint16_t HpMax = 0;
    std::uint16_t PointsMax = 0;
    std::array<std::uint8_t, 7> Stats{};
    std::uint8_t Spare = 0;

    friend bool operator==(const FMemberDisplayBlock&, const FMemberDisplayBlock&) = default;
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
    // Whether battle switch i (a BattleFix number) is on.
    bool IsOn(std::size_t battleSwitch) const noexcept { return BattleSwitch(battleSwitch) != 0; }

    friend bool operator==(const FBattleFixSwitches&, const FBattleFixSwitches&) = default;

  private:
    std::uint8_t Get(std::size_t at, std::size_t count, std::size_t i) const noexcept
    {
        return i < count ? Data[at + i] : std::uint8_t{0};
    }

    std::array<std::uint8_t, Bytes> Data{};
};

// The sixteen battle switches by their place among the settings' "fix.battle_" switches.
namespace BattleFix
{
inline constexpr std::size_t InfinityByDamageAlone = 0;
inline constexpr std::size_t ItemBuffsByItsUser = 1;
inline constexpr std::size_t EpGrowsAtLastLevel = 2;
inline constexpr std::size_t EtherBuffsSetDirectly = 3;
inline constexpr std::size_t EveryBuffExpires = 4;
inline constexpr std::size_t DefUpOnFoot = 5;
inline constexpr std::size_t DefDownOnFoot = 6;
inline constexpr std::size_t FailedStatusKeepsCount = 7;
inline constexpr std::size_t ImmunityItemsWork = 8;
inline constexpr std::size_t GearElementsExpire = 9;
inline constexpr std::size_t GearStopEnds = 10;
inline constexpr std::size_t RevealKeepsGroup = 11;
inline constexpr std::size_t GearPowerLoss = 12;
inline constexpr std::size_t WholeAmounts = 13;
inline constexpr std::size_t CounterKeepsGroupAttack = 14;
inline constexpr std::size_t ZentharSecondFormHp = 15;
} // namespace BattleFix

// The kinds of the acting combatant's flow tasks.
enum class EBattleFlowTask : std::uint8_t
{
    MemberCommand = 1,    // a party member's command ring
    AutoAction = 2,       // a party member acting on its own
    FootCombo = 3,        // the on-foot attack input
    GearCombo = 4,        // the in-gear attack input
    ItemList = 5,         // the list of items
    EtherList = 6,        // the list of ethers
    GearSpecialList = 7,  // the gear's four special commands
    ComboChain = 8,       // a chain of learned techniques paid from stored action points
    ChooseTarget = 9,     // target selection
    UseEther = 10,        // carries out the chosen ether
    UseItem = 11,         // carries out the chosen item
    SpecialRequest = 12,  // character 4's special request
    SpecialFollowUp = 13, // character 4's follow-up
    ApproachTarget = 14,  // the attacker moves to its target before the attack input
    BoardGear = 15,       // a member boards its gear
    Wait = 16,            // waits Arg frames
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
    // The panel the HUD shows for the acting member: 0 none, 1 the ether list, 2 the item list, 3 the
    // technique chain, 4 the gear's specials, 5 character 4's request.
    std::uint8_t HudPanel = 0;
    // Set by AutoAction while it runs: the show's announcement of the member sends nothing.
    std::uint8_t QuietTurnStart = 0;
    // Per party member, its command ring as the HUD animates it: 3 opening, 1 open, 0 closed.
    std::array<std::uint8_t, PartySlotCount> RingState{};
    // Set once the event message window's opening delay has elapsed (the battle events' own byte); the
    // HUD also sets it when its window 0 has finished opening.
    std::uint8_t WindowOpened = 0;
    // Which of its screens the HUD draws: 0 the result screen, 1 the battle, 2 a battle event's text.
    std::uint8_t HudMode = 1;
    std::array<std::uint8_t, 79> Reserved{};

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

// What the set-up takes of the console context beside the game state: the character options as the
// rules give them (FBattleRules::GetCharacterOptions) and the player's stored party order.
struct FBattlePartyContext
{
    FTextCodeOptions CharacterOptions;
    FPartyOrder PartyOrder;
};

// The result codes of an action, per slot.
enum class EActionResult : std::uint8_t
{
    HpHit = 0,
    EpHit = 1,
    HpHealed = 2,
    EpHealed = 3,
    NoEffect = 4,
    HalvedHit = 5,
    Missed = 6,
    Special = 7, // the special case of abilities with flag bit 1, and a counterattacker's own slot
    FuelLost = 10,
    FuelGained = 11,
    Untouched = 255,
};

// Per slot and one spare entry.
inline constexpr std::size_t ActionEntryCount = 12;

// What the gear command ring shows at the start of a gear's turn (41 bytes with SavedGearLevel, which
// follows it in the state).
struct FGearTurnValues
{
    std::array<std::uint16_t, 15> FuelCost{}; // of the gear's abilities 0-14
    std::uint16_t ChargeAmount = 0;
    std::uint16_t AttackValue = 0;
    std::uint8_t GearByte19 = 0;      // the gear's byte property 19
    std::uint8_t DefenceLoss = 0;     // the gear's GearDefenceLoss
    std::uint8_t LevelFourChance = 0; // 0-99
    std::uint16_t WarningBits = 0;
    std::uint8_t Word17High = 0; // bit 15 of the gear's word property 17, as 0 or 1

    friend bool operator==(const FGearTurnValues&, const FGearTurnValues&) = default;
};

class FBattleRulesState;

// An action kind's or a gear effect's handler, on the current exchange.
using FActionHandler = void (*)(FBattleRulesState& state);
// The eight action kinds (Strike, HealByPower, InflictAbilityStatus, Transfer, FixedAmount, CureStatus,
// Revive, HealGearByMax) and the eleven gear effects (GearStrike, InflictGearStatus,
// ClearGearDefenceLoss, RepairGearByTenths, RepairGearByPower, RaiseGearLevel, DrainFuel, GainFuel,
// ClearGearStatus, FixedAmount, HealByEtherPower), by ActionKind.
const std::array<FActionHandler, 8>& ActionKindHandlers() noexcept;
const std::array<FActionHandler, 11>& GearEffectHandlers() noexcept;

// A flow task's body: it works on the task's own entry and returns 0 to yield for this frame (the task
// stays on top), 1 when it is done (it is popped) or 2 when it pushed a task (the new top runs at once).
using FFlowTaskBody = std::uint8_t (*)(FBattleRulesState& state, FBattleFlowTask& task);
// The bodies by kind (entry 0 and missing kinds are null: such an entry is dropped); Wait is the run
// loop's own.
using FFlowTaskTable = std::array<FFlowTaskBody, 16>;
// Every kind's body but Wait, which the run loop keeps itself.
const FFlowTaskTable& StandardFlowTasks() noexcept;
// The bodies by their files: the command ring's, the attack input's on foot and in a gear.
std::uint8_t MemberCommandTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t ApproachTargetTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t FootComboTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t GearComboTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t ChooseTargetTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t EtherListTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t ItemListTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t GearSpecialListTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t UseEtherTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t UseItemTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t ComboChainTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t BoardGearTask(FBattleRulesState& state, FBattleFlowTask& task);
std::uint8_t AutoActionTask(FBattleRulesState& state, FBattleFlowTask& task);

// The counter number (0-13) of a status group's bits, or NoStatusCounter.
inline constexpr std::uint8_t NoStatusCounter = 15;
std::uint8_t StatusCounterIndex(std::uint8_t group, std::uint16_t bits) noexcept;

// True for an ability number that names an ability of a list: 0-113, 114-239 but the 42nd of each gear
// list (155, 197, 239), and 240-337.
constexpr bool IsValidAbilityIndex(std::uint32_t n) noexcept
{
    if (n < BattleAbilities::GearFirst)
        return true;
    if (n < BattleAbilities::CommonFirst)
        return (n - BattleAbilities::GearFirst) % BattleAbilities::GearStride != 41;
    return n < BattleAbilities::CommonFirst + CommonAbilityCount;
}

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
    static constexpr bool IsAbilityIndexInList(std::uint32_t index) noexcept
    {
        return index < BattleAbilityCount;
    }

    void SetFault(EBattleFault fault) noexcept { FaultCode = static_cast<std::uint8_t>(fault); }
    bool HasFault() const noexcept { return FaultCode != 0; }

    // The combatant of a slot that the action's slot bytes name; other rules write those bytes, so a slot
    // above 10 is fault 7 and slot 0's record stands in.
    FCombatant& SlotCombatant(std::uint32_t slot) noexcept;
    // One draw of the console context's generator: (x >> 16) & 0x7FFF of the new seed.
    std::uint32_t DrawRandom() noexcept;

    // --- Status effects and their turn counters (StatusEffects.cpp) --------------------------------------

    // Tries to give the bits of a status group to the combatant of GearDefender. No draw when the
    // Defender fights in its gear; else one draw, r mod 100 above the chance refuses.
    bool InflictStatus(std::uint8_t chance, std::uint8_t group, std::uint16_t bits);
    // Sets slot s's turn counters for the bits: the actor's and the target's statuses lengthen or shorten
    // the turns (no target: the combatant of GearDefender).
    void SetStatusCounters(const FCombatant& actor, const FCombatant* target, std::uint8_t slot,
                           std::uint8_t group, std::uint16_t bits, std::uint8_t turns);
    void SetAttackerStatusCounters(std::uint8_t slot, std::uint8_t group, std::uint16_t bits,
                                   std::uint8_t turns);
    // The battle message that reports the bits (PendingMessage; unchanged when no message fits).
    void SetStatusMessage(std::uint8_t group, std::uint16_t bits);
    // Counts down slot s's timed statuses at its turn's start; the ended flags (0 in a gear).
    std::uint16_t CountDownStatus(std::uint8_t slot);
    void CountDownGearStatus(FCombatant& combatant, bool elementWordFour);
    // The lock words of slot k's seal list.
    void LockAbilities(std::uint8_t slot, bool inGear, std::uint16_t value);
    void LockAbilitiesForRelease(std::uint8_t slot, std::uint16_t value);
    void ReleaseSealedAbilities(std::uint8_t slot);
    void ClearSealStatus(std::uint8_t slot, bool check);
    // By PartyCount: 2 no member down; 3 not exactly two down; else false.
    bool PartyStandingTest() const noexcept;

    // --- Party members' battle values (PartyValues.cpp) --------------------------------------------------

    void SetUpPartyValues(const FTextCodeOptions& options);
    void SetUpMemberValues(std::uint8_t slot, const FTextCodeOptions& options);
    void ApplyEquipment(FCombatant& member, std::uint8_t withBonuses);
    void SetPlaceholderMembers();

    // --- Carrying out an action (BattleActions.cpp) -------------------------------------------------------

    // ReactionMark = 0, ActionAbleMask = AbleMask, the action's number, index, targets and actor set; then
    // CarryOutAction.
    void SetUpAction(std::uint8_t actor, std::uint8_t index, std::uint16_t targets, std::uint16_t number);
    // Resolves the action that the action fields name against every slot of TargetMask (a combatant in its
    // gear, or an ability with flag 0x10, goes to CarryOutGearAction).
    void CarryOutAction();
    // The combatant of StatAttacker (above 10: fault 7, slot 0's record).
    FCombatant& StatAttackerRecord() noexcept;
    // The ability of ActionAbility (an invalid number: fault 4, record 0).
    FAbilityRecord& CurrentAbility() noexcept;
    // One draw against the ability's special-result chance: PendingMessage 56 and SpecialResult 1 when
    // it comes.
    void RollSpecialResult();
    // The current Defender's result and amount settled by the defender's properties (draws 1b and 1d).
    void SettleHit();
    // SettleHit's halving roll (HitFlags bit 7: one draw, 60 or 80 by Kind) and reflection (bit 5: the
    // Attacker's result 0 with the amount), for a hit on the defender record q.
    void HalveOrReflectHit(const FCombatant& q, std::int32_t& amount);
    // One unit of item N's stock, or of its gear ammunition stock, taken when it is not 0: an item of 210
    // (gear: 162) or more is fault 12; an item outside the counted ammunition 50-97 takes nothing.
    void ConsumeItemStock(std::uint32_t item);
    void ConsumeGearAmmunitionStock(std::uint32_t item);
    // Item N's stock as the hit rolls read it: 0 past the bound (fault 12) or without a game state.
    std::uint8_t ReadItemStock(std::uint32_t item);
    std::uint8_t ReadGearAmmunitionStock(std::uint32_t item);

    // --- Action kinds and damage formulas (ActionStrike.cpp, ActionKinds.cpp) ---------------------------

    // The eight action kinds on the current exchange (ActionKindHandlers holds them by kind).
    void Strike();
    void HealByPower();
    void InflictAbilityStatus(); // also a follow-up effect
    void Transfer();
    void FixedAmount(); // also gear effect 9
    void CureStatus();
    void Revive();
    void HealGearByMax();
    // The follow-up effects after a hit.
    void AttackerAddedStatus();
    void RemoveBuffs();
    // The strike's parts: the hit kind (1 hit, 2 halved, 3 no effect, 4 absorbed, 5 special; none, one or
    // two draws), the attack and defence values, the element factors and the desperation boost (one draw).
    std::uint8_t HitRoll();
    std::uint32_t AttackPower();
    std::uint32_t DefencePower();
    void ApplyElements(std::uint32_t& attack, std::uint32_t& defence, std::uint8_t& hitKind);
    std::uint32_t DesperationBoost(std::uint32_t result);

    // --- Gear actions (GearActions.cpp) -----------------------------------------------------------------

    void CarryOutGearAction();
    // The eleven gear effects on the current exchange (GearEffectHandlers holds them by kind; effect 9 is
    // FixedAmount).
    void GearStrike();
    void InflictGearStatus();
    void ClearGearDefenceLoss();
    void RepairGearByTenths();
    void RepairGearByPower();
    void RaiseGearLevel();
    void DrainFuel();
    void GainFuel();
    void ClearGearStatus();
    void HealByEtherPower();
    void SettleGearHit();
    std::uint8_t GearHitRoll();
    std::uint32_t GearDefencePower();
    // A gear status from the GearAttacker's own (fromAttacker) or from the ability; true when it took.
    bool ApplyGearStatus(bool fromAttacker);
    // Party slot k's gear ring values at the start of its turn, and the level-4 state's step.
    void ComputeGearTurnValues(std::uint8_t slot);

    // The bit of slot n in a target mask: 1 << n for 0-15, 0x8000 >> (n - 16) for 16-31, none for 255;
    // any other value is fault 17 and none.
    std::uint16_t SlotBit(std::uint32_t slot) noexcept;

    // --- Performance records and turn-end effects (PerformanceRecords.cpp) -----------------------------
    // The record at PerformanceCount, the next free one; none (fault 16) when all 32 are in use.
    FPerformanceRecord* CurrentRecord() noexcept;
    void AllocRecord(std::uint8_t actor, std::uint8_t kind, std::uint16_t value);
    void FinishAttackRecords(std::uint8_t actor);
    void PointRecordsAt(std::uint8_t actor, std::uint32_t slot);
    void ClearRecord();
    void ResetTurnTotals();
    // The action's amounts and results into record n, folded into the turn's running totals, and
    // applied to the combatants.
    void AccumulateRecord(std::uint32_t index);
    void ApplyRecordAmounts(std::uint32_t index);
    // The listed records (indices) from `first` on merged into one record of the kind.
    void MergeChainRecords(std::uint32_t first, std::span<const std::uint8_t> list, std::uint8_t kind);
    void ApplyTurnEndEffects(std::uint8_t slot);

    // --- The enemy AI's script machine (EnemyAiScript.cpp) ---------------------------------------------
    // Runs enemy E's script from the offset with the command count; the count reached. passed98, when
    // given, is set to 1 when the run passes an opcode 98.
    std::uint8_t RunAiScript(std::uint8_t enemy, std::uint32_t offset, std::uint8_t count,
                             std::uint8_t* passed98);
    // Enemy E's variable N of 1, 2 or 4 bytes, at 64E + base + size * N of the eight blocks (base 48, 32
    // or 16): past the eighth block or in a block's four entry words it is fault 13 (reads 0, writes
    // nothing).
    std::uint32_t ReadAiVariable(std::uint8_t enemy, std::uint32_t size, std::uint32_t n);
    void WriteAiVariable(std::uint8_t enemy, std::uint32_t size, std::uint32_t n, std::uint32_t value);
    // A slot's byte or word property as the scripts address it: a property past 23 is fault 17, a slot
    // past 10 fault 11 (0 read, nothing written); but word properties 0-7 of slot 11 read 0 without one.
    std::uint8_t ReadAiByteProperty(std::uint32_t slot, std::uint32_t property);
    std::uint16_t ReadAiWordProperty(std::uint32_t slot, std::uint32_t property);
    void WriteAiByteProperty(std::uint32_t slot, std::uint32_t property, std::uint8_t value);
    void WriteAiWordProperty(std::uint32_t slot, std::uint32_t property, std::uint16_t value);
    // The condition group at the offset, which moves past it; its value.
    bool EvaluateAiConditionGroup(std::uint8_t enemy, std::uint32_t& offset);
    bool EvaluateAiCondition(std::uint8_t enemy, const std::array<std::uint8_t, 4>& instruction);
    // One instruction (opcode, A, B, C) below 0x80 by its group; the command count after it.
    std::uint8_t RunAiInstruction(std::uint8_t enemy, const std::array<std::uint8_t, 4>& instruction,
                                  std::uint8_t count);
    std::uint8_t WriteAiCommandBytes(std::uint8_t enemy, const std::array<std::uint8_t, 4>& instruction,
                                     std::uint8_t count);
    std::uint8_t RunAiValueInstruction(std::uint8_t enemy, const std::array<std::uint8_t, 4>& instruction,
                                       std::uint8_t count);
    std::uint8_t RunAiSpecialInstruction(std::uint8_t enemy, const std::array<std::uint8_t, 4>& instruction,
                                         std::uint8_t count);
    std::uint8_t RunAiTargetInstruction(std::uint8_t enemy, const std::array<std::uint8_t, 4>& instruction,
                                        std::uint8_t count);

    // --- The enemy AI's command list and turn (EnemyAiCommands.cpp) -------------------------------------
    // The slot leaves its formation place: its cell's count drops by one and its place bit is cleared.
    void LeavePosition(std::uint8_t slot);
    // The enemy scripts as the turn steps run them. The action script (enemy slot 3-10) clears the
    // command list and the records' kinds and returns the command count reached; the counter script
    // (enemy 0-7) runs when the turn's action hit the enemy and it has one, true when it ran without a
    // fault; the reaction script carries its commands out at once and returns 1 when it passed an
    // opcode 98.
    std::uint8_t RunEnemyActionScript(std::uint8_t slot);
    bool RunEnemyCounterScript(std::uint8_t enemy);
    std::uint8_t RunEnemyReactionScript(std::uint8_t slot);
    // What an enemy slot's script learns of the hit the attacker just made on it.
    void RecordAiHit(std::uint8_t attacker, std::uint8_t slot);
    // Entries 0-31 of the command list into performance records; a list without an empty entry is
    // fault 15. The turn's carrying out closes the records (a gear's record 27, the end mark 254).
    void CarryOutAiCommands(std::uint8_t slot);
    void CarryOutReactionCommands(std::uint8_t slot);
    // Entry n of the command list for the slot; true when the entry is empty (kind 0).
    bool CarryOutAiCommand(std::uint8_t slot, std::uint32_t n);
    // The AI's message windows (0-8): opened with record 250, the timed one (message 0: nothing) with
    // record 247 of 30 and closed again, and the last opened closed with record 248.
    void ShowAiMessage(std::uint8_t slot, std::uint16_t message);
    void ShowAiMessageTimed(std::uint8_t slot, std::uint8_t message);
    void CloseAiMessage(std::uint8_t slot);
    // The formation moves toward the slot `other` occupies, and the route there (true for a party
    // member whose character is 4).
    void MoveToFootCell(std::uint8_t slot, std::uint8_t other);
    void MoveToGearCell(std::uint8_t slot, std::uint8_t other);
    bool BuildMoveRoute(std::uint8_t slot, std::uint8_t other);
    void BeginEnemyTurn(std::uint8_t slot);
    // ActingSlot kept in the slot byte block (the command count zeroed), and taken back.
    void SaveActingSlot() noexcept;
    void RestoreActingSlot() noexcept;
    // The slot of TurnOrder, walked once round from TurnOrderPos, with the lowest Countdown but the
    // excluded one (the first of equals); 255 when none. The show's variant hands the choice on.
    std::uint8_t NextInTurnOrder(std::uint8_t excluded) const noexcept;
    std::uint8_t NextInTurnOrderForShow(std::uint8_t excluded);

    // --- Combatant queries and the able check (CombatantQueries.cpp) ------------------------------------
    // The guard stance of a slot: taken (halves most hits on it) and given up.
    void BeginGuard(std::uint8_t slot);
    void EndGuard(std::uint8_t slot);
    // One draw: r mod 100 below 50 escapes, and the party is written back; true then.
    bool TryEscape();
    // The party members' HP, EP, felled counts, usage counters and their gears' HP and fuel into the game
    // state, each capped at the record's maximum, for the party slots not empty (127 or 255); a character
    // number above 10 is fault 12 (stop). StorePartyValues is the same write-back after the rewards.
    void WriteBackParty();
    // AutoActionKind and AutoActionIndex for party slot k acting on its own (a character above 10: fault
    // 17).
    void ChooseAutoAction(std::uint8_t slot);
    // The able check: AbleMask from who can still fight, downed slots' Ready 255, and EndFlags 1 (no
    // enemy left) or 129 (no party member left).
    void PrepareOpening();
    // True when the party's present, visible members are all down (at least one seen).
    bool IsPartyDown() const noexcept;
    // The 16-byte battle result from EndFlags and what the battle events left for the battle end.
    std::array<std::uint8_t, 16> MakeBattleResult() const noexcept;

    // --- The battle end's event pass (BattleEnd.cpp) -------------------------------------------------------
    // From EndFlags: the end-step bytes, the result kind and game-state byte 0, and the end event pass.
    void PrepareBattleEnd();
    // With an event script: event variable 0 = 255 and, unless the events ended the battle without
    // wanting their end pass, EndFlags kept aside and the end pass requested.
    void StartEndEventPass();
    // One frame of the end steps (the end pass, the show's end stages, the finish); true while it wants
    // more frames.
    bool RunEndEvents();

    // --- The battle end, rewards and the result screen (BattleEnd.cpp) ------------------------------------
    void BeginBattleEnd();
    // One frame of the end machine; true while it runs. The mode byte is the game-state record's first.
    bool RunBattleEnd(FByteSpan growthTable, std::uint8_t mode);
    // The money, experience and drops; true when the result screen is wanted. The table becomes the
    // rules' GrowthTable (the host passes its own).
    bool GiveRewards(FByteSpan growthTable);
    void AfterBattle();
    void StoreItemStocks();
    void CollectDrops();
    // The item into state list `list` (count bytes and item bytes of GetStateSpan): a held item's count
    // rises by n to 99 at most, else the first entry whose item byte is 0 takes it; a full list takes
    // nothing. Past the state's block fault 12.
    void AddToStateList(std::int32_t list, std::uint8_t item, std::uint8_t count);
    void FinishTallies();
    // One frame of the experience count-up; false (TallyRunning cleared) once it has finished.
    bool StepTallies();
    void PlayLevelUpSounds();
    // (battle end: declarations)

    // --- Experience, the growth table and level-ups (Experience.cpp) --------------------------------------
    enum class EGrowthTrack : std::uint8_t
    {
        First,
        Second,
    };
    void SplitExperience();
    void AddExperience(std::uint8_t character, std::uint32_t experience, std::uint32_t secondExperience);
    // Raises the level byte at the character record's levelOffset while its to-next value (at
    // toNextOffset) is used up, running the track's growth for each new level.
    void RaiseLevels(std::uint8_t character, std::uint32_t levelOffset, std::uint32_t toNextOffset,
                     std::uint32_t gain, EGrowthTrack growth);
    void GrowFirstTrack(std::uint8_t character);
    void GrowSecondTrack(std::uint8_t character);
    std::uint16_t GrowMaxHp(std::uint32_t row, std::uint16_t value, std::uint32_t level);
    std::uint16_t GrowStat(std::uint16_t value, std::uint16_t target, std::uint32_t cap, std::uint32_t level);
    void LearnAfterBattle();
    // The technique (or ether) learned, 0 when none.
    std::uint8_t LearnTechnique(std::uint8_t character, std::uint8_t member);
    std::uint8_t LearnEtherByLevel(std::uint8_t character);
    // For the row's links from `offset` (n of them, `end` ends them): a set source bit (f) sets target bit
    // first + i. The words are party-record byte offsets (0, 2, 4, 6).
    void LinkLearned(std::uint8_t character, std::uint32_t offset, std::uint32_t count, std::uint8_t end,
                     std::uint32_t sourceWord, std::uint32_t targetWord, std::uint32_t firstBit);
    void StorePartyValues();
    // (experience: declarations)

    // --- Listener relays and party-record words (BattleRulesRelays.cpp) ----------------------------------
    // Forwarded to the show while one is linked; the input sound only while SoundAllowed is set.
    void SendHudCommand(std::uint8_t command, std::uint16_t a = 0, std::uint16_t b = 0);
    void SetTargetMarker(std::uint16_t slots);
    void SetFocusMask(std::uint16_t slots);
    void PlaySoundEffect(std::uint16_t effect);
    void PlayInputSound(std::uint16_t effect);
    // The word at byte offset b of the character's party record in the game state; past the state's
    // block it is fault 12 and 0. Word 0 is limited to the member's learnable entries.
    std::uint16_t ReadPartyCommandWord(std::uint32_t character, std::uint32_t offset);
    // The mask limited to the member's learnable entries of the growth table; unchanged without a table.
    std::uint16_t MaskLearnable(std::int32_t member, std::uint16_t mask) const noexcept;
    // The character options as the battle reads them (BattleCharacterOptions over CharacterOptionBytes).
    FTextCodeOptions GetCharacterOptions() const noexcept;
    // The step the input wait makes each frame for the item and ether lists' scroll (BattleLists.cpp).
    void StepListScroll();
    // The game state's byte, word and 32-bit value at a record offset (counting the header), for the
    // battle end and the experience rules: past the record it is fault 12 (0 read, nothing written).
    std::uint8_t ReadGameStateByte(std::uint64_t offset);
    std::uint16_t ReadGameStateWord(std::uint64_t offset);
    std::uint32_t ReadGameStateLong(std::uint64_t offset);
    void WriteGameStateByte(std::uint64_t offset, std::uint8_t value);
    void WriteGameStateWord(std::uint64_t offset, std::uint16_t value);
    void WriteGameStateLong(std::uint64_t offset, std::uint32_t value);
    // The growth table's byte, 16-bit and 32-bit value at an offset: past the table fault 12 and 0.
    std::uint8_t ReadGrowthByte(std::uint64_t offset);
    std::uint16_t ReadGrowthWord(std::uint64_t offset);
    std::uint32_t ReadGrowthLong(std::uint64_t offset);

    // --- Battle input (BattleInput.cpp) -----------------------------------------------------------------
    // The code to use for an input code read from the pad: 8 stays 8; 255 once the battle ends or the turn
    // is announced; directions and buttons play their input sounds, and a direction is remembered.
    std::uint8_t AcceptInputCode(std::uint8_t code);
    // (battle input: declarations)

    // --- The command ring (CommandRing.cpp) -------------------------------------------------------------
    // True when word k of the slot's CommandBlocked is not 0 (a slot past the party or k past 15: true).
    bool IsCommandBlocked(std::uint32_t slot, std::uint32_t command) const noexcept;
    void SetUpCommandRing(std::uint8_t slot);
    // A flow task result (1 goes on, 2 pushed a task).
    std::uint8_t MoveOnRing(std::uint8_t slot);
    std::uint8_t SelectRingEntry(std::uint8_t slot, std::uint8_t entry);
    // (command ring: declarations)

    // --- Attack input on foot, and what the gear's shares (AttackInput.cpp) ------------------------------
    // The first of the 13 combo patterns equal to ComboInput, 13 when none.
    std::uint8_t FindCombo() const noexcept;
    // The nearest candidate of DefaultTargets in the direction's quarter, the slot itself when none.
    std::uint8_t NearestTargetInDirection(std::uint8_t slot, std::uint8_t direction);
    // A direction before the first press: AttackTarget moves to the nearest target that way, the records
    // point at it, effect 76 plays and the member's route is built.
    void MoveAttackTarget(std::uint8_t slot, std::uint8_t direction);
    // A flow task result: 2 when it pushed character 4's request, else 1.
    std::uint8_t ShowAttackDirections(std::uint8_t slot);
    void BeginAttack(std::uint8_t slot);
    // True when the combo has ended.
    bool AppendAttack(std::uint8_t slot, std::uint8_t cost, bool automatic);
    void RunComboChain(std::uint8_t slot);
    // Character 4's closing of its panel when its attack is cancelled: HudPanel 0, HUD command 31 and,
    // with its command pending, SpecialFollowUp pushed (a flow task result: 2 pushed, else 1).
    std::uint8_t CloseRequestPanel(std::uint8_t slot);
    // A press of face button 4, 6 or 7 on foot, paid from ComboCost: the attack begins, the code goes into
    // ComboInput and, while ComboArmed, a learned pattern finished by it sets ComboTechnique; pointCheck
    // tells that the points were checked (HUD command 11).
    void PressAttack(std::uint8_t slot, std::uint8_t button, bool pointCheck);

    // --- Attack input in a gear (GearAttackInput.cpp) -----------------------------------------------------
    // What the level selection made of a gear press: whether a further level may follow (0 or 1) and
    // whether the press went into ComboInput.
    struct FGearLevelChoice
    {
        std::uint8_t FurtherLevel = 0;
        bool Recorded = false;
    };
    // A press of attack level 0-2 (the task's Arg takes the selection's answer, State 3): 0 ignored or
    // refused, 1 carry it out on the task's next run, 2 carry it out now.
    std::uint8_t PressGearAttack(std::uint8_t slot, std::uint8_t level, FBattleFlowTask& task);
    // Sets ComboTechnique for the level (255: gear level 4's opening) and records it when it starts or
    // continues a pair.
    FGearLevelChoice SelectGearLevel(std::uint8_t slot, std::uint8_t level);
    // Carries the chosen gear attack out and pays its fuel; further is the selection's answer.
    void FireGearAttack(std::uint8_t slot, std::uint8_t further);

    // The approach or action playback of a slot: HUD command 5, the records pointed at it and its Target,
    // SoundAllowed 0, and the show's playback with the route's kind and the slot that acts next.
    void StartActionPlayback(std::uint8_t slot);
    // SoundAllowed 1, and the attacker moves to its target's cell again at its next press.
    void ResumeAttackInput() noexcept;

    // --- Target selection (TargetSelection.cpp) ---------------------------------------------------------
    // Fills DefaultTargets (255 past the count), DefaultTargetCount and TargetCandidatesMask with one side
    // (mode 0 the enemies, 1 the party, 2 both, the party first when partyFirst); the first candidate, 255
    // when none.
    std::uint8_t BuildSideList(std::uint8_t mode, bool downAllowed, bool partyFirst);
    // The candidates of a targeting request, and TargetCursor.
    void BuildTargetList(std::uint16_t flags, std::uint8_t actor, std::uint8_t allEnemies);
    // Stores the request and pushes ChooseTarget; the push's result.
    std::uint8_t PushChooseTarget(std::uint16_t flags, std::uint8_t actor, std::uint8_t allEnemies);
    // A record of kind 243 with the bits of the enemies of the mask that counter, when any does.
    void AddCounterRecord(std::uint16_t targets, std::uint8_t actor);
    // RecordAiHit for each enemy of TargetMask.
    void ReactToHits(std::uint8_t actor);
    // The directions 0-3 (bit d) in which NearestTargetInDirection finds another candidate than the slot.
    std::uint16_t CandidateDirections(std::uint8_t slot);

    // --- The ether, item and special lists (BattleLists.cpp) ---------------------------------------------
    // The member's ether record: slot x 38 + 22 + index on foot, slot x 42 + 135 + index in its gear; a
    // rejected number is fault 4 and an empty record.
    const FAbilityRecord& EtherRecord(std::uint8_t slot, std::uint32_t index);
    // The list cursor moved by FlowChoice over a window of `window` entries of `count`.
    void MoveListCursor(std::uint8_t window, std::uint8_t count);
    // (lists: declarations)

    // --- Items and their effects (ItemEffects.cpp) ---------------------------------------------------------
    void ApplyItem(std::uint8_t actor, std::uint16_t targets, std::uint32_t item);
    void ApplyItemEffect(std::uint8_t actor, std::uint8_t slot, const FItemRecord& item);
    void SetItemStatusCounters(std::uint8_t user, std::uint8_t slot, std::uint8_t group, std::uint16_t bits,
                               std::uint8_t turns);
    // (item effects: declarations)

    // --- Technique chains (TechniqueChains.cpp) ------------------------------------------------------------
    // One input step of the chain editor by FlowChoice, then the task's state 5; 1, or the push's result
    // (task state 4) when it starts target selection.
    std::uint8_t EditChain(FBattleFlowTask& task, std::uint8_t slot);
    // (technique chains: declarations)

    // --- Gear boarding and automatic actions (GearBoarding.cpp, AutoAction.cpp) ---------------------------
    void AllocGearPlace(std::uint8_t slot);
    void PrepareBoarding(std::uint8_t slot);
    void FinishBoarding(std::uint8_t slot);
    // (boarding and automatic actions: declarations)

    // --- Battle set-up (BattleSetUpSteps.cpp) ------------------------------------------------------------

    // Kind 0 the party, 1 the formation and the enemies, 2 the items and the turns; nothing once a fault
    // is set.
    void SetUpStep(std::uint8_t kind, const FBattleDataFile& data, const FBattleSceneFile& scene,
                   const FBattlePartyContext& context);
    void SetUpParty(const FBattleDataFile& data, const FBattlePartyContext& context);
    void SetUpFormationAndEnemies(const FBattleSceneFile& scene, const FBattlePartyContext& context);
    void SetUpFormation();
    void SetUpEnemies(const FBattleSceneFile& scene);
    void SetUpSlotFlags(const FTextCodeOptions& options);
    void SetUpItemsAndTurns();
    void SetUpTurnOrder();
    void SetUpPartyStatus();
    void BeginBattleFixups();

    // --- The flow task stack (BattleFlowTasks.cpp) -------------------------------------------------------

    // Runs the stack until a task yields, the stack empties or a fault is set: 0, or the entries left
    // when a fault stopped it.
    std::uint8_t RunFlowTasks(const FFlowTaskTable& bodies = StandardFlowTasks());
    // True while the flow still needs frames (entries left and no fault).
    bool RunFlowTasksWithChoice(std::uint8_t choice, const FFlowTaskTable& bodies = StandardFlowTasks());
    void StartMemberFlow(std::uint8_t slot, std::uint8_t kind,
                         const FFlowTaskTable& bodies = StandardFlowTasks());
    // 2 pushed; 0 with fault 17 when four entries are in use.
    std::uint8_t PushFlowTask(std::uint8_t kind);
    std::uint8_t PushFlowWait(std::uint8_t frames);
    bool SetFlowResult(std::uint8_t value) noexcept;
    void FlushPendingShowCommand();
    // The show presents the acting combatant; true when it also sent character 4's pending command.
    bool AnnounceActiveMember();

    // --- The turn clock and the turn order (TurnClock.cpp) -----------------------------------------------

    void DrawInitialWaits();
    void TickClocks();
    void ChooseNextActor();
    void RearmActorWait();
    std::uint8_t DrawWait(std::uint8_t slot);
    void RestartMarkedClocks();
    void AimAtDefaultTarget(std::uint8_t slot);

    // --- The turn steps (TurnSteps.cpp) ------------------------------------------------------------------
    // Starts the turn of ActingSlot (slot + 1; 0: nothing) with the start argument (0 lets an enemy choose
    // its action) and runs its steps until one yields.
    void BeginTurn(std::uint8_t argument);
    // With a turn running and no fault: the choice into FlowChoice and the steps run until one yields;
    // true while the turn still needs frames.
    bool ContinueTurn(std::uint8_t choice);
    // Runs the turn steps from TurnStep until one yields or the turn is over (TurnRunning 0).
    void RunTurnSteps();
    // Pushes `next` on the turn's return stack (a fifth entry is fault 17, false) and goes to the wait
    // step: the battle message with its pause (19), the event pass (26), the HUD's clear (27).
    bool PushTurnStep(std::uint8_t next);
    void ShowMessageThen(std::uint8_t next);
    void RunEventsThen(std::uint8_t next);
    void ClearHudThen(std::uint8_t next);
    // (turn steps: declarations)

    // --- Targets (BattleTargets.cpp) ---------------------------------------------------------------------

    bool IsValidTarget(std::uint8_t actor, std::uint8_t slot) const noexcept;
    // Orders the valid targets on the other side into DefaultTargets (those on the slot's own place
    // first, the weakest of the front group first) and returns the first, 255 when there is none.
    std::uint8_t OrderDefaultTargets(std::uint8_t slot);

    // 1-7: links.
    FGameState* GameState = nullptr;
    std::uint32_t* Random = nullptr;
    // The console context, whose notice list takes the rules' notices (AddUniqueString); may be none.
    FConsoleContext* HostBlock = nullptr;
    IBattleShow* Show = nullptr;
    const FBattleProgram* Program = nullptr;
    FByteSpan GrowthTable;
    const FArctangentTable* ArctangentTable = nullptr;
    // The console context's sixteen shared battle words (kept in save states); may be none.
    std::array<std::uint16_t, FGameRecord::ScriptWordCount>* ScriptWords = nullptr;
    // The console context's four character option bytes; may be none (all 0).
    const FTextCodeOptions* CharacterOptionBytes = nullptr;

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
    std::array<FMemberDisplayBlock, PartySlotCount> DisplayBlocks{};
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
    std::uint8_t TurnStep = 0;
    std::uint8_t TurnArg = 0;
    std::uint8_t TurnLoop = 0;
    std::uint8_t TurnCountdown = 0;
    std::array<std::uint8_t, 4> TurnReturns{};
    std::uint8_t TurnReturnDepth = 0;
    std::uint8_t TurnSlot = 0;
    std::uint8_t TurnRunning = 0;
    std::uint8_t PartyTurn = 0;
    std::uint8_t CountedTurn = 0;
    // Set once the show has announced the acting combatant.
    std::uint8_t TurnAnnounced = 0;
    // Set when a turn begins; the turn's first performance record takes it.
    std::uint8_t TurnStartMarker = 0;
    // The turn's two counter-attack words, cleared when a turn begins.
    std::array<std::uint16_t, 2> CounterWords{};
    std::array<std::uint8_t, BattleSlotCount> MemberChanged{};
    std::array<std::uint8_t, PartySlotCount> MemberChangedShown{};
    std::array<std::uint8_t, EnemySlotCount> EnemyHit{};
    // The last ordered default targets (255 past the count), at most twelve.
    std::array<std::uint8_t, 12> DefaultTargets{};
    std::uint8_t DefaultTargetCount = 0;
    // The action's results (BattleActions.cpp): per slot and one spare entry, the amount it did (damage
    // or healing) and its result code (EActionResult; 255 untouched).
    std::array<std::int32_t, ActionEntryCount> ActionAmount{};
    std::array<std::uint8_t, ActionEntryCount> ActionResult{};
    std::uint16_t ActionAbleMask = 0; // AbleMask when the action was set up
    std::uint16_t ActionNumber = 0;   // the number under which the show presents the action
    std::uint16_t RevivedSlots = 0;   // slots the action revived
    // Bytes 28-31 of the ability record last used, the element byte (the third) completed.
    std::array<std::uint8_t, 4> LastAbilityBytes{};
    std::uint8_t LastActionIndex = 0;
    // The slots the item actions mark, which the AI's hit record tests; cleared by SetUpAction.
    std::uint16_t ReactionMark = 0;
    // The slots that can still act (the battle-end checks compute it).
    std::uint16_t AbleMask = 0;
    // The slots the able check keeps able although down (the battle events set them).
    std::uint16_t KeepAbleMask = 0;
    // A non-zero request from an AI script stops the battle at its next turn (fault 27).
    std::uint16_t AiRequest = 0;
    // What a party member acting on its own does: the kind and the index of its action.
    std::uint8_t AutoActionKind = 0;
    std::uint8_t AutoActionIndex = 0;
    // Per party member, the commands the battle blocks (word j for command j; 0 open).
    std::array<std::array<std::uint16_t, FBattleFlowBlock::CommandCount>, PartySlotCount> CommandBlocked{};
    // The technique or attack the next attack record carries out: techniques are stored plus 8, 1-7 are
    // plain attack animations, a gear's chosen attack in a gear; an enemy's action sets its technique
    // number plus one.
    std::uint8_t ComboTechnique = 0;
    // The command ring (CommandRing.cpp): the entry shown, the entry last sent to the HUD (255 none), the
    // second press a refused move with an alternative armed, the ring's opening and input-seen bytes.
    std::uint8_t RingEntry = 0;
    std::uint8_t RingShown = 0;
    std::uint8_t RingSecondPress = 0;
    std::uint8_t RingOpening = 0;
    std::uint8_t RingInputSeen = 0;
    // The last two direction codes the input accepted.
    std::uint8_t LastDirection = 0;
    std::uint8_t PreviousDirection = 0;
    // The member's command is complete; the points left over go to its stored pool at the turn's end.
    std::uint8_t CommandDone = 0;
    std::uint8_t StoreLeftoverPoints = 0;
    // The action points of this turn, left and at its start.
    std::uint8_t ActionPoints = 0;
    std::uint8_t ActionPointsAtStart = 0;
    // Read by the show while the member performs.
    std::uint8_t MemberActing = 0;
    // The result screen takes the confirm input only while it is set.
    std::uint8_t ResultWaitsForInput = 0;
    // Set while the show's camera work is not to be taken over; the objects' sequences clear it.
    std::uint8_t CameraBusy = 0;
    // The combatant slots the show's camera was last asked to frame (bit n: slot n); the show frames them
    // again when a battle begins.
    std::uint16_t CameraMask = 0;
    // The attack input (AttackInput.cpp, GearAttackInput.cpp): the slot attacked, set at the first press,
    // and set once the attacker has moved to its target's cell this turn.
    std::uint8_t AttackTarget = 0;
    std::uint8_t AttackStarted = 0;
    std::uint8_t AttackMoved = 0;
    // The presses so far (0 button 4, 2 button 6, 3 button 7 on foot; attack levels in a gear), 255 empty.
    std::array<std::uint8_t, 7> ComboInput{};
    std::uint8_t ComboLength = 0;
    std::uint8_t ComboCost = 0;       // the points the current press costs (all points for a chain)
    std::uint8_t ComboFinished = 0;   // the attack input is over
    std::uint8_t ComboOpenButton = 0; // the button that started an automatic chain (8 none)
    std::uint8_t ComboArmed = 0;      // presses that may finish a learned combo; a gear press continues
    std::uint8_t GearAttacksDone = 0; // gear presses carried out this turn
    std::uint8_t GearPressed = 0;     // set by each gear press; the show watches it
    // The technique chain's work area (TechniqueChains.cpp): the cursor (0-6 the technique rows, 7 the
    // done position), the chosen count, the points still to spend, the candidates (technique numbers, 255
    // empty) and their costs, the chosen techniques with their costs and cursor rows, the editor's result
    // (0 choosing, 1 go, 2 leave) and whether the editor is on screen.
    std::uint8_t ChainCursor = 0;
    std::uint8_t ChainCount = 0;
    std::uint8_t ChainPoints = 0;
    std::array<std::uint8_t, 7> ChainCandidates{};
    std::array<std::uint8_t, 7> ChainCosts{};
    std::array<std::uint8_t, 7> ChainChosenCosts{};
    std::uint8_t ChainResult = 0;
    std::array<std::uint8_t, 7> Chain{};
    std::array<std::uint8_t, 7> ChainRows{};
    std::uint8_t ChainShown = 0;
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
    // Per slot, the slot it aims at (255 none).
    std::array<std::uint8_t, BattleSlotCount> Target{};
    // Target selection (TargetSelection.cpp): the choice's targeting flags (the low four bits the aim
    // mode: 0 one target, 1 every candidate, 2 every candidate on the cursor's place; 0x1000 enemies
    // only, 0x2000 both sides, neither the party only; 0x4000 the actor itself; 0x8000 only down
    // combatants), its actor, a request for every valid enemy, the slot under the cursor (255 none), the
    // candidates' and the chosen slots' masks, the result (0 choosing, 1 cancelled, 2 confirmed) and the
    // last choice seen (254 at the start). The candidates themselves are DefaultTargets.
    std::uint16_t TargetFlags = 0;
    std::uint8_t TargetActor = 0;
    std::uint8_t TargetAllEnemies = 0;
    std::uint8_t TargetCursor = 0;
    std::uint16_t TargetCandidatesMask = 0;
    std::uint16_t TargetChosenMask = 0;
    std::uint8_t TargetResult = 0;
    std::uint8_t TargetLastInput = 0;
    // The lists (BattleLists.cpp): the cursor's place in the visible window and the window's first row
    // (two entries a row), the result (2 choosing, 1 chosen, 0 cancelled), the scroll animation's value
    // and mode (0 none, 1 and 3 down, 2 and 4 up), the item list's refresh bytes, and the choice: the
    // ether index, item number or special + 16, the item's row and column, and its targets.
    std::uint8_t ListPos = 0;
    std::uint8_t ListRow = 0;
    std::uint8_t ListResult = 0;
    std::uint16_t ListScroll = 0;
    std::uint8_t ListScrollMode = 0;
    std::uint8_t ListRefresh = 0;
    std::uint8_t ListRefreshArg = 0;
    std::uint8_t ListRefreshMode = 0;
    std::uint8_t ChosenEntry = 0;
    std::uint8_t ChosenItemRow = 0;
    std::uint8_t ChosenItemColumn = 0;
    std::uint16_t ChosenTargets = 0;
    // Where a boarding member stood on foot (its cell and place there): its gear place takes over Cell
    // and CellPlace, and the member leaves this position once it is in its gear (GearBoarding.cpp).
    std::uint8_t BoardingFootCell = 0;
    std::uint8_t BoardingFootPlace = 0;
    std::array<std::uint8_t, 8> TurnClockReserved{};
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
    // The slots the show's performance counts as down (bit n: slot n): record code 243 adds its value
    // word's bits, and a playback clears its performer's bit as it begins.
    std::uint16_t DownSlots = 0;
    // Set while each record's actor steps in front of its target before its record plays (the show's
    // record set-up reads it).
    std::uint8_t StepIn = 0;
    std::uint8_t LevelSlot = 0; // the slot whose gear level a gear action steps
    FGearTurnValues GearTurnValues;
    std::uint8_t SavedGearLevel = 0; // GearLevel at the gear's turn start
    // The turn's running totals per slot, in 16 and 32 bits, with their kinds (255 none).
    std::array<std::int16_t, BattleSlotCount> RunningTotal16{};
    std::array<std::uint8_t, BattleSlotCount> RunningTotal16Kind{};
    std::array<std::int32_t, BattleSlotCount> RunningTotal32{};
    std::array<std::uint8_t, BattleSlotCount> RunningTotal32Kind{};
    std::uint8_t Force16 = 0;      // apply the records' 16-bit amounts
    std::uint8_t SoundAllowed = 0; // the show may play the attack's sounds
    // The battle end's event pass and end stages (BattleEnd.cpp): the steps run while EndStepRunning is
    // set; the after-event flag, the EndFlags kept aside during the end pass, the argument of the show's
    // end stage 1, and the result kind (0 won, 1 escaped, 2 lost, 3 a lost battle handed to the event,
    // 255 left to the event).
    std::uint8_t EndStepRunning = 0;
    std::uint8_t EndStep = 0;
    std::uint8_t AfterEventFlag = 0;
    std::uint8_t EndPassKeptFlags = 0;
    std::uint8_t EndShowArgument = 0;
    std::uint8_t EndResultKind = 0;
    // The battle-end machine (BattleEnd.cpp): its state (0-34) and counters, EndFlags kept during the
    // result screen, whether the screen is wanted, whether the second experience counters count up, and
    // whether the level-up sounds were requested this battle end.
    std::uint8_t BattleEnded = 0;
    std::uint8_t EndRunning = 0;
    std::uint8_t EndState = 0;
    std::uint8_t EndLoop = 0;
    std::uint8_t EndMember = 0;
    std::uint8_t EndBit = 0;
    std::uint8_t EndSecondPass = 0;
    std::uint8_t EndSavedFlags = 0;
    std::uint8_t RewardsGiven = 0;
    std::uint8_t ShowSecondCounters = 0;
    std::uint8_t SoundsPlayed = 0;
    // What the HUD's result screen shows.
    std::uint8_t ResultScreenUp = 0;
    std::uint8_t ResultHeaderShown = 0;
    std::uint8_t LevelUpShown = 0;
    std::uint8_t LearnedShown = 0;
    std::uint8_t DropsShown = 0;
    std::array<std::uint8_t, 3> PanelShown{};
    std::uint8_t TallyRunning = 0;
    std::array<std::uint8_t, 2 * PartySlotCount> TallyDone{};
    // The rewards: the experience in all, the defeated enemies (bit i: slot i + 3), the money paid, and
    // the count of quarters the experience loses (the end penalty).
    std::uint32_t TotalExperience = 0;
    std::uint8_t DefeatedMask = 0;
    std::uint32_t MoneyGained = 0;
    std::uint8_t EndPenalty = 0;
    // Per party member: the experience of each track still to count up on the screen, the two levels
    // before the battle and their rises, the seven values the screen shows, and the technique and
    // level entry learned (0 none). The displayed experience pairs are DisplayBlocks'.
    std::array<std::uint32_t, PartySlotCount> GainedExperience{};
    std::array<std::uint32_t, PartySlotCount> GainedSecondExperience{};
    std::array<std::array<std::uint8_t, 2>, PartySlotCount> LevelsBefore{};
    std::array<std::array<std::uint8_t, 2>, PartySlotCount> LevelRises{};
    std::array<std::array<std::uint16_t, 7>, PartySlotCount> ResultValues{};
    std::array<std::uint8_t, PartySlotCount> LearnedTechnique{};
    std::array<std::uint8_t, PartySlotCount> LearnedLevelEntry{};
    // The drops per enemy (item 0 none) and their summary (eight {kind, item, count} entries, count 0
    // unused).
    struct FDropEntry
    {
        std::uint8_t Kind = 0;
        std::uint8_t Item = 0;
        std::uint8_t Count = 0;

        friend bool operator==(const FDropEntry&, const FDropEntry&) = default;
    };
    std::array<std::uint8_t, EnemySlotCount> DropItem{};
    std::array<std::uint8_t, EnemySlotCount> DropKind{};
    std::array<FDropEntry, EnemySlotCount> DropSummary{};
    std::uint8_t EndFlags = 0;
    std::uint8_t FaultCode = 0;
};

} // namespace Varnoth
