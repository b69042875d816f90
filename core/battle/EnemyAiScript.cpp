// The enemy AI's script machine: an enemy's byte-code run from an entry to its end in one call, with its
// variables, condition groups and the value, special, target and command-list instructions.
//
// Instructions are four bytes (opcode, A, B, C). No instruction jumps: every step moves the offset on by
// at least four bytes, so a run always ends at an end byte, at a fault or at the end of the scene's bytes.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameRandom.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{
namespace
{

using FAiInstruction = std::array<std::uint8_t, 4>;
using FAiGroup = std::uint8_t (FBattleRulesState::*)(std::uint8_t, const FAiInstruction&, std::uint8_t);

// Each enemy owns 64 bytes of one continuous address space. The first 16 bytes of a block cannot
// be reached as variables, then come dword variables at 16, words at 32 and bytes at 48. The three
// areas overlap when a number runs past its own area: dword 4 is at 16 + 16 = 32, the place of
// word 0, and word 8 is at 32 + 16 = 48, the place of byte 0.
constexpr std::uint32_t AiMemoryBytes = 64 * EnemySlotCount;
constexpr std::uint32_t AiBlockBytes = 64;
constexpr std::uint32_t AiEntryBytes = 16;
constexpr std::uint32_t ByteBase = 48;
constexpr std::uint32_t WordBase = 32;
constexpr std::uint32_t DwordBase = 16;
// LowestSlot returns this for an empty mask. It is also what a mask with bit 11 as its lowest bit
// gives, so callers cannot tell the two apart.
constexpr std::uint8_t NoSlot = 11;
// Room for 32 entries of eight bytes, so the first byte of entry n is at 8 * n and entry 32 is
// already out of range.
constexpr std::uint32_t CommandListBytes = 256;

// The repairs of two fights against the boss of battles 63 and 64.
constexpr std::uint8_t SecondFormBattle = 63;
constexpr std::uint8_t FirstFightBattle = 64;
constexpr std::uint32_t FirstFightCameraOffset = 3106;

// Joins two operand bytes with the low byte first: 0x34 and 0x12 give 0x1234.
std::uint16_t Word(std::uint8_t low, std::uint8_t high) noexcept
{
    return static_cast<std::uint16_t>(low | (high << 8));
}

// The slot of the lowest set bit of a mask; 11 (no slot) for an empty mask.
std::uint8_t LowestSlot(std::uint32_t mask) noexcept
{
    // The whole 16-bit word is scanned, so a script mask with stray high bits can return 12 to 15.
    // Those are no battle slots, and callers have to check the result before they index with it. A
    // mask of 0x0018 gives slot 3, as bit 4 is not looked at once bit 3 matches.
    for (std::uint8_t s = 0; s < 16; ++s)
        if ((mask & (1u << s)) != 0)
            return s;
    return NoSlot;
}

// The inverse of LowestSlot for a single slot: slot 4 becomes 0x0010, the form in which word
// variables hold targets.
std::uint16_t Bit(std::uint32_t slot) noexcept
{
    return static_cast<std::uint16_t>(1u << slot);
}

// The byte and word operations by number: add and multiply saturate, subtract floors at 0, a zero
// divisor gives all bits set for a quotient and the first operand for a remainder.
std::uint32_t Arithmetic(std::uint32_t operation, std::uint32_t a, std::uint32_t b,
                         std::uint32_t max) noexcept
{
    // Callers subtract the first opcode of their range to get the operation 0 to 7, so the order
    // of these cases is part of the instruction set. The operands come from bytes or words, so a +
    // b cannot wrap before it is capped: as bytes, 200 + 100 gives 255 and 100 - 200 gives 0.
    switch (operation)
    {
    case 0:
        return std::min(a + b, max);
    case 1:
        return a > b ? a - b : 0;
    case 2:
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} * b, max));
    case 3:
        // The cap doubles as the all-bits-set quotient, so a division by zero gives 0xFF for bytes
        // and 0xFFFF for words.
        return b == 0 ? max : a / b;
    case 4:
        return b == 0 ? a : a % b;
    case 5:
        return a & b;
    case 6:
        return a | b;
    default:
        return a ^ b;
    }
}

std::uint8_t ByteArithmetic(std::uint32_t operation, std::uint8_t a, std::uint8_t b) noexcept
{
    return static_cast<std::uint8_t>(Arithmetic(operation, a, b, 0xFF));
}

std::uint16_t WordArithmetic(std::uint32_t operation, std::uint16_t a, std::uint16_t b) noexcept
{
    return static_cast<std::uint16_t>(Arithmetic(operation, a, b, 0xFFFF));
}

// The console offset of word property P within the combatant record, for the slot-11 rule.
std::uint32_t WordPropertyConsoleOffset(std::uint32_t p) noexcept
{
    // The offsets are not one run: properties 2 to 11 map to 124 to 142, 15 to 20 map to 288 to
    // 298, and from 21 on they start again at 52. The result is only compared with ranges in
    // SlotZeroReadable; the properties themselves are reached through CombatantWordProperty.
    if (p == 0)
        return 78;
    if (p == 1)
        return 76;
    if (p <= 11)
        return 124 + 2 * (p - 2);
    if (p == 12)
        return 272;
    if (p == 13)
        return 276;
    if (p == 14)
        return 278;
    if (p <= 20)
        return 288 + 2 * (p - 15);
    return 52 + 2 * (p - 21);
}

bool SlotZeroReadable(std::uint32_t property) noexcept
{
    // Tells for which word properties a read through slot 11 gives 0 instead of a fault. Property
    // 7 sits at 134 and passes, property 8 at 136 does not, and property 21 at 52 does not either.
    const std::uint32_t at = WordPropertyConsoleOffset(property);
    return (at >= 60 && at <= 86) || (at >= 112 && at <= 134);
}

// Script memory is indexed by enemy number, while combatants, slots and action results are indexed
// by battle slot. This converts the first into the second; RunAiScript has checked the enemy
// number before the instruction groups use it.
std::uint8_t OwnSlot(std::uint8_t enemy) noexcept
{
    return static_cast<std::uint8_t>(FirstEnemySlot + enemy);
}

// The table of groups by opcode (below 0x80).
const std::array<FAiGroup, 128>& AiGroups() noexcept
{
    // Built once on first use. The order matters: the fill sets the default, the ranges overwrite
    // it, and the single entries come last because 61, 82, 98 and 99 lie inside those ranges. What
    // keeps the default is 0 to 3, 110, 111 and 117 to 127.
    static const std::array<FAiGroup, 128> groups = []
    {
        std::array<FAiGroup, 128> table{};
        table.fill(&FBattleRulesState::WriteAiCommandBytes);
        for (std::size_t op = 4; op <= 63; ++op)
            table[op] = &FBattleRulesState::RunAiValueInstruction;
        for (std::size_t op = 64; op <= 104; ++op)
            table[op] = &FBattleRulesState::RunAiTargetInstruction;
        table[61] = table[82] = &FBattleRulesState::WriteAiCommandBytes;
        table[98] = nullptr; // passes without an effect
        table[99] = &FBattleRulesState::RunAiSpecialInstruction;
        for (std::size_t op = 105; op <= 109; ++op)
            table[op] = &FBattleRulesState::RunAiSpecialInstruction;
        for (std::size_t op = 112; op <= 116; ++op)
            table[op] = &FBattleRulesState::RunAiSpecialInstruction;
        return table;
    }();
    return groups;
}

} // namespace

// --- Variables and properties -----------------------------------------------------------------------------

std::uint32_t FBattleRulesState::ReadAiVariable(std::uint8_t enemy, std::uint32_t size, std::uint32_t n)
{
    // The number n is not limited to the enemy's own block. Byte 16 of enemy 0 is at 48 + 16 = 64,
    // in the reserved start of enemy 1's block, and faults; byte 32 is at 80 and reads the first
    // variable byte of enemy 1.
    const std::uint32_t base = size == 1 ? ByteBase : size == 2 ? WordBase : DwordBase;
    const std::uint64_t at = AiBlockBytes * std::uint64_t{enemy} + base + std::uint64_t{size} * n;
    if (at + size > AiMemoryBytes || at % AiBlockBytes < AiEntryBytes)
    {
        SetFault(EBattleFault::BadAiVariable);
        return 0;
    }
    // Only the start of the value was checked against the reserved bytes. That is enough because
    // each base is a multiple of the value's size, so a value cannot straddle two blocks.
    const FEnemyAiMemory& block = EnemyScripts[at / AiBlockBytes];
    const std::size_t i = at % AiBlockBytes - AiEntryBytes;
    std::uint32_t value = 0;
    // Built byte by byte with the lowest first, so the overlapping byte, word and dword views
    // agree whatever the byte order of the host.
    for (std::uint32_t k = 0; k < size; ++k)
        value |= std::uint32_t{block.Variables[i + k]} << (8 * k);
    return value;
}

void FBattleRulesState::WriteAiVariable(std::uint8_t enemy, std::uint32_t size, std::uint32_t n,
                                        std::uint32_t value)
{
    // Same addressing and limits as ReadAiVariable, so a number that reads without a fault also
    // writes to the same bytes. A larger value is cut to the low bytes that fit the size.
    const std::uint32_t base = size == 1 ? ByteBase : size == 2 ? WordBase : DwordBase;
    const std::uint64_t at = AiBlockBytes * std::uint64_t{enemy} + base + std::uint64_t{size} * n;
    if (at + size > AiMemoryBytes || at % AiBlockBytes < AiEntryBytes)
    {
        SetFault(EBattleFault::BadAiVariable);
        return;
    }
    FEnemyAiMemory& block = EnemyScripts[at / AiBlockBytes];
    const std::size_t i = at % AiBlockBytes - AiEntryBytes;
    for (std::uint32_t k = 0; k < size; ++k)
        block.Variables[i + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::uint8_t FBattleRulesState::ReadAiByteProperty(std::uint32_t slot, std::uint32_t property)
{
    // The property is checked before the slot, so an instruction with both out of range reports
    // StackOrRange. Slot 11 gets no exception here, unlike in ReadAiWordProperty.
    if (property >= FCombatant::BytePropertyCount)
    {
        SetFault(EBattleFault::StackOrRange);
        return 0;
    }
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return 0;
    }
    return *CombatantByteProperty(Combatants[slot], property);
}

std::uint16_t FBattleRulesState::ReadAiWordProperty(std::uint32_t slot, std::uint32_t property)
{
    if (property >= FCombatant::WordPropertyCount)
    {
        SetFault(EBattleFault::StackOrRange);
        return 0;
    }
    if (slot >= BattleSlotCount)
    {
        // An empty target mask arrives as slot 11. For the properties that SlotZeroReadable
        // accepts it reads as 0 and the script goes on; other properties, and slots 12 to 15,
        // fault.
        if (slot != NoSlot || !SlotZeroReadable(property))
            SetFault(EBattleFault::BadSlot);
        return 0;
    }
    return *CombatantWordProperty(Combatants[slot], property);
}

void FBattleRulesState::WriteAiByteProperty(std::uint32_t slot, std::uint32_t property, std::uint8_t value)
{
    if (property >= FCombatant::BytePropertyCount)
        SetFault(EBattleFault::StackOrRange);
    else if (slot >= BattleSlotCount)
        SetFault(EBattleFault::BadSlot);
    else
        *CombatantByteProperty(Combatants[slot], property) = value;
}

void FBattleRulesState::WriteAiWordProperty(std::uint32_t slot, std::uint32_t property, std::uint16_t value)
{
    // Slot 11 has no exception on the write side: an empty mask that could be read through
    // ReadAiWordProperty faults when written.
    if (property >= FCombatant::WordPropertyCount)
        SetFault(EBattleFault::StackOrRange);
    else if (slot >= BattleSlotCount)
        SetFault(EBattleFault::BadSlot);
    else
        *CombatantWordProperty(Combatants[slot], property) = value;
}

// --- Running a script -------------------------------------------------------------------------------------

std::uint8_t FBattleRulesState::RunAiScript(std::uint8_t enemy, std::uint32_t offset, std::uint8_t count,
                                            std::uint8_t* passed98)
{
    // The offset is a local copy, while count is passed from one instruction to the next and
    // returned as the number of the next command-list entry. A bad enemy number returns the count
    // unchanged, with the fault set.
    if (enemy >= EnemySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return count;
    }
    const std::size_t size = SceneBytes.size();
    const auto opcodeAt = [&](std::uint32_t at) -> std::optional<std::uint8_t>
    {
        if (at >= size)
            return std::nullopt;
        return SceneBytes[at];
    };
    // Instructions report errors through the fault alone, so the test here is what stops the run
    // after a failed one. Whatever was written before the fault stays, and the count reached so
    // far is still returned.
    while (!HasFault())
    {
        // The bytes left are compared by subtraction after offset > size has been ruled out, so
        // neither side can wrap. A tail of one to three bytes counts as the end of the scene.
        if (offset > size || size - offset < 4)
        {
            SetFault(EBattleFault::AiScriptEnd);
            break;
        }
        FAiInstruction instruction{SceneBytes[offset], SceneBytes[offset + 1], SceneBytes[offset + 2],
                                   SceneBytes[offset + 3]};
        const std::uint8_t op = instruction[0];
        // Tested before the branch for 0x80 and above, which would otherwise take both end bytes
        // for conditions.
        if (op == 0xFD || op == 0xFF)
            break;
        if (op >= 0x80)
        {
            // A true group has already moved the offset past itself, so the loop goes on with what
            // follows. If that is another condition, it is evaluated in turn, which makes
            // consecutive conditions an AND. After a fault the skip below is not wanted, as it
            // would move the offset for nothing.
            if (EvaluateAiConditionGroup(enemy, offset) || HasFault())
                continue;
            // A false group: on past the block's instructions to the next condition group.
            std::optional<std::uint8_t> next = opcodeAt(offset);
            // First over the remaining conditions of the same block, then over its instructions.
            // With conditions P and Q, instruction X and then condition R, a false P lands on R
            // without evaluating Q. Without this first loop Q would be taken for the start of the
            // next block.
            while (next && *next >= 0x80)
                next = opcodeAt(offset += 4);
            // Only the first byte of each four is looked at, and just 0x80 to 0xEF stops the scan.
            // The end bytes 0xFD and 0xFF lie above that range and are passed over, so a false
            // group with no later group runs to the end of the scene and faults.
            while (next && !(*next >= 0x80 && *next <= 0xEF))
                next = opcodeAt(offset += 4);
            if (!next)
                SetFault(EBattleFault::AiScriptEnd);
            continue;
        }
        // Changes the local copy of the instruction, not the scene's bytes. The offset, battle,
        // opcode and operands must all match, so other code at this offset is left alone. The
        // changed C ends up in SlotByteBlock.Tail[1] through case 1 of WriteAiCommandBytes, which
        // stores it because the same switch is on.
        if (offset == FirstFightCameraOffset && Formation.SceneNumber() == FirstFightBattle &&
            FixSwitches.EtherSwitch(1) != 0 && op == 1 && instruction[1] == 0 && instruction[2] == 1)
            instruction[3] = 1;
        // Opcode 98 has no handler, so this flag is its one trace. It is only raised here and not
        // cleared, so a caller that reads it has to set it to 0 first; null means the caller does
        // not need it.
        if (op == 98 && passed98 != nullptr)
            *passed98 = 1;
        count = RunAiInstruction(enemy, instruction, count);
        offset += 4;
    }
    return count;
}

bool FBattleRulesState::EvaluateAiConditionGroup(std::uint8_t enemy, std::uint32_t& offset)
{
    // Takes one condition, or with 0x99 an OR over the run that follows. The flag is local to the
    // call, so P, 0x99, Q, R is read as P and (Q or R): RunAiScript gets P from one call and the
    // OR from the next.
    const std::size_t size = SceneBytes.size();
    bool orGroup = false;
    bool value = false;
    bool result = false;
    while (!HasFault())
    {
        if (offset > size || size - offset < 4)
        {
            SetFault(EBattleFault::AiScriptEnd);
            return false;
        }
        const FAiInstruction entry{SceneBytes[offset], SceneBytes[offset + 1], SceneBytes[offset + 2],
                                   SceneBytes[offset + 3]};
        const std::uint8_t op = entry[0];
        // An opcode that matches none of these branches leaves value as it was: false as the first
        // entry, or the previous answer inside an OR group, where it changes nothing.
        if (op == 0x80 || op == 0x9A)
            value = true;
        else if (op == 0x99)
            orGroup = true;
        else if ((op >= 0x81 && op <= 0x98) || op == 0x9B)
            value = EvaluateAiCondition(enemy, entry);
        // The offset is the caller's, and it moves on before any result is returned. RunAiScript
        // relies on this both to continue after a true group and to start its skip after a false
        // one.
        offset += 4;
        if (!orGroup)
            return value;
        // There is no early exit on a true entry: the rest of the OR group is still evaluated, so
        // a bad variable in a later entry faults even if the result is settled. The 0x99 entry
        // itself adds false.
        result = result || value;
        if (offset >= size)
        {
            SetFault(EBattleFault::AiScriptEnd);
            return false;
        }
        // A byte below 0x80 is the block's first instruction and closes the OR group. The offset
        // is left on it.
        if (SceneBytes[offset] < 0x80)
            return result;
    }
    return false;
}

bool FBattleRulesState::EvaluateAiCondition(std::uint8_t enemy, const FAiInstruction& instruction)
{
    // The case numbers are decimal: 129 to 152 are the opcodes 0x81 to 0x98, and 155 is 0x9B. A
    // variable that cannot be read compares as 0 and may give true, which is why RunAiScript also
    // looks at the fault. Comparisons are unsigned.
    const std::uint8_t op = instruction[0], a = instruction[1], b = instruction[2], c = instruction[3];
    const auto byteVar = [&](std::uint8_t n) { return ReadAiVariable(enemy, 1, n); };
    const auto wordVar = [&](std::uint8_t n) { return ReadAiVariable(enemy, 2, n); };
    const auto dwordVar = [&](std::uint8_t n) { return ReadAiVariable(enemy, 4, n); };
    const std::uint32_t bc = Word(b, c);
    switch (op)
    {
    case 129:
        return byteVar(a) == b;
    case 130:
        return wordVar(a) == bc;
    case 131:
        return byteVar(a) <= b;
    case 132:
        return wordVar(a) <= bc;
    case 133:
        return byteVar(a) >= b;
    case 134:
        return wordVar(a) >= bc;
    case 135:
        return byteVar(a) == byteVar(b);
    case 136:
        return wordVar(a) == wordVar(b);
    // The operands are swapped against 133 and 134: the variable named by B must be at least the
    // one named by A. 138 and 148 do the same for words and dwords.
    case 137:
        return byteVar(b) >= byteVar(a);
    case 138:
        return wordVar(b) >= wordVar(a);
    case 139:
        return (byteVar(a) & b) != 0;
    case 140:
        return (wordVar(a) & bc) != 0;
    case 141:
        return (byteVar(a) & byteVar(b)) != 0;
    case 142:
        return (wordVar(a) & wordVar(b)) != 0;
    case 143:
        return byteVar(a) != b;
    case 144:
        return wordVar(a) != bc;
    case 145:
        return byteVar(a) != byteVar(b);
    case 146:
        return wordVar(a) != wordVar(b);
    case 147:
        return dwordVar(a) == dwordVar(b);
    case 148:
        return dwordVar(b) >= dwordVar(a);
    case 149:
        if (a >= BattleSlotCount)
        {
            SetFault(EBattleFault::BadSlot);
            return false;
        }
        return (Combatants[a].Status() & 0x8000) != 0;
    case 150:
        if (a >= PositionCells.size())
        {
            SetFault(EBattleFault::BadFormationPlace);
            return false;
        }
        return PositionCells[a].Count == 0;
    case 151:
        return (AbleMask & 3) == 0;
    case 152:
    {
        // A mask up to 31 has no bit from 5 upward, and that alone makes the condition true.
        // Otherwise one enemy slot without the 0x80 bit in Hidden is enough for false.
        if (AbleMask <= 31)
            return true;
        for (std::size_t s = FirstEnemySlot; s < BattleSlotCount; ++s)
            if ((Slots[s].Hidden & 0x80) == 0)
                return false;
        return true;
    }
    case 155:
        return (Slots[OwnSlot(enemy)].Hidden & 0x80) != 0;
    default:
        return false;
    }
}

std::uint8_t FBattleRulesState::RunAiInstruction(std::uint8_t enemy, const FAiInstruction& instruction,
                                                 std::uint8_t count)
{
    // The mask keeps the index within the 128 entries whatever the opcode. A null entry leaves the
    // count as it is.
    const FAiGroup group = AiGroups()[instruction[0] & 0x7F];
    return group != nullptr ? (this->*group)(enemy, instruction, count) : count;
}

// --- The command list -------------------------------------------------------------------------------------

std::uint8_t FBattleRulesState::WriteAiCommandBytes(std::uint8_t enemy, const FAiInstruction& instruction,
                                                    std::uint8_t count)
{
    const std::uint8_t op = instruction[0], a = instruction[1], b = instruction[2], c = instruction[3];
    // The count names the entry being built, and operand A is the byte within it. With a count of
    // 2, A = 3 writes byte 19 and keeps the entry open; A = 0 writes byte 16 and returns 3. A
    // script therefore has to write byte 0 of an entry last. A is not held to 0 to 7, so larger
    // values reach into later entries.
    const std::uint32_t entry = 8u * count;
    // Bytes [at, at + n) of the list; a position past 255 is fault 15 and writes nothing.
    const auto fits = [&](std::uint32_t at, std::uint32_t n)
    {
        if (at + n > CommandListBytes)
        {
            SetFault(EBattleFault::AiCommandList);
            return false;
        }
        return true;
    };
    // Writing the first byte (the entry's kind) completes it.
    const auto next = [&] { return static_cast<std::uint8_t>(a == 0 ? count + 1 : count); };
    switch (op)
    {
    case 1:
        if (!fits(entry + a, 1))
            return count;
        EnemyScriptExtra[entry + a] = b;
        if (FixSwitches.EtherSwitch(1) != 0 || FixSwitches.ReleaseByte() != 0 ||
            (Program != nullptr && Program->KnownProgram() != 0))
            SlotByteBlock.Tail[1] = c;
        return next();
    case 2:
    {
        const auto value = static_cast<std::uint8_t>(ReadAiVariable(enemy, 1, b));
        // The variable is read before the list is touched, so a bad variable number does not put a
        // 0 into the entry or complete it.
        if (HasFault() || !fits(entry + a, 1))
            return count;
        EnemyScriptExtra[entry + a] = value;
        return next();
    }
    case 3:
    {
        // A and B are entry numbers here, not byte positions: 31 is the last that fits, as 32
        // starts at byte 256. The shared test in next() looks at A, so the count rises when the
        // source is entry 0.
        const std::uint32_t from = 8u * a;
        const std::uint32_t to = 8u * b;
        if (!fits(from, 8) || !fits(to, 8))
            return count;
        std::array<std::uint8_t, 8> copy{};
        std::copy_n(EnemyScriptExtra.begin() + from, 8, copy.begin());
        std::copy(copy.begin(), copy.end(), EnemyScriptExtra.begin() + to);
        return next();
    }
    case 61:
    case 82:
    {
        // 61 takes its word from the instruction and 82 from a word variable; both store it low
        // byte first. Two bytes are claimed, so position 255 is refused although a single byte
        // would fit there.
        const std::uint16_t value =
            op == 61 ? Word(b, c) : static_cast<std::uint16_t>(ReadAiVariable(enemy, 2, b));
        if (HasFault() || !fits(entry + a, 2))
            return count;
        EnemyScriptExtra[entry + a] = static_cast<std::uint8_t>(value);
        EnemyScriptExtra[entry + a + 1] = static_cast<std::uint8_t>(value >> 8);
        return next();
    }
    default:
        if (!fits(entry, 5))
            return count;
        // Opcodes without a handler of their own are passed on in the list: kind 128 followed by
        // the four instruction bytes. The entry is complete at once, and its bytes 5 to 7 keep
        // what they held.
        EnemyScriptExtra[entry] = 128;
        EnemyScriptExtra[entry + 1] = op;
        EnemyScriptExtra[entry + 2] = a;
        EnemyScriptExtra[entry + 3] = b;
        EnemyScriptExtra[entry + 4] = c;
        return static_cast<std::uint8_t>(count + 1);
    }
}

// --- The value group --------------------------------------------------------------------------------------

std::uint8_t FBattleRulesState::RunAiValueInstruction(std::uint8_t enemy, const FAiInstruction& instruction,
                                                      std::uint8_t count)
{
    const std::uint8_t op = instruction[0], a = instruction[1], b = instruction[2], c = instruction[3];
    const auto get = [&](std::uint32_t size, std::uint8_t n) { return ReadAiVariable(enemy, size, n); };
    const auto set = [&](std::uint32_t size, std::uint8_t n, std::uint32_t v)
    { WriteAiVariable(enemy, size, n, v); };
    const std::uint16_t bc = Word(b, c);
    const std::uint8_t own = OwnSlot(enemy);
    FCombatant& self = Combatants[own];
    const auto money = [&]() -> std::uint32_t { return GameState != nullptr ? GetGold(*GameState) : 0; };
    // The answer of 43, 45 and 47 to a target in a party slot: nothing is written to the
    // combatant. The 32 goes to byte 0 of the whole list, not of the current entry, and the count
    // still moves on by one.
    const auto refused = [&]
    {
        EnemyScriptExtra[0] = 32;
        return static_cast<std::uint8_t>(count + 1);
    };

    // Four ranges of eight opcodes share the operations of Arithmetic: bytes or words, each with a
    // literal or with two variables. The distance from the start of the range picks the operation,
    // so 11 is a byte division by a literal and 27 a byte division of two variables. The fault
    // tests keep a failed read, which returns 0, from being stored as a result.
    if (op >= 8 && op <= 15)
    {
        const auto v = static_cast<std::uint8_t>(get(1, a));
        if (!HasFault())
            set(1, a, ByteArithmetic(op - 8u, v, b));
        return count;
    }
    if (op >= 16 && op <= 23)
    {
        const auto v = static_cast<std::uint16_t>(get(2, a));
        if (!HasFault())
            set(2, a, WordArithmetic(op - 16u, v, bc));
        return count;
    }
    // The form with two variables writes to a third, named by C, and leaves A and B as they were
    // unless C names one of them. The literal form above writes back to A.
    if (op >= 24 && op <= 31)
    {
        const auto x = static_cast<std::uint8_t>(get(1, a));
        const auto y = static_cast<std::uint8_t>(get(1, b));
        if (!HasFault())
            set(1, c, ByteArithmetic(op - 24u, x, y));
        return count;
    }
    if (op >= 32 && op <= 39)
    {
        const auto x = static_cast<std::uint16_t>(get(2, a));
        const auto y = static_cast<std::uint16_t>(get(2, b));
        if (!HasFault())
            set(2, c, WordArithmetic(op - 32u, x, y));
        return count;
    }

    switch (op)
    {
    case 4:
        set(1, a, b);
        break;
    case 5:
        set(2, a, bc);
        break;
    // The operand is a word scaled by 16 so that it can reach past 65535: 0x1000 gives 65536, and
    // the largest is 0xFFFFF0 / 16 * 16 = 0xFFFF0. It is widened before the multiplication to keep
    // the upper bits.
    case 6:
        set(4, a, std::uint32_t{bc} * 16);
        break;
    case 7:
        // The range is checked even when no script words are linked. Without them a valid write is
        // dropped with no fault.
        if (a >= FGameRecord::ScriptWordCount)
            SetFault(EBattleFault::StackOrRange);
        else if (ScriptWords != nullptr)
            (*ScriptWords)[a] = b;
        break;
    case 40:
        WriteAiByteProperty(own, a, b);
        break;
    case 41:
        WriteAiWordProperty(own, a, bc);
        break;
    case 42:
    {
        // Target operands are masks in word variables, as the target group stores them, and the
        // lowest set bit is the slot used. An empty mask gives slot 11, which faults for the byte
        // properties here but can read as 0 for the words in 44.
        const std::uint8_t s = LowestSlot(get(2, c));
        const std::uint8_t v = HasFault() ? 0 : ReadAiByteProperty(s, b);
        if (!HasFault())
            set(1, a, v);
        break;
    }
    case 43:
    {
        const std::uint8_t s = LowestSlot(get(2, c));
        if (HasFault())
            break;
        // Tested before the value in A is read, so a party target is refused even if A names a bad
        // variable.
        if (s < PartySlotCount)
            return refused();
        const auto v = static_cast<std::uint8_t>(get(1, a));
        if (!HasFault())
            WriteAiByteProperty(s, b, v);
        break;
    }
    case 44:
    {
        const std::uint8_t s = LowestSlot(get(2, c));
        const std::uint16_t v = HasFault() ? 0 : ReadAiWordProperty(s, b);
        if (!HasFault())
            set(2, a, v);
        break;
    }
    case 45:
    {
        const std::uint8_t s = LowestSlot(get(2, c));
        if (HasFault())
            break;
        if (s < PartySlotCount)
            return refused();
        const auto v = static_cast<std::uint16_t>(get(2, a));
        if (!HasFault())
            WriteAiWordProperty(s, b, v);
        break;
    }
    case 46:
    {
        const std::uint8_t s = LowestSlot(get(2, c));
        if (HasFault())
            break;
        // B picks the source: 1 is the target's GearHp, 2 is the money, and other values store
        // nothing. The mask in C is read first in each case, so it has to be a valid variable even
        // for the money.
        if (b == 1)
        {
            if (s == NoSlot)
                set(4, a, Abilities[3].Long4);
            else if (s >= BattleSlotCount)
                SetFault(EBattleFault::BadSlot);
            else
                set(4, a, Combatants[s].GearHp);
        }
        else if (b == 2)
            set(4, a, money());
        break;
    }
    case 47:
    {
        const std::uint8_t s = LowestSlot(get(2, c));
        if (HasFault())
            break;
        if (s < PartySlotCount)
            return refused();
        const std::uint32_t v = get(4, a);
        if (HasFault())
            break;
        if (s == NoSlot)
        {
            // For an empty target. With the switch on, the value goes to the enemy's own GearHp in
            // this one battle and for this one character. Otherwise B = 0 splits it over two words
            // of ability 3, so 0x00012345 becomes 0x2345 and 0x0001, and another B fills Long4,
            // which 46 reads back through the same empty target.
            if (FixSwitches.IsOn(BattleFix::ZentharSecondFormHp) && b == 1 &&
                Formation.SceneNumber() == SecondFormBattle && Slots[own].Character == 1)
                self.GearHp = v;
            else if (b == 0)
            {
                Abilities[3].Word8 = static_cast<std::uint16_t>(v);
                Abilities[3].Word10 = static_cast<std::uint16_t>(v >> 16);
            }
            else
                Abilities[3].Long4 = v;
        }
        else if (s >= BattleSlotCount)
            SetFault(EBattleFault::BadSlot);
        else if (b != 0)
            Combatants[s].GearHp = v;
        else
            Combatants[s].GearHpMax = v;
        break;
    }
    case 48:
        // A bad index faults and still clears the target word, while missing script words read as
        // 0 without a fault.
        if (b >= FGameRecord::ScriptWordCount)
        {
            SetFault(EBattleFault::StackOrRange);
            set(2, a, 0);
        }
        else
            set(2, a, ScriptWords != nullptr ? (*ScriptWords)[b] : 0);
        break;
    case 49:
    {
        const auto v = static_cast<std::uint16_t>(get(2, a));
        if (HasFault())
            break;
        if (b >= FGameRecord::ScriptWordCount)
            SetFault(EBattleFault::StackOrRange);
        else if (ScriptWords != nullptr)
            (*ScriptWords)[b] = v;
        break;
    }
    case 50:
    case 51:
    case 52:
    {
        const std::uint32_t size = op == 50 ? 1 : op == 51 ? 2 : 4;
        const std::uint32_t v = get(size, a);
        if (!HasFault())
            set(size, b, v);
        break;
    }
    case 53:
    case 54:
    {
        // Widening copies, byte to word and word to dword. The upper part becomes zero, so byte
        // 0xFF arrives as 0x00FF and not as a negative number.
        const std::uint32_t v = get(op == 53 ? 1 : 2, a);
        if (!HasFault())
            set(op == 53 ? 2 : 4, b, v);
        break;
    }
    case 55:
        // The variable array leaves out the 16 reserved bytes, hence the subtraction: this clears
        // indexes 32 to 47, the byte variables 0 to 15. 56 clears indexes 16 to 31, the word
        // variables 0 to 7.
        std::fill_n(EnemyScripts[enemy].Variables.begin() + (ByteBase - AiEntryBytes), 16, std::uint8_t{0});
        break;
    case 56:
        std::fill_n(EnemyScripts[enemy].Variables.begin() + (WordBase - AiEntryBytes), 16, std::uint8_t{0});
        break;
    case 57:
        self.RewardExperience = Word(a, b);
        break;
    case 58:
        self.RewardMoney = Word(a, b);
        break;
    case 59:
        // 59 fills the odd reward bytes and 60 the even ones, with C going to the lowest index
        // each time. Both are needed to set the six bytes.
        self.RewardBytes[5] = a;
        self.RewardBytes[3] = b;
        self.RewardBytes[1] = c;
        break;
    case 60:
        self.RewardBytes[4] = a;
        self.RewardBytes[2] = b;
        self.RewardBytes[0] = c;
        break;
    case 62:
    {
        // Without a linked generator the draw works on a local seed that starts at 0 and is
        // dropped afterwards, so the instruction still runs but its result no longer varies from
        // call to call.
        std::uint32_t unlinked = 0;
        const std::uint8_t v = RandomBetween(Random != nullptr ? *Random : unlinked, 0, b);
        set(1, a, v);
        break;
    }
    case 63:
    {
        std::uint32_t v = 0;
        // A limit of 0 stores 0 without drawing, so the random sequence does not move on. A limit
        // of 9 gives r % 10, that is 0 to 9. For 0xFFFF the draw is stored as it is, since the
        // word write keeps its low 16 bits anyway.
        if (bc != 0)
        {
            const std::uint32_t r = DrawRandom();
            v = bc == 0xFFFF ? r : r % (std::uint32_t{bc} + 1);
        }
        set(2, a, v);
        break;
    }
    default:
        break;
    }
    return count;
}

// --- The special group ------------------------------------------------------------------------------------

std::uint8_t FBattleRulesState::RunAiSpecialInstruction(std::uint8_t enemy, const FAiInstruction& instruction,
                                                        std::uint8_t count)
{
    const std::uint8_t op = instruction[0], a = instruction[1], b = instruction[2], c = instruction[3];
    const std::uint8_t own = OwnSlot(enemy);
    switch (op)
    {
    case 99:
        // The position depends on the new value: 0x80 keeps the place, 0x01 gives it up, and 0
        // gives it up unless the RevealKeepsGroup switch is on.
        Slots[own].Hidden = a;
        if (((a & 0x80) == 0 && a != 0) || (a == 0 && !FixSwitches.IsOn(BattleFix::RevealKeepsGroup)))
            LeavePosition(own);
        break;
    case 105:
        ActionAmount[own] = 0;
        ActionResult[own] = static_cast<std::uint8_t>(EActionResult::NoEffect);
        break;
    case 106:
    case 107:
    {
        const std::uint32_t x = ReadAiVariable(enemy, 4, a);
        const std::uint32_t y = ReadAiVariable(enemy, 4, b);
        // Dwords wrap around instead of saturating as bytes and words do: 3 - 5 gives 0xFFFFFFFE.
        if (!HasFault())
            WriteAiVariable(enemy, 4, c, op == 106 ? x + y : x - y);
        break;
    }
    case 108:
    case 109:
    {
        const std::uint32_t x = ReadAiVariable(enemy, 4, a);
        // The result goes back into A, with the literal byte B as factor or divisor. A product
        // past 32 bits wraps, and a divisor of 0 gives all bits set.
        if (!HasFault())
            WriteAiVariable(enemy, 4, a, op == 108 ? x * b : b == 0 ? 0xFFFFFFFFu : x / b);
        break;
    }
    case 112:
        // The event machine's marker count is read as "an event script is loaded".
        if (Events.Script.empty())
            SetFault(EBattleFault::EventVariableNoScript);
        else
            EventVariables[a] = b;
        break;
    case 113:
    {
        // The bit is counted from the top and starts at the eighth place: A = 0 gives 0x8000 >> 7
        // = 0x0100, A = 8 gives 0x0001, and A = 9 faults. B sets the bit for the whole party if it
        // is not 0 and clears it otherwise.
        const std::uint32_t bit = a + 7u;
        if (bit > 15)
        {
            SetFault(EBattleFault::StackOrRange);
            break;
        }
        const auto mask = static_cast<std::uint16_t>(0x8000u >> bit);
        for (std::size_t s = 0; s < PartySlotCount; ++s)
        {
            std::uint16_t& bits = Combatants[s].CommandBits;
            bits = static_cast<std::uint16_t>(b != 0 ? bits | mask : bits & ~mask);
        }
        break;
    }
    case 114:
        // The record holds an 8 x 8 table from byte 320 with eight bytes per cell, and C replaces
        // the first byte of one cell. A = 1 and B = 2 give 320 + 64 + 16 = 400. The check keeps a
        // larger A or B from running into a neighbouring row or past the table.
        if (a >= 8 || b >= 8)
            SetFault(EBattleFault::BadFormationPlace);
        else
            Stage.Record()[320 + 64u * a + 8u * b] = c;
        break;
    case 115:
    {
        const std::uint32_t mask = ReadAiVariable(enemy, 2, a);
        // Stored one higher than the slot, so slot 0 becomes 1 and differs from 0. An empty mask
        // is stored as 12.
        if (!HasFault())
            ForcedNext = static_cast<std::uint8_t>(LowestSlot(mask) + 1);
        break;
    }
    case 116:
        DrawInitialWaits();
        break;
    default:
        break;
    }
    return count;
}

// --- The target group -------------------------------------------------------------------------------------

std::uint8_t FBattleRulesState::RunAiTargetInstruction(std::uint8_t enemy, const FAiInstruction& instruction,
                                                       std::uint8_t count)
{
    const std::uint8_t op = instruction[0], a = instruction[1], b = instruction[2], c = instruction[3];
    const std::uint8_t own = OwnSlot(enemy);
    const std::uint8_t ownCell = Slots[own].Cell;
    std::uint32_t unlinked = 0;
    std::uint32_t& seed = Random != nullptr ? *Random : unlinked;

    const auto status = [&](std::size_t s) { return Combatants[s].Status(); };
    // Three tests that are easy to mix up. present wants the slot shown and the status bits 0xC000
    // clear. reachable ignores Hidden, but also wants status bit 2 clear and, with a reach of 0,
    // bit 0x20 of word property 6 clear. targetable is reachable with Hidden at 0.
    const auto present = [&](std::size_t s)
    { return SlotPresent[s] != 0 && Slots[s].Hidden == 0 && (status(s) & 0xC000) == 0; };
    const auto reachable = [&](std::size_t s, std::uint8_t reach)
    {
        return SlotPresent[s] != 0 && (status(s) & 0xC002) == 0 &&
               (reach != 0 || (*CombatantWordProperty(Combatants[s], 6) & 0x20) == 0);
    };
    const auto targetable = [&](std::size_t s, std::uint8_t reach)
    { return Slots[s].Hidden == 0 && reachable(s, reach); };
    const auto inGear = [&](std::size_t s) { return SlotRecords[s].SlotInGear != 0; };
    const auto setMask = [&](std::uint32_t mask) { WriteAiVariable(enemy, 2, a, mask); };
    const auto setByte = [&](std::uint32_t v) { WriteAiVariable(enemy, 1, a, v); };
    const auto money = [&]() -> std::uint32_t { return GameState != nullptr ? GetGold(*GameState) : 0; };

    // A party member drawn 0-2 until one passes or all three failed (the generator's drawn bytes run
    // through every value, so each member comes up in turn).
    const auto partyDraw = [&](auto&& passes)
    {
        // The mask is cleared first, so a draw without a match leaves 0, which LowestSlot later
        // reads as slot 11. It also means a bad variable number faults before a random number is
        // used.
        setMask(0);
        std::array<bool, PartySlotCount> tried{};
        while (!HasFault() && !(tried[0] && tried[1] && tried[2]))
        {
            const std::uint8_t k = RandomBetween(seed, 0, 2);
            // A repeated number is drawn again, so the count of draws varies and the random
            // sequence moves on by a different amount from call to call.
            if (tried[k])
                continue;
            if (passes(k))
            {
                setMask(Bit(k));
                return;
            }
            tried[k] = true;
        }
    };
    // One of the passing slots first-last, drawn by its place in ascending order.
    const auto listDraw = [&](std::size_t first, std::size_t last, std::uint8_t resultVariable, auto&& passes)
    {
        // The result variable is a parameter because 92 to 97 name it in B and use A for a
        // property. With no candidate it stays 0 and nothing is drawn. With slots 4, 6 and 9
        // listed, a draw of 1 picks slot 6 and stores 0x0040.
        WriteAiVariable(enemy, 2, resultVariable, 0);
        std::array<std::uint8_t, BattleSlotCount> listed{};
        std::size_t n = 0;
        for (std::size_t s = first; s <= last && !HasFault(); ++s)
            if (passes(s))
                listed[n++] = static_cast<std::uint8_t>(s);
        if (n == 0 || HasFault())
            return;
        const std::uint8_t pick = RandomBetween(seed, 0, static_cast<std::uint8_t>(n - 1));
        WriteAiVariable(enemy, 2, resultVariable, Bit(listed[pick]));
    };
    // The lowest value of the passing slots, the last of equals; slot 0 without a candidate.
    const auto lowest = [&](std::size_t first, std::size_t last, std::uint64_t start, auto&& passes,
                            auto&& valueOf, bool keepLowByte)
    {
        // The start value is also the limit: a slot with a higher value is not taken. Having no
        // candidate gives the mask 1 and not 0, so a script cannot tell that case from a choice of
        // slot 0.
        std::int64_t best = static_cast<std::int64_t>(start);
        std::size_t chosen = 0;
        for (std::size_t s = first; s <= last; ++s)
        {
            if (!passes(s))
                continue;
            const std::int64_t v = valueOf(s);
            if (v <= best)
            {
                // With keepLowByte the comparison uses the full value but remembers only its low
                // byte. A value of -1 is taken and remembered as 255, so a later slot with 10
                // still replaces it.
                best = keepLowByte ? (v & 0xFF) : v;
                chosen = s;
            }
        }
        setMask(Bit(chosen));
    };
    const auto countOf = [&](std::size_t first, std::size_t last, auto&& passes)
    {
        std::uint32_t n = 0;
        for (std::size_t s = first; s <= last; ++s)
            if (passes(s))
                ++n;
        return n;
    };
    // The cell of the slot that word[v] names (slot 11: the first byte of performance record 0), or none
    // with fault 8 past cell 7 (fault 11 past slot 11).
    const auto namedCell = [&](std::uint8_t v) -> std::optional<std::uint8_t>
    {
        const std::uint8_t s = LowestSlot(ReadAiVariable(enemy, 2, v));
        if (HasFault())
            return std::nullopt;
        std::uint8_t cell = 0;
        if (s == NoSlot)
            cell = static_cast<std::uint8_t>(Performances[0].Amount16[0] & 0xFF);
        else if (s >= BattleSlotCount)
        {
            SetFault(EBattleFault::BadSlot);
            return std::nullopt;
        }
        else
            cell = Slots[s].Cell;
        if (cell > 7)
        {
            SetFault(EBattleFault::BadFormationPlace);
            return std::nullopt;
        }
        return cell;
    };
    const std::size_t lastParty = PartySlotCount - 1;
    const std::size_t lastEnemy = BattleSlotCount - 1;
    // In the opcodes that use these two, B is the reach: anything but 0 also admits slots with bit
    // 0x20 in word property 6.
    const auto onFootTargetable = [&](std::size_t s) { return targetable(s, b) && !inGear(s); };
    const auto inGearTargetable = [&](std::size_t s) { return targetable(s, b) && inGear(s); };
    const auto signedCountdown = [&](std::size_t s) { return std::int64_t{Countdown[s]}; };
    const auto hp = [&](std::size_t s) { return std::int64_t{Combatants[s].Hp}; };

    switch (op)
    {
    case 64:
        partyDraw(onFootTargetable);
        break;
    case 65:
        partyDraw([&](std::size_t s) { return onFootTargetable(s) && Slots[s].Cell == ownCell; });
        break;
    case 66:
        listDraw(FirstEnemySlot, lastEnemy, a,
                 [&](std::size_t s) { return onFootTargetable(s) && Slots[s].Cell == ownCell; });
        break;
    case 67:
        partyDraw([&](std::size_t s) { return onFootTargetable(s) && Slots[s].Cell != ownCell; });
        break;
    case 68:
        listDraw(FirstEnemySlot, lastEnemy, a,
                 [&](std::size_t s) { return onFootTargetable(s) && Slots[s].Cell != ownCell; });
        break;
    case 69:
        lowest(
            0, lastParty, 255, [&](std::size_t s) { return targetable(s, b); }, signedCountdown, true);
        break;
    case 70:
        // Leaves the acting enemy out, whereas 72 below can choose the enemy itself.
        lowest(
            FirstEnemySlot, lastEnemy, 255, [&](std::size_t s) { return s != own && targetable(s, b); },
            signedCountdown, true);
        break;
    case 71:
        lowest(
            0, lastParty, 0xFFFF, [&](std::size_t s) { return targetable(s, b); }, hp, false);
        break;
    case 72:
        lowest(
            FirstEnemySlot, lastEnemy, 0xFFFF, [&](std::size_t s) { return targetable(s, b); }, hp, false);
        break;
    case 73:
        partyDraw([&](std::size_t s) { return inGearTargetable(s) && Slots[s].Cell == ownCell; });
        break;
    case 74:
        partyDraw(inGearTargetable);
        break;
    case 75:
        listDraw(FirstEnemySlot, lastEnemy, a, inGearTargetable);
        break;
    case 76:
    case 77:
    {
        // B is a cell number here and cannot serve as the reach, so the count uses a reach of 0
        // and leaves out slots with bit 0x20 in word property 6.
        const std::size_t first = op == 76 ? 0 : FirstEnemySlot;
        setByte(countOf(first, op == 76 ? lastParty : lastEnemy,
                        [&](std::size_t s) { return targetable(s, 0) && Slots[s].Cell == b; }));
        break;
    }
    case 78:
    {
        const std::optional<std::uint8_t> p = namedCell(b);
        if (!p)
            break;
        // The route cells form an 8 x 8 table: an own cell past 7 would read the stage's other bytes.
        const std::optional<std::uint8_t> cell =
            ownCell <= 7 ? Stage.GetStageCell(ownCell, *p, 0) : std::optional<std::uint8_t>{};
        if (!cell)
            SetFault(EBattleFault::BadFormationPlace);
        else
            setByte(*cell);
        break;
    }
    case 79:
    case 80:
    {
        const std::optional<std::uint8_t> p = namedCell(b);
        if (!p)
            break;
        const std::size_t first = op == 79 ? 0 : FirstEnemySlot;
        setByte(countOf(first, op == 79 ? lastParty : lastEnemy,
                        [&](std::size_t s) { return targetable(s, 0) && Slots[s].Cell == *p; }));
        break;
    }
    case 81:
    {
        std::uint8_t held = 0;
        const auto& numbers = ItemLists[0];
        const auto at = std::find(numbers.begin(), numbers.end(), b);
        // The two lists are parallel: the place of the number in the first is the place of its
        // amount in the second. The first match counts, and a number not in the list gives 0.
        if (at != numbers.end())
            held = ItemLists[1][static_cast<std::size_t>(at - numbers.begin())];
        setByte(held);
        break;
    }
    case 83:
        WriteAiVariable(enemy, 4, a, money());
        break;
    case 84:
        // Searches both sides at once, so the enemy running the script can be drawn too if its
        // Kind matches.
        listDraw(0, lastEnemy, a, [&](std::size_t s) { return present(s) && Combatants[s].Kind == b; });
        break;
    case 85:
        WriteAiVariable(enemy, 4, a, ActionResult[own]);
        break;
    case 86:
        // Looks for hidden slots, so it tests reachable: targetable would demand a Hidden of 0 and
        // leave no candidate.
        listDraw(FirstEnemySlot, lastEnemy, a,
                 [&](std::size_t s) { return reachable(s, b) && (Slots[s].Hidden & 0x80) != 0; });
        break;
    case 87:
        // Wants bit 0x8000 set with 0x4000 and 2 clear, which are the very members that the other
        // draws reject.
        partyDraw([&](std::size_t s) { return (status(s) & 0xC002) == 0x8000; });
        break;
    case 88:
        // Below 0x4000 means that the two top status bits are clear. Unlike 89, this does not ask
        // whether the slot is present or hidden.
        setByte(countOf(0, lastParty, [&](std::size_t s) { return status(s) < 0x4000; }));
        break;
    case 89:
        setByte(countOf(FirstEnemySlot, lastEnemy,
                        [&](std::size_t s)
                        { return SlotPresent[s] != 0 && status(s) <= 0x3FFF && Slots[s].Hidden == 0; }));
        break;
    case 90:
        lowest(
            0, lastParty, 0xFFFFFFFFu, inGearTargetable,
            [&](std::size_t s) { return std::int64_t{Combatants[s].GearHp}; }, false);
        break;
    case 91:
        // Enemies in gear are compared by Hp, while 90 compares the party by GearHp.
        lowest(FirstEnemySlot, lastEnemy, 0xFFFFFFFFu, inGearTargetable, hp, false);
        break;
    case 92:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    {
        // The six opcodes differ in side, gear and reach: 93 and 95 look at enemies, 94, 95 and 97
        // want a slot in gear, and 96 and 97 use a reach of 1. One bit shared by property A and
        // the mask is enough to pass, so 0x0010 passes a mask of 0x0030.
        const bool enemies = op == 93 || op == 95;
        const bool gearOnly = op == 94 || op == 95 || op == 97;
        const std::uint8_t reach = op >= 96 ? 1 : 0;
        const std::uint32_t mask = ReadAiVariable(enemy, 2, c);
        if (HasFault())
            break;
        listDraw(enemies ? FirstEnemySlot : 0, enemies ? lastEnemy : lastParty, b,
                 [&](std::size_t s)
                 {
                     if (!targetable(s, reach) || (gearOnly && !inGear(s)))
                         return false;
                     // A property number out of range faults on the first slot that gets this far.
                     // listDraw then stops and leaves the result at the 0 it stored at the start.
                     return (ReadAiWordProperty(static_cast<std::uint32_t>(s), a) & mask) != 0;
                 });
        break;
    }
    case 100:
        // Lets a script name itself: with this variable as operand C, 42 to 47 work on the enemy's
        // own slot.
        setMask(Bit(own));
        break;
    case 101:
    case 102:
    {
        const std::size_t first = op == 101 ? 0 : FirstEnemySlot;
        std::uint32_t mask = 0;
        // Collects each matching slot instead of drawing one. B = 1 keeps those in gear, B = 2
        // those on foot, and other values keep both.
        for (std::size_t s = first; s <= (op == 101 ? lastParty : lastEnemy); ++s)
            if (present(s) && (b != 1 || inGear(s)) && (b != 2 || !inGear(s)))
                mask |= Bit(static_cast<std::uint32_t>(s));
        setMask(mask);
        break;
    }
    case 103:
    case 104:
    {
        const std::optional<std::uint8_t> p = namedCell(b);
        if (!p)
            break;
        const std::size_t first = op == 103 ? 0 : FirstEnemySlot;
        std::uint32_t mask = 0;
        // The slot that names the cell is part of the result itself if it is present and on the
        // side searched.
        for (std::size_t s = first; s <= (op == 103 ? lastParty : lastEnemy); ++s)
            if (present(s) && Slots[s].Cell == *p)
                mask |= Bit(static_cast<std::uint32_t>(s));
        setMask(mask);
        break;
    }
    default:
        break;
    }
    return count;
}

} // namespace Varnoth
