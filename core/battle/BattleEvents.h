#pragma once

// The battle-event machine's steps on the rules state's Events member: loading an event, the pass runner
// with the flow and arithmetic instructions (BattleEvents.cpp), the show and game instructions
// (BattleEventInstructions.cpp), the event message window and the page timers (BattleEventMessages.cpp),
// and the operand readers and small services they share (BattleEventOperands.cpp).
//
// An event script: 64 bytes the machine does not read, the 32-bit actor count A (0-16) at 64, then per
// actor eight 16-bit entry points (scripts 0-7; 0 the start script, 1 the main script), then the code.
// Program counters and entry points count from the code start (68 + 16 A). Every fault sets the rules'
// FaultCode and makes the call return false (or an advance of 0).

#include "core/base/Bytes.h"

#include <cstdint>
#include <initializer_list>

namespace Varnoth
{

class FBattleRulesState;
struct FOverriddenTable;

namespace BattleEventLayout
{
inline constexpr std::uint64_t ActorCountAt = 64;
inline constexpr std::uint64_t EntryPointsAt = 68;
inline constexpr std::uint64_t EntryPointBytes = 16; // per actor
inline constexpr std::uint32_t MostActors = 16;
inline constexpr std::uint32_t VariableCount = 512;
inline constexpr std::uint8_t LastOpcode = 75;
inline constexpr std::uint8_t FirstInstructionOpcode = 24; // below it the runner's own
} // namespace BattleEventLayout

// The machine's modes.
namespace BattleEventMode
{
inline constexpr std::uint8_t Idle = 0;
inline constexpr std::uint8_t Start = 1;
inline constexpr std::uint8_t Pass = 2;
inline constexpr std::uint8_t Finish = 3;
} // namespace BattleEventMode

// The notice a missing event message leaves in the console context's notice list.
inline constexpr const char* MissingEventMessageNotice = "a battle event's missing message, skipped";

// --- Loading and running (BattleEvents.cpp, loading in BattleEventOperands.cpp) -------------------------

// Loads an event into the machine: every field to its default, Mode 1, the script, the override record
// and the text variant kept, the message bytes parsed as a message table (one that does not parse is
// dropped without a fault). The views must outlive the event.
void StartBattleEvents(FBattleRulesState& state, FByteSpan script, FByteSpan messages,
                       std::uint8_t textVariant, const FOverriddenTable* messageOverride);
// Prepares the machine for its script (the last step of mode 1): faults 21 and 23 for a bad header.
void ResetBattleEvents(FBattleRulesState& state);
// Mode 2 (a pass) or 3 (the finish) from step 0, the runner's and the message's fields cleared.
void RequestBattleEventPass(FBattleRulesState& state);
void RequestBattleEventFinish(FBattleRulesState& state);
// One call a frame; true while the machine wants to be called again.
bool StepBattleEvents(FBattleRulesState& state);
// The pass runner (mode 2).
bool RunBattleEvents(FBattleRulesState& state);
// Mode, Step, ActorIndex, CurrentActor, InstructionsLeft, InstructionStep, Countdown and the message
// fields cleared: the machine is idle.
void MakeBattleEventsIdle(FBattleRulesState& state);

// --- Instructions (BattleEventInstructions.cpp) ----------------------------------------------------------

// Opcodes 24-75 for the actor at pc (from the code start): the advance (a length, 0 to run it again later,
// -1 to re-execute it at the next call); 0 with FaultCode set on a fault (24 above 75).
std::int32_t RunBattleEventInstruction(FBattleRulesState& state, std::uint8_t actor, std::uint8_t opcode,
                                       std::uint64_t pc);

// --- Messages and page timers (BattleEventMessages.cpp) ---------------------------------------------------

// Opcodes 24 and 25: 1 when the message is done (or skipped), -1 while it is on screen, 0 when the runner
// should try again later or on a fault.
std::int32_t ShowBattleEventMessage(FBattleRulesState& state, std::uint32_t message, std::uint8_t speaker,
                                    std::uint16_t flags);
// Once a frame from the input wait while the input goes to the event: the actors' wait timers, the
// page cursor's advance and the automatic advance; true when the automatic advance fired.
bool StepBattleEventTimers(FBattleRulesState& state, bool confirm);

// --- Operands and shared services (BattleEventOperands.cpp) -----------------------------------------------

// The script's byte and 16-bit word at `at` from the code start; past the script fault 21 and 0.
std::uint8_t EventCodeByte(FBattleRulesState& state, std::uint64_t at);
std::uint16_t EventCodeWord(FBattleRulesState& state, std::uint64_t at);
// The destination variable named by the word at pc + 1 (number = word >> 1); null with fault 22 (512 or
// more) or 21.
std::uint16_t* EventVariablePointer(FBattleRulesState& state, std::uint64_t pc);
// Variable n; null with fault 22 from 512 on.
std::uint16_t* EventVariable(FBattleRulesState& state, std::uint32_t n);
// Opcodes 2, 6, 9-12, 15-19 and 22-23: the words at pc + 1 and pc + 3 and the flags byte at pc + 5; operand
// i is immediate when flag bit 0x80 >> i is set, else a variable. Into Operands 0 and 1; false on a fault.
bool ReadEventConditionOperands(FBattleRulesState& state, std::uint64_t pc);
// Opcodes 24-75: `count` words from pc + 1, each immediate (bit 15: its low 15 bits) or a variable (bits
// 10-14 must be clear, else fault 22 and 0). Into Operands 0 to count - 1; false on a fault.
bool ReadEventOperands(FBattleRulesState& state, std::uint64_t pc, std::uint32_t count);
// The 16-bit entry point n of the actor (script offset 68 + 16 actor + 2n); fault 21 past the script.
std::uint16_t EventEntryPoint(FBattleRulesState& state, std::uint32_t actor, std::uint32_t n);
// A value from low to high drawn with the console generator (see the machine's rules for the edges).
std::uint16_t EventRandomBetween(std::uint32_t& seed, std::uint16_t low, std::uint16_t high) noexcept;
// The rules' generator seed (a scratch seed while none is linked).
std::uint32_t& EventSeed(FBattleRulesState& state) noexcept;
// A show command with up to five arguments (the rest 0) to the listener; nothing without one.
void SendShowCommand(FBattleRulesState& state, std::uint8_t kind,
                     std::initializer_list<std::uint16_t> arguments);
// The listener's IsBusy; false without one.
bool IsShowBusy(FBattleRulesState& state);
// The combatant slot a combatant code names: above 15 code - 13; 0-15 a character id, the party slot
// holding it (slot 0 when none does).
std::uint32_t EventSlotOfCode(const FBattleRulesState& state, std::uint32_t code) noexcept;
// True for a slot below 11; fault 11 otherwise.
bool IsEventSlotValid(FBattleRulesState& state, std::uint32_t slot) noexcept;
// The actor an actor code names ((low byte + 13) mod 256); 16 or more is fault 23 (the result is then
// 16 or more).
std::uint32_t EventActorOfCode(FBattleRulesState& state, std::uint32_t code) noexcept;
// The target mask of opcodes 35 and 56 from the low byte of the code; 0, and fault 17 unless the byte is
// 242, outside 0-31 after the shift.
std::uint16_t EventTargetMask(FBattleRulesState& state, std::uint32_t code) noexcept;
// Performance record 0 emptied for an event's action: PerformanceCount 0, the amounts and totals 0, the
// result and total kinds 255.
void ClearEventActionRecord(FBattleRulesState& state) noexcept;

} // namespace Varnoth
