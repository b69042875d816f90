#pragma once

// A small assembler of battle-event scripts for tests: the 64 bytes the machine does not read, the actor
// count, each actor's eight entry points (offsets from the code start) and the code, written instruction
// by instruction.
//
// Usage:
//   FEventScriptAssembler script;
//   const std::uint16_t main = ...;           // offsets are Here() values
//   script.AddActor({0, main});               // scripts 0 and 1; the other entry points 0xFFFF
//   script.Op(7).Variable(3);                 // var 3 = 1
//   script.Op(0);                             // end of the start script
//   const FBytes bytes = script.Build();
//   LoadEventScript(f.Rules(), bytes);        // loaded and reset, ready for RequestBattleEventPass
//
// Decoded operands (opcodes 24-75) are written with Immediate (bit 15 set) or Variable (the number
// doubled); condition operands (opcodes 2, 6, 9-23) with Word and their flags byte.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Varnoth
{
class FBattleRulesState;
struct FOverriddenTable;
} // namespace Varnoth

namespace Varnoth::Test
{

class FEventScriptAssembler
{
  public:
    // The next actor's entry points: those given in order from script 0, the rest 0xFFFF.
    FEventScriptAssembler& AddActor(std::initializer_list<std::uint16_t> entryPoints);
    // The actor count written at offset 64 instead of the number of actors added.
    FEventScriptAssembler& SetActorCount(std::uint32_t count);

    // The offset of the next byte of code from the code start.
    std::uint16_t Here() const noexcept;

    FEventScriptAssembler& Op(std::uint8_t opcode);
    FEventScriptAssembler& Byte(std::uint8_t value);
    FEventScriptAssembler& Word(std::uint16_t value);
    // A decoded operand: an immediate value (low 15 bits) or variable n.
    FEventScriptAssembler& Immediate(std::uint16_t value);
    FEventScriptAssembler& Variable(std::uint16_t n);
    // Rewrites the code's word at `at` (a jump target written before its place was known).
    void PatchWord(std::uint16_t at, std::uint16_t value);

    FBytes Build() const;

  private:
    std::vector<std::array<std::uint16_t, 8>> Actors;
    std::optional<std::uint32_t> ActorCount;
    FBytes Code;
};

// Starts the event in the machine (StartBattleEvents) and resets it at once (ResetBattleEvents) without
// stepping mode 1, so the machine is idle and ready for a pass. The bytes must outlive the event.
void LoadEventScript(FBattleRulesState& state, FByteSpan script, FByteSpan messages = {},
                     std::uint8_t textVariant = 0, const FOverriddenTable* messageOverride = nullptr);

} // namespace Varnoth::Test
