// The enemy AI's turn: its action, reaction and counter scripts, the command list carried out into
// performance records, its messages and formation moves, and the turn order as the AI sees it.
//
// The command list is 32 entries of 8 bytes in EnemyScriptExtra: u8 Kind, u8 A, u8 B, u8 C, u16 Word1,
// u16 Word2 (little-endian). A script writes an entry's Kind last; an entry of kind 0 is empty.

#include "core/base/Bytes.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

#include <bit>
#include <optional>

namespace Varnoth
{

namespace
{

// Runs an enemy's scripts and turns the commands they leave in EnemyScriptExtra into changes of
// battle state and entries in Performances, the list that PerformanceCount measures. The action
// and counter runs clear both arrays first and leave their commands for a later call, while a
// reaction run carries out its own commands at once and appends to the records already there.
// Errors are raised through SetFault, and the carrying-out loop stops at the first one. For
// counters, the acting slot has to be saved before the scripts run and restored after them,
// because each run may overwrite ActingSlot.
constexpr std::uint32_t AiCommandBytes = 8;
constexpr std::uint32_t AiCommandEntries = 32;

// The command kinds.
enum class EAiCommand : std::uint8_t
{
    // These values are the raw first byte of a list entry, so renumbering one changes what
    // existing scripts do.
    Empty = 0,
    Act = 1,
    Move = 2,
    ShowPerformance = 3,
    ShowOwnPerformance = 4,
    SetAiRequest = 5,
    LeaveBattle = 6,
    BecomeCopy = 7,
    SetByteProperty = 8,
    AddByteProperty = 9,
    SetWordProperty = 10,
    AddWordProperty = 11,
    ShowMessage = 12,
    ShowMessageAndPerformance = 13,
    ShowByte = 14,
    ShowTargeted = 15,
    CloseMessage = 16,
};

// The kinds of the records the commands append.
namespace RecordKind
{
inline constexpr std::uint8_t InGearTurn = 27;
inline constexpr std::uint8_t MessageAndPerformance = 244;
inline constexpr std::uint8_t Targeted = 246;
inline constexpr std::uint8_t ShownByte = 247;
inline constexpr std::uint8_t MessageClosed = 248;
inline constexpr std::uint8_t LeftBattle = 249;
inline constexpr std::uint8_t MessageOpened = 250;
inline constexpr std::uint8_t BecameCopy = 251;
inline constexpr std::uint8_t Performance = 252;
inline constexpr std::uint8_t AttackBegins = 253;
} // namespace RecordKind

// Windows are numbered from 0, so nine can be open at once.
constexpr std::uint8_t LastAiMessageWindow = 8;
constexpr std::uint16_t TimedMessageFrames = 30;
constexpr std::uint16_t FallenBit = 0x8000;
constexpr std::uint16_t ActsWhenFallenBit = 0x0800; // of word property 21
constexpr std::uint8_t ReadyOut = 255;
// This is the limit of a foot cell; a gear cell holds a single occupant at place 0.
constexpr std::uint8_t PlacesPerCell = 4;
constexpr std::uint8_t NoSlot = 255;
constexpr std::uint8_t EndOfRoute = 255;
constexpr std::uint8_t RouteSteps = 7;

// Where the positions of each side begin in PositionCells.
constexpr std::uint32_t PartyFootCells = 0;
// Each group spans eight cells, so the four bases divide the 32 entries into 0-7, 8-15, 16-23 and
// 24-31.
constexpr std::uint32_t EnemyFootCells = 8;
constexpr std::uint32_t PartyGearCells = 16;
constexpr std::uint32_t EnemyGearCells = 24;

// The enemy block's bytes of the hit record (the variables begin at block byte 16).
constexpr std::size_t HitAttackerWord = 32 + 2 * 7 - 16; // word variable 7
constexpr std::size_t HitAbilityBytes = 48 + 9 - 16;     // byte variables 9-12
constexpr std::size_t HitActionIndex = 48 + 13 - 16;     // byte variable 13
constexpr std::size_t HitMarkedTarget = 48 + 14 - 16;    // byte variable 14

// One decoded list entry. The meaning of the fields after Kind depends on the command, so the same
// field can be a number, a mask or a value.
struct FAiCommand
{
    std::uint8_t Kind = 0;
    // The action number for Act, or the property number for the four property commands.
    std::uint8_t A = 0;
    // Act passes this to SetUpAction and also uses it as the kind of the record it appends.
    std::uint8_t B = 0;
    // The message number for the commands that show one; for Act, 0 means no message.
    std::uint8_t C = 0;
    // Usually the message of the appended record. The property commands take their operand from
    // it, and Move tests its low byte.
    std::uint16_t Word1 = 0;
    // A mask of slots for Act, Move, BecomeCopy and ShowTargeted; SetAiRequest stores it
    // unchanged.
    std::uint16_t Word2 = 0;
};

FAiCommand ReadCommand(const std::array<std::uint8_t, 256>& list, std::uint32_t n) noexcept
{
    // The caller must keep n below 32, since entry 31 occupies the last eight bytes, 248 to 255.
    const std::uint8_t* p = list.data() + AiCommandBytes * n;
    return {p[0], p[1], p[2], p[3], LoadU16Le(p + 4), LoadU16Le(p + 6)};
}

constexpr bool IsEnemySlot(std::uint32_t slot) noexcept
{
    return slot >= FirstEnemySlot && slot < BattleSlotCount;
}

// The lowest set bit of a mask as a slot number; `none` for an empty mask.
std::uint8_t LowestSlot(std::uint16_t mask, std::uint8_t none) noexcept
{
    // Mask 0x0018 gives slot 3. Zero needs its own answer because countr_zero would return 16,
    // which is no slot.
    return mask == 0 ? none : static_cast<std::uint8_t>(std::countr_zero(mask));
}

// Fallen (status bit 15) without the word-property-21 bit that lets a fallen enemy act.
bool IsOutOfAction(const FCombatant& c) noexcept
{
    return (c.Status() & FallenBit) != 0 && (c.Char52 & ActsWhenFallenBit) == 0;
}

// Changes Kind alone: the other fields and PerformanceCount keep their values, so a caller that
// wants to append from the start must reset the count separately.
void MarkRecordsUnused(std::array<FPerformanceRecord, PerformanceRecordCount>& records) noexcept
{
    for (FPerformanceRecord& record : records)
        record.Kind = FPerformanceRecord::NotInUse;
}

} // namespace

// --- The scripts --------------------------------------------------------------------------------------

std::uint8_t FBattleRulesState::RunEnemyActionScript(std::uint8_t slot)
{
    if (!IsEnemySlot(slot))
    {
        SetFault(EBattleFault::BadSlot);
        return 0;
    }
    const std::uint8_t enemy = static_cast<std::uint8_t>(slot - FirstEnemySlot);
    // The list has to be emptied before the run, or entries left by an earlier script would be
    // carried out along with the new ones.
    EnemyScriptExtra.fill(0);
    MarkRecordsUnused(Performances);
    return RunAiScript(enemy, EnemyScripts[enemy].ActionEntry, 0, nullptr);
}

// Takes an enemy index counted from 0, not a battle slot as the action and reaction runs do. True
// means the script ran without a fault; false also covers an enemy that was not hit, has no
// counter script or is out of action.
bool FBattleRulesState::RunEnemyCounterScript(std::uint8_t enemy)
{
    if (enemy >= EnemySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return false;
    }
    if (EnemyHit[enemy] == 0 || AiHasCounter[enemy] == 0)
        return false;
    const std::uint8_t slot = static_cast<std::uint8_t>(enemy + FirstEnemySlot);
    // Set before the out-of-action test, so ActingSlot changes even when that test ends the call.
    // SaveActingSlot must therefore come before the first counter run.
    ActingSlot = slot;
    if (IsOutOfAction(Combatants[slot]))
        return false;
    MarkRecordsUnused(Performances);
    EnemyScriptExtra.fill(0);
    // The byte goes in as the script's start value and is replaced by its result, so each counter
    // run sees what the previous one returned. SaveActingSlot sets it to 0 for the first.
    SlotByteBlock.Head[0] =
        RunAiScript(enemy, EnemyScripts[enemy].CounterEntry, SlotByteBlock.Head[0], nullptr);
    return !HasFault();
}

std::uint8_t FBattleRulesState::RunEnemyReactionScript(std::uint8_t slot)
{
    if (!IsEnemySlot(slot))
    {
        SetFault(EBattleFault::BadSlot);
        return 0;
    }
    if (IsOutOfAction(Combatants[slot]))
        return 0;
    const std::uint8_t enemy = static_cast<std::uint8_t>(slot - FirstEnemySlot);
    // Clears the kind of the first entry even when the enemy has no reaction script, so that the
    // list does not still begin with an old command.
    EnemyScriptExtra[0] = 0;
    // Stays 0 unless the script run writes to it through the pointer, so an enemy without a
    // reaction script returns 0.
    std::uint8_t passed98 = 0;
    if (AiHasReaction[enemy] != 0)
    {
        EnemyScriptExtra.fill(0);
        RunAiScript(enemy, EnemyScripts[enemy].ReactionEntry, 0, &passed98);
        // Byte 0 is the kind of the first entry. If it is 0 the whole list is skipped, whatever
        // the later entries hold.
        if (!HasFault() && EnemyScriptExtra[0] != 0)
            CarryOutReactionCommands(slot);
    }
    return passed98;
}

// Stores the latest hit in the struck enemy's script variables, where its scripts can read it. A
// struck party slot is ignored before the attacker is checked, so it raises no fault.
void FBattleRulesState::RecordAiHit(std::uint8_t attacker, std::uint8_t slot)
{
    if (!IsEnemySlot(slot))
        return;
    if (attacker >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    std::array<std::uint8_t, 48>& v = EnemyScripts[slot - FirstEnemySlot].Variables;
    // The attacker is stored as a one-bit mask, not as a number: slot 4 becomes 0x0010.
    StoreU16Le(v.data() + HitAttackerWord, static_cast<std::uint16_t>(1u << attacker));
    for (std::size_t i = 0; i < LastAbilityBytes.size(); ++i)
        v[HitAbilityBytes + i] = LastAbilityBytes[i];
    v[HitActionIndex] = LastActionIndex;
    v[HitMarkedTarget] = (SlotBit(Target[attacker]) & ReactionMark) != 0 ? 1 : 0;
}

// --- Carrying out the command list --------------------------------------------------------------------

void FBattleRulesState::CarryOutReactionCommands(std::uint8_t slot)
{
    bool anyEmpty = false;
    for (std::uint32_t n = 0; n < AiCommandEntries && !HasFault(); ++n)
        anyEmpty = CarryOutAiCommand(slot, n) || anyEmpty;
    // A list that filled all 32 entries had no room for its end; a fault raised on the way is kept.
    if (!anyEmpty && !HasFault())
        SetFault(EBattleFault::AiCommandList);
}

// Closes a turn's records after its commands. Any fault returns early, leaving the attack records
// unfinished and SoundAllowed unchanged.
void FBattleRulesState::CarryOutAiCommands(std::uint8_t slot)
{
    CarryOutReactionCommands(slot);
    if (HasFault())
        return;
    if (SlotRecords[slot].SlotInGear != 0)
        AllocRecord(slot, RecordKind::InGearTurn, 0);
    FinishAttackRecords(slot);
    SoundAllowed = 0;
}

// Returns true for an empty entry and false for a command, including one that faulted, so the
// result does not report success.
bool FBattleRulesState::CarryOutAiCommand(std::uint8_t slot, std::uint32_t n)
{
    if (n >= AiCommandEntries)
    {
        SetFault(EBattleFault::AiCommandList);
        return false;
    }
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return false;
    }
    const FAiCommand command = ReadCommand(EnemyScriptExtra, n);
    // Checked before the switch because Move writes to Performances[PerformanceCount] directly. It
    // applies to empty entries too, so a full record list faults even when no command is left.
    if (PerformanceCount >= PerformanceRecordCount)
    {
        SetFault(EBattleFault::PerformanceOverflow);
        return command.Kind == 0;
    }
    ClearRecord();

    // Appends a record of the kind and message for the slot; the record, or none (fault 16).
    const auto append = [this, slot](std::uint8_t kind, std::uint16_t message) -> FPerformanceRecord*
    {
        // AllocRecord's result is not used here; success is read from the count having risen by
        // exactly one, and the new record then sits at the old count.
        const std::uint8_t before = PerformanceCount;
        AllocRecord(slot, kind, message);
        if (before >= PerformanceRecordCount || PerformanceCount != before + 1)
            return nullptr;
        return &Performances[before];
    };
    FCombatant& self = Combatants[slot];

    switch (static_cast<EAiCommand>(command.Kind))
    {
    case EAiCommand::Empty:
        return true;
    case EAiCommand::Act:
    {
        // The message goes first so that its records precede the ones the action adds.
        if (command.C != 0)
            ShowAiMessageTimed(slot, command.C);
        ComboTechnique = static_cast<std::uint8_t>(command.A + 1);
        // Must run before the record is appended, because the record takes its targets from
        // TargetMask and not from the mask the script asked for.
        SetUpAction(slot, command.A, command.Word2, command.B);
        if (HasFault())
            break;
        if (FPerformanceRecord* record = append(command.B, command.Word1))
            record->TargetBits = TargetMask;
        // If the targets differ from those requested, the first attack-begins record in the list
        // is given the new mask as well, so that both records name the same targets.
        if (command.Word2 != TargetMask)
            for (FPerformanceRecord& record : Performances)
                if (record.Kind == RecordKind::AttackBegins)
                {
                    record.TargetBits = TargetMask;
                    break;
                }
        break;
    }
    case EAiCommand::Move:
    {
        // The record is written first and counted once the move is made.
        FPerformanceRecord& record = Performances[PerformanceCount];
        record.Kind = RecordKind::AttackBegins;
        record.Actor = slot;
        record.TargetBits = command.Word2;
        record.Message = 0;
        // An empty mask falls back to slot 0, so the move always has a slot to head for.
        const std::uint8_t other = LowestSlot(command.Word2, 0);
        // The route must be built before the move: it starts from the mover's present cell and
        // coordinates, which the move overwrites.
        BuildMoveRoute(slot, other);
        // A low byte of 1 records the route but leaves the mover in its cell.
        if ((command.Word1 & 0xFF) != 1)
        {
            if (SlotRecords[slot].SlotInGear != 0)
                MoveToGearCell(slot, other);
            else
                MoveToFootCell(slot, other);
        }
        // The mover's own bit is added so that the view takes in both the mover and its targets.
        if (Show)
            Show->FrameCombatants(static_cast<std::uint16_t>(command.Word2 | (1u << slot)));
        record.Message = command.Word1;
        ++PerformanceCount;
        break;
    }
    case EAiCommand::ShowPerformance:
        append(RecordKind::Performance, command.Word1);
        break;
    case EAiCommand::ShowOwnPerformance:
        // Word1 serves twice: 0x0105 gives a record of kind 5 with message 0x0105.
        append(static_cast<std::uint8_t>(command.Word1 & 0xFF), command.Word1);
        break;
    case EAiCommand::SetAiRequest:
        AiRequest = command.Word2;
        break;
    case EAiCommand::LeaveBattle:
        append(RecordKind::LeftBattle, command.Word1);
        Ready[slot] = ReadyOut;
        if (IsEnemySlot(slot))
            AiLeftBattle[slot - FirstEnemySlot] = 1;
        // Clears every status bit except bit 15, so 0x8012 becomes 0x8000 and a fighter that had
        // not fallen ends with 0.
        self.Status() &= FallenBit;
        break;
    case EAiCommand::BecomeCopy:
    {
        // BattleSlotCount stands for an empty mask because it fails the enemy test below and so
        // raises the fault.
        const std::uint8_t source = LowestSlot(command.Word2, BattleSlotCount);
        if (!IsEnemySlot(source))
        {
            SetFault(EBattleFault::BadSlot);
            break;
        }
        SlotByteBlock.SlotAiTag[slot] = SlotByteBlock.SlotAiTag[source];
        // Script entries exist for enemy slots alone, so a copier on the party's side skips them.
        // The copy takes over the four entry points and the two flags but keeps its own script
        // variables.
        if (IsEnemySlot(slot))
        {
            const std::size_t to = slot - FirstEnemySlot;
            const std::size_t from = source - FirstEnemySlot;
            EnemyScripts[to].ActionEntry = EnemyScripts[from].ActionEntry;
            EnemyScripts[to].SpareEntry = EnemyScripts[from].SpareEntry;
            EnemyScripts[to].ReactionEntry = EnemyScripts[from].ReactionEntry;
            EnemyScripts[to].CounterEntry = EnemyScripts[from].CounterEntry;
            AiHasReaction[to] = AiHasReaction[from];
            AiHasCounter[to] = AiHasCounter[from];
        }
        // Replaces the whole combatant, so anything the copier must keep has to be held outside
        // Combatants.
        self = Combatants[source];
        append(RecordKind::BecameCopy, source);
        break;
    }
    case EAiCommand::SetByteProperty:
    case EAiCommand::AddByteProperty:
    {
        std::uint8_t* property = CombatantByteProperty(self, command.A);
        if (!property)
        {
            SetFault(EBattleFault::StackOrRange);
            break;
        }
        // Addition wraps at 256: 250 plus 10 gives 4, and adding 255 takes away 1. The word
        // commands wrap at 65536 in the same way.
        const auto value = static_cast<std::uint8_t>(command.Word1 & 0xFF);
        *property = command.Kind == static_cast<std::uint8_t>(EAiCommand::SetByteProperty)
                        ? value
                        : static_cast<std::uint8_t>(*property + value);
        break;
    }
    case EAiCommand::SetWordProperty:
    case EAiCommand::AddWordProperty:
    {
        std::uint16_t* property = CombatantWordProperty(self, command.A);
        if (!property)
        {
            SetFault(EBattleFault::StackOrRange);
            break;
        }
        *property = command.Kind == static_cast<std::uint8_t>(EAiCommand::SetWordProperty)
                        ? command.Word1
                        : static_cast<std::uint16_t>(*property + command.Word1);
        break;
    }
    case EAiCommand::ShowMessage:
        ShowAiMessage(slot, command.C);
        break;
    case EAiCommand::ShowMessageAndPerformance:
        ShowAiMessageTimed(slot, command.C);
        append(RecordKind::MessageAndPerformance, command.Word1);
        break;
    case EAiCommand::ShowByte:
        append(RecordKind::ShownByte, static_cast<std::uint16_t>(command.Word1 & 0xFF));
        break;
    case EAiCommand::ShowTargeted:
        if (FPerformanceRecord* record = append(RecordKind::Targeted, command.Word1))
            record->TargetBits = command.Word2;
        break;
    case EAiCommand::CloseMessage:
        CloseAiMessage(slot);
        break;
    default:
        // Entries the script wrote raw (kind 128) and unknown kinds clear the performance list.
        MarkRecordsUnused(Performances);
        break;
    }
    return false;
}

// --- Messages -----------------------------------------------------------------------------------------

void FBattleRulesState::ShowAiMessage(std::uint8_t slot, std::uint16_t message)
{
    std::uint8_t& count = SlotByteBlock.Tail[0];
    if (count > LastAiMessageWindow)
        return;
    // Taken before the count rises: with two windows open, the new one is number 2 and the count
    // becomes 3.
    const std::uint8_t window = count;
    if (Show)
        Show->ShowMessage(window, message);
    ++count;
    AllocRecord(slot, RecordKind::MessageOpened, window);
}

// Appends up to three records in order: window opened, a byte record holding 30, window closed.
// Message 0 adds nothing.
void FBattleRulesState::ShowAiMessageTimed(std::uint8_t slot, std::uint8_t message)
{
    if (message == 0)
        return;
    ShowAiMessage(slot, message);
    AllocRecord(slot, RecordKind::ShownByte, TimedMessageFrames);
    CloseAiMessage(slot);
}

void FBattleRulesState::CloseAiMessage(std::uint8_t slot)
{
    const std::uint8_t count = SlotByteBlock.Tail[0];
    if (count == 0)
        return;
    // Names the window opened last: a count of 3 closes window 2. The count itself is not changed
    // here.
    AllocRecord(slot, RecordKind::MessageClosed, static_cast<std::uint16_t>(count - 1));
}

// --- Formation moves ----------------------------------------------------------------------------------

namespace
{

// The index in PositionCells of a cell on a side, on foot or in gears; none past the table.
std::optional<std::uint32_t> PositionIndex(std::uint32_t cell, bool enemySide, bool gear) noexcept
{
    const std::uint32_t base =
        gear ? (enemySide ? EnemyGearCells : PartyGearCells) : (enemySide ? EnemyFootCells : PartyFootCells);
    const std::uint32_t index = base + cell;
    // Cell 3 of the enemy gear group is 24 + 3 = 27; cell 8 there would be 32, past the table.
    if (index >= 32)
        return std::nullopt;
    return index;
}

} // namespace

// Frees the place a slot holds, as given by its current Cell and CellPlace, so it must run before
// either is overwritten.
void FBattleRulesState::LeavePosition(std::uint8_t slot)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    const FBattleSlot& s = Slots[slot];
    const std::optional<std::uint32_t> index =
        PositionIndex(s.Cell, IsEnemySlot(slot), SlotRecords[slot].SlotInGear != 0);
    if (!index)
    {
        SetFault(EBattleFault::BadFormationPlace);
        return;
    }
    FPositionCell& cell = PositionCells[*index];
    // A slot can leave twice (it hides, then falls): the count stays at 0 rather than wrapping round.
    if (cell.Count != 0)
        --cell.Count;
    // Occupied has eight bits, so a larger place number has nothing to clear. Place 2 clears bit
    // 0x04.
    if (s.CellPlace < 8)
        cell.Occupied = static_cast<std::uint8_t>(cell.Occupied & ~(1u << s.CellPlace));
}

// Moves a slot into the cell number held by the other slot. A full cell, or the one it already
// occupies, leaves it where it is without a fault.
void FBattleRulesState::MoveToFootCell(std::uint8_t slot, std::uint8_t other)
{
    if (slot >= BattleSlotCount || other >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    // A party mover always lands on the enemy side; an enemy mover lands on the side of the slot
    // it moves to.
    const bool enemySide = IsEnemySlot(other) || !IsEnemySlot(slot);
    const std::uint8_t cellNumber = Slots[other].Cell;
    const std::optional<std::uint32_t> target = PositionIndex(cellNumber, enemySide, false);
    const std::optional<std::uint32_t> own = PositionIndex(Slots[slot].Cell, IsEnemySlot(slot), false);
    if (!target || !own)
    {
        SetFault(EBattleFault::BadFormationPlace);
        return;
    }
    FPositionCell& cell = PositionCells[*target];
    if (*target == *own || cell.Count >= PlacesPerCell)
        return;
    std::uint8_t place = 0;
    // Finds the lowest free place: with Occupied at binary 1011, place 2 is chosen.
    while (place < PlacesPerCell && (cell.Occupied & (1u << place)) != 0)
        ++place;
    // Count and Occupied are separate fields, so a count below four does not by itself prove that
    // a bit is free.
    if (place == PlacesPerCell)
        return;
    // The stage point is looked up before anything changes, so a failed lookup leaves the slot and
    // both cells as they were.
    const std::optional<FStagePoint> point = enemySide ? Stage.GetEnemyVariantPlacement(cellNumber, place)
                                                       : Stage.GetPartyVariantPlacement(cellNumber, place);
    if (!point)
    {
        SetFault(EBattleFault::BadFormationPlace);
        return;
    }
    // Comes before the new cell is written, as the old cell and place are read from the slot.
    LeavePosition(slot);
    ++cell.Count;
    cell.Occupied = static_cast<std::uint8_t>(cell.Occupied | (1u << place));
    FBattleSlot& s = Slots[slot];
    s.Cell = cellNumber;
    s.CellPlace = place;
    s.PlaceX = point->X;
    s.PlaceZ = point->Z;
}

// Follows the same steps as the foot move, but a gear cell takes one occupant, so any count above
// 0 refuses the move.
void FBattleRulesState::MoveToGearCell(std::uint8_t slot, std::uint8_t other)
{
    if (slot >= BattleSlotCount || other >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    const bool enemySide = IsEnemySlot(other) || !IsEnemySlot(slot);
    const std::uint8_t cellNumber = Slots[other].Cell;
    const std::optional<std::uint32_t> target = PositionIndex(cellNumber, enemySide, true);
    const std::optional<std::uint32_t> own = PositionIndex(Slots[slot].Cell, IsEnemySlot(slot), true);
    if (!target || !own)
    {
        SetFault(EBattleFault::BadFormationPlace);
        return;
    }
    FPositionCell& cell = PositionCells[*target];
    if (*target == *own || cell.Count != 0)
        return;
    const std::optional<FStagePoint> point =
        enemySide ? Stage.GetEnemyPlacement(cellNumber) : Stage.GetPartyPlacement(cellNumber);
    if (!point)
    {
        SetFault(EBattleFault::BadFormationPlace);
        return;
    }
    LeavePosition(slot);
    cell.Count = 1;
    cell.Occupied = 1;
    FBattleSlot& s = Slots[slot];
    s.Cell = cellNumber;
    s.CellPlace = 0;
    s.PlaceX = point->X;
    s.PlaceZ = point->Z;
}

// Fills MarkerSlots with the start point and up to seven waypoints; unused ones keep -1
// coordinates. The return value depends on the mover alone, not on whether a route was found, and
// the Move command ignores it.
bool FBattleRulesState::BuildMoveRoute(std::uint8_t slot, std::uint8_t other)
{
    if (slot >= BattleSlotCount || other >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return false;
    }
    MarkerSlots.fill(FRouteWaypoint{-1, -1, 0xFF, 0xFF});
    const FBattleSlot& s = Slots[slot];
    MarkerSlots[0].X = s.PlaceX;
    MarkerSlots[0].Z = s.PlaceZ;
    for (std::uint8_t step = 1; step <= RouteSteps; ++step)
    {
        const std::optional<std::uint8_t> byte = Stage.GetStageCell(s.Cell, Slots[other].Cell, step);
        if (!byte)
        {
            SetFault(EBattleFault::BadFormationPlace);
            break;
        }
        // Tested before decoding, since 255 would otherwise be read as pair 7 with the top bit
        // set.
        if (*byte == EndOfRoute)
            break;
        // The low three bits choose the placement pair and the top bit is passed on in the
        // waypoint: 0x83 gives pair 3 and 0x80.
        const std::optional<FStagePoint> point = Stage.GetPlacementPair(*byte & 0x07);
        if (!point)
        {
            SetFault(EBattleFault::BadFormationPlace);
            break;
        }
        MarkerSlots[step] = FRouteWaypoint{point->X, point->Z, static_cast<std::uint8_t>(*byte & 0x80), 0xFF};
    }
    return slot < PartySlotCount && PartyMembers[slot] == 4;
}

// --- The turn -----------------------------------------------------------------------------------------

void FBattleRulesState::BeginEnemyTurn(std::uint8_t slot)
{
    // Set to 0 first so that the turn's records are appended from index 0.
    PerformanceCount = 0;
    ResetTurnTotals();
    ClearRecord();
    Performances[0].Actor = slot;
}

// Holds a single slot, so a second save before the restore loses the first.
void FBattleRulesState::SaveActingSlot() noexcept
{
    SlotByteBlock.Head[1] = ActingSlot;
    SlotByteBlock.Head[0] = 0;
}

void FBattleRulesState::RestoreActingSlot() noexcept
{
    ActingSlot = SlotByteBlock.Head[1];
}

// Picks the slot with the lowest counter, walking the order once from the current position. NoSlot
// comes back when no counter among the slots considered is below 255.
std::uint8_t FBattleRulesState::NextInTurnOrder(std::uint8_t excluded) const noexcept
{
    // The position is a byte other rules can write: the walk starts within the order.
    const std::size_t start = TurnOrderPos < BattleSlotCount ? TurnOrderPos : 0;
    std::uint8_t best = 255;
    std::uint8_t chosen = NoSlot;
    for (std::size_t i = 0; i < BattleSlotCount; ++i)
    {
        const std::uint8_t slot = TurnOrder[(start + i) % BattleSlotCount];
        if (slot >= BattleSlotCount || slot == excluded)
            continue;
        // The counter is signed, the best a byte: a counter above 255 never replaces it.
        if (std::int32_t{Countdown[slot]} < std::int32_t{best})
        {
            best = static_cast<std::uint8_t>(Countdown[slot] & 0xFF);
            chosen = slot;
        }
    }
    return chosen;
}

// Gives the same answer as NextInTurnOrder and also passes it to the show, if there is one. The
// slot passed on may be NoSlot.
std::uint8_t FBattleRulesState::NextInTurnOrderForShow(std::uint8_t excluded)
{
    const std::uint8_t chosen = NextInTurnOrder(excluded);
    if (Show)
        Show->StartPlayback(1, excluded, 0, chosen);
    return chosen;
}

} // namespace Varnoth
